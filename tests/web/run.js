// The browser build in a real browser: Debian's Chromium, headless, driven by playwright-core.
// Each test plays the page as a child or a parent would (mouse, touch, typing, reloads, a
// closed tab, no network) and checks the canvas, the console and the save file itself, read
// back out of the page's storage.
//   node run.js BUILD_DIR   (screenshots go to BUILD_DIR/screens)
'use strict';
const { chromium } = require('playwright-core');
const { execFileSync } = require('child_process');
const fs = require('fs');
const http = require('http');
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

// The page's files from a folder that a test may switch (two builds on one origin), with the
// types a browser wants, byte ranges, and downloads a test cuts off or stalls on purpose.
const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json', '.png': 'image/png', '.svg': 'image/svg+xml' };
let server = null;
let serverPort = 0;
let base = '';
let root = buildDir;
const cuts = new Map();  // path -> 'cut' (the connection drops at 40%) or 'stall' (stops there)
let requests = [];       // { path, range, encoding } of every request served
const held = new Set();
let compress = null;     // 'br' or 'gzip': the build's compressed forms sent where accepted
let wasmType = null;     // another Content-Type for index.wasm
function serve(req, res) {
  let p = decodeURIComponent(new URL(req.url, 'http://here').pathname);
  if (p.endsWith('/')) p += 'index.html';
  const file = path.join(root, path.normalize(p));
  let st = null;
  try { st = file.startsWith(root) && fs.statSync(file); } catch (e) { st = null; }
  if (!st || !st.isFile()) { res.writeHead(404); res.end(); return; }
  const etag = `"${st.size}-${Math.round(st.mtimeMs)}"`;
  const encoded = compress && !req.headers.range && (req.headers['accept-encoding'] || '').includes(compress) &&
    fs.existsSync(file + (compress === 'br' ? '.br' : '.gz'));
  requests.push({ path: p, range: req.headers.range || '', encoding: encoded ? compress : '' });
  if (encoded) {
    const body = fs.readFileSync(file + (compress === 'br' ? '.br' : '.gz'));
    res.writeHead(200, { 'Content-Type': (p === '/index.wasm' && wasmType) || types[path.extname(p)] ||
      'application/octet-stream', 'Content-Encoding': compress, 'Content-Length': body.length,
    'ETag': etag, 'Cache-Control': 'no-cache', 'Vary': 'Accept-Encoding' });
    res.end(body);
    return;
  }
  let start = 0;
  const range = /^bytes=(\d+)-$/.exec(req.headers.range || '');
  const ifRange = req.headers['if-range'];
  if (range && (!ifRange || ifRange === etag) && +range[1] < st.size) start = +range[1];
  const headers = { 'Content-Type': (p === '/index.wasm' && wasmType) || types[path.extname(p)] || 'application/octet-stream',
    'Content-Length': st.size - start, 'ETag': etag, 'Accept-Ranges': 'bytes', 'Cache-Control': 'no-cache' };
  if (start) headers['Content-Range'] = `bytes ${start}-${st.size - 1}/${st.size}`;
  res.writeHead(start ? 206 : 200, headers);
  const cut = cuts.get(p);
  if (!cut) { fs.createReadStream(file, { start }).pipe(res); return; }
  const part = fs.readFileSync(file).subarray(start, start + Math.floor(0.4 * (st.size - start)));
  res.write(part, () => {
    if (cut === 'cut') setTimeout(() => req.socket.destroy(), 50);
    else held.add(req.socket);
  });
}
async function startServer() {
  if (!serverPort) serverPort = await freePort();
  await new Promise((resolve, reject) => {
    server = http.createServer(serve).listen(serverPort, '127.0.0.1', resolve).on('error', reject);
  });
  base = `http://127.0.0.1:${serverPort}/`;
}
function stopServer() {
  for (const s of held) s.destroy();
  held.clear();
  if (server) {
    server.close();
    server.closeAllConnections();
  }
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
    deviceScaleFactor: options.scale || 1, hasTouch: options.touch !== false,
    isMobile: !!options.mobile, serviceWorkers: options.serviceWorkers || 'allow',
    reducedMotion: options.reducedMotion || 'no-preference',
    locale: options.locale,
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

// The canvas in 48 x 32 cells of colour, to tell one screen from another.
async function picture(page) {
  return page.evaluate(() => {
    const c = document.createElement('canvas');
    c.width = 48; c.height = 32;
    const g = c.getContext('2d');
    g.drawImage(Module.canvas, 0, 0, 48, 32);
    return Array.from(g.getImageData(0, 0, 48, 32).data);
  });
}
// The share of cells that differ clearly between two pictures.
function difference(a, b) {
  let n = 0;
  for (let i = 0; i < a.length; i += 4)
    if (Math.abs(a[i] - b[i]) + Math.abs(a[i + 1] - b[i + 1]) + Math.abs(a[i + 2] - b[i + 2]) > 60) n++;
  return n / (a.length / 4);
}
const visible = (page, selector) => page.locator(selector).isVisible();
async function noticeShown(page, kind, timeout = 10000) {
  await page.locator('#notice-' + kind).waitFor({ state: 'visible', timeout });
}
// A page of the game that is not the save's owner: it waits, with a notice on screen.
async function openSecond(context) {
  const page = await context.newPage();
  page.lines = [];
  page.on('console', (m) => page.lines.push(m.text()));
  await page.goto(base);
  return page;
}
const owner = (page) => page.evaluate(() => !!(window.Module && Module.qvSave && Module.qvSave.owned &&
  Module.qvSave.state === 1));
// From the menu after a start (which plays as the guest): the first player on the list, then
// DOT 3x3 puzzle 1.
async function pickPlayer1(page) {
  await click(page, 160, 200);
  await click(page, 230, 279);
  await click(page, 230, 150);  // Select Player
  await click(page, 230, 98);   // the first on the list: back to the menu as that player
  await openPuzzle1(page);      // Play, the kind, the puzzle
}
// Escape until the menu is on screen.
// Once the screen named is up and has come to rest (its buttons slide in), ready for a tap.
async function onScene(page, name) {
  await page.waitForFunction((n) => Module.qvSceneName === n, name, { timeout: 20000 });
  await page.waitForTimeout(600);
}
async function backToMenu(page) {
  for (let i = 0; i < 8 && await page.evaluate(() => Module.qvSceneName) !== 'menu'; i++) {
    await page.keyboard.press('Escape');
    await page.waitForTimeout(400);
  }
  check(await page.evaluate(() => Module.qvSceneName) === 'menu', 'Escape did not lead back to the menu');
}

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

// The ink of a drawn line ("W H\n" and a byte a pixel), as the page and the desktop's tests write it.
function inkOf(bytes) {
  const b = Buffer.from(bytes);
  const nl = b.indexOf(10);
  const [w, h] = b.subarray(0, nl).toString().split(' ').map(Number);
  return { w, h, ink: b.subarray(nl + 1) };
}

// The line the desktop's tests draw (make test writes it into the desktop build's screens), as
// this page draws it now.
const arabicLine = '\u0645\u0631\u062d\u0628\u0627 \u0623\u062d\u0645\u062f 12';
const drawArabicLine = (page) => page.evaluate((text) => {
  if (!Module.ccall('qv_web_draw_text', 'number', ['string', 'number', 'string'],
    [text, 48, '/tmp/arabic-line.alpha'])) return null;
  return Array.from(Module.FS.readFile('/tmp/arabic-line.alpha'));
}, arabicLine);
// Whether the page's drawing of it has the desktop's shapes in the desktop's places.
function likeDesktop(bytes) {
  const desktopBuild = process.env.DESKTOP_BUILD || path.join(buildDir, '..', 'build');
  const ref = path.join(desktopBuild, 'screens', 'arabic-line.alpha');
  check(fs.existsSync(ref), 'no desktop drawing at ' + ref + ' (run make test first)');
  const desktop = inkOf(fs.readFileSync(ref));
  check(bytes, 'the page drew no text');
  const web = inkOf(bytes);
  check(Math.abs(web.w - desktop.w) <= 1 && Math.abs(web.h - desktop.h) <= 1,
    `the line is ${web.w} x ${web.h} in the page, ${desktop.w} x ${desktop.h} on the desktop`);
  // Pixel by pixel over the common area: the same letters in the same places, give or take
  // the edges' anti-aliasing.
  let differ = 0, inked = 0;
  const w = Math.min(web.w, desktop.w), h = Math.min(web.h, desktop.h);
  for (let y = 0; y < h; y++)
    for (let x = 0; x < w; x++) {
      const a = web.ink[y * web.w + x], b = desktop.ink[y * desktop.w + x];
      if (a > 64 || b > 64) inked++;
      if (Math.abs(a - b) > 96) differ++;
    }
  check(inked > 500, 'hardly any ink: ' + inked);
  check(differ / inked < 0.02, `${differ} of ${inked} inked pixels differ from the desktop's`);
}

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
    check(await sql(page, 'SELECT motion FROM play') === 'normal',
      'a play with the system asking nothing: ' + await sql(page, 'SELECT motion FROM play'));
  });
});

