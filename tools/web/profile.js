// The profile the page's code is split on (tools/web/split.sh): the instrumented build opened in
// Chromium, headless, and driven as a child meets the first menu (its frames, a hover, a tap
// and a press on Play while the screen after it waits, Tab and a turned window), then the
// functions that ran written out. A second, short visit has the later pictures in before the
// menu's first frame, as on a fast connection (the menu then draws its double-density PNGs,
// where on a slow one it draws its first pictures and their drawings); what it alone ran is
// added. Whatever ran goes in the first download; the rest comes behind the menu, before any
// other screen.
//   node profile.js OUT INSTRUMENTED_WASM PROFILE
// For tools/bench/split_stroke.sh only: PROFILE_STROKE=1 goes on from the menu to the first
// puzzle, draws a stroke there and comes back (PROFILE_BEFORE_STROKE=FILE: the profile as it was
// just before the stroke, to tell what the stroke alone ran).
'use strict';
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const { chromium } = require(path.join(__dirname, '../../tests/web/node_modules/playwright-core'));

const [out, instrumented, profileFile] = process.argv.slice(2);
const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json', '.png': 'image/png', '.svg': 'image/svg+xml' };

// The page as the build serves it, with the instrumented code, and with the later parts'
// pictures held back so that a tap on Play waits on the menu as it does on a slow connection.
function page() {
  const sizes = {};
  for (const f of ['index.data', 'index.js'].concat(fs.readdirSync(out).filter((n) => n.endsWith('.pack'))))
    sizes[f] = fs.statSync(path.join(out, f)).size;
  sizes['index.wasm'] = fs.statSync(instrumented).size;
  if (holdingCode) sizes['index.deferred.wasm'] = 1;
  return fs.readFileSync(path.join(out, 'index.html'), 'utf8').replace(
    /(<meta name="quorvel-sizes" content=")[^"]*/, '$1' + JSON.stringify(sizes).replace(/"/g, '&quot;'));
}
const held = new Set();
let holding = true;
// The fast visit's later code: asked for and never answered, as it is still on its way when the
// menu's first frame is drawn (the instrumented code is whole: without that part the game
// would take the code as in, and run what only waits for it).
let holdingCode = false;
const codeAsked = new Set();
function serve(req, res) {
  let p = decodeURIComponent(new URL(req.url, 'http://here').pathname);
  if (p.endsWith('/')) p += 'index.html';
  if (p === '/art.pack' && holding) { held.add([req, res]); return; }
  if (p === '/index.deferred.wasm' && holdingCode) { codeAsked.add(res); return; }
  let body = null;
  if (p === '/index.html') body = Buffer.from(page());
  else if (p === '/index.wasm') body = fs.readFileSync(instrumented);
  else if (p !== '/index.deferred.wasm') {
    const file = path.join(out, path.normalize(p));
    if (file.startsWith(out) && fs.existsSync(file) && fs.statSync(file).isFile()) body = fs.readFileSync(file);
  }
  if (!body) { res.writeHead(404); res.end(); return; }
  res.writeHead(200, { 'Content-Type': types[path.extname(p)] || 'application/octet-stream',
    'Content-Length': body.length, 'Cache-Control': 'no-store' });
  res.end(body);
}

function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  return execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser']).toString().trim();
}

// The functions a visit ran, as the module writes them: 8 bytes of its hash, then each
// function's first-call order (0: never).
async function written(tab) {
  const profile = await tab.evaluate(() => {
    const size = 1 << 22, at = _malloc(size);
    const n = Module.asm.__write_profile(at, size);
    return Array.from(HEAPU8.subarray(at, at + n));
  });
  if (!profile.length) throw new Error('no profile written');
  return Buffer.from(profile);
}

// A fresh browser profile with the game's tab, and what the tab says on its console.
async function open() {
  const profileDir = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvel-profile-'));
  const context = await chromium.launchPersistentContext(profileDir, {
    executablePath: chromiumPath(), headless: true, serviceWorkers: 'block',
    args: ['--disable-gpu', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
    viewport: { width: 960, height: 640 }, hasTouch: true,
  });
  const tab = context.pages()[0] || await context.newPage();
  const lines = [];
  tab.on('console', (m) => lines.push(m.text()));
  tab.on('pageerror', (e) => lines.push('page error: ' + e.message));
  return { profileDir, context, tab, lines };
}

// The fast connection's visit: the pictures not held, the code held, the menu's first frame and
// a little more.
async function fastVisit(base) {
  const { profileDir, context, tab, lines } = await open();
  try {
    holding = false;
    holdingCode = true;
    await tab.goto(base);
    await tab.waitForFunction(() => window.qvFirstFrame !== undefined && window.Module &&
      Module.qvSave && Module.qvSave.state !== 0 && Module.qvParts.art.done, null, { timeout: 120000 });
    await tab.waitForTimeout(1500);
    const early = await tab.evaluate(() => {
      const art = performance.getEntriesByType('resource').find((e) => /\/art\.pack$/.test(e.name));
      return art && art.responseEnd < window.qvFirstFrame;
    });
    const errors = lines.filter((l) => /page error|abort|missing|placeholder/i.test(l));
    if (errors.length) throw new Error('the fast visit went wrong:\n' + errors.join('\n'));
    return early ? await written(tab) : null;  // the pictures came after the first frame after all
  } finally {
    for (const r of codeAsked) if (r.socket) r.socket.destroy();
    codeAsked.clear();
    await context.close();
    fs.rmSync(profileDir, { recursive: true, force: true });
  }
}

// Functions only the second visit ran are put after all of the first's, in its order.
function merged(first, second) {
  if (first.length !== second.length || !first.subarray(0, 8).equals(second.subarray(0, 8)))
    throw new Error('the two visits wrote profiles of different modules');
  const out = Buffer.from(first);
  let last = 0;
  for (let i = 8; i < first.length; i += 4) last = Math.max(last, first.readUInt32LE(i));
  for (let i = 8; i < first.length; i += 4)
    if (!first.readUInt32LE(i) && second.readUInt32LE(i)) out.writeUInt32LE(last + second.readUInt32LE(i), i);
  return out;
}

(async () => {
  const server = http.createServer(serve);
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const base = `http://127.0.0.1:${server.address().port}/`;
  const { profileDir, context, tab, lines } = await open();
  try {
    await tab.goto(base);
    await tab.waitForFunction(() => window.qvFirstFrame !== undefined && window.Module &&
      Module.qvSave && Module.qvSave.state !== 0, null, { timeout: 120000 })
      .catch((e) => { throw new Error(e.message + '\n' + lines.join('\n')); });
    await tab.waitForTimeout(1500);
    // (In content units, 480 x 320 over the page: Play is at 230, 150.)
    const at = (x, y) => [x * 2, y * 2];
    await tab.mouse.move(...at(100, 60), { steps: 5 });
    await tab.mouse.move(...at(230, 150), { steps: 5 });
    await tab.waitForTimeout(300);
    await tab.touchscreen.tap(...at(230, 150));
    await tab.waitForTimeout(500);
    await tab.mouse.click(...at(230, 150));
    await tab.waitForTimeout(500);
    await tab.keyboard.press('Tab');
    await tab.waitForTimeout(300);
    await tab.keyboard.press('Tab');
    await tab.waitForTimeout(300);
    await tab.setViewportSize({ width: 1024, height: 768 });
    await tab.waitForTimeout(500);
    await tab.setViewportSize({ width: 960, height: 640 });
    await tab.waitForTimeout(500);
    let scene = await tab.evaluate(() => Module.qvSceneName);
    if (scene !== 'menu') throw new Error('the profile run left the menu for ' + scene);
    if (process.env.PROFILE_STROKE) {
      // A stroke on the first puzzle (the pictures let through now), then back to the menu.
      holding = false;
      for (const [req, res] of held) serve(req, res);
      held.clear();
      await tab.waitForTimeout(1000);
      for (const [x, y] of [[230, 150], [160, 125], [180, 80]]) {
        await tab.mouse.click(...at(x, y));
        await tab.waitForTimeout(800);
      }
      if (process.env.PROFILE_BEFORE_STROKE) {
        const before = await tab.evaluate(() => {
          const size = 1 << 22, at = _malloc(size);
          const n = Module.asm.__write_profile(at, size);
          return Array.from(HEAPU8.subarray(at, at + n));
        });
        fs.writeFileSync(process.env.PROFILE_BEFORE_STROKE, Buffer.from(before));
      }
      const cdp = await context.newCDPSession(tab);
      const pt = (x, y) => ({ x: x * 2, y: y * 2, id: 1 });
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [pt(280, 80)] });
      for (let i = 1; i <= 60; i++) {
        const a = (i / 30) * 2 * Math.PI;
        await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [pt(400 + 28 * Math.cos(a), 200 + 28 * Math.sin(a))] });
        await tab.waitForTimeout(16);
      }
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
      await tab.waitForTimeout(500);
      const stroked = await tab.evaluate(() => Module.qvSceneName);
      console.log('profile.js: a stroke drawn on ' + stroked);
      await tab.keyboard.press('Escape');
      await tab.waitForTimeout(500);
      await tab.keyboard.press('Escape');
      await tab.waitForTimeout(500);
      await tab.keyboard.press('Escape');
      await tab.waitForTimeout(500);
      scene = await tab.evaluate(() => Module.qvSceneName);
      console.log('profile.js: back on ' + scene);
    }
    const profile = await written(tab);
    const errors = lines.filter((l) => /page error|abort|missing/i.test(l));
    if (errors.length) throw new Error('the profile run went wrong:\n' + errors.join('\n'));
    for (const [, r] of held) if (r.socket) r.socket.destroy();
    held.clear();
    await context.close();
    let fast = null;
    for (let i = 0; i < 3 && !fast && !process.env.PROFILE_STROKE; i++) fast = await fastVisit(base);
    if (!fast && !process.env.PROFILE_STROKE) throw new Error('the later pictures never came before the first frame');
    fs.writeFileSync(profileFile, fast ? merged(profile, fast) : profile);
  } finally {
    for (const [, r] of held) if (r.socket) r.socket.destroy();
    await context.close();
    server.close();
    if (server.closeAllConnections) server.closeAllConnections();
    fs.rmSync(profileDir, { recursive: true, force: true });
  }
})().catch((e) => { console.error('profile.js: ' + (e.stack || e)); process.exit(1); });
