// Languages: the browser's, a choice kept, catalogues and fonts in parts, Arabic, offline.
'use strict';
const path = require('path');
const {
  screens, site, startServer, stopServer, inBrowser, shown, reload, saved, sql, click, addPlayer, check,
  shot, drawn, picture, difference, visible, backToMenu, drawArabicLine, likeDesktop, test,
} = require('./harness');

// The game opened in a browser set to a locale, the server's record of requests started afresh:
// body is given the page and the picture of the first menu.
async function inLocale(profile, locale, body) {
  site.requests = [];
  return inBrowser(profile, async (page) => body(page, await picture(page)), { locale });
}

test("the browser's language: the page and the game speak it; a choice on the settings is kept", async () => {
  const english = await inLocale('english', 'en-GB', async (page, menu) => menu);
  await inLocale('spanish', 'es-ES', async (page, menu) => {
    // The page's own texts, from the same catalogues as the game's.
    check(await page.evaluate(() => TEXTS.retry) === 'Volver a intentarlo',
      'the page speaks ' + await page.evaluate(() => TEXTS.retry));
    check(await page.evaluate(() => document.documentElement.lang) === 'es', 'the page is not marked Spanish');
    // The game's menu reads otherwise than the English one.
    check(difference(english, menu) > 0.005, 'the menu looks as it does in English');
    await shot(page, 'menu-es');
    // Settings, the language button, French (the list: system, English, Spanish, French...).
    await click(page, 160, 200);
    await click(page, 320, 32);
    await click(page, 240, 82 + 3 * 32);
    // (Its catalogue may be on its way: the screen is made again once it is in.)
    await page.waitForFunction(() => !Module.qvOnDemand || Object.values(Module.qvOnDemand).every((p) => !p.busy));
    await page.waitForTimeout(300);
    await saved(page);
    check(await sql(page, "SELECT value FROM preference WHERE name = 'language'") === 'fr',
      'the choice was not stored: ' + await sql(page, 'SELECT * FROM preference'));
    await shot(page, 'settings-fr');
    const french = await picture(page);
    await reload(page);
    await click(page, 160, 200);
    check(difference(french, await picture(page)) < 0.02, 'French was not kept after a reload');
    check(!page.lines.some((l) => /error|stays in English/i.test(l)), 'the console: ' + page.lines);
  });
});