test('the system asks for reduced motion: the finished puzzle\'s stars stand still, the play says so', async () => {
  await inBrowser('still', async (page) => {
    await addPlayer(page, 'Mo');
    await openPuzzle1(page);
    await playPuzzle1(page);
    // The completion's stars: drawn once where they stay, then nothing on screen moves.
    await page.waitForTimeout(150);
    const first = await picture(page);
    await page.waitForTimeout(250);
    const second = await picture(page);
    await shot(page, 'reduced-motion-completed');
    check(difference(first, second) === 0, 'the picture moved: ' + difference(first, second));
    await page.waitForTimeout(2500);
    await saved(page);
    check(await sql(page, 'SELECT motion FROM play') === 'less',
      'the play: ' + await sql(page, 'SELECT motion FROM play'));
  }, { reducedMotion: 'reduce' });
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

test('a puzzle by taps only on a touch screen: the pen put down, drawn on and lifted by taps', async () => {
  await inBrowser('taps', async (page) => {
    await addPlayer(page, 'Tia', tap);
    // The child's needs, by taps too: Settings, Needs, Tap; back to the menu.
    await tap(page, 160, 200);
    await tap(page, 190, 32);
    await tap(page, 223 + 34, 140);
    check(await sql(page, "SELECT drawing FROM player_need WHERE player = 'Tia'") === 'tap',
      'tap drawing was not stored: ' + await sql(page, 'SELECT * FROM player_need'));
    await tap(page, 20, 290);
    await tap(page, 415, 30);
    await tap(page, 230, 150);
    await tap(page, 160, 125);
    await tap(page, 180, 80);
    // Each line: its first point puts the pen down, its second draws to it, a third tap on that
    // point lifts the pen for the next line. No finger moves on the glass.
    for (const [a, b] of puzzle1) {
      await tap(page, ...point(a));
      await tap(page, ...point(b));
      await tap(page, ...point(b));
    }
    await shot(page, 'puzzle-by-taps');
    await saved(page);
    check(await sql(page, "SELECT score FROM player WHERE name = 'Tia'") === '10',
      'the tapped puzzle was not judged complete: ' + await sql(page, 'SELECT * FROM player'));
    check(await sql(page, "SELECT drawn_by || ' ' || correct_lines FROM play WHERE player = 'Tia'") ===
      `tap ${puzzle1.length}`, 'the play history: ' + await sql(page, 'SELECT * FROM play'));
  });
});

test('the keyboard alone: Tab moves the focus over the menu and Return presses, the page keeps the keys', async () => {
  await inBrowser('keys', async (page) => {
    await click(page, 5, 5);  // the game has the keyboard (a tap beside every control)
    for (const k of ['Tab', 'Tab', 'Return']) {
      await page.keyboard.press(k === 'Return' ? 'Enter' : k);
      await page.waitForTimeout(200);
    }
    await shot(page, 'settings-by-keys');
    const scene = await page.evaluate(() => Module.qvSceneName);
    check(scene === 'options', 'Tab, Tab, Return on the menu led to ' + scene);
    const focused = await page.evaluate(() => document.activeElement.id || document.activeElement.tagName);
    check(focused !== 'typing', 'Tab moved the page\'s focus to ' + focused);
    await page.keyboard.press('Escape');
    await page.waitForTimeout(300);
    check(await page.evaluate(() => Module.qvSceneName) === 'menu', 'Escape did not go back');
  });
});

test('dwell: a puzzle by the pointer alone, resting on each control and point, never pressed', async () => {
  await inBrowser('dwell', async (page) => {
    await addPlayer(page, 'Dee');
    await click(page, 160, 200);  // Settings, Needs, Dwell, half a second, back to the menu
    await click(page, 190, 32);
    await click(page, 293 + 34, 140);
    await click(page, 155, 270);
    await click(page, 155, 270);
    check(await sql(page, "SELECT drawing FROM player_need WHERE player = 'Dee'") === 'dwell time=0.5',
      'dwell was not stored: ' + await sql(page, 'SELECT * FROM player_need'));
    await click(page, 20, 290);
    await click(page, 415, 30);
    const s = await scale(page);
    const rest = async (x, y) => {
      await page.mouse.move(x * s.x, y * s.y, { steps: 4 });
      await page.mouse.move(x * s.x + 2, y * s.y);
      await page.waitForTimeout(1300);  // well past the half second, on a loaded machine too
    };
    const away = () => rest(240, 305);  // under the answer grid: nothing to rest on
    await rest(230, 150);
    await rest(160, 125);
    await rest(180, 80);
    check(await page.evaluate(() => Module.qvSceneName) !== 'menu', 'dwell did not leave the menu');
    for (const [a, b] of puzzle1) {
      await rest(...point(a));
      await rest(...point(b));
      await away();
      await rest(...point(b));  // the pen's point again: lifted
      await away();
    }
    await shot(page, 'puzzle-by-dwell');
    await saved(page);
    check(await sql(page, "SELECT score FROM player WHERE name = 'Dee'") === '10',
      'the dwelt puzzle was not judged complete: ' + await sql(page, 'SELECT * FROM play'));
    check(await sql(page, "SELECT drawn_by FROM play WHERE player = 'Dee'") === 'dwell',
      'the play history: ' + await sql(page, 'SELECT * FROM play'));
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
    await page.locator('#notice-blocked button').click();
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
      // The later parts come from the worker too: a screen that needs them opens.
      await click(page, 230, 150);
      await page.waitForFunction(() => Module.qvSceneName === 'puzzleSelect', null, { timeout: 10000 });
      await page.waitForFunction(() => Object.values(Module.qvParts).every((p) => p.done), null,
        { timeout: 10000 });
    });
  } finally {
    await startServer();
  }
});


test('one page owns the save: two pages take turns and no play is lost', async () => {
  const context = await launch('twin');
  try {
    const a = await open(context);
    await addPlayer(a, 'Twin');
    await openPuzzle1(a);
    await playPuzzle1(a);
    await saved(a);
    // A second page of the game waits for its turn and says why, on screen.
    const b = await openSecond(context);
    await noticeShown(b, 'elsewhere');
    await shot(b, 'notice-open-elsewhere');
    check(!await owner(b), 'the second page took the save as well');
    // Meanwhile the first goes on playing.
    await a.bringToFront();
    await a.waitForTimeout(3000);
    await click(a, 180, 80);
    await playPuzzle1(a);
    await saved(a);
    // Play here instead: the first page writes what it has, lets go and says so.
    await b.bringToFront();
    await b.locator('#notice-elsewhere button').click();
    await noticeShown(a, 'moved');
    await shot(a, 'notice-moved');
    await shown(b);
    check(await owner(b) && !await owner(a), 'the save did not move to the second page');
    check(await sql(b, "SELECT score || '/' || (SELECT count(*) FROM play) FROM player WHERE name = 'Twin'") ===
      '20/2', 'the second page does not have both plays: ' + await sql(b, 'SELECT * FROM play'));
    await pickPlayer1(b);
    await playPuzzle1(b);
    await saved(b);
    // And back: the first page reloads and takes the save again, with the third play.
    await a.bringToFront();
    await a.locator('#notice-moved button').click();
    await a.waitForFunction(() => window.Module && Module.qvSave && Module.qvSave.owned &&
      Module.qvSave.state === 1, null, { timeout: 20000 });
    await noticeShown(b, 'moved');
    await a.waitForTimeout(300);
    check(await sql(a, "SELECT score || '/' || (SELECT count(*) FROM play) FROM player WHERE name = 'Twin'") ===
      '30/3', 'a play was lost between the pages: ' + await sql(a, 'SELECT * FROM play'));
  } finally {
    await context.close();
  }
});

test('three pages, the owner closed without cleanup: its lock is freed and one waiting page goes on', async () => {
  const context = await launch('three');
  try {
    const a = await open(context);
    await addPlayer(a, 'Tri');
    await openPuzzle1(a);
    await playPuzzle1(a);
    await saved(a);
    const b = await openSecond(context), c = await openSecond(context);
    await noticeShown(b, 'elsewhere');
    await noticeShown(c, 'elsewhere');
    // The owner goes as a crash would: nothing of its own runs on the way out, and only the
    // browser lets its lock go.
    await a.evaluate(() => {
      for (const [target, type] of [[window, 'pagehide'], [document, 'visibilitychange'], [window, 'beforeunload']])
        target.addEventListener(type, (e) => e.stopImmediatePropagation(), true);
      Module.qvSave.release = () => {};
    });
    await a.close();
    let [ob, oc] = [false, false];
    for (let t0 = Date.now(); !ob && !oc && Date.now() - t0 < 20000; await sleep(250))
      [ob, oc] = [await owner(b), await owner(c)];
    const state = (p) => p.evaluate(() => JSON.stringify(Module.qvSave || null));
    check(ob !== oc, `after the close: second page owns ${ob}, third owns ${oc} (${await state(b)}, ${await state(c)})`);
    const [next, last] = ob ? [b, c] : [c, b];
    await next.bringToFront();
    await shown(next);
    check(await visible(last, '#notice-elsewhere'), 'the page still waiting shows nothing');
    check(await sql(next, "SELECT score FROM player WHERE name = 'Tri'") === '10', 'the crashed page\'s play was lost');
    await pickPlayer1(next);
    await playPuzzle1(next);
    await saved(next);
    await last.bringToFront();
    await last.locator('#notice-elsewhere button').click();
    await noticeShown(next, 'moved');
    await shown(last);
    check(await sql(last, "SELECT score || '/' || (SELECT count(*) FROM play) FROM player WHERE name = 'Tri'") ===
      '20/2', 'a play was lost: ' + await sql(last, 'SELECT * FROM play'));
  } finally {
    await context.close();
  }
});

test('full storage: said on screen, saving goes on once there is room, nothing lost', async () => {
  const context = await launch('full');
  try {
    // The device is full from the first visit on: even the first copy of the save is refused.
    const first = context.pages()[0] || await context.newPage();
    const cdp = await context.newCDPSession(first);
    const origin = base.replace(/\/$/, '');
    await cdp.send('Storage.overrideQuotaForOrigin', { origin, quotaSize: 1 });
    const page = await open(context);
    await noticeShown(page, 'full');
    await shot(page, 'notice-out-of-space');
    check(!await page.evaluate(() => Module.qvSave.busy), 'the sync is stuck after a refused write');
    // The adult carries on; a player is added and plays while the device is full.
    await page.locator('#notice-full button').click();
    await addPlayer(page, 'Ada');
    await openPuzzle1(page);
    await playPuzzle1(page);
    // Space is freed: the kept writes land by themselves.
    await cdp.send('Storage.overrideQuotaForOrigin', { origin });
    await page.waitForFunction(() => Module.qvSave.failures === 0 && !Module.qvSave.busy, null,
      { timeout: 40000 });
    check(page.lines.includes('saving to browser storage works again'), 'nothing said when saving came back');
    await reload(page);
    check(await sql(page, "SELECT score FROM player WHERE name = 'Ada'") === '10',
      'the writes made while the device was full were lost: ' + await sql(page, 'SELECT * FROM player'));
  } finally {
    await context.close();
  }
});

test('full storage and a second page: the save moves with the writes that were refused', async () => {
  const context = await launch('full-moved');
  try {
    const first = context.pages()[0] || await context.newPage();
    const cdp = await context.newCDPSession(first);
    const origin = base.replace(/\/$/, '');
    await cdp.send('Storage.overrideQuotaForOrigin', { origin, quotaSize: 1 });
    const a = await open(context);
    await noticeShown(a, 'full');
    await a.locator('#notice-full button').click();
    await addPlayer(a, 'Fay');
    await openPuzzle1(a);
    await playPuzzle1(a);
    const b = await openSecond(context);
    await noticeShown(b, 'elsewhere');
    await b.locator('#notice-elsewhere button').click();
    await noticeShown(a, 'moved');
    await shown(b);
    // The save comes over, with whatever else was written beside it (a backup, held writes).
    check(b.lines.some((l) => /^the last writes before the page closed or moved were taken back \(\d+ files?\)$/.test(l)),
      'the refused writes did not come over: ' + b.lines);
    await cdp.send('Storage.overrideQuotaForOrigin', { origin });
    await b.waitForFunction(() => Module.qvSave.failures === 0 && !Module.qvSave.busy && Module.qvSave.syncs > 1,
      null, { timeout: 40000 });
    await reload(b);
    check(await sql(b, "SELECT score FROM player WHERE name = 'Fay'") === '10',
      'the player of the full device was lost in the move: ' + await sql(b, 'SELECT * FROM player'));
  } finally {
    await context.close();
  }
});

test('site data cleared while the game is open: the whole game is written back', async () => {
  await inBrowser('cleared', async (page) => {
    await addPlayer(page, 'Cleo');
    await saved(page);
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Storage.clearDataForOrigin', { origin: base.replace(/\/$/, ''), storageTypes: 'indexeddb' });
    // With nothing more played, the save goes back by itself.
    await page.waitForTimeout(2000);
    const said = page.lines.includes('browser storage reopened: the whole game was written back to it');
    await reload(page);
    check(await sql(page, "SELECT count(*) FROM player WHERE name = 'Cleo'") === '1',
      'the save was not written back after the clearing: ' + await sql(page, 'SELECT * FROM player'));
    // And what is played afterwards is kept as well.
    await pickPlayer1(page);
    await playPuzzle1(page);
    await saved(page);
    await reload(page);
    check(await sql(page, "SELECT score FROM player WHERE name = 'Cleo'") === '10',
      'the play after the clearing was lost: ' + await sql(page, 'SELECT * FROM player'));
    check(said, 'nothing said on the console about the reopened storage');
  });
});

test('a completion the tab closes on at once is recorded, three times out of three', async () => {
  await inBrowser('quick', async (page) => {
    await addPlayer(page, 'Quick');
    await saved(page);
  });
  for (let round = 0; round < 3; round++) {
    const context = await launch('quick');
    try {
      const page = await open(context);
      await pickPlayer1(page);
      for (const [a, b] of puzzle1.slice(0, -1)) await drag(page, [point(a), point(b)]);
      // The last line, and the tab closed as the finger lifts.
      const s = await scale(page);
      const [p, q] = puzzle1[puzzle1.length - 1].map(point);
      await page.mouse.move(p[0] * s.x, p[1] * s.y);
      await page.mouse.down();
      await page.mouse.move(q[0] * s.x, q[1] * s.y, { steps: 8 });
      await page.mouse.up();
      await page.close();
      await sleep(1000);  // the tab is gone; the browser lives on
    } finally {
      await context.close();
    }
  }
  await inBrowser('quick', async (page) => {
    check(await sql(page, "SELECT score || '/' || (SELECT count(*) FROM play WHERE result = 'completed') " +
      "FROM player WHERE name = 'Quick'") === '30/3',
      'completions were lost with the tab: ' + await sql(page, 'SELECT * FROM play'));
  });
});

test('a closing write that the browser drops is taken back at the next start', async () => {
  await inBrowser('dropped', async (page) => {
    await addPlayer(page, 'Drew');
    await openPuzzle1(page);
    for (const [a, b] of puzzle1.slice(0, -1)) await drag(page, [point(a), point(b)]);
    await saved(page);
    // From the last line on, every write to IndexedDB is thrown away, as a browser may do with
    // one begun while its page closes.
    await page.evaluate(() => {
      const begin = IDBDatabase.prototype.transaction;
      IDBDatabase.prototype.transaction = function (...args) {
        const tx = begin.apply(this, args);
        if (args[1] === 'readwrite') tx.abort();
        return tx;
      };
    });
    const s = await scale(page);
    const [p, q] = puzzle1[puzzle1.length - 1].map(point);
    await page.mouse.move(p[0] * s.x, p[1] * s.y);
    await page.mouse.down();
    await page.mouse.move(q[0] * s.x, q[1] * s.y, { steps: 8 });
    await page.mouse.up();
    await page.close();
    await sleep(1000);
  });
  await inBrowser('dropped', async (page) => {
    check(await sql(page, "SELECT score FROM player WHERE name = 'Drew'") === '10',
      'the completion was lost with the dropped write: ' + await sql(page, 'SELECT * FROM player'));
    check(page.lines.some((l) => /^the last writes before the page closed or moved were taken back \(\d+ files?\)$/.test(l)),
      'nothing taken back: ' + page.lines);
  });
});

test('blocked storage: said on screen before a name is typed, the game still plays', async () => {
  const blocks = {
    'no IndexedDB': () => Object.defineProperty(window, 'indexedDB', { value: undefined }),
    'refused to open': () => { IDBFactory.prototype.open = () => { throw new DOMException('blocked', 'SecurityError'); }; },
    'fails on open': () => {
      IDBFactory.prototype.open = function () {
        const req = { error: new DOMException('blocked', 'UnknownError') };
        setTimeout(() => req.onerror && req.onerror({ preventDefault() {}, target: req }), 10);
        return req;
      };
    },
  };
  for (const [how, initScript] of Object.entries(blocks)) {
    await inBrowser('blocked-' + how.replace(/ /g, '-'), async (page) => {
      await noticeShown(page, 'blocked');
      if (how === 'no IndexedDB') await shot(page, 'notice-nothing-kept');
      await page.locator('#notice-blocked button').click();
      check(!await visible(page, '#notice-blocked'), how + ': the notice stayed');
      await addPlayer(page, 'Bo');
      await openPuzzle1(page);
      await playPuzzle1(page);
      check(await sql(page, "SELECT score FROM player WHERE name = 'Bo'") === '10', how + ': not playable');
    }, { initScript });
  }
});

test('a cut or stalled first download says so, and a retry starts the game', async () => {
  const cases = [
    { file: '/index.data', how: 'cut' },
    { file: '/index.wasm', how: 'cut' },
    { file: '/index.js', how: 'cut' },
    { file: '/index.data', how: 'stall' },
  ];
  for (const { file, how } of cases) {
    // Without a service worker: the page's own download, resumed from the cut where it can be.
    const context = await launch(`cut-${how}${file.replace(/\W/g, '-')}`, {
      serviceWorkers: 'block', initScript: () => { window.qvStallMs = 1500; } });
    try {
      cuts.set(file, how);
      requests = [];
      const page = context.pages()[0] || await context.newPage();
      page.lines = [];
      page.on('console', (m) => page.lines.push(m.text()));
      await page.goto(base);
      await page.locator('#retry').waitFor({ state: 'visible', timeout: 15000 });
      check(/could not start/.test(await page.locator('#status').textContent()), `${how} ${file}: no message`);
      if (file === '/index.data' && how === 'cut') await shot(page, 'download-cut');
      cuts.clear();
      await page.locator('#retry').click();
      await shown(page);
      check(await drawn(page), `${how} ${file}: the menu did not come after a retry`);
      if (file === '/index.data')
        check(requests.some((r) => r.path === file && /^bytes=[1-9]/.test(r.range)),
          `${how} ${file}: the retry did not go on from the cut`);
    } finally {
      cuts.clear();
      await context.close();
    }
  }
});

// Served compressed (the build keeps Brotli and gzip forms), or by a server that does not say
// the code is WebAssembly: the game starts either way, its progress counts up to the end
// against the real sizes, and the code is compiled from the stream where the server allows.
test('compressed files and any type of the code: the game starts, its progress counts up', async () => {
  const cases = [
    { encoding: 'br', type: null, streamed: true },
    { encoding: 'gzip', type: null, streamed: true },
    { encoding: null, type: 'application/octet-stream', streamed: false },
  ];
  // Every percentage the loading screen shows.
  const initScript = () => {
    window.qvShownPercents = [];
    new MutationObserver(() => {
      const status = document.getElementById('status');
      const m = status && /(\d+)%/.exec(status.textContent);
      if (m && m[1] !== String(window.qvShownPercents.slice(-1)[0])) window.qvShownPercents.push(+m[1]);
    }).observe(document, { subtree: true, childList: true, characterData: true });
  };
  for (const { encoding, type, streamed } of cases) {
    const what = `${encoding || 'plain'}, ${type || 'application/wasm'}`;
    compress = encoding;
    wasmType = type;
    requests = [];
    try {
      await inBrowser(`served-${encoding}-${type ? 'other' : 'wasm'}`, async (page) => {
        check(await drawn(page), what + ': no menu');
        const sent = requests.filter((r) => /^\/index\.(wasm|data|js)$/.test(r.path));
        check(sent.length === 3 && sent.every((r) => r.encoding === (encoding || '')),
          what + ': the first files went ' + JSON.stringify(sent));
        check(await page.evaluate(() => !!Module.qvCompiledFromStream) === streamed,
          what + (streamed ? ': not compiled from the stream' : ': streamed though not said to be WebAssembly'));
        const shown = await page.evaluate(() => window.qvShownPercents);
        check(shown.length > 1 && shown.every((p, i) => p <= 99 && (i === 0 || p >= shown[i - 1])),
          what + ': the progress went ' + shown);
        await page.waitForFunction(() => Object.values(Module.qvParts).every((p) => p.done), null,
          { timeout: 20000 });
        await click(page, 230, 150);
        await page.waitForFunction(() => Module.qvSceneName === 'puzzleSelect', null, { timeout: 5000 });
      }, { serviceWorkers: 'block', initScript });
    } finally {
      compress = null;
      wasmType = null;
    }
  }
  // A server running as another user reads the compressed forms as it reads the files.
  for (const name of fs.readdirSync(root).filter((n) => /\.(br|gz)$/.test(n))) {
    const mode = fs.statSync(path.join(root, name)).mode & 0o777;
    const plain = fs.statSync(path.join(root, name.replace(/\.(br|gz)$/, ''))).mode & 0o777;
    check(mode === plain, `${name} has mode ${mode.toString(8)}, its file ${plain.toString(8)}`);
  }
});

test('a service worker that got part of the files serves them and fetches the rest', async () => {
  const context = await launch('partial');
  try {
    cuts.set('/index.data', 'cut');
    const page = context.pages()[0] || await context.newPage();
    page.lines = [];
    page.on('console', (m) => page.lines.push(m.text()));
    await page.goto(base);
    await page.locator('#retry').waitFor({ state: 'visible', timeout: 15000 });
    await page.waitForFunction(() => !!navigator.serviceWorker.controller, null, { timeout: 15000 });
    cuts.clear();
    requests = [];
    await page.locator('#retry').click();
    await shown(page);
    const asked = requests.map((r) => r.path);
    check(asked.includes('/index.data'), 'the missing file was not fetched');
    check(!asked.includes('/index.wasm') && !asked.includes('/index.js'),
      'files the worker had were fetched again: ' + asked);
    // Everything is there now: the game opens with the server gone.
    stopServer();
    await reload(page);
    check(await drawn(page), 'the game did not open offline after the cut first visit');
  } finally {
    cuts.clear();
    if (!server) await startServer();
    await context.close();
  }
});

// The first download holds only what the menu needs; the other parts come after it. Held back
// here, the menu still comes, a screen that needs them waits under a note, and goes on by
// itself once they are in.
test('the menu comes before the later parts, and a screen that needs them waits for them', async () => {
  const context = await launch('later-parts');
  try {
    const later = ['/art.pack', '/birds.pack', '/fonts.pack', '/index.deferred.wasm'];
    for (const f of later) cuts.set(f, 'stall');
    const page = context.pages()[0] || await context.newPage();
    page.lines = [];
    page.on('console', (m) => page.lines.push(m.text()));
    await page.goto(base);
    await shown(page).catch((e) => { throw new Error(e.message + ' ' + page.lines.join('|')); });
    check(await drawn(page), 'no menu while the later parts are held back');
    check(await page.evaluate(() => Object.keys(Module.qvParts).length === 4 &&
      Object.values(Module.qvParts).every((p) => !p.done)), 'a later part was there before the menu');
    const menu = await picture(page);
    await click(page, 230, 150);  // Play: the kinds' screen, with pictures of the later parts
    await page.waitForTimeout(1000);
    check(await page.evaluate(() => Module.qvSceneName) === 'menu',
      'the game left the menu for a screen whose pictures are not there');
    check(await visible(page, '#waiting'), 'no note that the screen is on its way');
    check(/Getting the pictures ready… \d+%/.test(await page.locator('#waiting').textContent()),
      'the note says ' + await page.locator('#waiting').textContent());
    await shot(page, 'waiting-for-pictures');
    // The connection drops: the note says the game waits for it, and it is tried again.
    for (const f of later) cuts.set(f, 'cut');
    for (const s of held) s.destroy();
    held.clear();
    await page.locator('#waiting', { hasText: 'Waiting for the internet' }).waitFor({ timeout: 10000 });
    cuts.clear();
    await page.waitForFunction(() => Module.qvSceneName === 'puzzleSelect', null, { timeout: 30000 })
      .catch(async (e) => {
        throw new Error(e.message + ': ' + await page.evaluate(() => Module.qvSceneName + ' ' +
          JSON.stringify(Object.values(Module.qvParts).map((p) => [p.name, p.loaded, p.done]))) + ' ' + page.lines.join('|'));
      });
    check(!await visible(page, '#waiting'), 'the note stayed after the pictures came');
    check(difference(menu, await picture(page)) > 0.1, 'the kinds\' screen looks like the menu');
    await click(page, 160, 125);
    await click(page, 180, 80);
    await playPuzzle1(page);
    await page.waitForFunction(() => Module.qvSceneName === 'levelSelect', null, { timeout: 8000 });
    await page.waitForFunction(() => Module.qvParts.fonts.done, null, { timeout: 30000 });
    const missing = page.lines.filter((l) => /missing|unreadable|page error/.test(l));
    check(!missing.length, 'files were missing: ' + missing);
    check(!page.lines.some((l) => /placeholder/.test(l)), 'the game ran code that was not in yet: ' + page.lines);
  } finally {
    cuts.clear();
    await context.close();
  }
});

// The code the menu does not run comes as a part of its own. Held back, a screen after the menu
// waits for it; the game calling into it all the same (here the page's text test) fetches it
// there and then, and plays on with it, the part counted as in.
test('code called before its part is in is fetched at once, and the game goes on with it', async () => {
  const context = await launch('later-code');
  try {
    cuts.set('/index.deferred.wasm', 'stall');
    const page = context.pages()[0] || await context.newPage();
    page.lines = [];
    page.on('console', (m) => page.lines.push(m.text()));
    page.on('pageerror', (e) => page.lines.push('page error: ' + e.message));
    requests = [];
    await page.goto(base);
    await shown(page);
    await page.waitForFunction(() => Module.qvParts.art.done, null, { timeout: 10000 });
    check(!await page.evaluate(() => Module.qvParts.code.done), 'the code was in while its download was held');
    await click(page, 230, 150);  // Play
    await page.waitForTimeout(1000);
    check(await page.evaluate(() => Module.qvSceneName) === 'menu' && await visible(page, '#waiting'),
      'the game left the menu without its code');
    // The held download stays held; the call's own request is answered.
    cuts.clear();
    const ink = await page.evaluate(() => Module.ccall('qv_web_draw_text', 'number',
      ['string', 'number', 'string'], ['Quorvel', 24, '/tmp/ink']));
    check(ink === 1, 'the call into the later code failed: ' + page.lines.join('|'));
    check(page.lines.some((l) => /^the game needed its later code before it arrived \(placeholder \d+\): fetching it at once$/.test(l)),
      'no word on the console of the code fetched at once: ' + page.lines.join('|'));
    check(requests.filter((r) => r.path === '/index.deferred.wasm').length === 2, 'the code was not asked for again');
    await page.waitForFunction(() => Module.qvSceneName === 'puzzleSelect', null, { timeout: 10000 });
    check(!await visible(page, '#waiting'), 'the note stayed once the code was in');
    await click(page, 160, 125);
    await click(page, 180, 80);
    await playPuzzle1(page);
    await page.waitForFunction(() => Module.qvSceneName === 'levelSelect', null, { timeout: 8000 });
    check(!page.lines.some((l) => /page error|abort/i.test(l)), 'the page failed: ' + page.lines.join('|'));
  } finally {
    cuts.clear();
    for (const s of held) s.destroy();
    held.clear();
    await context.close();
  }
});

test('a new version is offered on the menu, never mid-puzzle, and keeps the save', async () => {
  // A second build of the same game: another page, hence another worker and cache.
  const second = path.join(work, 'second-build');
  fs.mkdirSync(path.join(second, 'icons'), { recursive: true });
  for (const f of ['index.js', 'index.wasm', 'index.data', 'page.js', 'print.js', 'manifest.webmanifest',
    'icons/192.png', 'icons/512.png', 'icons/quorvel.svg'].concat(
    fs.readdirSync(buildDir).filter((f) => f.endsWith('.pack') || f === 'index.deferred.wasm')))
    fs.copyFileSync(path.join(buildDir, f), path.join(second, f));
  fs.writeFileSync(path.join(second, 'index.html'), fs.readFileSync(path.join(buildDir, 'index.html'), 'utf8')
    .replace('<title>', '<meta name="quorvel-build" content="second">\n<title>'));
  execFileSync('python3', [path.join(__dirname, '../../tools/web/stamp_worker.py'),
    path.join(__dirname, '../../assets/web/sw.js'), second, path.join(second, 'index.html')]);
  try {
    await inBrowser('update', async (page) => {
      await page.evaluate(() => navigator.serviceWorker.ready);
      await reload(page);  // now under the worker
      await addPlayer(page, 'Una');
      await openPuzzle1(page);
      await playPuzzle1(page);
      await saved(page);
      root = second;
      await page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.update()));
      await page.waitForFunction(() => updateReady, null, { timeout: 20000 });
      await page.waitForTimeout(1500);
      await click(page, 180, 80);  // into a puzzle: no update offered there
      check(await page.evaluate(() => Module.qvSceneName) !== 'menu' && !await visible(page, '#update'),
        'the update was offered mid-puzzle');
      await backToMenu(page);
      check(await visible(page, '#update'), 'the menu offers no update');
      await shot(page, 'update-offered');
      await Promise.all([page.waitForNavigation(), page.locator('#update').click()]);
      await shown(page);
      check(await page.evaluate(() => !!document.querySelector('meta[name=quorvel-build]')),
        'the reload did not bring the new version');
      check(await sql(page, "SELECT score FROM player WHERE name = 'Una'") === '10', 'the save was lost in the update');
      check(!await visible(page, '#update'), 'the update is still offered after it');
    });
  } finally {
    root = buildDir;
  }
});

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

