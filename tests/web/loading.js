// Loading: cut and stalled downloads, compressed files, a worker with part of the files, the
// later parts and the code split, a new version.
'use strict';
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const {
  buildDir, work, site, startServer, stopServer, launch, inBrowser, shown, reload, saved, sql, click,
  playPuzzle1, addPlayer, openPuzzle1, check, shot, drawn, picture, difference, visible, backToMenu,
  test,
} = require('./harness');

test('a cut or stalled first download says so, and a retry starts the game', async () => {
  const cases = [
    { file: '/index.data', how: 'cut' },
    { file: '/index.wasm', how: 'cut' },
    { file: '/index.js', how: 'cut' },
    { file: '/index.data', how: 'stall' },
  ];
  for (const { file, how } of cases) {
    // Without a service worker: the page's own download, resumed from the cut where it can be.
    const context = await launch(`cut-${how}${file.replace(/\W/g, '-')}`, {
      serviceWorkers: 'block', initScript: () => { window.qvStallMs = 1500; } });
    try {
      site.cuts.set(file, how);
      site.requests = [];
      const page = context.pages()[0] || await context.newPage();
      page.lines = [];
      page.on('console', (m) => page.lines.push(m.text()));
      await page.goto(site.base);
      await page.locator('#retry').waitFor({ state: 'visible', timeout: 15000 });
      check(/could not start/.test(await page.locator('#status').textContent()), `${how} ${file}: no message`);
      if (file === '/index.data' && how === 'cut') await shot(page, 'download-cut');
      // The game's script runs once it and the data are in, and waits for its code alone.
      if (file === '/index.wasm')
        await page.waitForFunction(() => window.Module && Module.FS, null, { timeout: 10000 })
          .catch(() => check(false, 'cut /index.wasm: the script was not run before its code came'));
      site.cuts.clear();
      await page.locator('#retry').click();
      await shown(page);
      check(await drawn(page), `${how} ${file}: the menu did not come after a retry`);
      if (file === '/index.data')
        check(site.requests.some((r) => r.path === file && /^bytes=[1-9]/.test(r.range)),
          `${how} ${file}: the retry did not go on from the cut`);
    } finally {
      site.cuts.clear();
      await context.close();
    }
  }
});

// Served compressed (the build keeps Brotli and gzip forms), or by a server that does not say
// the code is WebAssembly: the game starts either way, its progress counts up to the end
// against the real sizes, and the code is compiled from the stream where the server allows.
test('compressed files and any type of the code: the game starts, its progress counts up', async () => {
  const cases = [
    { encoding: 'br', type: null, streamed: true },
    { encoding: 'gzip', type: null, streamed: true },
    { encoding: null, type: 'application/octet-stream', streamed: false },
  ];
  // Every percentage the loading screen shows.
  const initScript = () => {
    window.qvShownPercents = [];
    new MutationObserver(() => {
      const status = document.getElementById('status');
      const m = status && /(\d+)%/.exec(status.textContent);
      if (m && m[1] !== String(window.qvShownPercents.slice(-1)[0])) window.qvShownPercents.push(+m[1]);
    }).observe(document, { subtree: true, childList: true, characterData: true });
  };
  for (const { encoding, type, streamed } of cases) {
    const what = `${encoding || 'plain'}, ${type || 'application/wasm'}`;
    site.compress = encoding;
    site.wasmType = type;
    site.requests = [];
    try {
      await inBrowser(`served-${encoding}-${type ? 'other' : 'wasm'}`, async (page) => {
        check(await drawn(page), what + ': no menu');
        const sent = site.requests.filter((r) => /^\/index\.(wasm|data|js)$/.test(r.path));
        check(sent.length === 3 && sent.every((r) => r.encoding === (encoding || '')),
          what + ': the first files went ' + JSON.stringify(sent));
        check(await page.evaluate(() => !!Module.qvCompiledFromStream) === streamed,
          what + (streamed ? ': not compiled from the stream' : ': streamed though not said to be WebAssembly'));
        const shown = await page.evaluate(() => window.qvShownPercents);
        check(shown.length > 1 && shown.every((p, i) => p <= 99 && (i === 0 || p >= shown[i - 1])),
          what + ': the progress went ' + shown);
        await page.waitForFunction(() => Object.values(Module.qvParts).every((p) => p.done), null,
          { timeout: 20000 });
        await click(page, 230, 150);
        await page.waitForFunction(() => Module.qvSceneName === 'puzzleSelect', null, { timeout: 5000 });
      }, { serviceWorkers: 'block', initScript });
    } finally {
      site.compress = null;
      site.wasmType = null;
    }
  }
  // A server running as another user reads the compressed forms as it reads the files.
  for (const name of fs.readdirSync(site.root).filter((n) => /\.(br|gz)$/.test(n))) {
    const mode = fs.statSync(path.join(site.root, name)).mode & 0o777;
    const plain = fs.statSync(path.join(site.root, name.replace(/\.(br|gz)$/, ''))).mode & 0o777;
    check(mode === plain, `${name} has mode ${mode.toString(8)}, its file ${plain.toString(8)}`);
  }
});

