#include <gtest/gtest.h>
#include <sqlite3.h>

#include <numeric>

#include "platform/alert.h"
#include "puzzle/puzzle_scene.h"
#include "screens/information_scene.h"
#include "screens/leaderboard_scene.h"
#include "screens/level_select_scene.h"
#include "screens/options_scene.h"
#include "screens/player_scene.h"
#include "screens/utils.h"
#include "tests/test_support.h"

namespace qv {
namespace {

using utils::wrap;

TEST(TextWrapping, WrapExplodeAndLineLayout) {
    struct Case {
        std::string text;
        std::optional<int> width;
        std::optional<std::string> indent, first;
        std::string expected;
    };
    const Case cases[] = {
        {"aaa bbb cc", 6, {}, {}, "aaa\nbbb cc"},
        {"aaa bbb cc", 6, "  ", {}, "  aaa\n  bbb\n  cc"},
        {"aaa bbb cc", 6, "  ", "", "aaa\n  bbb\n  cc"},
        {"a verylongword b", 6, {}, {}, "a\nverylongword\nb"},
        {"End.  Next one.", 12, {}, {}, "End.  Next\none."},  // two spaces stay inside a line
        {"End.  Next", 4, {}, {}, "End.\nNext"},              // and vanish at a break
        {"\xE2\x80\xA2 Dot 3x3",
         11,
         {},
         {},
         "\xE2\x80\xA2 Dot 3x3"},  // the bullet counts 3 bytes: 11 fits
        {"\xE2\x80\xA2 Dot 3x3", 10, {}, {}, "\xE2\x80\xA2 Dot\n3x3"},
        {"   abcdef",
         6,
         {},
         {},
         "\nabcdef"},  // leading white space counts and can push the word down
        {"abc ", 6, {}, {}, "abc "},
        {"", {}, {}, {}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wrap(c.text, c.width, c.indent, c.first), c.expected) << c.text;

    EXPECT_FALSE(utils::explode("", "abc").has_value());
    EXPECT_EQ(*utils::explode(",", "a,,b,"), (std::vector<std::string>{"a", "", "b", ""}));
    EXPECT_EQ(*utils::explode("ab", "xabyab"), (std::vector<std::string>{"x", "y", ""}));

    test::Harness h;
    // Sizes that are not a number, or not a finite one, fall back to 12.
    for (const char* size : {"oops", "nan", "inf", "-inf", "NAN", "1e999"}) {
        auto empty = utils::wrappedText(h.rt, "", 45, size);
        ASSERT_EQ(empty->numChildren(), 2u);
        EXPECT_EQ(empty->children()[1]->y(), std::floor(1.3 * 12)) << size;
    }
    auto many = utils::wrappedText(h.rt, std::string(56, '\n'), 45, "13");
    ASSERT_EQ(many->numChildren(), 58u);
    EXPECT_EQ(many->children()[56]->y(), 946);  // line 57
    auto two = utils::wrappedText(h.rt, "aaa bbb cc", 6, "13", std::nullopt, Color{0, 0, 0, 1});
    ASSERT_EQ(two->numChildren(), 3u);
    auto* line2 = static_cast<TextObj*>(two->children()[2].get());
    EXPECT_EQ(line2->text(), "bbb cc");
    EXPECT_EQ(line2->x(), std::floor(line2->width() / 2));  // left end at 0
    EXPECT_EQ(line2->y(), 33);
}

struct Menus : ::testing::Test {
    test::Harness h;
    void SetUp() override {
        testing::internal::CaptureStdout();
        h.start();
        testing::internal::GetCapturedStdout();
        h.g.memoryonoff = true;
    }
    LevelSelectScene* levelSelect() {
        return dynamic_cast<LevelSelectScene*>(h.rt.scenes().get("levelSelect"));
    }
    std::vector<int> tilesInView() {
        std::vector<int> out;
        auto& sv = levelSelect()->scrollView();
        for (auto& c : sv.content().children())
            if (c->id > 0 && containsOnStage(*c, stagePosition(*c).x, stagePosition(*c).y))
                out.push_back(c->id);
        return out;
    }
};

TEST_F(Menus, LevelSelectArrowsStopAtBothEndsAndQuickTapsAddUp) {
    h.tap(230, 150);  // Play
    h.png("puzzle-select");
    h.tap(300, 175);  // BOX 4x4
    EXPECT_EQ(h.g.puzzleToPlay, "level12 4*4");
    EXPECT_EQ(h.g.puzzleName, "BOX 4x4");
    EXPECT_TRUE(test::showsText(h.rt, "BOX 4x4"));
    for (int i = 0; i < 3; ++i) h.tap(400, 160);
    h.advance(400);
    h.png("level-select-scrolling");
    h.advance(600);
    EXPECT_EQ(levelSelect()->right(), 3);
    EXPECT_EQ(tilesInView(), (std::vector<int>{10, 11, 12, 13, 14, 15, 16, 17, 18}));
    for (int i = 0; i < 9; ++i) h.tap(400, 160);
    h.advance(1000);
    EXPECT_EQ(levelSelect()->right(), 11);
    EXPECT_EQ(tilesInView(), (std::vector<int>{34, 35, 36, 37, 38, 39, 40}));
    for (int i = 0; i < 12; ++i) h.tap(100, 160);
    h.advance(1000);
    EXPECT_EQ(levelSelect()->right(), 0);
    EXPECT_EQ(tilesInView(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

// The level select lays out the kind's own number of puzzles, three a column with three columns
// in view, and lays them out again for a kind of another number: the arrows stop at its last
// column and its last tile starts its last puzzle.
TEST(LevelSelect, ShowsAsManyTilesAsTheKindHas) {
    test::Harness h;
    test::TempDir res;
    h.g.files.resourceDir = test::smallKindResources(res.path, 12, 9);
    h.startQuietly();
    auto ls = [&] { return dynamic_cast<LevelSelectScene*>(h.rt.scenes().get("levelSelect")); };
    auto tiles = [&](bool inView) {
        std::vector<int> out;
        for (auto& c : ls()->scrollView().content().children())
            if (c->id > 0 &&
                (!inView || containsOnStage(*c, stagePosition(*c).x, stagePosition(*c).y)))
                out.push_back(c->id);
        return out;
    };
    struct Case {
        Vec2 button;
        const char* label;
        int puzzles, steps;    // steps the right arrow can go
        std::vector<int> end;  // the tiles in view there
    };
    const Case cases[] = {
        {{230, 275}, "FIRST 3x3", 12, 1, {4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {{160, 125}, "DOT 3x3", 9, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {{230, 275}, "FIRST 3x3", 12, 1, {4, 5, 6, 7, 8, 9, 10, 11, 12}},  // made again
    };
    h.tap(230, 150);  // Play
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        h.tap(c.button.x, c.button.y);
        ASSERT_EQ(h.g.puzzleName, c.label);
        std::vector<int> all(static_cast<size_t>(c.puzzles));
        std::iota(all.begin(), all.end(), 1);
        EXPECT_EQ(tiles(false), all);
        for (int i = 0; i < 4; ++i) h.tap(400, 160);
        h.advance(1000);
        EXPECT_EQ(ls()->right(), c.steps);
        EXPECT_EQ(tiles(true), c.end);
        if (c.puzzles == 12) h.png("level-select-12");
        h.tap(20, 290);  // back to the puzzle select
        h.advance(1000);
    }
    h.tap(230, 275);
    for (int i = 0; i < 4; ++i) h.tap(400, 160);
    h.advance(1000);
    h.tap(150 + 240 - 70, 50 + 170);  // tile 12, at the foot of the last column
    EXPECT_EQ(h.g.levelDiagram, 12);
    EXPECT_EQ(h.scene(), "level10 3*3");
}

// Six kinds on one board: each button at its own place, none over another or off the board,
// the five where they always were and the first steps in the free place below them.
TEST_F(Menus, EveryKindHasItsButtonOnThePuzzleSelect) {
    struct Case {
        float x, y;
        const char* scene;
        const char* label;
    };
    const Case cases[] = {
        {160, 125, "level11 3*3", "DOT 3x3"}, {160, 175, "level11 4*4", "DOT 4x4"},
        {230, 225, "level11 5*5", "DOT 5x5"}, {300, 125, "level12 3*3", "BOX 3x3"},
        {300, 175, "level12 4*4", "BOX 4x4"}, {230, 275, "level10 3*3", "FIRST 3x3"},
    };
    ASSERT_EQ(h.g.kinds.size(), std::size(cases));
    h.tap(230, 150);  // Play
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_EQ(h.scene(), "puzzleSelect");
        EXPECT_TRUE(test::showsText(h.rt, c.label));
        h.tap(c.x - 50, c.y + 17);  // near a corner of its 110 x 40 button
        EXPECT_EQ(h.g.puzzleToPlay, c.scene);
        EXPECT_EQ(h.g.puzzleName, c.label);
        EXPECT_EQ(h.scene(), "levelSelect");
        EXPECT_TRUE(test::showsText(h.rt, c.label));  // the level select's title
        h.tap(20, 290);
    }
    // On the board (360 x 270 at 240, 200, cut by the screen's bottom edge), apart from each
    // other and from the back arrow, with room for a finger between them.
    for (const auto& a : h.g.kinds) {
        SCOPED_TRACE(a.label);
        EXPECT_GE(a.selectAt.x - 55, 60 + 12);
        EXPECT_LE(a.selectAt.x + 55, 420 - 12);
        EXPECT_GE(a.selectAt.y - 20, 65 + 12);
        EXPECT_LE(a.selectAt.y + 20, 320 - 12);
        if (a.selectAt.y + 20 > 270) {
            EXPECT_GT(a.selectAt.x - 55, 90);  // clear of "Back"
        }
        for (const auto& b : h.g.kinds) {
            if (&a == &b) continue;
            EXPECT_TRUE(std::abs(a.selectAt.x - b.selectAt.x) >= 110 + 10 ||
                        std::abs(a.selectAt.y - b.selectAt.y) >= 40 + 10)
                << b.label;
        }
    }
}

TEST_F(Menus, ATileOpensItsPuzzleAndTheStripKeepsItsColumnUntilBack) {
    h.tap(230, 150);
    h.tap(160, 125);  // DOT 3x3
    for (int i = 0; i < 7; ++i) h.tap(400, 160);
    h.advance(1000);
    // Tile 25 is column 8, row 0: the first of the three columns in view.
    DisplayObject* tile25 = nullptr;
    for (auto& c : levelSelect()->scrollView().content().children())
        if (c->id == 25) tile25 = c.get();
    ASSERT_NE(tile25, nullptr);
    Vec2 p = stagePosition(*tile25);
    h.tap(p.x, p.y + 12);  // on the number printed on the tile
    EXPECT_EQ(h.g.levelDiagram, 25);
    EXPECT_EQ(h.scene(), "level11 3*3");
    h.tap(20, 310);
    EXPECT_EQ(h.scene(), "levelSelect");
    EXPECT_EQ(tilesInView().front(), 22);
    h.tap(20, 290);  // back to the kinds; the strip starts again at tile 1
    h.advance(1000);
    h.tap(300, 125);  // BOX 3x3
    EXPECT_TRUE(test::showsText(h.rt, "BOX 3x3"));
    EXPECT_EQ(levelSelect()->right(), 0);
    EXPECT_EQ(tilesInView().front(), 1);
}

TEST_F(Menus, AFullLoopFromTheMenuToACompletedPuzzleAndBack) {
    ASSERT_TRUE(h.store.addPlayer("Mia"));
    h.g.player = "Mia";
    h.tap(230, 150);
    h.tap(160, 175);  // DOT 4x4
    h.tap(180, 150);  // tile 2
    ASSERT_EQ(h.scene(), "level11 4*4");
    const PuzzleKind& k = *kindByScene(h.g.kinds, "level11 4*4");
    for (const auto& s : k.puzzle(2)) {
        Vec2 a = pointCentre(k, s.a, Side::Answer), b = pointCentre(k, s.b, Side::Answer);
        h.drag({a, {(a.x + b.x) / 2, (a.y + b.y) / 2}, b});
    }
    h.advance(600);
    EXPECT_EQ(h.scene(), "levelSelect");
    EXPECT_EQ(h.store.readScore("Mia"), 10);
    h.tap(20, 290);
    h.tap(20, 290);
    EXPECT_EQ(h.scene(), "menu");
}

// The smallest puzzles there are: one line, drawn once, completes it; the play is kept under
// the new kind's label, beside a play of an old kind that keeps its own.
TEST_F(Menus, AOneLineFirstStepsPuzzleCompletesAndIsKeptUnderItsLabel) {
    ASSERT_TRUE(h.store.addPlayer("Mia"));
    h.g.player = "Mia";
    h.store.recordPlay({"Mia", "DOT 3x3", 4, "2026-03-01T08:00:00Z", "2026-03-01T08:01:00Z", 60, 2,
                        1, 0, true, "left"});
    h.tap(230, 150);
    h.tap(230, 275);  // FIRST 3x3
    h.tap(180, 80);   // tile 1
    ASSERT_EQ(h.scene(), "level10 3*3");
    const PuzzleKind& k = *kindByScene(h.g.kinds, "level10 3*3");
    ASSERT_EQ(k.puzzle(1).size(), 1u);
    h.png("puzzle-first3x3");
    const Segment s = k.puzzle(1)[0];
    Vec2 a = pointCentre(k, s.a, Side::Answer), b = pointCentre(k, s.b, Side::Answer);
    h.drag({a, {(a.x + b.x) / 2, (a.y + b.y) / 2}, b});
    h.advance(2100);  // DOT 3x3's longer pause before leaving
    EXPECT_EQ(h.scene(), "levelSelect");
    EXPECT_EQ(h.store.readScore("Mia"), 10);
    auto plays = h.store.plays("Mia");
    ASSERT_EQ(plays.size(), 2u);
    std::vector<std::string> kinds = {plays[0].kind, plays[1].kind};
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (std::vector<std::string>{"DOT 3x3", "FIRST 3x3"}));
    for (const auto& p : plays)
        if (p.kind == "FIRST 3x3") {
            EXPECT_EQ(p.puzzle, 1);
            EXPECT_EQ(p.result, "completed");
            EXPECT_EQ(p.correctLines, 1);
        }
}

// Arabic names on the stats and player lists: a long one is shortened at its logical end, which
// is its left; "أحمد 12" keeps the space between the name and the number.
TEST_F(Menus, RightToLeftNamesOnTheListsShortenAtTheirEndAndKeepTheirSpaces) {
    const std::string ahmad = "\xD8\xA3\xD8\xAD\xD9\x85\xD8\xAF", ali = "\xD8\xB9\xD9\x84\xD9\x8A";
    const std::string dots = "\xE2\x80\xA6";
    std::string longName;
    for (int i = 0; i < 6; ++i) longName += ahmad + " " + ali + " ";
    longName += "7";
    for (const std::string& n : {ahmad + " 12", longName, std::string("Ann")})
        ASSERT_TRUE(h.store.addPlayer(n));
    auto laidOut = [](const TextObj* t) { return test::fonts().layout(t->font(), 28, t->text()); };
    auto nameCell = [&](TableView* table, int row) -> const TextObj* {
        for (auto& c : table->row(row).children())
            if (c->kind() == DisplayObject::Kind::Text) {
                auto* t = static_cast<const TextObj*>(c.get());
                if (t->text().find(ahmad) == 0) return t;
            }
        return nullptr;
    };
    auto check = [&](TableView* table, int firstRow) {
        const TextObj* plain = nameCell(table, firstRow);
        const TextObj* shortened = nameCell(table, firstRow + 1);
        ASSERT_TRUE(plain && shortened);
        EXPECT_EQ(plain->text(), ahmad + " 12");
        auto pieces = laidOut(plain);
        ASSERT_EQ(pieces.size(), 3u);
        EXPECT_EQ(pieces[1].text, " ");  // between "12" on the left and the name on the right
        EXPECT_EQ(pieces.front().text, "12");
        ASSERT_GT(shortened->text().size(), dots.size());
        EXPECT_EQ(shortened->text().substr(shortened->text().size() - dots.size()), dots);
        EXPECT_EQ(shortened->text().find(ahmad), 0u);      // the name's start is kept
        EXPECT_EQ(laidOut(shortened).front().text, dots);  // and the ellipsis is at the left
    };
    h.tap(300, 200);
    ASSERT_EQ(h.scene(), "leaderboard");
    check(dynamic_cast<LeaderboardScene*>(h.rt.scenes().get("leaderboard"))->tableView(), 1);
    h.png("leaderboard-rtl");
    h.tap(20, 290);
    h.tap(160, 200);  // Settings
    h.tap(230, 279);  // Select Player
    h.tap(230, 150);  // the list
    auto* player = dynamic_cast<PlayerScene*>(h.rt.scenes().get("player"));
    ASSERT_TRUE(player && player->playerList());
    check(player->playerList(), 0);
    h.png("player-list-rtl");
}

TEST_F(Menus, StatsRankEveryPlayerByNumericScoreAndTheInfoAlertOpensOnce) {
    sqlite3* db = nullptr;
    sqlite3_open(h.g.files.document("dottodot.sqlite").c_str(), &db);
    sqlite3_busy_timeout(db, 5000);  // past the game's own backup of the fresh save
    sqlite3_exec(
        db,
        "INSERT INTO player VALUES ('nine', '9'), ('ten', '10'), ('neg', '-3'), ('F', 'false'), "
        "('twin', '5'), ('twin', '5'), ('zero', '0')",
        nullptr, nullptr, nullptr);
    sqlite3_close(db);
    h.tap(300, 200);
    ASSERT_EQ(h.scene(), "leaderboard");
    auto* table = dynamic_cast<LeaderboardScene*>(h.rt.scenes().get("leaderboard"))->tableView();
    ASSERT_EQ(table->rowCount(), 8);
    auto cells = [&](int row) {
        std::vector<std::string> out;
        for (auto& c : table->row(row).children())
            if (c->kind() == DisplayObject::Kind::Text)
                out.push_back(static_cast<TextObj*>(c.get())->text());
        return out;
    };
    EXPECT_EQ(cells(0), (std::vector<std::string>{"Rank", "User Name", "Score"}));
    EXPECT_EQ(cells(1), (std::vector<std::string>{"1", "ten", "10"}));
    EXPECT_EQ(cells(2), (std::vector<std::string>{"2", "nine", "9"}));
    EXPECT_EQ(cells(3), (std::vector<std::string>{"3", "twin", "5"}));
    EXPECT_EQ(cells(4), (std::vector<std::string>{"4", "twin", "5"}));
    EXPECT_EQ(cells(5)[2], "0");
    EXPECT_EQ(cells(6)[2], "0");
    EXPECT_EQ(cells(7), (std::vector<std::string>{"7", "neg", "-3"}));
    h.png("leaderboard");

    h.tap(460, 20);
    h.tap(460, 20);  // the open alert covers the icon: still one alert
    auto alert = Alert::current(h.rt);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Leader Board");
    EXPECT_EQ(alert->message(),
              "You will receive 10 points for every puzzle that is completed correctly.  For every "
              "incorrect line "
              "that is drawn, 1 point will be subtracted from your total.");
    EXPECT_TRUE(test::showsText(h.rt, "Ok"));
    int alerts = 0;
    for (auto& c : h.rt.overlay().children()) alerts += c->visible();
    EXPECT_EQ(alerts, 1);
    h.png("leaderboard-alert");
    h.tap(20, 290);  // modal: the back arrow beneath does nothing
    EXPECT_EQ(h.scene(), "leaderboard");
    alert->close();
    h.tap(20, 290);
    EXPECT_EQ(h.scene(), "menu");
    EXPECT_EQ(dynamic_cast<LeaderboardScene*>(h.rt.scenes().get("leaderboard"))->tableView(),
              nullptr);
}

TEST_F(Menus, TheInstructionsAreLaidOutOnceAndScrollByDragging) {
    h.tap(460, 300);
    ASSERT_EQ(h.scene(), "information");
    auto* info = dynamic_cast<InformationScene*>(h.rt.scenes().get("information"));
    auto& lines = info->text().children();
    EXPECT_NEAR(static_cast<double>(lines.size()), 99, 4);  // with what the game keeps, at its end
    EXPECT_EQ(static_cast<TextObj*>(lines[1].get())->text(),
              std::string(25, ' ') + "Instructions:");
    EXPECT_EQ(static_cast<TextObj*>(lines[0].get())->text(), "");
    h.png("information");
    h.drag({{240, 250}, {240, 200}, {240, 100}, {240, 50}});
    EXPECT_LT(info->scrollView().offsetY(), -150);
    h.drag({{240, 100}, {240, -2000}});
    float bottom = info->scrollView().offsetY();
    EXPECT_LT(bottom, -700);  // down to the end of the text, past the declared 800
    EXPECT_GE(bottom, -(lines.back()->y() + 5 + 20));
    h.tap(20, 290);
    h.tap(460, 300);
    EXPECT_EQ(info->scrollView().offsetY(), bottom);  // kept where it was left
}

// Escape does what the screen's back arrow does, and nothing where there is none (the menu, a
// bird game) or where something covers it (an alert, the time chooser).
TEST_F(Menus, EscapeDoesWhatTheBackArrowDoes) {
    struct Step {
        std::function<void()> before;
        const char* from;
        const char* to;
    };
    auto go = [&](const char* s) { return [this, s] { h.rt.scenes().gotoScene(s); }; };
    h.g.puzzleToPlay = "level11 3*3";
    h.g.puzzleName = "DOT 3x3";
    h.g.levelDiagram = 1;
    const Step steps[] = {{go("menu"), "menu", "menu"},
                          {go("puzzleSelect"), "puzzleSelect", "menu"},
                          {go("levelSelect"), "levelSelect", "puzzleSelect"},
                          {go("leaderboard"), "leaderboard", "menu"},
                          {go("information"), "information", "menu"},
                          {go("options"), "options", "menu"},
                          {go("player"), "player", "options"},
                          {go("progress"), "progress", "leaderboard"},
                          {go("grownUps"), "grownUps", "options"},
                          {go("needs"), "needs", "options"},
                          {go("level11 3*3"), "level11 3*3", "levelSelect"},
                          {go("level4"), "level4", "level4"}};
    for (const auto& st : steps) {
        SCOPED_TRACE(st.from);
        st.before();
        h.advance(100);
        ASSERT_EQ(h.scene(), st.from);
        h.rt.keyInput(Key::Escape);
        EXPECT_EQ(h.scene(), st.to);
    }
    h.rt.scenes().gotoScene("leaderboard");
    h.tap(460, 20);              // the info alert
    h.rt.keyInput(Key::Escape);  // closes the alert, and only that
    EXPECT_FALSE(Alert::current(h.rt));
    EXPECT_EQ(h.scene(), "leaderboard");
    h.rt.scenes().gotoScene("options");
    h.g.memoryonoff = true;
    auto* opts = dynamic_cast<OptionsScene*>(h.rt.scenes().get("options"));
    auto& memory = opts->switchFor(OptionsScene::kMemory);
    h.tap(memory.centreX(), memory.centreY());  // visual memory on: the time chooser opens
    ASSERT_TRUE(opts->chooserOpen());
    h.rt.keyInput(Key::Escape);
    EXPECT_EQ(h.scene(), "options");
}

// The wheel (or two fingers) scrolls the instructions, the stats and a long alert; the alert's
// scroll bar shows there is more, and moves with it.
TEST_F(Menus, TheWheelScrollsEveryScrollView) {
    h.tap(460, 300);
    auto* info = dynamic_cast<InformationScene*>(h.rt.scenes().get("information"));
    float y0 = info->text().parent()->y();
    h.rt.wheel(240, 200, 0, 48);
    EXPECT_EQ(info->text().parent()->y(), y0 - 48);
    h.tap(20, 290);

    sqlite3* db = nullptr;
    sqlite3_open(h.g.files.document("dottodot.sqlite").c_str(), &db);
    sqlite3_busy_timeout(db, 5000);  // past the game's own backup of the fresh save
    sqlite3_exec(db,
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40) "
                 "INSERT INTO player SELECT 'p' || i, i FROM n",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
    h.tap(300, 200);
    auto* table = dynamic_cast<LeaderboardScene*>(h.rt.scenes().get("leaderboard"))->tableView();
    h.rt.wheel(200, 180, 0, 90);
    EXPECT_EQ(table->scroll().offsetY(), -90);
    h.rt.wheel(200, 180, 0, 100000);
    EXPECT_EQ(table->scroll().offsetY(), -(41 * 30.f - 170));
    EXPECT_TRUE(test::showsText(h.rt, "p1"));  // the last row, drawn once it comes into view
    h.png("leaderboard-scrolled");

    std::string longText;
    for (int i = 0; i < 300; ++i) longText += "word" + std::to_string(i) + " ";
    auto alert = Alert::show(h.rt, "Long", longText, {"Ok"});
    ASSERT_NE(alert->scroll(), nullptr);
    h.png("alert-long");
    auto bar = [&]() -> const DisplayObject* {
        for (auto& c : alert->scroll()->root()->children())
            if (c->kind() == DisplayObject::Kind::Rect && c->visible() && c->width() == 4)
                return c.get();
        return nullptr;
    };
    ASSERT_NE(bar(), nullptr);
    float barY = bar()->y();
    float before = table->scroll().offsetY();
    h.rt.wheel(240, 160, 0, 60);
    EXPECT_EQ(alert->scroll()->offsetY(), -60);
    EXPECT_GT(bar()->y(), barY);
    h.rt.wheel(50, 300, 0, 60);  // outside the panel, on the dimmed stats: nothing moves
    EXPECT_EQ(table->scroll().offsetY(), before);
}

TEST(PlayerNames, OneChildsNameInAnyCaseAndSpacingHasOneKey) {
    struct Case {
        std::string a, b;
        bool same;
    };
    const Case cases[] = {
        {"Ann", "ann", true},
        {"Ann", "  ANN\t", true},
        {"Ann", "An n", false},
        {"ZO\xC3\x8B", "zo\xC3\xAB", true},      // ZOË, zoë
        {"\xC5\x81ucja", "\xC5\x82UCJA", true},  // Łucja, łUCJA
        {"\xC5\xBD"
         "aneta",
         "\xC5\xBE"
         "aneta",
         true},                              // Žaneta
        {"\xC3\x89lodie", "Elodie", false},  // accents still tell names apart
        {"\xCE\xA3\xCE\xBF\xCF\x86\xCE\xAF\xCE\xB1", "\xCF\x83\xCE\xBF\xCF\x86\xCE\xAF\xCE\xB1",
         true},  // Σοφία, σοφία
        {"\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD", "\xD0\xB8\xD0\xB2\xD0\xB0\xD0\xBD", true},  // Иван
        {"\xC2\xA0"
         "Ann\xC2\xA0",
         "ann", true},  // no-break spaces around
        {"   ", "", true},
        {"\xC3\x97", "\xC3\xB7", false},  // × is no letter
        {"Ann\xFF", "ann\xFF", true},     // a broken byte kept as it is
        {"Ann\xFF", "ann\xFE", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nameKey(c.a) == nameKey(c.b), c.same) << c.a << " / " << c.b;
}

// A second "Ann" would take over the first one's history and score: refused, whatever the case
// and spacing, while a save that already holds one name twice keeps both rows as they are.
TEST_F(Menus, ANameAlreadyStoredIsRefusedAndOldTwinRowsStayListed) {
    h.store.addPlayer("Ann");
    h.store.writeScore("Ann", 37);
    h.store.addPlayer("Bo");
    h.store.addPlayer("Bo");  // written by an earlier version
    testing::internal::CaptureStdout();
    h.tap(160, 200);
    h.tap(230, 279);  // the player screen
    ASSERT_EQ(h.scene(), "player");
    h.tap(230, 200);  // Add New
    h.tap(230, 150);  // the field takes the keyboard
    for (const std::string name : {"Ann", " aNN  ", "bo", "ANN\t"}) {
        SCOPED_TRACE(name);
        h.rt.textInput(name);
        h.tap(230, 200);  // Add & Use
        ASSERT_TRUE(Alert::current(h.rt));
        EXPECT_EQ(Alert::current(h.rt)->message(), "A player with this name already exists");
        Alert::current(h.rt)->close();
        EXPECT_EQ(h.scene(), "player");  // the name stays, to be changed
        for (size_t i = 0; i < name.size(); ++i) h.rt.keyInput(Key::Backspace);
    }
    h.rt.textInput("Anna");
    h.tap(230, 200);
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(Alert::current(h.rt));
    EXPECT_EQ(h.g.player, "Anna");
    EXPECT_EQ(h.store.listPlayers(), (std::vector<std::string>{"Ann", "Bo", "Bo", "Anna"}));
    EXPECT_EQ(h.store.readScore("Ann"), 37);
    // The twin rows: both written, the later one read, as before.
    sqlite3_exec(h.store.handleForTests(), "UPDATE player SET score = '4' WHERE rowid = 2", nullptr,
                 nullptr, nullptr);
    EXPECT_EQ(h.store.readScore("Bo"), 0);
    h.store.writeScore("Bo", 12);
    EXPECT_EQ(h.store.readScore("Bo"), 12);
    int twelve = 0;
    sqlite3_exec(
        h.store.handleForTests(), "SELECT count(*) FROM player WHERE name = 'Bo' AND score = 12",
        [](void* out, int, char** v, char**) {
            *static_cast<int*>(out) = std::atoi(v[0]);
            return 0;
        },
        &twelve, nullptr);
    EXPECT_EQ(twelve, 2);
    auto* scene = dynamic_cast<PlayerScene*>(h.rt.scenes().get("player"));
    h.tap(160, 200);
    h.tap(230, 279);
    h.tap(230, 150);  // Select Player
    ASSERT_EQ(scene->state(), PlayerScene::State::List);
    EXPECT_EQ(scene->playerList()->rowCount(), 4);
}

}  // namespace
}  // namespace qv