// Two devices, each a browser of its own: a player exported from one as a download, imported on
// the other through the browser's file picker, score and play history whole.
test('a player exported as a download and imported with the file picker on another device', async () => {
  const file = path.join(work, 'Ann.quorvel-player');
  // How each play was drawn, the hand and its mistakes travel with it.
  const ways = "SELECT drawn_by || ' ' || hand || ' ' || coalesce(wrong_length, 'NULL') || ' ' || " +
    "coalesce(other_wrong, 'NULL') || ' ' || coalesce(missing_lines, 'NULL') FROM play";
  let atHome = '';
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
    atHome = await sql(page, ways);
  });
  check(fs.readFileSync(file, 'utf8').startsWith('quorvel player 3\n'), 'the download is no export');
  await inBrowser('import-clinic', async (page) => {
    await click(page, 160, 200);
    await onScene(page, 'options');
    await click(page, 230, 279);
    await onScene(page, 'player');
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
    const arrived = await sql(page, ways);
    check(arrived === atHome && !arrived.includes('NULL'),
      'the play arrived as ' + arrived + ', not as at home: ' + atHome);
  });
});

// ---- the adult's report and worksheets, printed from the browser ----

const { playerFile } = require('./player_file');
async function importPlayer(page, name, n) {
  const file = path.join(work, name.replace(/\W/g, '_') + '.quorvel-player');
  fs.writeFileSync(file, playerFile(name, n));
  await click(page, 160, 200);
  await onScene(page, 'options');
  await click(page, 230, 279);
  await onScene(page, 'player');
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), click(page, 230, 300)]);
  await chooser.setFiles(file);
  await page.waitForTimeout(500);
  await shot(page, 'web-report-import');
  await click(page, 175, 194);  // Import
  await saved(page);
  await shot(page, 'web-report-imported');
  await backToMenu(page);
}
// The menu's LeaderBoard, then its chart: the progress screen.
async function openProgress(page) {
  await click(page, 300, 200);
  await click(page, 452, 288);
  check(await page.evaluate(() => Module.qvSceneName) === 'progress', 'the progress screen did not open');
}
// The document laid out for printing, once it is there.
async function printed(page, count = 1) {
  await page.waitForFunction((n) => Module.qvPrints && Module.qvPrints.length >= n, count, { timeout: 20000 });
  const made = await page.evaluate(() => Module.qvPrints[Module.qvPrints.length - 1]);
  check(!made.error, 'the print document failed: ' + made.error);
  return made;
}
// The print frame's document as a PDF of its own, read back with poppler's tools.
async function printedPdf(page, name) {
  const html = await page.evaluate(() => document.getElementById('print-frame').srcdoc);
  const other = await page.context().newPage();
  await other.setContent(html);
  const file = path.join(screens, name + '.pdf');
  await other.pdf({ path: file, preferCSSPageSize: true, printBackground: true });
  await other.close();
  const info = execFileSync('pdfinfo', [file]).toString();
  const text = execFileSync('pdftotext', ['-layout', file, '-']).toString();
  execFileSync('pdftoppm', ['-png', '-r', '40', '-f', '1', '-l', '3', file, path.join(screens, name)]);
  return { pages: +/Pages:\s+(\d+)/.exec(info)[1], size: /Page size:\s+([\d.]+) x ([\d.]+)/.exec(info).slice(1).map(Number), text };
}
// A CSV as a spreadsheet reads it: quoted cells, doubled quotes, CRLF line ends.
function parseCsv(text) {
  const rows = [[]];
  let cell = '', quoted = false;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (quoted) {
      if (c === '"' && text[i + 1] === '"') { cell += '"'; i++; } else if (c === '"') quoted = false; else cell += c;
    } else if (c === '"') quoted = true;
    else if (c === ',') { rows[rows.length - 1].push(cell); cell = ''; }
    else if (c === '\r' && text[i + 1] === '\n') { rows[rows.length - 1].push(cell); cell = ''; rows.push([]); i++; }
    else cell += c;
  }
  if (rows[rows.length - 1].length === 0) rows.pop();
  return rows;
}

