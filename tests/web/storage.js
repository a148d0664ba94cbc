// The save in the browser's storage: one page owns it, the storage full, cleared or blocked, the
// closing write.
'use strict';
const {
  site, sleep, launch, open, inBrowser, shown, reload, saved, sql, scale, click, drag, puzzle1, point,
  playPuzzle1, addPlayer, openPuzzle1, check, shot, visible, noticeShown, openSecond, owner, pickPlayer1,
  test,
} = require('./harness');

test('one page owns the save: two pages take turns and no play is lost', async () => {
  const context = await launch('twin');
  try {
    const a = await open(context);
    await addPlayer(a, 'Twin');
    await openPuzzle1(a);
    await playPuzzle1(a);
    await saved(a);
    // A second page of the game waits for its turn and says why, on screen.
    const b = await openSecond(context);
    await noticeShown(b, 'elsewhere');
    await shot(b, 'notice-open-elsewhere');
    check(!await owner(b), 'the second page took the save as well');
    // Meanwhile the first goes on playing.
    await a.bringToFront();
    await a.waitForTimeout(3000);
    await click(a, 180, 80);
    await playPuzzle1(a);
    await saved(a);
    // Play here instead: the first page writes what it has, lets go and says so.
    await b.bringToFront();
    await b.locator('#notice-elsewhere button').click();
    await noticeShown(a, 'moved');
    await shot(a, 'notice-moved');
    await shown(b);
    check(await owner(b) && !await owner(a), 'the save did not move to the second page');
    check(await sql(b, "SELECT score || '/' || (SELECT count(*) FROM play) FROM player WHERE name = 'Twin'") ===
      '20/2', 'the second page does not have both plays: ' + await sql(b, 'SELECT * FROM play'));
    await pickPlayer1(b);
    await playPuzzle1(b);
    await saved(b);
    // And back: the first page reloads and takes the save again, with the third play.
    await a.bringToFront();
    await a.locator('#notice-moved button').click();
    await a.waitForFunction(() => window.Module && Module.qvSave && Module.qvSave.owned &&
      Module.qvSave.state === 1, null, { timeout: 20000 });
    await noticeShown(b, 'moved');
    await a.waitForTimeout(300);
    check(await sql(a, "SELECT score || '/' || (SELECT count(*) FROM play) FROM player WHERE name = 'Twin'") ===
      '30/3', 'a play was lost between the pages: ' + await sql(a, 'SELECT * FROM play'));
  } finally {
    await context.close();
  }
});

test('three pages, the owner closed without cleanup: its lock is freed and one waiting page goes on', async () => {
  const context = await launch('three');
  try {
    const a = await open(context);
    await addPlayer(a, 'Tri');
    await openPuzzle1(a);
    await playPuzzle1(a);
    await saved(a);
    const b = await openSecond(context), c = await openSecond(context);
    await noticeShown(b, 'elsewhere');
    await noticeShown(c, 'elsewhere');
    // The owner goes as a crash would: nothing of its own runs on the way out, and only the
    // browser lets its lock go.
    await a.evaluate(() => {
      for (const [target, type] of [[window, 'pagehide'], [document, 'visibilitychange'], [window, 'beforeunload']])
        target.addEventListener(type, (e) => e.stopImmediatePropagation(), true);
      Module.qvSave.release = () => {};
    });
    await a.close();
    let [ob, oc] = [false, false];
    for (let t0 = Date.now(); !ob && !oc && Date.now() - t0 < 20000; await sleep(250))
      [ob, oc] = [await owner(b), await owner(c)];
    const state = (p) => p.evaluate(() => JSON.stringify(Module.qvSave || null));
    check(ob !== oc, `after the close: second page owns ${ob}, third owns ${oc} (${await state(b)}, ${await state(c)})`);
    const [next, last] = ob ? [b, c] : [c, b];
    await next.bringToFront();
    await shown(next);
    check(await visible(last, '#notice-elsewhere'), 'the page still waiting shows nothing');
    check(await sql(next, "SELECT score FROM player WHERE name = 'Tri'") === '10', 'the crashed page\'s play was lost');
    await pickPlayer1(next);
    await playPuzzle1(next);
    await saved(next);
    await last.bringToFront();
    await last.locator('#notice-elsewhere button').click();
    await noticeShown(next, 'moved');
    await shown(last);
    check(await sql(last, "SELECT score || '/' || (SELECT count(*) FROM play) FROM player WHERE name = 'Tri'") ===
      '20/2', 'a play was lost: ' + await sql(last, 'SELECT * FROM play'));
  } finally {
    await context.close();
  }
});