test('a service worker that got part of the files serves them and fetches the rest', async () => {
  const context = await launch('partial');
  try {
    site.cuts.set('/index.data', 'cut');
    const page = context.pages()[0] || await context.newPage();
    page.lines = [];
    page.on('console', (m) => page.lines.push(m.text()));
    await page.goto(site.base);
    await page.locator('#retry').waitFor({ state: 'visible', timeout: 15000 });
    await page.waitForFunction(() => !!navigator.serviceWorker.controller, null, { timeout: 15000 });
    site.cuts.clear();
    site.requests = [];
    await page.locator('#retry').click();
    await shown(page);
    const asked = site.requests.map((r) => r.path);
    check(asked.includes('/index.data'), 'the missing file was not fetched');
    check(!asked.includes('/index.wasm') && !asked.includes('/index.js'),
      'files the worker had were fetched again: ' + asked);
    // Everything is there now: the game opens with the server gone.
    stopServer();
    await reload(page);
    check(await drawn(page), 'the game did not open offline after the cut first visit');
  } finally {
    site.cuts.clear();
    if (!site.server) await startServer();
    await context.close();
  }
});

// The first download holds only what the menu needs; the other parts come after it. Held back
// here, the menu still comes, a screen that needs them waits under a note, and goes on by
// itself once they are in.
test('the menu comes before the later parts, and a screen that needs them waits for them', async () => {
  const context = await launch('later-parts');
  try {
    const later = ['/art.pack', '/birds.pack', '/fonts.pack', '/index.deferred.wasm'];
    for (const f of later) site.cuts.set(f, 'stall');
    const page = context.pages()[0] || await context.newPage();
    page.lines = [];
    page.on('console', (m) => page.lines.push(m.text()));
    await page.goto(site.base);
    await shown(page).catch((e) => { throw new Error(e.message + ' ' + page.lines.join('|')); });
    check(await drawn(page), 'no menu while the later parts are held back');
    check(await page.evaluate(() => Object.keys(Module.qvParts).length === 4 &&
      Object.values(Module.qvParts).every((p) => !p.done)), 'a later part was there before the menu');
    const menu = await picture(page);
    await click(page, 230, 150);  // Play: the kinds' screen, with pictures of the later parts
    await page.waitForTimeout(1000);
    check(await page.evaluate(() => Module.qvSceneName) === 'menu',
      'the game left the menu for a screen whose pictures are not there');
    check(await visible(page, '#waiting'), 'no note that the screen is on its way');
    check(/Getting the pictures ready… \d+%/.test(await page.locator('#waiting').textContent()),
      'the note says ' + await page.locator('#waiting').textContent());
    await shot(page, 'waiting-for-pictures');
    // The connection drops: the note says the game waits for it, and it is tried again.
    for (const f of later) site.cuts.set(f, 'cut');
    for (const s of site.held) s.destroy();
    site.held.clear();
    await page.locator('#waiting', { hasText: 'Waiting for the internet' }).waitFor({ timeout: 10000 });
    site.cuts.clear();
    await page.waitForFunction(() => Module.qvSceneName === 'puzzleSelect', null, { timeout: 30000 })
      .catch(async (e) => {
        throw new Error(e.message + ': ' + await page.evaluate(() => Module.qvSceneName + ' ' +
          JSON.stringify(Object.values(Module.qvParts).map((p) => [p.name, p.loaded, p.done]))) + ' ' + page.lines.join('|'));
      });
    check(!await visible(page, '#waiting'), 'the note stayed after the pictures came');
    check(difference(menu, await picture(page)) > 0.1, 'the kinds\' screen looks like the menu');
    await click(page, 160, 125);
    await click(page, 180, 80);
    await playPuzzle1(page);
    await page.waitForFunction(() => Module.qvSceneName === 'levelSelect', null, { timeout: 8000 });
    await page.waitForFunction(() => Module.qvParts.fonts.done, null, { timeout: 30000 });
    const missing = page.lines.filter((l) => /missing|unreadable|page error/.test(l));
    check(!missing.length, 'files were missing: ' + missing);
    check(!page.lines.some((l) => /placeholder/.test(l)), 'the game ran code that was not in yet: ' + page.lines);
  } finally {
    site.cuts.clear();
    await context.close();
  }
});