test('the report in the browser: print pages of every figure and a CSV download, the script fetched only when asked', async () => {
  await inBrowser('report', async (page) => {
    await importPlayer(page, 'Zoë', 60);
    // A name that a spreadsheet would run as a formula, with quotes the JSON and CSV must keep.
    await importPlayer(page, '=Łucja "Lu" <b>', 3);
    check(!requests.some((r) => r.path === '/print.js'), 'print.js was fetched before a report was asked for');
    await openProgress(page);
    await shot(page, 'web-report-progress');
    // This child, every play: the print pages and the CSV at once.
    const asked = requests.length;
    await click(page, 318, 300);  // Report
    await shot(page, 'web-report-who');
    await click(page, 146, 194);  // This child
    const [download] = await Promise.all([page.waitForEvent('download'), click(page, 240, 194)]);  // Every play
    await printed(page);
    check(requests.slice(asked).filter((r) => r.path === '/print.js').length === 1,
      'print.js was not fetched once when the report was asked for');
    check(/^Quorvel report Zo \d{4}-\d\d-\d\d\.csv$/.test(download.suggestedFilename()),
      'the CSV is named ' + download.suggestedFilename());
    const csvFile = path.join(work, 'report.csv');
    await download.saveAs(csvFile);
    const bytes = fs.readFileSync(csvFile);
    check(bytes.subarray(0, 3).equals(Buffer.from([0xef, 0xbb, 0xbf])), 'the CSV has no byte-order mark');
    const rows = parseCsv(bytes.subarray(3).toString('utf8'));
    check(rows[0].slice(0, 4).join() === 'player,kind,puzzle,started' && rows[0].length === 29,
      'the CSV header: ' + rows[0].join());
    check(rows.length === 61 && rows.slice(1).every((r) => r[0] === 'Zoë' && r.length === 29),
      'the CSV rows: ' + rows.length + ', the first ' + rows[1]);
    check(rows.filter((r) => r[9] === 'left').length === 12, 'the left plays in the CSV');
    const one = await printedPdf(page, 'web-report-child');
    // The desktop's quorvel-report over the same save gives as many pages.
    const desktop = path.join(__dirname, '../../build/quorvel-report');
    if (fs.existsSync(desktop)) {
      await sql(page, 'SELECT 1');  // the save copied out of the page
      const pdf = path.join(work, 'desktop.pdf');
      execFileSync(desktop, ['--player', 'Zoë', '--db', path.join(work, 'copy.sqlite'), '--pdf', pdf]);
      const pages = +/Pages:\s+(\d+)/.exec(execFileSync('pdfinfo', [pdf]).toString())[1];
      check(pages === one.pages, 'the desktop report has ' + pages + ' pages, the browser\'s ' + one.pages);
    }
    // The summary, the mistakes (the left plays had wrong lines), the table: 47 rows a page.
    check(one.pages === 4, 'the report has ' + one.pages + ' pages');
    check(Math.round(one.size[0]) === 595 && Math.round(one.size[1]) === 842, 'the page is not A4: ' + one.size);
    for (const words of ['Quorvel progress report', 'Zoë', '60 plays recorded, 48 completed',
      'Zoë: mistakes per kind', 'Zoë: every play (continued)', 'page 4 of 4', '30 s'])
      check(one.text.includes(words), 'the report does not say "' + words + '"');

    // Every player: the caseload page first, then each one's pages; a name written as a
    // formula stays text in the CSV.
    await click(page, 318, 300);
    await shot(page, 'web-report-who-again');
    await click(page, 240, 194);  // Everyone
    const [all] = await Promise.all([page.waitForEvent('download'), click(page, 240, 194)]);
    await printed(page, 2);
    await all.saveAs(csvFile);
    const everyone = parseCsv(fs.readFileSync(csvFile).subarray(3).toString('utf8'));
    check(everyone.length === 64 && everyone.filter((r) => r[0] === '\'=Łucja "Lu" <b>').length === 3,
      'the CSV of every player: ' + everyone.map((r) => r[0]).filter((n, i, a) => a.indexOf(n) === i));
    const both = await printedPdf(page, 'web-report-everyone');
    check(both.pages === 1 + 4 + 2, 'the report of every player has ' + both.pages + ' pages');
    check(/Quorvel progress report: every player/.test(both.text) && both.text.includes('=Łucja "Lu" <b>') &&
      /Zoë\s+60\s+/.test(both.text), 'the caseload page: ' + both.text.slice(0, 800));
    check(!page.lines.some((l) => l.startsWith('page error')), 'page errors: ' + page.lines);
    // The script is kept for a report made offline.
    check(await page.evaluate(async () => !!(await caches.match(new URL('print.js', location.href).href))),
      'print.js is not kept by the service worker');
  }, { locale: 'en-GB' });
});

