// Starting where the page cannot run, or with the server gone.
'use strict';
const {
  site, startServer, stopServer, launch, inBrowser, reload, click, check, shot, drawn, test,
} = require('./harness');

test('a browser that cannot run it says so instead of loading for ever', async () => {
  const context = await launch('nowasm', {
    initScript: () => Object.defineProperty(window, 'WebAssembly', { value: undefined }),
  });
  try {
    const page = context.pages()[0] || await context.newPage();
    await page.goto(site.base);
    await page.waitForFunction(() => /could not start/.test(document.getElementById('status').textContent),
      null, { timeout: 10000 });
  } finally {
    await context.close();
  }
});

test('offline: a visited page comes back with the server gone', async () => {
  try {
    await inBrowser('offline', async (page) => {
      await page.evaluate(() => navigator.serviceWorker.ready);
      await reload(page);  // now under the worker
      stopServer();
      await reload(page);
      check(await drawn(page), 'the menu did not come back offline');
      await shot(page, 'menu-offline');
      // The later parts come from the worker too: a screen that needs them opens.
      await click(page, 230, 150);
      await page.waitForFunction(() => Module.qvSceneName === 'puzzleSelect', null, { timeout: 10000 });
      await page.waitForFunction(() => Object.values(Module.qvParts).every((p) => p.done), null,
        { timeout: 10000 });
    });
  } finally {
    await startServer();
  }
});
