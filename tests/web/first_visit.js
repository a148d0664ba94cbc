// The first visit, and the page drawing as the desktop does: the menu, the first-run copy, the
// canvas, the text; a setting kept over a reload and a restart.
'use strict';
const fs = require('fs');
const path = require('path');
const {
  buildDir, screens, inBrowser, reload, saved, sql, scale, click, drag, puzzle1, point, check, shot, drawn,
  has, drawArabicLine, likeDesktop, test,
} = require('./harness');

test('first visit: the menu, the first-run copy, a sharp canvas that follows the window', async () => {
  // Headless Chromium lets audio start at once; a tablet's browser does not. Play that part.
  await inBrowser('first', async (page) => {
    check(has(page, 'DATABASE NOT PRESENT: WAIT: COPYING'), 'no first-run copy line: ' + page.lines);
    check(has(page, 'DATABASE COPY DONE.'), 'no copy-done line: ' + page.lines);
    check(await drawn(page), 'the menu looks blank');
    const size = await page.evaluate(() => [Module.canvas.width, Module.canvas.height]);
    check(size[0] === 1920 && size[1] === 1280, 'the canvas is not at the device pixel ratio: ' + size);
    await shot(page, 'menu');
    await saved(page);
    check(await sql(page, 'SELECT count(*) FROM setting') === '1', 'the store was not created');
    // Audio stays locked until the first tap; from then on it sounds.
    const before = await page.evaluate(() => Module.SDL2.audioContext.state);
    await click(page, 460, 300);  // the instructions
    const after = await page.evaluate(() => Module.SDL2.audioContext.state);
    check(before === 'suspended' && after === 'running', `audio ${before} then ${after}`);
    // Turned to portrait: the canvas follows, still at the device's density, still drawn.
    await page.setViewportSize({ width: 640, height: 960 });
    await page.waitForTimeout(500);
    const turned = await page.evaluate(() => [Module.canvas.width, Module.canvas.height]);
    check(turned[0] === 1280 && turned[1] === 1920, 'the canvas did not follow the window: ' + turned);
    check(await drawn(page), 'nothing drawn after turning');
    await shot(page, 'instructions-portrait');
    check(!page.lines.some((l) => /error/i.test(l)), 'errors on the console: ' + page.lines);
  }, {
    scale: 2,
    initScript: () => {
      window.AudioContext = class extends window.AudioContext {
        constructor(o) { super(o); this.suspend(); }
      };
    },
  });
});

test('Arabic: the page draws a line with the same joined shapes, in the same order, as the desktop', async () => {
  await inBrowser('arabic', async (page) => {
    const draw = () => drawArabicLine(page);
    // A page in English has no font for Arabic yet: the line asks for it, and is drawn with it
    // once it is in.
    let bytes = await draw();
    if (await page.evaluate(() => Module.qvOnDemand && Module.qvOnDemand.arabic)) {
      await page.waitForFunction(() => Module.qvOnDemand.arabic.done, null, { timeout: 20000 });
      bytes = await draw();
    }
    check(bytes, 'the page drew no text');
    fs.writeFileSync(path.join(screens, 'arabic-line.alpha'), Buffer.from(bytes));
    likeDesktop(bytes);
  });
});

test('the canvas shows, pixel for pixel, what the desktop draws of the same screen', async () => {
  // Written by the desktop's tests (make test): DOT 3x3 puzzle 1 from the first menu as the
  // guest, its first line drawn by mouse, at 960 x 640 ("W H" and R, G, B bytes).
  const desktopBuild = process.env.DESKTOP_BUILD || path.join(buildDir, '..', 'build');
  const ref = path.join(desktopBuild, 'screens', 'puzzle-line.rgb');
  check(fs.existsSync(ref), 'no desktop drawing at ' + ref + ' (run make test first)');
  const bytes = fs.readFileSync(ref);
  const nl = bytes.indexOf(10);
  const [w, h] = bytes.subarray(0, nl).toString().split(' ').map(Number);
  const desktop = bytes.subarray(nl + 1);
  await inBrowser('canvas-pixels', async (page) => {
    await click(page, 230, 150);  // Play, as the guest
    await click(page, 160, 125);  // DOT 3x3
    await click(page, 180, 80);   // its first puzzle
    await page.waitForTimeout(800);
    await drag(page, [point(puzzle1[0][0]), point(puzzle1[0][1])]);
    await page.waitForTimeout(1500);
    await shot(page, 'puzzle-line');
    // The canvas's own pixels, as the page put them there.
    const [b64, cw, ch] = await page.evaluate(() => {
      const c = Module.canvas;
      const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      let s = '';
      for (let i = 0; i < d.length; i += 0x8000)
        s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
      return [btoa(s), c.width, c.height];
    });
    check(cw === w && ch === h, `the canvas is ${cw} x ${ch}, the desktop's drawing ${w} x ${h}`);
    const web = Buffer.from(b64, 'base64');
    // Each pixel's colour within a few steps of the desktop's (blending rounds alike on both
    // but for the desktop's vector instructions), and the whole canvas opaque.
    let differ = 0, seeThrough = 0, worst = 0;
    for (let i = 0, j = 0; i < w * h; i++, j += 3) {
      const d = Math.max(Math.abs(web[4 * i] - desktop[j]), Math.abs(web[4 * i + 1] - desktop[j + 1]),
        Math.abs(web[4 * i + 2] - desktop[j + 2]));
      worst = Math.max(worst, d);
      if (d > 8) differ++;
      if (web[4 * i + 3] < 250) seeThrough++;
    }
    check(differ < w * h / 1000, `${differ} of ${w * h} pixels differ from the desktop's (the most by ${worst})`);
    check(seeThrough === 0, `${seeThrough} pixels of the canvas are see-through`);
  });
});

test('a setting survives a reload and a browser restart', async () => {
  await inBrowser('setting', async (page) => {
    await click(page, 160, 200);
    await click(page, 325, 118);
    await saved(page);
    check(await sql(page, 'SELECT sound FROM setting') === '0', 'sound off was not stored');
    await reload(page);
    check(has(page, 'DATABASE PRESENT: COPY IS NOT NECESSARY'), 'copied again: ' + page.lines);
    check(await sql(page, 'SELECT sound FROM setting') === '0', 'sound off was lost on reload');
  });
  await inBrowser('setting', async (page) => {
    check(has(page, 'DATABASE PRESENT: COPY IS NOT NECESSARY'), 'copied again: ' + page.lines);
    check(await sql(page, 'SELECT sound FROM setting') === '0', 'sound off was lost on restart');
    await click(page, 160, 200);
    await shot(page, 'settings-after-restart');
  });
});