// A device full from the first visit on (even the first copy of the save is refused): the
// notice is shown (and looked at by `atNotice`), the adult carries on, and `name` is added and
// plays the first puzzle while the device is full. roomAgain() frees the space.
async function playedOnAFullDevice(context, name, atNotice = async () => {}) {
  const first = context.pages()[0] || await context.newPage();
  const cdp = await context.newCDPSession(first);
  const origin = site.base.replace(/\/$/, '');
  await cdp.send('Storage.overrideQuotaForOrigin', { origin, quotaSize: 1 });
  const page = await open(context);
  await noticeShown(page, 'full');
  await atNotice(page);
  await page.locator('#notice-full button').click();
  await addPlayer(page, name);
  await openPuzzle1(page);
  await playPuzzle1(page);
  return { page, roomAgain: () => cdp.send('Storage.overrideQuotaForOrigin', { origin }) };
}

test('full storage: said on screen, saving goes on once there is room, nothing lost', async () => {
  const context = await launch('full');
  try {
    const { page, roomAgain } = await playedOnAFullDevice(context, 'Ada', async (page) => {
      await shot(page, 'notice-out-of-space');
      check(!await page.evaluate(() => Module.qvSave.busy), 'the sync is stuck after a refused write');
    });
    // Space is freed: the kept writes land by themselves.
    await roomAgain();
    await page.waitForFunction(() => Module.qvSave.failures === 0 && !Module.qvSave.busy, null,
      { timeout: 40000 });
    check(page.lines.includes('saving to browser storage works again'), 'nothing said when saving came back');
    await scoreKeptAfterReload(page, 'Ada', 'the writes made while the device was full were lost');
  } finally {
    await context.close();
  }
});

// After a reload, the player who completed a puzzle on the full device still has its 10 points.
async function scoreKeptAfterReload(page, name, what) {
  await reload(page);
  check(await sql(page, `SELECT score FROM player WHERE name = '${name}'`) === '10',
    what + ': ' + await sql(page, 'SELECT * FROM player'));
}

test('full storage and a second page: the save moves with the writes that were refused', async () => {
  const context = await launch('full-moved');
  try {
    const { page: a, roomAgain } = await playedOnAFullDevice(context, 'Fay');
    const b = await openSecond(context);
    await noticeShown(b, 'elsewhere');
    await b.locator('#notice-elsewhere button').click();
    await noticeShown(a, 'moved');
    await shown(b);
    // The save comes over, with whatever else was written beside it (a backup, held writes).
    check(b.lines.some((l) => /^the last writes before the page closed or moved were taken back \(\d+ files?\)$/.test(l)),
      'the refused writes did not come over: ' + b.lines);
    await roomAgain();
    await b.waitForFunction(() => Module.qvSave.failures === 0 && !Module.qvSave.busy && Module.qvSave.syncs > 1,
      null, { timeout: 40000 });
    await scoreKeptAfterReload(b, 'Fay', 'the player of the full device was lost in the move');
  } finally {
    await context.close();
  }
});

test('site data cleared while the game is open: the whole game is written back', async () => {
  await inBrowser('cleared', async (page) => {
    await addPlayer(page, 'Cleo');
    await saved(page);
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Storage.clearDataForOrigin', { origin: site.base.replace(/\/$/, ''), storageTypes: 'indexeddb' });
    // With nothing more played, the save goes back by itself.
    await page.waitForTimeout(2000);
    const said = page.lines.includes('browser storage reopened: the whole game was written back to it');
    await reload(page);
    check(await sql(page, "SELECT count(*) FROM player WHERE name = 'Cleo'") === '1',
      'the save was not written back after the clearing: ' + await sql(page, 'SELECT * FROM player'));
    // And what is played afterwards is kept as well.
    await pickPlayer1(page);
    await playPuzzle1(page);
    await saved(page);
    await reload(page);
    check(await sql(page, "SELECT score FROM player WHERE name = 'Cleo'") === '10',
      'the play after the clearing was lost: ' + await sql(page, 'SELECT * FROM player'));
    check(said, 'nothing said on the console about the reopened storage');
  });
});

