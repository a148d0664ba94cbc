// The start's steps after the download, from the page's own marks: for each build given, visits
// alternated, each on a fresh profile with the CPU throttled and no network limit; the times
// are from the moment every first file was in ("files in"). WARM=1 makes each a second visit,
// from the game's service worker; JS_FLAGS passes flags to V8 (--no-wasm-lazy-compilation).
//   node start_marks.js RATE RUNS BASE_URL...   (each BASE_URL a server on a build-web)
'use strict';
const path = require('path');
const fs = require('fs');
const os = require('os');
const { chromium } = require(path.join(__dirname, '../../tests/web/node_modules/playwright-core'));

const [rate = '6', runs = '3', ...bases] = process.argv.slice(2);
const executablePath = process.env.CHROMIUM || require('child_process').execFileSync('sh', ['-c',
  'command -v chromium || command -v chromium-browser']).toString().trim();
const args = ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update'];
if (process.env.JS_FLAGS) args.push('--js-flags=' + process.env.JS_FLAGS);

async function visit(base) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvel-marks-'));
  const context = await chromium.launchPersistentContext(dir, { executablePath, headless: true, args,
    viewport: { width: 960, height: 640 }, serviceWorkers: process.env.WARM ? 'allow' : 'block' });
  try {
    const page = context.pages()[0] || await context.newPage();
    if (process.env.WARM) {
      await page.goto(base);
      await page.waitForFunction(() => window.qvFirstFrame !== undefined && Module.qvParts &&
        Object.values(Module.qvParts).every((p) => p.done), null, { timeout: 120000 });
      await page.evaluate(() => navigator.serviceWorker.ready.then((r) => new Promise((resolve) => {
        const done = () => (r.active && !r.installing ? resolve() : setTimeout(done, 100));
        done();
      })));
    }
    const cdp = await context.newCDPSession(page);
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: Number(rate) });
    await page.goto(base, { waitUntil: 'commit' });
    await page.waitForFunction(() => window.qvFirstFrame !== undefined, null, { timeout: 300000, polling: 20 });
    return await page.evaluate(() => [performance.getEntriesByType('mark')
      .map((m) => [m.name.replace(/^qv /, ''), m.startTime]), window.qvFirstFrame]);
  } finally {
    await context.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

(async () => {
  for (let r = 0; r < Number(runs); r++) {
    for (const base of bases) {
      const [marks, first] = await visit(base);
      const from = (marks.find((m) => m[0] === 'files in') || ['', 0])[1];
      console.log(base + ' | ' + marks.map(([n, t]) => `${n} +${(t - from).toFixed(0)}`).join(' | ') +
        ` | first frame +${(first - from).toFixed(0)} ms (at ${first.toFixed(0)})`);
    }
  }
})().catch((e) => { console.error('start_marks.js: ' + (e.stack || e)); process.exit(1); });
