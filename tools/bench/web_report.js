// The in-browser report over 1,000 plays: from the adult's last tap ("Every play") to the print
// document laid out, with the CPU as the page sees it and throttled 4x (a Chromebook-class
// machine), median of five each. The player comes in through the game's own import.
//   node web_report.js BUILD_WEB_DIR BASE_URL [PLAYS]   (a server on BUILD_WEB_DIR at BASE_URL)
'use strict';
const path = require('path');
const fs = require('fs');
const os = require('os');
const { chromium } = require(path.join(__dirname, '../../tests/web/node_modules/playwright-core'));
const { playerFile } = require(path.join(__dirname, '../../tests/web/player_file'));

const [dir, base, playsArg] = process.argv.slice(2);
const plays = +(playsArg || 1000);
const chromium_ = process.env.CHROMIUM || require('child_process').execFileSync('sh', ['-c',
  'command -v chromium || command -v chromium-browser']).toString().trim();
const median = (v) => v.slice().sort((a, b) => a - b)[Math.floor(v.length / 2)];

(async () => {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvel-bench-'));
  const file = path.join(profile, 'Ann.quorvel-player');
  fs.writeFileSync(file, playerFile('Ann', plays, ['DOT 3x3', 'DOT 4x4', 'DOT 5x5', 'BOX 3x3', 'BOX 4x4']));
  const context = await chromium.launchPersistentContext(path.join(profile, 'p'), {
    executablePath: chromium_, headless: true, locale: 'en-GB',
    args: ['--disable-gpu', '--no-first-run', '--disable-background-networking'],
    viewport: { width: 960, height: 640 },
  });
  const page = context.pages()[0] || await context.newPage();
  await page.goto(base);
  await page.waitForFunction(() => window.Module && Module.qvSave && Module.qvSave.state !== 0 &&
    document.getElementById('loading').style.display === 'none', null, { timeout: 60000 });
  const click = async (x, y) => { await page.mouse.click(x * 2, y * 2); await page.waitForTimeout(300); };
  // Listened for before the tap: the browser's interception of file pickers is turned on with
  // the first listener, unconfirmed, and the game may open its picker within a millisecond.
  const picker = page.waitForEvent('filechooser');
  await click(160, 200);  // Settings, the player list, Import
  await click(230, 279);
  await click(230, 300);
  const chooser = await picker;
  await chooser.setFiles(file);
  await page.waitForTimeout(1000);
  await click(175, 194);
  await click(240, 194);  // OK
  for (let i = 0; i < 4; i++) { await page.keyboard.press('Escape'); await page.waitForTimeout(300); }
  await click(300, 200);  // LeaderBoard, then its chart: the progress screen
  await click(452, 288);
  const cdp = await context.newCDPSession(page);
  for (const rate of [1, 4]) {
    await cdp.send('Emulation.setCPUThrottlingRate', { rate });
    const times = [], layout = [];
    for (let i = 0; i < 5; i++) {
      const n = await page.evaluate(() => (Module.qvPrints || []).length);
      await click(318, 300);  // Report, This child
      await click(146, 194);
      const t0 = await page.evaluate(() => performance.now());
      await page.mouse.click(240 * 2, 194 * 2);  // Every play
      await page.waitForFunction((k) => Module.qvPrints && Module.qvPrints.length > k, n, { timeout: 60000 });
      const made = await page.evaluate(() => { const m = Module.qvPrints[Module.qvPrints.length - 1]; return { at: m.at, ms: m.ms, error: m.error }; });
      if (made.error) throw new Error(made.error);
      times.push(made.at - t0);
      layout.push(made.ms);
      await page.waitForTimeout(500);
    }
    const pages = await page.evaluate(() => document.getElementById('print-frame').contentDocument.querySelectorAll('.page').length);
    console.log(`report of ${plays} plays in the browser, CPU ${rate}x: median ${median(times).toFixed(0)} ms from the tap ` +
      `to ${pages} pages laid out (of which the print script's layout ${median(layout).toFixed(0)} ms), median of 5`);
  }
  await context.close();
  fs.rmSync(profile, { recursive: true, force: true });
})();
