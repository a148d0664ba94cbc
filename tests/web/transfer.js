// A player from one device to another, and the adult's report and worksheets printed.
'use strict';
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const {
  screens, work, site, inBrowser, reload, saved, sql, click, playPuzzle1, addPlayer, openPuzzle1, check,
  shot, onScene, backToMenu, sleep, test,
} = require('./harness');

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
    await importFile(page, file, 'player-import-web');
    check(await sql(page, "SELECT score FROM player WHERE name = 'Ann'") === '10',
      'the imported score: ' + await sql(page, 'SELECT * FROM player'));
    check(await sql(page, "SELECT count(*) FROM play WHERE player = 'Ann'") === '1',
      'the imported plays: ' + await sql(page, 'SELECT count(*) FROM play'));
    const arrived = await sql(page, ways);
    check(arrived === atHome && !arrived.includes('NULL'),
      'the play arrived as ' + arrived + ', not as at home: ' + atHome);
  });
});

// A player file imported with the file picker of the players' screen, from the menu; the
// screen is pictured (`picture`) before Import is pressed.
async function importFile(page, file, picture) {
  // Listened for from here: Playwright turns on the browser's interception of file pickers when
  // the first listener is added, without waiting. Added with the tap, the game can open its
  // picker first (within a millisecond of the tap), and the browser cancels it, unseen.
  const picker = new Promise((resolve) => page.once('filechooser', resolve));
  await click(page, 160, 200);
  await onScene(page, 'options');
  await click(page, 230, 279);
  await onScene(page, 'player');
  await click(page, 230, 300);  // Import a Player
  const chooser = await Promise.race([picker, sleep(10000)]);
  check(chooser, 'Import a Player opened no file picker; the page said: ' + page.lines.slice(-6).join(' | '));
  await chooser.setFiles(file);
  await page.waitForTimeout(500);
  await shot(page, picture);
  await click(page, 175, 194);  // Import
  await saved(page);
}

// ---- the adult's report and worksheets, printed from the browser ----

const { playerFile } = require('./player_file');
async function importPlayer(page, name, n) {
  const file = path.join(work, name.replace(/\W/g, '_') + '.quorvel-player');
  fs.writeFileSync(file, playerFile(name, n));
  await importFile(page, file, 'web-report-import');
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
    check(!site.requests.some((r) => r.path === '/print.js'), 'print.js was fetched before a report was asked for');
    await openProgress(page);
    await shot(page, 'web-report-progress');
    // This child, every play: the print pages and the CSV at once.
    const asked = site.requests.length;
    await click(page, 318, 300);  // Report
    await shot(page, 'web-report-who');
    await click(page, 146, 194);  // This child
    const [download] = await Promise.all([page.waitForEvent('download'), click(page, 240, 194)]);  // Every play
    await printed(page);
    check(site.requests.slice(asked).filter((r) => r.path === '/print.js').length === 1,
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