// The size of the print frame's elements in millimetres, as laid out (CSS: 96 px to the inch).
async function sizesMm(page, selector) {
  return page.evaluate((sel) => Array.from(document.getElementById('print-frame').contentDocument
    .querySelectorAll(sel)).map((e) => {
    const r = e.getBoundingClientRect();
    return [r.width * 25.4 / 96, r.height * 25.4 / 96];
  }), selector);
}

// A text as po/LANG.po translates it (msgid and msgstr on one line each, as the catalogues are).
function translated(lang, msgid) {
  const po = fs.readFileSync(path.join(__dirname, '../../po', lang + '.po'), 'utf8');
  const quoted = JSON.stringify(msgid);
  const at = po.indexOf('\nmsgid ' + quoted + '\nmsgstr ');
  check(at >= 0, msgid + ' is not in po/' + lang + '.po');
  return JSON.parse(po.slice(at).split('\n')[2].slice('msgstr '.length));
}

test('worksheets in the browser: the next puzzles at their size in mm, name, notes, answer key; the memory pages', async () => {
  // In the reader's language: a German browser gets German sheets.
  const de = (t) => translated('de', t);
  await inBrowser('worksheets', async (page) => {
    await importPlayer(page, 'Ann', 12);
    await openProgress(page);
    // The paper's buttons, in the German dialog's four lines of text.
    for (const [button, paper, size] of [[146, 'A4', [842, 595]], [240, 'Letter', [792, 612]]]) {
      const n = await page.evaluate(() => (Module.qvPrints || []).length);
      await click(page, 420, 300);  // Worksheets
      await shot(page, 'web-sheets-paper');
      await click(page, button, 211);
      const made = await printed(page, n + 1);
      check(made.what === 'worksheets' && made.data.sheets.length === 10, 'the sheets: ' + JSON.stringify(made.data.sheets.map((s) => s.title)));
      // The pattern and the empty grid side by side, 100 mm across; each point 6 mm.
      for (const sel of ['svg.pattern', 'svg.empty'])
        check((await sizesMm(page, sel)).every(([w, h]) => Math.abs(w - 100) < 0.1 && Math.abs(h - 100) < 0.1),
          paper + ': the grids are not 100 mm: ' + JSON.stringify(await sizesMm(page, sel)));
      const dots = await sizesMm(page, 'svg.empty circle');
      check(dots.length > 0 && dots.every(([w]) => Math.abs(w - 6) < 0.05), paper + ': points of ' + dots[0] + ' mm');
      check((await sizesMm(page, '.notes')).length === 10, paper + ': a notes box a sheet');
      const pdf = await printedPdf(page, 'web-sheets-' + paper);
      check(pdf.pages === 11, paper + ': ' + pdf.pages + ' pages, not 10 sheets and a key');
      check(pdf.size.map(Math.round).join() === size.join(), paper + ': the page is ' + pdf.size);
      for (const words of ['Ann', de('Look at this'), de('Draw it here'), de('Notes'), de('Date'),
        de('Answer key: {name}').replace('{name}', 'Ann')])
        check(pdf.text.includes(words), paper + ': the worksheets do not say "' + words + '"');
      // The puzzles are the path's: the titles printed are those the game chose.
      check(made.data.sheets.every((s) => pdf.text.includes(s.title)), paper + ': the puzzles printed are not the path\'s');
    }
    // From memory: the pattern alone on a page, the empty grid on the next, then the key.
    const pages = await page.evaluate(async () => {
      const d = Module.qvPrints[Module.qvPrints.length - 1].data;
      const frame = await window.qvPrintPages('worksheets', Object.assign({}, d, { memory: true }));
      const doc = frame.contentDocument;
      return Array.from(doc.querySelectorAll('.page')).map((p) =>
        (p.querySelector('svg.pattern') ? 'P' : '') + (p.querySelector('svg.empty') ? 'E' : '') + (p.querySelector('svg.answer') ? 'K' : ''));
    });
    check(pages.join('') === 'PE'.repeat(10) + 'K', 'the memory pages: ' + pages.join(' '));
    await printedPdf(page, 'web-sheets-memory');
  }, { locale: 'de-DE' });
});

