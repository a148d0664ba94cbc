// The browser build in a real browser: Debian's Chromium, headless, driven by playwright-core.
// Each test plays the page as a child or a parent would (mouse, touch, typing, reloads, a
// closed tab, no network) and checks the canvas, the console and the save file itself, read
// back out of the page's storage. The tests live in one file an area, over harness.js.
//   node run.js BUILD_DIR   (screenshots go to BUILD_DIR/screens)
//   WEB_TEST="part of a name" node run.js BUILD_DIR   (the tests so named alone)
'use strict';
const { run } = require('./harness');

// The areas, in the order their tests run.
for (const area of ['first_visit', 'input', 'saving', 'starting', 'storage', 'loading', 'screen', 'transfer',
  'languages'])
  require('./' + area);

run();
