// Playing by every hand: the mouse, a finger, taps alone, the keyboard, the pointer resting;
// reduced motion.
'use strict';
const {
  inBrowser, reload, saved, sql, scale, click, drag, touchDrag, tap, puzzle1, point, wrongLine, playPuzzle1,
  addPlayer, openPuzzle1, check, shot, picture, difference, test,
} = require('./harness');

test('a named player plays DOT 3x3 puzzle 1 by mouse, one wrong line removed: score 9', async () => {
  await inBrowser('mouse', async (page) => {
    await addPlayer(page, "O'Brien");
    await saved(page);
    check(await sql(page, 'SELECT name FROM player') === "O'Brien", 'the player was not added');
    await openPuzzle1(page);
    const [a, b] = wrongLine();
    await drag(page, [point(a), point(b)]);
    await shot(page, 'puzzle-wrong-line');
    await click(page, ...point(a));  // the wrong line's close mark
    await playPuzzle1(page);
    await shot(page, 'puzzle-completed');
    // The first play makes the first backup, a few pages a frame, kept like the save.
    const backups = () => page.evaluate(() =>
      Module.FS.readdir('/save').filter((n) => n.startsWith('dottodot.sqlite.backup-')));
    await page.waitForFunction(() => Module.FS.readdir('/save').some(
      (n) => /^dottodot\.sqlite\.backup-\d{8}T\d{6}Z$/.test(n)), null, { timeout: 10000 });
    await saved(page);
    await reload(page);
    check(await sql(page, "SELECT score FROM player WHERE name = 'O''Brien'") === '9',
      'the score after a reload is not 9: ' + await sql(page, 'SELECT * FROM player'));
    check(await sql(page, "SELECT correct_lines || '/' || wrong_lines FROM play") ===
      `${puzzle1.length}/1`, 'the play history: ' + await sql(page, 'SELECT * FROM play'));
    const kept = await backups();
    check(kept.length === 1, 'the backups after a reload: ' + kept.join(', '));
    check(await sql(page, 'SELECT motion FROM play') === 'normal',
      'a play with the system asking nothing: ' + await sql(page, 'SELECT motion FROM play'));
  });
});

test('the system asks for reduced motion: the finished puzzle\'s stars stand still, the play says so', async () => {
  await inBrowser('still', async (page) => {
    await addPlayer(page, 'Mo');
    await openPuzzle1(page);
    await playPuzzle1(page);
    // The completion's stars: drawn once where they stay, then nothing on screen moves.
    await page.waitForTimeout(150);
    const first = await picture(page);
    await page.waitForTimeout(250);
    const second = await picture(page);
    await shot(page, 'reduced-motion-completed');
    check(difference(first, second) === 0, 'the picture moved: ' + difference(first, second));
    await page.waitForTimeout(2500);
    await saved(page);
    check(await sql(page, 'SELECT motion FROM play') === 'less',
      'the play: ' + await sql(page, 'SELECT motion FROM play'));
  }, { reducedMotion: 'reduce' });
});

test('the same puzzle by touch: lines drawn and judged, each touch heard once', async () => {
  await inBrowser('touch', async (page) => {
    // The page counts what the browser hands the canvas as mouse events while fingers play.
    await page.evaluate(() => {
      window.mouseOnCanvas = 0;
      for (const t of ['mousedown', 'mouseup', 'click'])
        Module.canvas.addEventListener(t, () => window.mouseOnCanvas++);
    });
    await addPlayer(page, 'Mia', tap);
    await openPuzzle1(page, tap);
    const [a, b] = wrongLine();
    await touchDrag(page, [point(a), point(b)]);
    const [c, d] = puzzle1[0];
    await touchDrag(page, [point(c), point(d)]);
    await shot(page, 'puzzle-by-touch');
    await tap(page, ...point(a));
    for (const [p, q] of puzzle1.slice(1)) await touchDrag(page, [point(p), point(q)]);
    await saved(page);
    check(await sql(page, "SELECT score FROM player WHERE name = 'Mia'") === '9',
      'the touch play was not judged complete: ' + await sql(page, 'SELECT * FROM player'));
    check(await sql(page, "SELECT wrong_lines FROM play") === '1', 'the wrong line was not judged');
    const mouse = await page.evaluate(() => window.mouseOnCanvas);
    check(mouse === 0, `touches also arrived as ${mouse} mouse events`);
  });
});