test("the browser's language: the page and the game speak it; a choice on the settings is kept", async () => {
  let english = null;
  await inBrowser('english', async (page) => { english = await picture(page); }, { locale: 'en-GB' });
  await inBrowser('spanish', async (page) => {
    // The page's own texts, from the same catalogues as the game's.
    check(await page.evaluate(() => TEXTS.retry) === 'Volver a intentarlo',
      'the page speaks ' + await page.evaluate(() => TEXTS.retry));
    check(await page.evaluate(() => document.documentElement.lang) === 'es', 'the page is not marked Spanish');
    // The game's menu reads otherwise than the English one.
    check(difference(english, await picture(page)) > 0.005, 'the menu looks as it does in English');
    await shot(page, 'menu-es');
    // Settings, the language button, French (the list: system, English, Spanish, French...).
    await click(page, 160, 200);
    await click(page, 320, 32);
    await click(page, 240, 82 + 3 * 32);
    // (Its catalogue may be on its way: the screen is made again once it is in.)
    await page.waitForFunction(() => !Module.qvOnDemand || Object.values(Module.qvOnDemand).every((p) => !p.busy));
    await page.waitForTimeout(300);
    await saved(page);
    check(await sql(page, "SELECT value FROM preference WHERE name = 'language'") === 'fr',
      'the choice was not stored: ' + await sql(page, 'SELECT * FROM preference'));
    await shot(page, 'settings-fr');
    const french = await picture(page);
    await reload(page);
    await click(page, 160, 200);
    check(difference(french, await picture(page)) < 0.02, 'French was not kept after a reload');
    check(!page.lines.some((l) => /error|stays in English/i.test(l)), 'the console: ' + page.lines);
  }, { locale: 'es-ES' });
});

