// The browser build's budgets, measured in one run against a local server: what the page
// downloads (gzipped), navigation to the first menu frame (first and warm second visit, median
// of five each), and one steady puzzle frame in the browser (tools/bench/frame.html).
//   node web_bench.js BUILD_WEB_DIR BASE_URL
'use strict';
const path = require('path');
const fs = require('fs');
const os = require('os');
const zlib = require('zlib');
const { chromium } = require(path.join(__dirname, '../../tests/web/node_modules/playwright-core'));

const [dir, base] = process.argv.slice(2);
const args = ['--disable-gpu', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--disable-quic'];
const median = (v) => v.slice().sort((a, b) => a - b)[Math.floor(v.length / 2)];

async function visit(profile, record) {
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.CHROMIUM || 'chromium', headless: true, args,
    viewport: { width: 960, height: 640 },
  });
  const page = context.pages()[0] || await context.newPage();
  if (record) page.on('response', (r) => record.add(new URL(r.url()).pathname));
  await page.goto(base);
  await page.waitForFunction(() => window.qvFirstFrame !== undefined, null, { timeout: 60000 });
  const first = await page.evaluate(() => window.qvFirstFrame);
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForTimeout(500);
  const warm = [];
  for (let i = 0; i < 5; i++) {
    await page.goto(base);
    await page.waitForFunction(() => window.qvFirstFrame !== undefined, null, { timeout: 60000 });
    warm.push(await page.evaluate(() => window.qvFirstFrame));
  }
  await context.close();
  return { first, warm: median(warm) };
}

(async () => {
  const files = new Set();
  const firsts = [], warms = [];
  for (let i = 0; i < 5; i++) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvel-bench-'));
    const r = await visit(profile, i === 0 ? files : null);
    firsts.push(r.first);
    warms.push(r.warm);
    fs.rmSync(profile, { recursive: true, force: true });
  }
  let raw = 0, gz = 0;
  const rows = [];
  for (const f of [...files].sort()) {
    const p = path.join(dir, f === '/' ? 'index.html' : f);
    if (!fs.existsSync(p)) continue;
    const bytes = fs.readFileSync(p);
    const z = zlib.gzipSync(bytes, { level: 9 }).length;
    raw += bytes.length;
    gz += z;
    rows.push(`  ${f}: ${(bytes.length / 1e6).toFixed(3)} MB, gzipped ${(z / 1e6).toFixed(3)} MB`);
  }
  console.log(rows.join('\n'));
  console.log(`download: ${(raw / 1e6).toFixed(2)} MB, gzipped ${(gz / 1e6).toFixed(2)} MB (${files.size} files)`);
  console.log(`first menu frame: first visit ${median(firsts).toFixed(0)} ms, warm second visit ${median(warms).toFixed(0)} ms (medians of 5)`);

  const browser = await chromium.launch({ executablePath: process.env.CHROMIUM || 'chromium', headless: true, args });
  const page = await browser.newPage();
  for (const [w, h] of [[1920, 1080], [960, 640]]) {
    await page.goto(`${base}bench/frame.html?w=${w}&h=${h}&n=300`);
    await page.waitForFunction(() => /what changed/.test(document.getElementById('out').textContent),
      null, { timeout: 300000 });
    const out = await page.evaluate(() => document.getElementById('out').textContent);
    console.log('browser ' + out.split('\n').filter((l) => l.startsWith('puzzle')).join('\nbrowser '));
  }
  await browser.close();
})();
