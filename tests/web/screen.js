// The canvas in the page: a press gives it the keyboard; the tablet held upright.
'use strict';
const {
  inBrowser, shown, saved, sql, click, drag, touchDrag, tap, puzzle1, point, addPlayer, openPuzzle1, check,
  shot, drawn, picture, difference, visible, backToMenu, test,
} = require('./harness');

test('a click or a tap gives the game the keyboard: Escape goes back at once', async () => {
  for (const press of [click, tap]) {
    await inBrowser('keys-' + press.name, async (page) => {
      const menu = await picture(page);
      await press(page, 160, 200);  // the settings
      const settings = await picture(page);
      check(difference(menu, settings) > 0.1, 'the settings did not open');
      await page.keyboard.press('Escape');
      await page.waitForTimeout(600);
      check(difference(menu, await picture(page)) < 0.05, `${press.name}: Escape did not go back to the menu`);
    });
  }
});

test('a tablet held upright shows a picture to turn it; a tall desktop window stretches', async () => {
  await inBrowser('upright', async (page) => {
    await click(page, 230, 150);
    await click(page, 160, 125);
    await click(page, 180, 80);
    const [a, b] = puzzle1[0];
    await tap(page, ...point(a));
    await drag(page, [point(a), point(b)]);
    const scene = await page.evaluate(() => Module.qvSceneName);
    await page.setViewportSize({ width: 640, height: 960 });
    await page.waitForTimeout(500);
    check(await visible(page, '#turn'), 'no picture asking to turn the tablet');
    await shot(page, 'turn-the-tablet');
    await page.setViewportSize({ width: 960, height: 640 });
    await page.waitForTimeout(500);
    check(!await visible(page, '#turn'), 'the picture stayed after turning');
    check(await page.evaluate(() => Module.qvSceneName) === scene, 'the game did not wait underneath');
    // And it goes on where it was: the puzzle is finished.
    for (const [p, q] of puzzle1.slice(1)) await drag(page, [point(p), point(q)]);
    await page.waitForFunction(() => Module.qvSceneName === 'levelSelect', null, { timeout: 8000 });
  }, { mobile: true });
  await inBrowser('tall-desktop', async (page) => {
    await page.setViewportSize({ width: 500, height: 900 });
    await page.waitForTimeout(500);
    check(!await visible(page, '#turn'), 'a desktop window was asked to turn');
    check(await drawn(page), 'the tall desktop window shows no game');
  }, { touch: false });
});

// Black pixels between the pattern's points (DOT 3x3, content 40..200 by 80..240): its lines,
// while they are shown.
const patternInk = (page) => page.evaluate(() => {
  const c = Module.canvas, sx = c.width / 480, sy = c.height / 320;
  const d = c.getContext('2d').getImageData(Math.round(40 * sx), Math.round(80 * sy),
    Math.round(160 * sx), Math.round(160 * sy)).data;
  let n = 0;
  for (let i = 0; i < d.length; i += 4) if (d[i] + d[i + 1] + d[i + 2] < 90) n++;
  return n;
});
const upright = async (page, ms) => {
  await page.setViewportSize({ width: 640, height: 960 });
  await page.waitForTimeout(ms);
  await page.setViewportSize({ width: 960, height: 640 });
  await page.waitForTimeout(300);
};

test('under the turn-the-tablet picture the game waits: no study time, no puzzle time', async () => {
  // The study time does not run out unseen: 5 s of it, then 7 s upright at once.
  await inBrowser('held-study', async (page) => {
    await click(page, 160, 200);  // settings
    await click(page, 325, 158);  // visual memory on
    await click(page, 118, 69);   // 5 seconds
    await backToMenu(page);
    await click(page, 230, 150);
    await click(page, 160, 125);
    await click(page, 180, 80);
    const shown = await patternInk(page);
    check(shown > 100, 'no pattern to study: ' + shown);
    await upright(page, 7000);
    const back = await patternInk(page);
    // The points are black too: the lines gone take a third or so of the ink.
    check(back > shown * 0.9, `the study time ran on under the picture (${shown} black pixels, then ${back})`);
    await page.waitForTimeout(5000);
    const after = await patternInk(page);
    check(after < shown * 0.8, `the study time did not go on once the tablet was turned (${shown}, then ${after})`);
  }, { mobile: true });
  // A play's time leaves out the time upright.
  await inBrowser('held-play', async (page) => {
    await addPlayer(page, 'Tia', tap);
    await openPuzzle1(page, tap);
    const [first, ...rest] = puzzle1;
    await touchDrag(page, [point(first[0]), point(first[1])]);
    await upright(page, 6000);
    for (const [a, b] of rest) await touchDrag(page, [point(a), point(b)]);
    await saved(page);
    const seconds = Number(await sql(page, "SELECT seconds FROM play WHERE player = 'Tia'"));
    check(seconds > 0 && seconds < 5, 'the play counted the time upright: ' + seconds + ' s');
  }, { mobile: true });
});