test('a completion the tab closes on at once is recorded, three times out of three', async () => {
  await inBrowser('quick', async (page) => {
    await addPlayer(page, 'Quick');
    await saved(page);
  });
  for (let round = 0; round < 3; round++) {
    const context = await launch('quick');
    try {
      const page = await open(context);
      await pickPlayer1(page);
      for (const [a, b] of puzzle1.slice(0, -1)) await drag(page, [point(a), point(b)]);
      // The last line, and the tab closed as the finger lifts.
      const s = await scale(page);
      const [p, q] = puzzle1[puzzle1.length - 1].map(point);
      await page.mouse.move(p[0] * s.x, p[1] * s.y);
      await page.mouse.down();
      await page.mouse.move(q[0] * s.x, q[1] * s.y, { steps: 8 });
      await page.mouse.up();
      await page.close();
      await sleep(1000);  // the tab is gone; the browser lives on
    } finally {
      await context.close();
    }
  }
  await inBrowser('quick', async (page) => {
    check(await sql(page, "SELECT score || '/' || (SELECT count(*) FROM play WHERE result = 'completed') " +
      "FROM player WHERE name = 'Quick'") === '30/3',
      'completions were lost with the tab: ' + await sql(page, 'SELECT * FROM play'));
  });
});

test('a closing write that the browser drops is taken back at the next start', async () => {
  await inBrowser('dropped', async (page) => {
    await addPlayer(page, 'Drew');
    await openPuzzle1(page);
    for (const [a, b] of puzzle1.slice(0, -1)) await drag(page, [point(a), point(b)]);
    await saved(page);
    // From the last line on, every write to IndexedDB is thrown away, as a browser may do with
    // one begun while its page closes.
    await page.evaluate(() => {
      const begin = IDBDatabase.prototype.transaction;
      IDBDatabase.prototype.transaction = function (...args) {
        const tx = begin.apply(this, args);
        if (args[1] === 'readwrite') tx.abort();
        return tx;
      };
    });
    const s = await scale(page);
    const [p, q] = puzzle1[puzzle1.length - 1].map(point);
    await page.mouse.move(p[0] * s.x, p[1] * s.y);
    await page.mouse.down();
    await page.mouse.move(q[0] * s.x, q[1] * s.y, { steps: 8 });
    await page.mouse.up();
    await page.close();
    await sleep(1000);
  });
  await inBrowser('dropped', async (page) => {
    check(await sql(page, "SELECT score FROM player WHERE name = 'Drew'") === '10',
      'the completion was lost with the dropped write: ' + await sql(page, 'SELECT * FROM player'));
    check(page.lines.some((l) => /^the last writes before the page closed or moved were taken back \(\d+ files?\)$/.test(l)),
      'nothing taken back: ' + page.lines);
  });
});

test('blocked storage: said on screen before a name is typed, the game still plays', async () => {
  const blocks = {
    'no IndexedDB': () => Object.defineProperty(window, 'indexedDB', { value: undefined }),
    'refused to open': () => { IDBFactory.prototype.open = () => { throw new DOMException('blocked', 'SecurityError'); }; },
    'fails on open': () => {
      IDBFactory.prototype.open = function () {
        const req = { error: new DOMException('blocked', 'UnknownError') };
        setTimeout(() => req.onerror && req.onerror({ preventDefault() {}, target: req }), 10);
        return req;
      };
    },
  };
  for (const [how, initScript] of Object.entries(blocks)) {
    await inBrowser('blocked-' + how.replace(/ /g, '-'), async (page) => {
      await noticeShown(page, 'blocked');
      if (how === 'no IndexedDB') await shot(page, 'notice-nothing-kept');
      await page.locator('#notice-blocked button').click();
      check(!await visible(page, '#notice-blocked'), how + ': the notice stayed');
      await addPlayer(page, 'Bo');
      await openPuzzle1(page);
      await playPuzzle1(page);
      check(await sql(page, "SELECT score FROM player WHERE name = 'Bo'") === '10', how + ': not playable');
    }, { initScript });
  }
});
