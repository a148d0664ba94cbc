// What every browser test shares: the local server and its state, Debian's Chromium driven by
// playwright-core, playing in content units, and the checks on the canvas and the save file.
// The test files (one an area) register their tests here; run.js runs them.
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
let serverPort = 0;
// What the server does and has done, set by the tests between runs: one object, so that every
// test file reads and sets the same state.
const site = {
  server: null,
  base: '',
  root: buildDir,   // the folder served
  cuts: new Map(),  // path -> 'cut' (the connection drops at 40%) or 'stall' (stops there)
  requests: [],     // { path, range, encoding } of every request served
  held: new Set(),  // the sockets of stalled downloads
  compress: null,   // 'br' or 'gzip': the build's compressed forms sent where accepted
  wasmType: null,   // another Content-Type for index.wasm
};
function serve(req, res) {
  let p = decodeURIComponent(new URL(req.url, 'http://here').pathname);
  if (p.endsWith('/')) p += 'index.html';
  const file = path.join(site.root, path.normalize(p));
  let st = null;
  try { st = file.startsWith(site.root) && fs.statSync(file); } catch (e) { st = null; }
  if (!st || !st.isFile()) { res.writeHead(404); res.end(); return; }
  const etag = `"${st.size}-${Math.round(st.mtimeMs)}"`;
  const encoded = site.compress && !req.headers.range && (req.headers['accept-encoding'] || '').includes(site.compress) &&
    fs.existsSync(file + (site.compress === 'br' ? '.br' : '.gz'));
  site.requests.push({ path: p, range: req.headers.range || '', encoding: encoded ? site.compress : '' });
  if (encoded) {
    const body = fs.readFileSync(file + (site.compress === 'br' ? '.br' : '.gz'));
    res.writeHead(200, { 'Content-Type': (p === '/index.wasm' && site.wasmType) || types[path.extname(p)] ||
      'application/octet-stream', 'Content-Encoding': site.compress, 'Content-Length': body.length,
    'ETag': etag, 'Cache-Control': 'no-cache', 'Vary': 'Accept-Encoding' });
    res.end(body);
    return;
  }
  let start = 0;
  const range = /^bytes=(\d+)-$/.exec(req.headers.range || '');
  const ifRange = req.headers['if-range'];
  if (range && (!ifRange || ifRange === etag) && +range[1] < st.size) start = +range[1];
  const headers = { 'Content-Type': (p === '/index.wasm' && site.wasmType) || types[path.extname(p)] || 'application/octet-stream',
    'Content-Length': st.size - start, 'ETag': etag, 'Accept-Ranges': 'bytes', 'Cache-Control': 'no-cache' };
  if (start) headers['Content-Range'] = `bytes ${start}-${st.size - 1}/${st.size}`;
  res.writeHead(start ? 206 : 200, headers);
  const cut = site.cuts.get(p);
  if (!cut) { fs.createReadStream(file, { start }).pipe(res); return; }
  const part = fs.readFileSync(file).subarray(start, start + Math.floor(0.4 * (st.size - start)));
  res.write(part, () => {
    if (cut === 'cut') setTimeout(() => req.socket.destroy(), 50);
    else site.held.add(req.socket);
  });
}
async function startServer() {
  if (!serverPort) serverPort = await freePort();
  await new Promise((resolve, reject) => {
    site.server = http.createServer(serve).listen(serverPort, '127.0.0.1', resolve).on('error', reject);
  });
  site.base = `http://127.0.0.1:${serverPort}/`;
}
function stopServer() {
  for (const s of site.held) s.destroy();
  site.held.clear();
  if (site.server) {
    site.server.close();
    site.server.closeAllConnections();
  }
  site.server = null;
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
async function open(context, url = site.base) {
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
  const d = await picture(page);
  const colours = new Set();
  for (let i = 0; i < d.length; i += 4) colours.add((d[i] >> 4) << 8 | (d[i + 1] >> 4) << 4 | d[i + 2] >> 4);
  return colours.size > 20;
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
  await page.goto(site.base);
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
// Once the screen named is up and has come to rest (its buttons slide in), ready for a tap.
async function onScene(page, name) {
  await page.waitForFunction((n) => Module.qvSceneName === n, name, { timeout: 20000 });
  await page.waitForTimeout(600);
}
// Escape until the menu is on screen.
async function backToMenu(page) {
  for (let i = 0; i < 8 && await page.evaluate(() => Module.qvSceneName) !== 'menu'; i++) {
    await page.keyboard.press('Escape');
    await page.waitForTimeout(400);
  }
  check(await page.evaluate(() => Module.qvSceneName) === 'menu', 'Escape did not lead back to the menu');
}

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

// ---- the tests, registered by the area files in the order they are required ----

const tests = [];
const test = (name, fn) => tests.push({ name, fn });

async function run() {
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
}

module.exports = {
  buildDir, screens, work, site, startServer, stopServer, sleep, launch, open, inBrowser, shown, reload, saved,
  sql, scale, click, drag, touchDrag, tap, puzzle1, point, wrongLine, playPuzzle1, addPlayer, openPuzzle1,
  check, shot, drawn, has, picture, difference, visible, noticeShown, openSecond, owner, pickPlayer1, onScene,
  backToMenu, inkOf, arabicLine, drawArabicLine, likeDesktop, test, run,
};
