// The first visit on slow networks: time from navigation to the first menu frame, cold (a fresh
// profile) and warm (the next visit, from the service worker), with Chromium's own network and
// CPU throttling (DevTools protocol), and when every later part is in. Beside it the floor: a
// bare page on the same server that only downloads the files the menu needs, side by side.
//   node first_visit.js BASE_URL SERVER_LOG [RUNS]   (the log of tools/web/serve.py)
'use strict';
const path = require('path');
const fs = require('fs');
const os = require('os');
const { chromium } = require(path.join(__dirname, '../../tests/web/node_modules/playwright-core'));

const [base, serverLog, runsArg] = process.argv.slice(2);
const runs = Number(runsArg) || 1;
const args = ['--disable-gpu', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--disable-quic'];
const executablePath = process.env.CHROMIUM || require('child_process').execFileSync('sh', ['-c',
  'command -v chromium || command -v chromium-browser']).toString().trim();
const median = (v) => v.slice().sort((a, b) => a - b)[Math.floor(v.length / 2)];

// DevTools' own presets: "Slow 4G" and "3G" (bytes per second, milliseconds).
const networks = {
  'no limit': null,
  'slow 4G': { latency: 562.5, downloadThroughput: 180000, uploadThroughput: 84375 },
  '3G': { latency: 2000, downloadThroughput: 50000, uploadThroughput: 50000 },
};
const cpus = (process.env.CPUS || '1,4,6').split(',').map(Number);
const only = process.env.NETWORKS ? process.env.NETWORKS.split(',') : Object.keys(networks);
// The browser's language (LOCALE=de-DE): a page in another language fetches its catalogue too.
const locale = process.env.LOCALE || undefined;

async function throttle(page, network, cpu) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Network.enable');
  if (network) await cdp.send('Network.emulateNetworkConditions', { offline: false, ...network });
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: cpu });
  if (process.env.TIMELINE) watchNetwork(cdp);
  return cdp;
}

// TIMELINE=1: each request of a cold visit, when it was asked for, when its first and last bytes
// came (seconds from the navigation) and its bytes on the wire, beside the page's own marks.
const requests = new Map();
let navigatedAt = null;
function watchNetwork(cdp) {
  requests.clear();
  navigatedAt = null;
  cdp.on('Network.requestWillBeSent', (e) => {
    if (navigatedAt === null) navigatedAt = e.timestamp;
    requests.set(e.requestId, { url: e.request.url.replace(/^[^/]*\/\/[^/]*\//, ''), asked: e.timestamp });
  });
  cdp.on('Network.responseReceived', (e) => {
    const r = requests.get(e.requestId);
    if (r) { r.first = e.timestamp; r.fromWorker = e.response.fromServiceWorker; }
  });
  cdp.on('Network.loadingFinished', (e) => {
    const r = requests.get(e.requestId);
    if (r) { r.last = e.timestamp; r.bytes = e.encodedDataLength; }
  });
}
async function printTimeline(page) {
  const t = (v) => (v === undefined ? '-' : (v - navigatedAt).toFixed(2));
  console.log('  request | asked | first byte | last byte | bytes');
  for (const r of [...requests.values()].sort((a, b) => a.asked - b.asked))
    console.log(`  ${r.url || '/'} | ${t(r.asked)} | ${t(r.first)} | ${t(r.last)} | ${r.bytes || 0}`);
  const marks = await page.evaluate(() => performance.getEntriesByType('mark')
    .map((m) => [m.name, m.startTime]).concat([['first frame', window.qvFirstFrame]]));
  for (const [name, at] of marks) console.log(`  mark ${name} | ${(at / 1000).toFixed(2)}`);
}

async function firstFrame(page) {
  await page.waitForFunction(() => window.qvFirstFrame !== undefined, null, { timeout: 300000, polling: 50 });
  return page.evaluate(() => window.qvFirstFrame);
}

// One cold visit and the warm one after it, on a fresh profile.
async function visit(network, cpu) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvel-first-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath, headless: true, args, viewport: { width: 960, height: 640 }, locale });
  try {
    const page = context.pages()[0] || await context.newPage();
    await throttle(page, network, cpu);
    fs.writeFileSync(serverLog, '');
    await page.goto(base, { waitUntil: 'commit' });
    const cold = await firstFrame(page);
    if (process.env.TIMELINE) await printTimeline(page);
    // (A build that downloads everything before its menu has no later parts.)
    await page.waitForFunction(() => !Module.qvParts ||
      Object.values(Module.qvParts).every((p) => p.done), null, { timeout: 600000, polling: 100 });
    const all = await page.evaluate(() => performance.now());
    const sent = sentBytes(fs.readFileSync(serverLog, 'utf8'));
    // The worker has the whole game once its install is over.
    await page.evaluate(() => navigator.serviceWorker.ready.then((r) => new Promise((resolve) => {
      const done = () => (r.active && !r.installing ? resolve() : setTimeout(done, 100));
      done();
    })));
    await page.goto(base, { waitUntil: 'commit' });
    const warm = await firstFrame(page);
    return { cold, all, warm, sent };
  } finally {
    await context.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

// The floor: the same files the game fetches before its menu (its page and script included),
// fetched side by side by a page that does nothing else, under the same throttling.
async function floor(network, cpu) {
  const browser = await chromium.launch({ executablePath, headless: true, args });
  try {
    const page = await browser.newPage();
    await throttle(page, network, cpu);
    await page.goto(base + 'bench/fetch_floor.html', { waitUntil: 'commit' });
    await page.waitForFunction(() => window.qvFetched !== undefined, null, { timeout: 300000, polling: 50 });
    return await page.evaluate(() => window.qvFetched);
  } finally {
    await browser.close();
  }
}

// What the server sent until the menu and every part were in: bytes, and how compressed.
function sentBytes(log) {
  let bytes = 0;
  const encodings = new Set();
  for (const line of log.trim().split('\n')) {
    const [status, , sent, encoding] = line.split(' ');
    if (status === '200' || status === '206') {
      bytes += Number(sent);
      if (encoding && encoding !== '-') encodings.add(encoding);
    }
  }
  return { bytes, encodings: [...encodings].join(',') || 'none' };
}

(async () => {
  const s = (ms) => (ms / 1000).toFixed(2) + ' s';
  console.log('network | CPU | first menu, cold | floor (first files only) | every part in, cold | first menu, warm | sent, cold');
  for (const name of only) {
    for (const cpu of cpus) {
      const results = [];
      for (let i = 0; i < runs; i++) results.push(await visit(networks[name], cpu));
      const f = [];
      for (let i = 0; i < runs; i++) f.push(await floor(networks[name], cpu));
      const pick = (k) => median(results.map((r) => r[k]));
      const sent = results[0].sent;
      console.log(`${name} | ${cpu}x | ${s(pick('cold'))} | ${s(median(f))} | ${s(pick('all'))} | ` +
        `${s(pick('warm'))} | ${(sent.bytes / 1e6).toFixed(2)} MB (${sent.encodings})`);
    }
  }
})().catch((e) => { console.error(e); process.exit(1); });
