// A play kept: the tab closed after a completion, five puzzles on to a bird game, and no storage
// at all.
'use strict';
const {
  inBrowser, sql, click, drag, puzzle1, point, playPuzzle1, addPlayer, openPuzzle1, check, shot, drawn,
  test,
} = require('./harness');

test('the tab closed one second after a completion: the score is there next time', async () => {
  await inBrowser('closed', async (page) => {
    await addPlayer(page, 'Sam');
    await openPuzzle1(page);
    await playPuzzle1(page);
    await page.waitForTimeout(1000);
    await page.close();
  });
  await inBrowser('closed', async (page) => {
    check(await sql(page, "SELECT score FROM player WHERE name = 'Sam'") === '10',
      'the score was lost with the tab: ' + await sql(page, 'SELECT * FROM player'));
  });
});

test('a bird game after five puzzles', async () => {
  await inBrowser('bird', async (page) => {
    await click(page, 230, 150);  // Play, as the guest
    await click(page, 160, 125);
    for (let round = 0; round < 5; round++) {
      await click(page, 180, 80);
      await playPuzzle1(page);
      await page.waitForTimeout(round < 4 ? 2800 : 3500);
    }
    await shot(page, 'bird-game');
    check(await drawn(page), 'the bird game looks blank');
  });
});

test('no storage: the game still plays, and says so', async () => {
  await inBrowser('nostorage', async (page) => {
    check(page.lines.some((l) => l.startsWith('browser storage unavailable')),
      'nothing said about the storage: ' + page.lines);
    await page.locator('#notice-blocked button').click();
    await click(page, 230, 150);
    await click(page, 160, 125);
    await click(page, 180, 80);
    const [a, b] = puzzle1[0];
    await drag(page, [point(a), point(b)]);
    await shot(page, 'puzzle-without-storage');
    check(await drawn(page), 'nothing drawn without storage');
  }, {
    initScript: () => Object.defineProperty(window, 'indexedDB', { value: undefined }),
  });
});