// The catalogues and fonts a page fetched, by the requests the server saw.
const fetchedParts = () => site.requests.map((r) => r.path).filter((p) => /^\/(lang-[\w-]+|arabic|fallback|fonts)\.pack$/.test(p));
// The manifest the page links, as the browser would read it.
const linkedManifest = (page) => page.evaluate(() => {
  const href = document.querySelector('link[rel=manifest]').href;
  return fetch(href).then((r) => r.json()).then((m) => ({ href: href.replace(/^.*\//, ''), ...m }));
});

test("languages come in parts: German fetches German's catalogue alone, English none; the manifest in the page's language", async () => {
  const cases = [
    { locale: 'en-GB', lang: 'en', parts: [], manifest: 'manifest.webmanifest', dir: 'ltr' },
    { locale: 'de-DE', lang: 'de', parts: ['/lang-de.pack'], manifest: 'manifest-de.webmanifest', dir: 'ltr',
      description: 'Das Linienmuster abzeichnen, von Punkt zu Punkt: ein Rätselspiel für Kinder.' },
    { locale: 'ar-EG', lang: 'ar', parts: ['/lang-ar.pack', '/arabic.pack'], manifest: 'manifest-ar.webmanifest',
      dir: 'rtl' },
  ];
  const menus = {};
  for (const c of cases) {
    await inLocale('parts-' + c.lang, c.locale, async (page, menu) => {
      // The catalogue is in before the first menu: the menu is in the language at once.
      check(await page.evaluate(() => Module.qvSceneName) === 'menu', 'no menu');
      menus[c.lang] = menu;
      await shot(page, 'menu-first-' + c.lang);
      await page.waitForFunction(() => Object.values(Module.qvParts).every((p) => p.done), null, { timeout: 20000 });
      // (The service worker may fetch a catalogue again, to keep it for offline play.)
      const got = [...new Set(fetchedParts())].filter((p) => p !== '/fonts.pack');
      check(JSON.stringify(got.sort()) === JSON.stringify(c.parts.slice().sort()),
        `${c.locale}: fetched ${got.join(' ') || 'no part'}, wanted ${c.parts.join(' ') || 'none'}`);
      check(!page.lines.some((l) => /stays in English|missing/.test(l)), c.locale + ': the console: ' + page.lines);
      const m = await linkedManifest(page);
      check(m.href === c.manifest && m.lang.replace('-', '_') === c.lang && m.dir === c.dir,
        `${c.locale}: the page links ${m.href} (${m.lang}, ${m.dir})`);
      check(m.id === './' && m.name === 'Quorvel' && m.short_name === 'Quorvel', c.locale + ': ' + JSON.stringify(m));
      if (c.description) check(m.description === c.description, c.locale + ': ' + m.description);
    });
  }
  check(difference(menus.en, menus.de) > 0.005, 'the German menu looks as the English one does');
  check(difference(menus.en, menus.ar) > 0.005, 'the Arabic menu looks as the English one does');
});

test('Arabic chosen at run time: the chooser waits for its catalogue and font, then every screen speaks it, shaped', async () => {
  site.requests = [];
  try {
    await inBrowser('switch-ar', async (page) => {
      const english = await picture(page);
      await click(page, 160, 200);  // settings
      const settings = await picture(page);
      // Offline at first: the choice waits under the note, which says why, and the screen
      // stays as it was.
      site.cuts.set('/lang-ar.pack', 'cut');
      await click(page, 320, 32);
      await click(page, 240, 82 + 6 * 32);  // system, English, ..., Arabic
      await page.locator('#waiting', { hasText: 'Waiting for the internet' }).waitFor({ timeout: 10000 });
      await saved(page);
      check(await sql(page, "SELECT value FROM preference WHERE name = 'language'") === 'ar', 'the choice was not kept');
      check(difference(settings, await picture(page)) < 0.02, 'the screen changed before its catalogue came');
      // A tap on the note goes on in the language there is; the catalogue is still tried.
      await click(page, 240, 160);
      check(!await visible(page, '#waiting'), 'the note stayed after a tap');
      // The connection is back: the catalogue and the font land, and the screen is made again.
      site.cuts.clear();
      await page.waitForFunction(() => Module.qvOnDemand['lang-ar'].done && Module.qvOnDemand.arabic.done,
        null, { timeout: 20000 });
      await page.waitForTimeout(500);
      check(!await visible(page, '#waiting'), 'the note stayed after the catalogue came');
      const arabic = await picture(page);
      await shot(page, 'settings-ar-at-run-time');
      check(difference(settings, arabic) > 0.02, 'the settings did not change to Arabic');
      // The menu in Arabic, its words shaped as the desktop shapes them.
      await backToMenu(page);
      await shot(page, 'menu-ar-at-run-time');
      check(difference(english, await picture(page)) > 0.005, 'the menu is still in English');
      likeDesktop(await drawArabicLine(page));
      const parts = fetchedParts();
      check(parts.includes('/lang-ar.pack') && parts.includes('/arabic.pack') && !parts.includes('/fallback.pack') &&
        !parts.some((p) => /lang-(de|es|fr|pt_BR)/.test(p)), 'fetched: ' + parts.join(' '));
    }, { locale: 'en-US', initScript: () => { window.qvStallMs = 3000; } });
  } finally {
    site.cuts.clear();
  }
});

test('a name typed in Arabic in an English game: boxes until the fallback fonts land, then shaped; never lost', async () => {
  site.requests = [];
  try {
    await inBrowser('name-ar', async (page) => {
      check(!fetchedParts().some((p) => /arabic|fallback/.test(p)), 'the fallback fonts came with an English menu');
      site.cuts.set('/arabic.pack', 'stall');
      const name = '\u0623\u062d\u0645\u062f';
      await addPlayer(page, name);  // the name on the player list
      await saved(page);
      check(await sql(page, 'SELECT name FROM player') === name, 'the name was not kept whole');
      const boxes = await page.screenshot({ path: path.join(screens, 'name-ar-waiting.png') });
      check(!await visible(page, '#waiting'), 'a note over the game for a font no screen waits for');
      for (const s of site.held) s.destroy();
      site.held.clear();
      site.cuts.clear();
      await page.waitForFunction(() => Module.qvOnDemand.arabic.done, null, { timeout: 30000 });
      await page.waitForTimeout(500);
      const drawnNow = await page.screenshot({ path: path.join(screens, 'name-ar-drawn.png') });
      check(!drawnNow.equals(boxes), 'the list was not drawn again with the fonts');
      // Drawn as the desktop draws it: joined, four letters narrower than four boxes.
      const w = await page.evaluate((text) => {
        Module.ccall('qv_web_draw_text', 'number', ['string', 'number', 'string'], [text, 48, '/tmp/n.alpha']);
        const b = Module.FS.readFile('/tmp/n.alpha');
        return Number(String.fromCharCode.apply(null, b.subarray(0, b.indexOf(32))));
      }, name);
      check(w > 40 && w < 100, 'the name is ' + w + ' px wide: not shaped');
      check(await sql(page, 'SELECT name FROM player') === name, 'the name changed');
      check(!page.lines.some((l) => /DejaVu/.test(l)), 'the fallback fonts were said to be missing: ' + page.lines);
      // Arabic letters need only Arabic's cut of them, not the whole fallback.
      check(!fetchedParts().includes('/fallback.pack'), 'the whole fallback fonts came for an Arabic name');
    }, { locale: 'en-US', initScript: () => { window.qvStallMs = 3000; } });
  } finally {
    site.cuts.clear();
  }
});

test("a save whose language the page cannot know (kept by a version before): the first menu waits for it", async () => {
  try {
    await inBrowser('saved-fr', async (page) => {
      await click(page, 160, 200);
      await click(page, 320, 32);
      await click(page, 240, 82 + 3 * 32);  // French
      await page.waitForFunction(() => Module.qvOnDemand['lang-fr'].done, null, { timeout: 20000 });
      await page.waitForTimeout(300);
      await saved(page);
      await backToMenu(page);
      const french = await picture(page);
      // As an earlier version left it: the choice in the save alone, and its catalogue slow to come.
      await page.evaluate(async () => {
        localStorage.removeItem('quorvel-language');
        for (const k of await caches.keys()) await (await caches.open(k)).delete('lang-fr.pack');
      });
      site.cuts.set('/lang-fr.pack', 'stall');
      page.lines.length = 0;
      await page.reload();
      await page.waitForTimeout(2000);
      check(await visible(page, '#loading') && await page.evaluate(() => !window.Module || !Module.qvSceneName),
        'a menu came before its catalogue');
      for (const sock of site.held) sock.destroy();
      site.held.clear();
      site.cuts.clear();
      await shown(page);
      check(await page.evaluate(() => Module.qvSceneName) === 'menu', 'no menu');
      await shot(page, 'menu-saved-fr');
      check(difference(french, await picture(page)) < 0.02, "the first menu is not in the save's language");
      check(!page.lines.some((l) => /stays in English/.test(l)), 'the console: ' + page.lines);
    }, { locale: 'de-DE', initScript: () => { window.qvStallMs = 3000; } });
  } finally {
    site.cuts.clear();
  }
});

test('offline after a full visit: the game comes back in the language chosen', async () => {
  site.requests = [];
  try {
    await inBrowser('offline-de', async (page) => {
      const german = await picture(page);
      await page.evaluate(() => navigator.serviceWorker.ready);
      check(fetchedParts().includes('/lang-de.pack'), 'the German catalogue was not fetched on its own');
      // The catalogue came before the worker served the page: the worker is given it to keep.
      const kept = () => page.evaluate(async () => {
        for (const k of await caches.keys())
          if (await (await caches.open(k)).match('lang-de.pack')) return true;
        return false;
      });
      for (let i = 0; i < 80 && !await kept(); i++) await page.waitForTimeout(250);
      check(await kept(), 'the worker did not keep the German catalogue');
      stopServer();
      await reload(page);
      check(await drawn(page), 'the menu did not come back offline');
      await shot(page, 'menu-offline-de');
      check(difference(german, await picture(page)) < 0.02, 'the menu came back in another language');
      check(!page.lines.some((l) => /stays in English/.test(l)), 'the console: ' + page.lines);
    }, { locale: 'de-DE' });
  } finally {
    if (!site.server) await startServer();
  }
});