// The catalogues and fonts a page fetched, by the requests the server saw.
const fetchedParts = () => requests.map((r) => r.path).filter((p) => /^\/(lang-[\w-]+|arabic|fallback|fonts)\.pack$/.test(p));
// The manifest the page links, as the browser would read it.
const linkedManifest = (page) => page.evaluate(() => {
  const href = document.querySelector('link[rel=manifest]').href;
  return fetch(href).then((r) => r.json()).then((m) => ({ href: href.replace(/^.*\//, ''), ...m }));
});

test("languages come in parts: German fetches German's catalogue alone, English none; the manifest in the page's language", async () => {
  const cases = [
    { locale: 'en-GB', lang: 'en', parts: [], manifest: 'manifest.webmanifest', dir: 'ltr' },
    { locale: 'de-DE', lang: 'de', parts: ['/lang-de.pack'], manifest: 'manifest-de.webmanifest', dir: 'ltr',
      description: 'Das Linienmuster abzeichnen, von Punkt zu Punkt: ein Rätselspiel für Kinder.' },
    { locale: 'ar-EG', lang: 'ar', parts: ['/lang-ar.pack', '/arabic.pack'], manifest: 'manifest-ar.webmanifest',
      dir: 'rtl' },
  ];
  const menus = {};
  for (const c of cases) {
    requests = [];
    await inBrowser('parts-' + c.lang, async (page) => {
      // The catalogue is in before the first menu: the menu is in the language at once.
      check(await page.evaluate(() => Module.qvSceneName) === 'menu', 'no menu');
      menus[c.lang] = await picture(page);
      await shot(page, 'menu-first-' + c.lang);
      await page.waitForFunction(() => Object.values(Module.qvParts).every((p) => p.done), null, { timeout: 20000 });
      // (The service worker may fetch a catalogue again, to keep it for offline play.)
      const got = [...new Set(fetchedParts())].filter((p) => p !== '/fonts.pack');
      check(JSON.stringify(got.sort()) === JSON.stringify(c.parts.slice().sort()),
        `${c.locale}: fetched ${got.join(' ') || 'no part'}, wanted ${c.parts.join(' ') || 'none'}`);
      check(!page.lines.some((l) => /stays in English|missing/.test(l)), c.locale + ': the console: ' + page.lines);
      const m = await linkedManifest(page);
      check(m.href === c.manifest && m.lang.replace('-', '_') === c.lang && m.dir === c.dir,
        `${c.locale}: the page links ${m.href} (${m.lang}, ${m.dir})`);
      check(m.id === './' && m.name === 'Quorvel' && m.short_name === 'Quorvel', c.locale + ': ' + JSON.stringify(m));
      if (c.description) check(m.description === c.description, c.locale + ': ' + m.description);
    }, { locale: c.locale });
  }
  check(difference(menus.en, menus.de) > 0.005, 'the German menu looks as the English one does');
  check(difference(menus.en, menus.ar) > 0.005, 'the Arabic menu looks as the English one does');
});

test('Arabic chosen at run time: the chooser waits for its catalogue and font, then every screen speaks it, shaped', async () => {
  requests = [];
  try {
    await inBrowser('switch-ar', async (page) => {
      const english = await picture(page);
      await click(page, 160, 200);  // settings
      const settings = await picture(page);
      // Offline at first: the choice waits under the note, which says why, and the screen
      // stays as it was.
      cuts.set('/lang-ar.pack', 'cut');
      await click(page, 320, 32);
      await click(page, 240, 82 + 6 * 32);  // system, English, ..., Arabic
      await page.locator('#waiting', { hasText: 'Waiting for the internet' }).waitFor({ timeout: 10000 });
      await saved(page);
      check(await sql(page, "SELECT value FROM preference WHERE name = 'language'") === 'ar', 'the choice was not kept');
      check(difference(settings, await picture(page)) < 0.02, 'the screen changed before its catalogue came');
      // A tap on the note goes on in the language there is; the catalogue is still tried.
      await click(page, 240, 160);
      check(!await visible(page, '#waiting'), 'the note stayed after a tap');
      // The connection is back: the catalogue and the font land, and the screen is made again.
      cuts.clear();
      await page.waitForFunction(() => Module.qvOnDemand['lang-ar'].done && Module.qvOnDemand.arabic.done,
        null, { timeout: 20000 });
      await page.waitForTimeout(500);
      check(!await visible(page, '#waiting'), 'the note stayed after the catalogue came');
      const arabic = await picture(page);
      await shot(page, 'settings-ar-at-run-time');
      check(difference(settings, arabic) > 0.02, 'the settings did not change to Arabic');
      // The menu in Arabic, its words shaped as the desktop shapes them.
      await backToMenu(page);
      await shot(page, 'menu-ar-at-run-time');
      check(difference(english, await picture(page)) > 0.005, 'the menu is still in English');
      likeDesktop(await drawArabicLine(page));
      const parts = fetchedParts();
      check(parts.includes('/lang-ar.pack') && parts.includes('/arabic.pack') && !parts.includes('/fallback.pack') &&
        !parts.some((p) => /lang-(de|es|fr|pt_BR)/.test(p)), 'fetched: ' + parts.join(' '));
    }, { locale: 'en-US', initScript: () => { window.qvStallMs = 3000; } });
  } finally {
    cuts.clear();
  }
});

test('a name typed in Arabic in an English game: boxes until the fallback fonts land, then shaped; never lost', async () => {
  requests = [];
  try {
    await inBrowser('name-ar', async (page) => {
      check(!fetchedParts().some((p) => /arabic|fallback/.test(p)), 'the fallback fonts came with an English menu');
      cuts.set('/arabic.pack', 'stall');
      const name = '\u0623\u062d\u0645\u062f';
      await addPlayer(page, name);  // the name on the player list
      await saved(page);
      check(await sql(page, 'SELECT name FROM player') === name, 'the name was not kept whole');
      const boxes = await page.screenshot({ path: path.join(screens, 'name-ar-waiting.png') });
      check(!await visible(page, '#waiting'), 'a note over the game for a font no screen waits for');
      for (const s of held) s.destroy();
      held.clear();
      cuts.clear();
      await page.waitForFunction(() => Module.qvOnDemand.arabic.done, null, { timeout: 30000 });
      await page.waitForTimeout(500);
      const drawnNow = await page.screenshot({ path: path.join(screens, 'name-ar-drawn.png') });
      check(!drawnNow.equals(boxes), 'the list was not drawn again with the fonts');
      // Drawn as the desktop draws it: joined, four letters narrower than four boxes.
      const w = await page.evaluate((text) => {
        Module.ccall('qv_web_draw_text', 'number', ['string', 'number', 'string'], [text, 48, '/tmp/n.alpha']);
        const b = Module.FS.readFile('/tmp/n.alpha');
        return Number(String.fromCharCode.apply(null, b.subarray(0, b.indexOf(32))));
      }, name);
      check(w > 40 && w < 100, 'the name is ' + w + ' px wide: not shaped');
      check(await sql(page, 'SELECT name FROM player') === name, 'the name changed');
      check(!page.lines.some((l) => /DejaVu/.test(l)), 'the fallback fonts were said to be missing: ' + page.lines);
      // Arabic letters need only Arabic's cut of them, not the whole fallback.
      check(!fetchedParts().includes('/fallback.pack'), 'the whole fallback fonts came for an Arabic name');
    }, { locale: 'en-US', initScript: () => { window.qvStallMs = 3000; } });
  } finally {
    cuts.clear();
  }
});

test("a save whose language the page cannot know (kept by a version before): the first menu waits for it", async () => {
  try {
    await inBrowser('saved-fr', async (page) => {
      await click(page, 160, 200);
      await click(page, 320, 32);
      await click(page, 240, 82 + 3 * 32);  // French
      await page.waitForFunction(() => Module.qvOnDemand['lang-fr'].done, null, { timeout: 20000 });
      await page.waitForTimeout(300);
      await saved(page);
      await backToMenu(page);
      const french = await picture(page);
      // As an earlier version left it: the choice in the save alone, and its catalogue slow to come.
      await page.evaluate(async () => {
        localStorage.removeItem('quorvel-language');
        for (const k of await caches.keys()) await (await caches.open(k)).delete('lang-fr.pack');
      });
      cuts.set('/lang-fr.pack', 'stall');
      page.lines.length = 0;
      await page.reload();
      await page.waitForTimeout(2000);
      check(await visible(page, '#loading') && await page.evaluate(() => !window.Module || !Module.qvSceneName),
        'a menu came before its catalogue');
      for (const sock of held) sock.destroy();
      held.clear();
      cuts.clear();
      await shown(page);
      check(await page.evaluate(() => Module.qvSceneName) === 'menu', 'no menu');
      await shot(page, 'menu-saved-fr');
      check(difference(french, await picture(page)) < 0.02, "the first menu is not in the save's language");
      check(!page.lines.some((l) => /stays in English/.test(l)), 'the console: ' + page.lines);
    }, { locale: 'de-DE', initScript: () => { window.qvStallMs = 3000; } });
  } finally {
    cuts.clear();
  }
});

test('offline after a full visit: the game comes back in the language chosen', async () => {
  requests = [];
  try {
    await inBrowser('offline-de', async (page) => {
      const german = await picture(page);
      await page.evaluate(() => navigator.serviceWorker.ready);
      check(fetchedParts().includes('/lang-de.pack'), 'the German catalogue was not fetched on its own');
      // The catalogue came before the worker served the page: the worker is given it to keep.
      const kept = () => page.evaluate(async () => {
        for (const k of await caches.keys())
          if (await (await caches.open(k)).match('lang-de.pack')) return true;
        return false;
      });
      for (let i = 0; i < 80 && !await kept(); i++) await page.waitForTimeout(250);
      check(await kept(), 'the worker did not keep the German catalogue');
      stopServer();
      await reload(page);
      check(await drawn(page), 'the menu did not come back offline');
      await shot(page, 'menu-offline-de');
      check(difference(german, await picture(page)) < 0.02, 'the menu came back in another language');
      check(!page.lines.some((l) => /stays in English/.test(l)), 'the console: ' + page.lines);
    }, { locale: 'de-DE' });
  } finally {
    if (!server) await startServer();
  }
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