// The code the menu does not run comes as a part of its own. Held back, a screen after the menu
// waits for it; the game calling into it all the same (here the page's text test) fetches it
// there and then, and plays on with it, the part counted as in.
test('code called before its part is in is fetched at once, and the game goes on with it', async () => {
  const context = await launch('later-code');
  try {
    site.cuts.set('/index.deferred.wasm', 'stall');
    const page = context.pages()[0] || await context.newPage();
    page.lines = [];
    page.on('console', (m) => page.lines.push(m.text()));
    page.on('pageerror', (e) => page.lines.push('page error: ' + e.message));
    site.requests = [];
    await page.goto(site.base);
    await shown(page);
    await page.waitForFunction(() => Module.qvParts.art.done, null, { timeout: 10000 });
    check(!await page.evaluate(() => Module.qvParts.code.done), 'the code was in while its download was held');
    await click(page, 230, 150);  // Play
    await page.waitForTimeout(1000);
    check(await page.evaluate(() => Module.qvSceneName) === 'menu' && await visible(page, '#waiting'),
      'the game left the menu without its code');
    // The held download stays held; the call's own request is answered.
    site.cuts.clear();
    const ink = await page.evaluate(() => Module.ccall('qv_web_draw_text', 'number',
      ['string', 'number', 'string'], ['Quorvel', 24, '/tmp/ink']));
    check(ink === 1, 'the call into the later code failed: ' + page.lines.join('|'));
    check(page.lines.some((l) => /^the game needed its later code before it arrived \(placeholder \d+\): fetching it at once$/.test(l)),
      'no word on the console of the code fetched at once: ' + page.lines.join('|'));
    check(site.requests.filter((r) => r.path === '/index.deferred.wasm').length === 2, 'the code was not asked for again');
    await page.waitForFunction(() => Module.qvSceneName === 'puzzleSelect', null, { timeout: 10000 });
    check(!await visible(page, '#waiting'), 'the note stayed once the code was in');
    await click(page, 160, 125);
    await click(page, 180, 80);
    await playPuzzle1(page);
    await page.waitForFunction(() => Module.qvSceneName === 'levelSelect', null, { timeout: 8000 });
    check(!page.lines.some((l) => /page error|abort/i.test(l)), 'the page failed: ' + page.lines.join('|'));
  } finally {
    site.cuts.clear();
    for (const s of site.held) s.destroy();
    site.held.clear();
    await context.close();
  }
});

test('a new version is offered on the menu, never mid-puzzle, and keeps the save', async () => {
  // A second build of the same game: another page, hence another worker and cache.
  const second = path.join(work, 'second-build');
  fs.mkdirSync(path.join(second, 'icons'), { recursive: true });
  for (const f of ['index.js', 'index.wasm', 'index.data', 'page.js', 'print.js', 'manifest.webmanifest',
    'icons/192.png', 'icons/512.png', 'icons/quorvel.svg'].concat(
    fs.readdirSync(buildDir).filter((f) => f.endsWith('.pack') || f === 'index.deferred.wasm')))
    fs.copyFileSync(path.join(buildDir, f), path.join(second, f));
  fs.writeFileSync(path.join(second, 'index.html'), fs.readFileSync(path.join(buildDir, 'index.html'), 'utf8')
    .replace('<title>', '<meta name="quorvel-build" content="second">\n<title>'));
  execFileSync('python3', [path.join(__dirname, '../../tools/web/stamp_worker.py'),
    path.join(__dirname, '../../assets/web/sw.js'), second, path.join(second, 'index.html')]);
  try {
    await inBrowser('update', async (page) => {
      await page.evaluate(() => navigator.serviceWorker.ready);
      await reload(page);  // now under the worker
      await addPlayer(page, 'Una');
      await openPuzzle1(page);
      await playPuzzle1(page);
      await saved(page);
      site.root = second;
      await page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.update()));
      await page.waitForFunction(() => updateReady, null, { timeout: 20000 });
      await page.waitForTimeout(1500);
      await click(page, 180, 80);  // into a puzzle: no update offered there
      check(await page.evaluate(() => Module.qvSceneName) !== 'menu' && !await visible(page, '#update'),
        'the update was offered mid-puzzle');
      await backToMenu(page);
      check(await visible(page, '#update'), 'the menu offers no update');
      await shot(page, 'update-offered');
      await Promise.all([page.waitForNavigation(), page.locator('#update').click()]);
      await shown(page);
      check(await page.evaluate(() => !!document.querySelector('meta[name=quorvel-build]')),
        'the reload did not bring the new version');
      check(await sql(page, "SELECT score FROM player WHERE name = 'Una'") === '10', 'the save was lost in the update');
      check(!await visible(page, '#update'), 'the update is still offered after it');
    });
  } finally {
    site.root = buildDir;
  }
});
