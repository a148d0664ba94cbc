// The browser build's budgets, measured in one run against a local server: what the page
// downloads (gzipped), navigation to the first menu frame (first and warm second visit, median
// of five each), and one steady puzzle frame in the browser (tools/bench/frame.html).
//   node web_bench.js BUILD_WEB_DIR BASE_URL SERVER_LOG   (the log of counting_server.py)
'use strict';
const path = require('path');
const fs = require('fs');
const os = require('os');
const zlib = require('zlib');
const { chromium } = require(path.join(__dirname, '../../tests/web/node_modules/playwright-core'));

const [dir, base, serverLog] = process.argv.slice(2);
const args = ['--disable-gpu', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--disable-quic'];
const chromium_ = process.env.CHROMIUM || require('child_process').execFileSync('sh', ['-c',
  'command -v chromium || command -v chromium-browser']).toString().trim();
const median = (v) => v.slice().sort((a, b) => a - b)[Math.floor(v.length / 2)];

async function visit(profile) {
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromium_, headless: true, args,
    viewport: { width: 960, height: 640 },
  });
  const page = context.pages()[0] || await context.newPage();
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

// Every response with a body on the first visit, each file gzipped as a server would send it.
function report(log) {
  let raw = 0, gz = 0, n = 0, revalidated = 0;
  const rows = [];
  for (const line of log.trim().split('\n')) {
    const [status, url] = line.split(' ');
    if (status === '304') { revalidated++; continue; }
    if (status !== '200') continue;
    const bytes = fs.readFileSync(path.join(dir, url.endsWith('/') ? url + 'index.html' : url));
    const z = zlib.gzipSync(bytes, { level: 9 }).length;
    raw += bytes.length; gz += z; n++;
    rows.push(`  ${url}: ${(bytes.length / 1e6).toFixed(3)} MB, gzipped ${(z / 1e6).toFixed(3)} MB`);
  }
  console.log(rows.join('\n'));
  console.log(`download on the first visit: ${(raw / 1e6).toFixed(2)} MB, gzipped ${(gz / 1e6).toFixed(2)} MB ` +
    `(${n} responses with a body, ${revalidated} revalidated without one)`);
}

(async () => {
  const firsts = [], warms = [];
  for (let i = 0; i < 5; i++) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvel-bench-'));
    // The first visit's download: what the server sent until the page and its worker settled.
    if (i === 0) fs.writeFileSync(serverLog, '');
    const r = await visit(profile);
    if (i === 0) report(fs.readFileSync(serverLog, 'utf8'));
    firsts.push(r.first);
    warms.push(r.warm);
    fs.rmSync(profile, { recursive: true, force: true });
  }
  console.log(`first menu frame: first visit ${median(firsts).toFixed(0)} ms, warm second visit ${median(warms).toFixed(0)} ms (medians of 5)`);

  const browser = await chromium.launch({ executablePath: chromium_, headless: true, args });
  const page = await browser.newPage();
  for (const [w, h] of [[1920, 1080], [960, 640]]) {
    await page.goto(`${base}bench/frame.html?w=${w}&h=${h}&n=1000`);
    await page.waitForFunction(() => /what changed/.test(document.getElementById('out').textContent),
      null, { timeout: 300000 });
    const out = await page.evaluate(() => document.getElementById('out').textContent);
    console.log('browser ' + out.split('\n').filter((l) => l.startsWith('puzzle')).join('\nbrowser '));
  }
  await browser.close();
})();
