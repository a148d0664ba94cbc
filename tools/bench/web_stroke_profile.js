// Where a stroke's frames go: CDP's sampling profiler over finger strokes on the 2048 x 1536
// canvas with the CPU throttled, on a build linked with function names (--profiling-funcs, whole,
// not split), each function's own time summed and the top printed.
//   node web_stroke_profile.js BASE_URL [RATE] [TOP]
'use strict';
const path = require('path');
const { chromium } = require(path.join(__dirname, '../../tests/web/node_modules/playwright-core'));

const [base, rate = '6', top = '40'] = process.argv.slice(2);
const chromium_ = process.env.CHROMIUM || require('child_process').execFileSync('sh', ['-c',
  'command -v chromium || command -v chromium-browser']).toString().trim();

(async () => {
  const browser = await chromium.launch({ executablePath: chromium_, headless: true,
    args: ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update'] });
  const context = await browser.newContext({ viewport: { width: 1024, height: 768 }, deviceScaleFactor: 2,
    hasTouch: true, isMobile: true, serviceWorkers: 'block' });
  const page = await context.newPage();
  await page.goto(base);
  await page.waitForFunction(() => document.getElementById('loading').style.display === 'none' &&
    window.Module && Module.qvSave && Module.qvSave.state !== 0, null, { timeout: 60000 });
  for (const [x, y] of [[230, 150], [160, 125], [180, 80]]) {  // Play (as the guest), DOT 3x3, puzzle 1
    await page.mouse.click(x * 1024 / 480, y * 768 / 320);
    await page.waitForTimeout(400);
  }
  await page.waitForTimeout(1500);
  const cdp = await context.newCDPSession(page);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: Number(rate) });
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 200 });
  await cdp.send('Profiler.start');
  const at = (p) => ({ x: p[0] * 1024 / 480, y: p[1] * 768 / 320, id: 1 });
  for (let s = 0; s < 2; s++) {
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [at([280, 80])] });
    const t0 = Date.now(), sent = [];
    for (let i = 1; i <= 240; i++) {
      const wait = t0 + i * 1000 / 60 - Date.now();
      if (wait > 0) await new Promise((r) => setTimeout(r, wait));
      const a = (i / 60) * 2 * Math.PI;
      sent.push(cdp.send('Input.dispatchTouchEvent', { type: 'touchMove',
        touchPoints: [at([400 + 28 * Math.cos(a), 200 + 28 * Math.sin(a)])] }));
    }
    await Promise.all(sent);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await new Promise((r) => setTimeout(r, 300));
  }
  const { profile } = await cdp.send('Profiler.stop');
  const self = new Map();
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  // Each sample's time is the gap to the next one.
  const time = new Map();
  profile.samples.forEach((id, i) => time.set(id, (time.get(id) || 0) + (profile.timeDeltas[i + 1] || 0)));
  let total = 0;
  for (const [id, t] of time) {
    const n = byId.get(id);
    const name = n.callFrame.functionName || `(${n.callFrame.url.split('/').pop() || 'anonymous'})`;
    self.set(name, (self.get(name) || 0) + t);
    total += t;
  }
  console.log(`${(total / 1e6).toFixed(2)} s sampled at CPU ${rate}x`);
  for (const [name, t] of [...self].sort((a, b) => b[1] - a[1]).slice(0, Number(top)))
    console.log(`${(100 * t / total).toFixed(1).padStart(5)} %  ${(t / 1e3).toFixed(0).padStart(6)} ms  ${name}`);
  await browser.close();
})();
