// A stroke on an iPad-sized canvas (1024 x 768 at two device pixels a pixel: 2048 x 1536) in
// headless Chromium with the CPU throttled through CDP: the frames per second while a finger
// (or the mouse) moves at 60 moves a second, and the time from each move to the end of the
// display frame that shows it (the page's first task after that frame's rendering). Beside
// the game, the floor: a page with no game that puts the game's own rectangles of the same
// stroke on a canvas of that size at the same rate (tools/bench/stroke_floor.html).
//   node web_stroke.js RATES NAME=BASE_URL [NAME=BASE_URL ...]
// RATES is a comma-separated list of CPU slowdowns (1,6); each BASE_URL serves a build-web
// folder (the floor page is the first one's). WAYS=put,gl picks the floor's ways of putting
// pixels on the canvas (putImageData, as the game does; WebGL 2 textures), STROKES=3 strokes
// each, POINTERS=touch,mouse; SHOT=FILE saves the first game's canvas in the middle of a stroke;
// FLOOR_SCALE=0.5 gives the floor a backing store of that share of the device pixels each way;
// RECTS_OUT=FILE keeps the recorded rectangles, RECTS_IN=FILE runs the floor alone on them;
// FLOOR_INPUTS=touch,raw how the floor hears a finger's moves; FLOOR_QUERY=desync=1 more of the
// floor page's options (stroke_floor.html).
'use strict';
const path = require('path');
const { chromium } = require(path.join(__dirname, '../../tests/web/node_modules/playwright-core'));

const [rateArg, ...builds] = process.argv.slice(2);
const rates = rateArg.split(',').map(Number);
const games = builds.map((b) => { const i = b.indexOf('='); return { name: b.slice(0, i), base: b.slice(i + 1) }; });
const ways = (process.env.WAYS ?? 'put').split(',').filter(Boolean);
const strokes = Number(process.env.STROKES || 3);
const chromium_ = process.env.CHROMIUM || require('child_process').execFileSync('sh', ['-c',
  'command -v chromium || command -v chromium-browser']).toString().trim();
const args = ['--disable-gpu', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--disable-quic'];
const pct = (v, p) => v.length ? v.slice().sort((a, b) => a - b)[Math.min(v.length - 1, Math.floor(p * v.length))] : NaN;

// Whether the page is in a display frame's callbacks: a present made there is shown by that
// frame's rendering, one made elsewhere (in an input's handler) by the next frame's.
function watchFrames() {
  const raf = window.requestAnimationFrame.bind(window);
  window.qvRaf = raf;
  window.qvInFrame = false;
  window.requestAnimationFrame = (cb) => raf((t) => {
    window.qvInFrame = true;
    try { cb(t); } finally { window.qvInFrame = false; }
  });
}

// Records each pointer move (when it was made, by its timeStamp) and each present; a present's
// frame is over at the first task after the rendering that shows it.
function instrument() {
  const b = window.qvBench = { moves: [], frames: [], on: false };
  const ch = new MessageChannel();
  const pending = [];
  ch.port1.onmessage = () => { const f = pending.shift(); f.done = performance.now(); b.frames.push(f); };
  // The moves as the page's input hears them: a page that takes a finger's moves from raw
  // pointer updates has them sooner than from touch events.
  const moved = (e) => { if (b.on) b.moves.push([e.timeStamp, performance.now()]); };
  const raw = !!window.qvBenchRaw && window.qvBenchRaw();
  addEventListener(raw ? 'pointerrawupdate' : 'touchmove', (e) => {
    if (!raw || e.pointerType === 'touch') moved(e);
  }, { capture: true, passive: true });
  addEventListener('mousemove', moved, { capture: true, passive: true });
  return (rects) => {
    if (!b.on) return;
    pending.push({ at: performance.now(), rects: Array.from(rects) });
    if (window.qvInFrame) ch.port2.postMessage(0);
    else window.qvRaf(() => ch.port2.postMessage(0));
  };
}

// A stroke in content units (480 x 320): down on the answer grid's top-left point, then round
// and round between the lower right points, where the line from the point follows the finger.
function strokePoints(n) {
  const pts = [[280, 80]];
  for (let i = 1; i <= n; i++) {
    const a = (i / 60) * 2 * Math.PI;
    pts.push([400 + 28 * Math.cos(a), 200 + 28 * Math.sin(a)]);
  }
  return pts;
}

async function stroke(page, cdp, pointer, moves, shot) {
  const v = page.viewportSize();
  const at = (p) => ({ x: p[0] * v.width / 480, y: p[1] * v.height / 320 });
  const pts = strokePoints(moves);
  await page.evaluate(() => { qvBench.moves = []; qvBench.frames = []; qvBench.on = true; });
  const sent = [];
  if (pointer === 'touch')
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ ...at(pts[0]), id: 1 }] });
  else {
    await cdp.send('Input.dispatchMouseEvent', { type: 'mouseMoved', ...at(pts[0]), buttons: 0 });
    await cdp.send('Input.dispatchMouseEvent', { type: 'mousePressed', ...at(pts[0]), button: 'left', buttons: 1, clickCount: 1 });
  }
  await new Promise((r) => setTimeout(r, 100));
  const t0 = Date.now();
  for (let i = 1; i < pts.length; i++) {
    const wait = t0 + i * 1000 / 60 - Date.now();
    if (wait > 0) await new Promise((r) => setTimeout(r, wait));
    sent.push(pointer === 'touch'
      ? cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ ...at(pts[i]), id: 1 }] })
      : cdp.send('Input.dispatchMouseEvent', { type: 'mouseMoved', ...at(pts[i]), button: 'left', buttons: 1 }));
  }
  await Promise.all(sent);
  await new Promise((r) => setTimeout(r, 300));
  if (shot) await page.screenshot({ path: shot });
  const r = await page.evaluate(() => { qvBench.on = false; return { moves: qvBench.moves, frames: qvBench.frames }; });
  if (pointer === 'touch') await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  else await cdp.send('Input.dispatchMouseEvent', { type: 'mouseReleased', ...at(pts[pts.length - 1]), button: 'left', buttons: 0, clickCount: 1 });
  await new Promise((r) => setTimeout(r, 300));
  return r;
}