test('a puzzle by taps only on a touch screen: the pen put down, drawn on and lifted by taps', async () => {
  await inBrowser('taps', async (page) => {
    await addPlayer(page, 'Tia', tap);
    // The child's needs, by taps too: Settings, Needs, Tap; back to the menu.
    await tap(page, 160, 200);
    await tap(page, 190, 32);
    await tap(page, 223 + 34, 140);
    check(await sql(page, "SELECT drawing FROM player_need WHERE player = 'Tia'") === 'tap',
      'tap drawing was not stored: ' + await sql(page, 'SELECT * FROM player_need'));
    await tap(page, 20, 290);
    await tap(page, 415, 30);
    await tap(page, 230, 150);
    await tap(page, 160, 125);
    await tap(page, 180, 80);
    // Each line: its first point puts the pen down, its second draws to it, a third tap on that
    // point lifts the pen for the next line. No finger moves on the glass.
    for (const [a, b] of puzzle1) {
      await tap(page, ...point(a));
      await tap(page, ...point(b));
      await tap(page, ...point(b));
    }
    await shot(page, 'puzzle-by-taps');
    await saved(page);
    check(await sql(page, "SELECT score FROM player WHERE name = 'Tia'") === '10',
      'the tapped puzzle was not judged complete: ' + await sql(page, 'SELECT * FROM player'));
    check(await sql(page, "SELECT drawn_by || ' ' || correct_lines FROM play WHERE player = 'Tia'") ===
      `tap ${puzzle1.length}`, 'the play history: ' + await sql(page, 'SELECT * FROM play'));
  });
});

test('the keyboard alone: Tab moves the focus over the menu and Return presses, the page keeps the keys', async () => {
  await inBrowser('keys', async (page) => {
    await click(page, 5, 5);  // the game has the keyboard (a tap beside every control)
    for (const k of ['Tab', 'Tab', 'Return']) {
      await page.keyboard.press(k === 'Return' ? 'Enter' : k);
      await page.waitForTimeout(200);
    }
    await shot(page, 'settings-by-keys');
    const scene = await page.evaluate(() => Module.qvSceneName);
    check(scene === 'options', 'Tab, Tab, Return on the menu led to ' + scene);
    const focused = await page.evaluate(() => document.activeElement.id || document.activeElement.tagName);
    check(focused !== 'typing', 'Tab moved the page\'s focus to ' + focused);
    await page.keyboard.press('Escape');
    await page.waitForTimeout(300);
    check(await page.evaluate(() => Module.qvSceneName) === 'menu', 'Escape did not go back');
  });
});

test('dwell: a puzzle by the pointer alone, resting on each control and point, never pressed', async () => {
  await inBrowser('dwell', async (page) => {
    await addPlayer(page, 'Dee');
    await click(page, 160, 200);  // Settings, Needs, Dwell, half a second, back to the menu
    await click(page, 190, 32);
    await click(page, 293 + 34, 140);
    await click(page, 155, 270);
    await click(page, 155, 270);
    check(await sql(page, "SELECT drawing FROM player_need WHERE player = 'Dee'") === 'dwell time=0.5',
      'dwell was not stored: ' + await sql(page, 'SELECT * FROM player_need'));
    await click(page, 20, 290);
    await click(page, 415, 30);
    const s = await scale(page);
    const rest = async (x, y) => {
      await page.mouse.move(x * s.x, y * s.y, { steps: 4 });
      await page.mouse.move(x * s.x + 2, y * s.y);
      await page.waitForTimeout(1300);  // well past the half second, on a loaded machine too
    };
    const away = () => rest(240, 305);  // under the answer grid: nothing to rest on
    await rest(230, 150);
    await rest(160, 125);
    await rest(180, 80);
    check(await page.evaluate(() => Module.qvSceneName) !== 'menu', 'dwell did not leave the menu');
    for (const [a, b] of puzzle1) {
      await rest(...point(a));
      await rest(...point(b));
      await away();
      await rest(...point(b));  // the pen's point again: lifted
      await away();
    }
    await shot(page, 'puzzle-by-dwell');
    await saved(page);
    check(await sql(page, "SELECT score FROM player WHERE name = 'Dee'") === '10',
      'the dwelt puzzle was not judged complete: ' + await sql(page, 'SELECT * FROM play'));
    check(await sql(page, "SELECT drawn_by FROM play WHERE player = 'Dee'") === 'dwell',
      'the play history: ' + await sql(page, 'SELECT * FROM play'));
  });
});
