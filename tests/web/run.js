// The browser build in a real browser: Debian's Chromium, headless, driven by playwright-core.
// Each test plays the page as a child or a parent would (mouse, touch, typing, reloads, a
// closed tab, no network) and checks the canvas, the console and the save file itself, read
// back out of the page's storage.
//   node run.js BUILD_DIR   (screenshots go to BUILD_DIR/screens)
'use strict';
const { chromium } = require('playwright-core');
const { spawn, execFileSync } = require('child_process');
const fs = require('fs');
const net = require('net');
const os = require('os');
const path = require('path');

const buildDir = path.resolve(process.argv[2] || path.join(__dirname, '../../build-web'));
const screens = path.join(buildDir, 'screens');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvel-web-'));
fs.mkdirSync(screens, { recursive: true });

// ---- the server and the browser ----

function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(':')) {
    for (const name of ['chromium', 'chromium-browser']) {
      const p = path.join(dir, name);
      if (fs.existsSync(p)) return p;
    }
  }
  throw new Error('no chromium on PATH (set CHROMIUM to its path)');
}

async function freePort() {
  return new Promise((resolve) => {
    const s = net.createServer().listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

let server = null;
let base = '';
async function startServer() {
  const port = await freePort();
  server = spawn('python3', ['-m', 'http.server', String(port), '--bind', '127.0.0.1',
    '--directory', buildDir], { stdio: 'ignore' });
  base = `http://127.0.0.1:${port}/`;
  for (let i = 0; i < 100; i++) {
    if (await new Promise((r) => net.connect(port, '127.0.0.1').on('connect', function () {
      this.end(); r(true);
    }).on('error', () => r(false)))) return;
    await sleep(100);
  }
  throw new Error('the server did not start');
}
function stopServer() {
  if (server) server.kill();
  server = null;
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A browser on its own profile, as a tablet keeps one: closing and launching it again on the
// same folder is a browser restart.
async function launch(profile, options = {}) {
  const args = ['--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--disable-quic',
    '--autoplay-policy=user-gesture-required'];
  const context = await chromium.launchPersistentContext(path.join(work, profile), {
    executablePath: chromiumPath(), headless: true, args,
    viewport: options.viewport || { width: 960, height: 640 },
    deviceScaleFactor: options.scale || 1, hasTouch: true,
  });
  if (options.initScript) await context.addInitScript(options.initScript);
  return context;
}

// A page of the game, its console kept.
async function open(context, url = base) {
  const page = context.pages()[0] || await context.newPage();
  page.lines = [];
  page.on('console', (m) => page.lines.push(m.text()));
  page.on('pageerror', (e) => page.lines.push('page error: ' + e.message));
  await page.goto(url);
  await shown(page);
  return page;
}

// The game opened in a browser of its own profile, given to body; the browser closes whatever
// happens.
async function inBrowser(profile, body, options = {}) {
  const context = await launch(profile, options);
  try {
    return await body(await open(context));
  } finally {
    await context.close();
  }
}

// The game's first picture is on the canvas and the store is open.
async function shown(page) {
  await page.waitForFunction(() => document.getElementById('loading').style.display === 'none' &&
    window.Module && Module.qvSave && Module.qvSave.state !== 0, null, { timeout: 30000 });
  await page.waitForTimeout(300);
}

async function reload(page) {
  page.lines.length = 0;
  await page.reload();
  await shown(page);
}

// Wait until every write has reached the browser's storage.
async function saved(page) {
  await page.waitForTimeout(150);  // the sync is asked for on the frame after a write
  await page.waitForFunction(() => !Module.qvSave.busy && !Module.qvSave.again, null,
    { timeout: 10000 });
}

// The save file as the page has it, queried with the sqlite3 program.
async function sql(page, query) {
  const bytes = await page.evaluate(() => Array.from(Module.FS.readFile('/save/dottodot.sqlite')));
  const file = path.join(work, 'copy.sqlite');
  fs.writeFileSync(file, Buffer.from(bytes));
  return execFileSync('sqlite3', [file, query]).toString().trim();
}

// ---- playing, in content units (480 x 320 stretched over the page) ----

async function scale(page) {
  const v = page.viewportSize();
  return { x: v.width / 480, y: v.height / 320 };
}
async function click(page, x, y) {
  const s = await scale(page);
  await page.mouse.click(x * s.x, y * s.y);
  await page.waitForTimeout(250);
}
// A drag through content points, in small steps as a hand would.
async function drag(page, points) {
  const s = await scale(page);
  await page.mouse.move(points[0][0] * s.x, points[0][1] * s.y);
  await page.mouse.down();
  for (let i = 1; i < points.length; i++)
    await page.mouse.move(points[i][0] * s.x, points[i][1] * s.y, { steps: 8 });
  await page.mouse.up();
  await page.waitForTimeout(150);
}
// The same with a finger, through the browser's own touch events.
async function touchDrag(page, points) {
  const s = await scale(page);
  const cdp = await page.context().newCDPSession(page);
  const at = (p) => [{ x: p[0] * s.x, y: p[1] * s.y, id: 1 }];
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: at(points[0]) });
  for (let i = 1; i < points.length; i++)
    for (let k = 1; k <= 8; k++) {
      const p = [points[i - 1][0] + (points[i][0] - points[i - 1][0]) * k / 8,
        points[i - 1][1] + (points[i][1] - points[i - 1][1]) * k / 8];
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: at(p) });
      await page.waitForTimeout(10);
    }
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await cdp.detach();
  await page.waitForTimeout(150);
}
const tap = (page, x, y) => touchDrag(page, [[x, y]]);