// Frames per second over the stroke, and each move's time to the end of the first frame
// presented after it arrived.
function figures(runs) {
  const lat = [], arrive = [];
  let frames = 0, span = 0;
  for (const { moves, frames: fs } of runs) {
    if (!moves.length || !fs.length) continue;
    const from = moves[0][1], to = fs[fs.length - 1].at;
    frames += fs.filter((f) => f.at >= from).length - 1;
    span += (to - fs.find((f) => f.at >= from).at) / 1000;
    let k = 0;
    for (const [stamp, got] of moves) {
      arrive.push(got - stamp);
      while (k < fs.length && fs[k].at < got) k++;
      if (k < fs.length) lat.push(fs[k].done - stamp);
    }
  }
  return { fps: frames / span, p50: pct(lat, 0.5), p95: pct(lat, 0.95), arrive: pct(arrive, 0.5), n: lat.length };
}
const line = (name, f) => console.log(`${name}: ${f.fps.toFixed(1)} fps, move to frame median ${f.p50.toFixed(1)} ms, ` +
  `p95 ${f.p95.toFixed(1)} ms, move to its handler median ${f.arrive.toFixed(1)} ms (${f.n} moves)`);

(async () => {
  const browser = await chromium.launch({ executablePath: chromium_, headless: true, args });
  const context = await browser.newContext({ viewport: { width: 1024, height: 768 }, deviceScaleFactor: 2,
    hasTouch: true, isMobile: true, serviceWorkers: 'block' });
  await context.addInitScript(`window.qvInstrument = ${instrument.toString()}; (${watchFrames.toString()})();`);
  let recorded = process.env.RECTS_IN ? JSON.parse(require('fs').readFileSync(process.env.RECTS_IN, 'utf8')) : null;
  let shot = process.env.SHOT;
  for (const { name, base } of recorded ? [] : games) {
    const game = await context.newPage();
    await game.goto(base);
    await game.waitForFunction(() => document.getElementById('loading').style.display === 'none' &&
      window.Module && Module.qvSave && Module.qvSave.state !== 0, null, { timeout: 60000 });
    const size = await game.evaluate(() => [Module.canvas.width, Module.canvas.height]);
    console.log(`${name}: canvas ${size[0]} x ${size[1]}`);
    for (const [x, y] of [[230, 150], [160, 125], [180, 80]]) {  // Play (as the guest), DOT 3x3, puzzle 1
      await game.mouse.click(x * 1024 / 480, y * 768 / 320);
      await game.waitForTimeout(400);
    }
    await game.waitForTimeout(1500);
    await game.evaluate(() => { Module.qvPresented = qvInstrument(); });
    const gcdp = await context.newCDPSession(game);
    let first = null;
    for (const rate of rates) {
      await gcdp.send('Emulation.setCPUThrottlingRate', { rate });
      for (const pointer of (process.env.POINTERS || 'touch,mouse').split(',')) {
        const runs = [];
        for (let i = 0; i < strokes; i++) { runs.push(await stroke(game, gcdp, pointer, 240, shot)); shot = null; }
        if (!first) first = runs[0].frames.map((f) => f.rects);
        line(`${name}, ${pointer}, CPU ${rate}x`, figures(runs));
      }
    }
    if (!recorded) recorded = first;  // the floor puts the first build's rectangles
    const areas = first.map((r) => { let a = 0; for (let i = 0; i < r.length; i += 4) a += r[i + 2] * r[i + 3]; return a; });
    console.log(`${name}: ${first.length} frames in a stroke, changed area per frame median ${(pct(areas, 0.5) / 1e3).toFixed(0)} k pixels, ` +
      `rectangles per frame median ${pct(first.map((r) => r.length / 4), 0.5)}`);
    await game.close();
  }
  if (process.env.RECTS_OUT) require('fs').writeFileSync(process.env.RECTS_OUT, JSON.stringify(recorded));
  const floor = await context.newPage();
  const fcdp = await context.newCDPSession(floor);
  const inputs = (process.env.FLOOR_INPUTS || 'touch,raw').split(',');
  const query = process.env.FLOOR_QUERY ? '&' + process.env.FLOOR_QUERY : '';
  for (const [way, input] of ways.flatMap((w) => inputs.map((i) => [w, i]))) {
    await floor.goto(`${games[0].base}bench/stroke_floor.html?way=${way}&input=${input}${process.env.FLOOR_SCALE ? '&scale=' + process.env.FLOOR_SCALE : ''}${query}`);
    await floor.evaluate((rects) => {
      window.qvFloorRects = rects;
      window.qvBenchRaw = () => /input=raw/.test(location.search);
      window.qvOnPresent = qvInstrument();
    }, recorded);
    for (const rate of rates) {
      await fcdp.send('Emulation.setCPUThrottlingRate', { rate });
      const runs = [];
      for (let i = 0; i < strokes; i++) runs.push(await stroke(floor, fcdp, 'touch', 240));
      line(`floor (${way}${query}, moves ${input === 'raw' ? 'from raw pointer updates' : 'from touch events'}), touch, CPU ${rate}x`, figures(runs));
    }
  }
  await browser.close();
})();