// The first DOT 3x3 puzzle's lines, as the game's own file has them.
const puzzle1 = fs.readFileSync(path.join(buildDir, 'deps/resources/puzzles/dot3x3.txt'), 'utf8')
  .split('\n').map((l) => l.replace(/#.*/, '').trim()).filter((l) => l)[0].split(/\s+/)
  .map((seg) => seg.split('-').map(Number));
// Answer-side centre of DOT 3x3 point k.
const point = (k) => [280 + 80 * ((k - 1) % 3), 80 + 80 * Math.floor((k - 1) / 3)];
// A line between neighbours that is not in the pattern.
function wrongLine() {
  for (const k of [1, 2, 4, 5, 7, 8])
    if (!puzzle1.some(([a, b]) => (a === k && b === k + 1) || (a === k + 1 && b === k)))
      return [k, k + 1];
  throw new Error('no wrong line in ' + puzzle1);
}

async function playPuzzle1(page, how = drag) {
  for (const [a, b] of puzzle1) await how(page, [point(a), point(b)]);
}

// From the menu: settings, then the player list, then a new player typed into the name field;
// pressed with the mouse, or with a finger (press = tap).
async function addPlayer(page, name, press = click) {
  await press(page, 160, 200);
  await press(page, 230, 279);
  await press(page, 230, 200);
  await press(page, 230, 150);
  const focused = await page.evaluate(() => document.activeElement.id);
  check(focused === 'typing', 'the name field did not take the keyboard (focus on ' + focused + ')');
  await page.keyboard.type(name, { delay: 40 });
  await page.waitForTimeout(300);
  await shot(page, 'name-typed');
  await press(page, 230, 200);
  const after = await page.evaluate(() => document.activeElement.id);
  check(after !== 'typing', 'the keyboard stayed up after the name was added');
}
// From the player list after adding: the player, then DOT 3x3 puzzle 1.
async function openPuzzle1(page, press = click) {
  await press(page, 230, 150);
  await press(page, 160, 125);
  await press(page, 180, 80);
}

// ---- checks ----

function check(ok, what) {
  if (!ok) throw new Error(what);
}
async function shot(page, name) {
  await page.screenshot({ path: path.join(screens, name + '.png') });
}
// The canvas shows a picture, not an empty page: a spread of colours.
async function drawn(page) {
  return page.evaluate(() => {
    const c = document.createElement('canvas');
    c.width = 48; c.height = 32;
    const g = c.getContext('2d');
    g.drawImage(Module.canvas, 0, 0, 48, 32);
    const d = g.getImageData(0, 0, 48, 32).data;
    const colours = new Set();
    for (let i = 0; i < d.length; i += 4) colours.add((d[i] >> 4) << 8 | (d[i + 1] >> 4) << 4 | d[i + 2] >> 4);
    return colours.size;
  }).then((n) => n > 20);
}
const has = (page, line) => page.lines.includes(line);

// ---- the tests ----

const tests = [];
const test = (name, fn) => tests.push({ name, fn });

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

test('a named player plays DOT 3x3 puzzle 1 by mouse, one wrong line removed: score 9', async () => {
  await inBrowser('mouse', async (page) => {
    await addPlayer(page, "O'Brien");
    await saved(page);
    check(await sql(page, 'SELECT name FROM player') === "O'Brien", 'the player was not added');
    await openPuzzle1(page);
    const [a, b] = wrongLine();
    await drag(page, [point(a), point(b)]);
    await shot(page, 'puzzle-wrong-line');
    await click(page, ...point(a));  // the wrong line's close mark
    await playPuzzle1(page);
    await shot(page, 'puzzle-completed');
    // The first play makes the first backup, a few pages a frame, kept like the save.
    const backups = () => page.evaluate(() =>
      Module.FS.readdir('/save').filter((n) => n.startsWith('dottodot.sqlite.backup-')));
    await page.waitForFunction(() => Module.FS.readdir('/save').some(
      (n) => /^dottodot\.sqlite\.backup-\d{8}T\d{6}Z$/.test(n)), null, { timeout: 10000 });
    await saved(page);
    await reload(page);
    check(await sql(page, "SELECT score FROM player WHERE name = 'O''Brien'") === '9',
      'the score after a reload is not 9: ' + await sql(page, 'SELECT * FROM player'));
    check(await sql(page, "SELECT correct_lines || '/' || wrong_lines FROM play") ===
      `${puzzle1.length}/1`, 'the play history: ' + await sql(page, 'SELECT * FROM play'));
    const kept = await backups();
    check(kept.length === 1, 'the backups after a reload: ' + kept.join(', '));
  });
});

test('the same puzzle by touch: lines drawn and judged, each touch heard once', async () => {
  await inBrowser('touch', async (page) => {
    // The page counts what the browser hands the canvas as mouse events while fingers play.
    await page.evaluate(() => {
      window.mouseOnCanvas = 0;
      for (const t of ['mousedown', 'mouseup', 'click'])
        Module.canvas.addEventListener(t, () => window.mouseOnCanvas++);
    });
    await addPlayer(page, 'Mia', tap);
    await openPuzzle1(page, tap);
    const [a, b] = wrongLine();
    await touchDrag(page, [point(a), point(b)]);
    const [c, d] = puzzle1[0];
    await touchDrag(page, [point(c), point(d)]);
    await shot(page, 'puzzle-by-touch');
    await tap(page, ...point(a));
    for (const [p, q] of puzzle1.slice(1)) await touchDrag(page, [point(p), point(q)]);
    await saved(page);
    check(await sql(page, "SELECT score FROM player WHERE name = 'Mia'") === '9',
      'the touch play was not judged complete: ' + await sql(page, 'SELECT * FROM player'));
    check(await sql(page, "SELECT wrong_lines FROM play") === '1', 'the wrong line was not judged');
    const mouse = await page.evaluate(() => window.mouseOnCanvas);
    check(mouse === 0, `touches also arrived as ${mouse} mouse events`);
  });
});

test('the tab closed one second after a completion: the score is there next time', async () => {
  await inBrowser('closed', async (page) => {
    await addPlayer(page, 'Sam');
    await openPuzzle1(page);
    await playPuzzle1(page);
    await page.waitForTimeout(1000);
    await page.close();
  });
  await inBrowser('closed', async (page) => {
    check(await sql(page, "SELECT score FROM player WHERE name = 'Sam'") === '10',
      'the score was lost with the tab: ' + await sql(page, 'SELECT * FROM player'));
  });
});

test('a bird game after five puzzles', async () => {
  await inBrowser('bird', async (page) => {
    await click(page, 230, 150);  // Play, as the guest
    await click(page, 160, 125);
    for (let round = 0; round < 5; round++) {
      await click(page, 180, 80);
      await playPuzzle1(page);
      await page.waitForTimeout(round < 4 ? 2800 : 3500);
    }
    await shot(page, 'bird-game');
    check(await drawn(page), 'the bird game looks blank');
  });
});

test('no storage: the game still plays, and says so', async () => {
  await inBrowser('nostorage', async (page) => {
    check(page.lines.some((l) => l.startsWith('browser storage unavailable')),
      'nothing said about the storage: ' + page.lines);
    await click(page, 230, 150);
    await click(page, 160, 125);
    await click(page, 180, 80);
    const [a, b] = puzzle1[0];
    await drag(page, [point(a), point(b)]);
    await shot(page, 'puzzle-without-storage');
    check(await drawn(page), 'nothing drawn without storage');
  }, {
    initScript: () => Object.defineProperty(window, 'indexedDB', { value: undefined }),
  });
});

test('a browser that cannot run it says so instead of loading for ever', async () => {
  const context = await launch('nowasm', {
    initScript: () => Object.defineProperty(window, 'WebAssembly', { value: undefined }),
  });
  try {
    const page = context.pages()[0] || await context.newPage();
    await page.goto(base);
    await page.waitForFunction(() => /could not start/.test(document.getElementById('status').textContent),
      null, { timeout: 10000 });
  } finally {
    await context.close();
  }
});

test('offline: a visited page comes back with the server gone', async () => {
  try {
    await inBrowser('offline', async (page) => {
      await page.evaluate(() => navigator.serviceWorker.ready);
      await reload(page);  // now under the worker
      stopServer();
      await reload(page);
      check(await drawn(page), 'the menu did not come back offline');
      await shot(page, 'menu-offline');
    });
  } finally {
    await startServer();
  }
});

// Two devices, each a browser of its own: a player exported from one as a download, imported on
// the other through the browser's file picker, score and play history whole.
test('a player exported as a download and imported with the file picker on another device', async () => {
  const file = path.join(work, 'Ann.quorvel-player');
  await inBrowser('export-home', async (page) => {
    await addPlayer(page, 'Ann');
    await openPuzzle1(page);
    await playPuzzle1(page);
    await saved(page);
    await reload(page);
    await click(page, 160, 200);  // settings
    await click(page, 230, 279);  // the player screen
    await click(page, 230, 250);  // Rename or Delete
    await click(page, 230, 98);   // Ann
    const [download] = await Promise.all([page.waitForEvent('download'), click(page, 275, 185)]);
    check(/^Ann \d{4}-\d\d-\d\d\.quorvel-player$/.test(download.suggestedFilename()),
      'the download is named ' + download.suggestedFilename());
    await download.saveAs(file);
    await shot(page, 'player-exported-web');
  });
  check(fs.readFileSync(file, 'utf8').startsWith('quorvel player 1\n'), 'the download is no export');
  await inBrowser('import-clinic', async (page) => {
    await click(page, 160, 200);
    await click(page, 230, 279);
    const [chooser] = await Promise.all([page.waitForEvent('filechooser'), click(page, 230, 300)]);
    await chooser.setFiles(file);
    await page.waitForTimeout(500);
    await shot(page, 'player-import-web');
    await click(page, 175, 194);  // Import
    await saved(page);
    check(await sql(page, "SELECT score FROM player WHERE name = 'Ann'") === '10',
      'the imported score: ' + await sql(page, 'SELECT * FROM player'));
    check(await sql(page, "SELECT count(*) FROM play WHERE player = 'Ann'") === '1',
      'the imported plays: ' + await sql(page, 'SELECT count(*) FROM play'));
  });
});

(async () => {
  await startServer();
  let failed = 0, ran = 0;
  const only = process.env.WEB_TEST;  // a part of a test's name: that test alone
  for (const t of tests) {
    if (only && !t.name.includes(only)) continue;
    ran++;
    const t0 = Date.now();
    try {
      await t.fn();
      console.log(`ok   ${t.name} (${((Date.now() - t0) / 1000).toFixed(1)} s)`);
    } catch (e) {
      failed++;
      console.log(`FAIL ${t.name}: ${e.message}`);
    }
  }
  stopServer();
  fs.rmSync(work, { recursive: true, force: true });
  console.log(`browser: ${ran - failed} passed, ${failed} failed (screenshots in ${screens})`);
  process.exit(failed ? 1 : 0);
})();
