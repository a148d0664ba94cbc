// Each child's needs: how they draw (drag, tap, keyboard) and with which hand, kept per player,
// and the puzzle screen played each of those ways.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "puzzle/puzzle_scene.h"
#include "screens/needs_scene.h"
#include "tests/test_support.h"

namespace qv {
namespace {

using test::fileValue;

TEST(Needs, KeptPerPlayerAcrossRestartsRenamesAndDeletes) {
    test::TempDir dir;
    const std::string save = dir.path + "/" + GameStore::kFileName;
    {
        GameStore s;
        ASSERT_TRUE(s.openStore(dir.path, test::resources() + "/" + GameStore::kFileName, ""));
        ASSERT_TRUE(s.addPlayer("Ann"));
        ASSERT_TRUE(s.addPlayer("Bo"));
        ASSERT_TRUE(s.addPlayer("Cy"));
        EXPECT_EQ(s.needs("Ann"), PlayerNeeds{});  // nothing stored: the defaults
        s.setNeeds("Ann", {"tap", "left"});
        s.setNeeds("Bo", {"drag", "left"});
        s.setNeeds("Bo", {"tap", "right"});  // chosen again: the last choice counts
        EXPECT_EQ(s.needs("Ann"), (PlayerNeeds{"tap", "left"}));
    }
    GameStore s;  // the next run
    ASSERT_TRUE(s.openStore(dir.path, test::resources() + "/" + GameStore::kFileName, ""));
    EXPECT_EQ(s.needs("Ann"), (PlayerNeeds{"tap", "left"}));
    EXPECT_EQ(s.needs("Bo"), (PlayerNeeds{"tap", "right"}));
    EXPECT_EQ(s.needs("Cy"), PlayerNeeds{});
    ASSERT_TRUE(s.renamePlayer("Ann", "Anna"));
    EXPECT_EQ(s.needs("Anna"), (PlayerNeeds{"tap", "left"}));
    EXPECT_EQ(s.needs("Ann"), PlayerNeeds{});
    ASSERT_TRUE(s.deletePlayer("Bo"));
    EXPECT_EQ(fileValue(save, "SELECT count(*) FROM player_need WHERE player = 'Bo'"), "0");
    // A player added again under a deleted name starts from the defaults.
    ASSERT_TRUE(s.addPlayer("Bo"));
    EXPECT_EQ(s.needs("Bo"), PlayerNeeds{});
    // A value this game does not know (a later version's, or a hand edit) reads as the default.
    sqlite3_exec(s.handleForTests(),
                 "INSERT INTO player_need (player, drawing, hand, size) VALUES "
                 "('Cy', 'hop', 'both', 'huge'), "
                 "('Dee', 'Tap', 'left', 'largest')",
                 nullptr, nullptr, nullptr);
    EXPECT_EQ(s.needs("Cy"), PlayerNeeds{});
    EXPECT_EQ(s.needs("Dee"), (PlayerNeeds{"drag", "left", "largest"}));
}

TEST(Needs, AnEarlierSaveOpensWithItsPlaysDraggedRightHanded) {
    test::TempDir dir;
    const std::string save = dir.path + "/" + GameStore::kFileName;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(save.c_str(), &db), SQLITE_OK);
    // The save as the game before wrote it: settings, players, plays and preferences.
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE setting (sound, memory, outline, timer, visualtimer);"
                           "INSERT INTO setting VALUES (0, 1, 0, 0, 5);"
                           "CREATE TABLE player (name TEXT, score TEXT);"
                           "INSERT INTO player VALUES ('Ann', '10');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_exec(db, "PRAGMA user_version = 0", nullptr, nullptr, nullptr);
    ASSERT_EQ(GameStore::migrate(db), SQLITE_OK);  // up to the play history's schema and beyond
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA user_version = 5;"  // the schema before the needs
                           "ALTER TABLE play DROP COLUMN size;"
                           "ALTER TABLE play DROP COLUMN contrast;"
                           "ALTER TABLE play DROP COLUMN motion;"
                           "ALTER TABLE play DROP COLUMN drawn_by;"
                           "ALTER TABLE play DROP COLUMN hand;"
                           "DROP TABLE player_need;"
                           "INSERT INTO play (player, kind, puzzle, started, ended, seconds, "
                           "correct_lines, wrong_lines, memory_seconds, outline, result, uid) "
                           "VALUES ('Ann', 'DOT 3x3', 1, '2026-01-01T10:00:00Z', "
                           "'2026-01-01T10:00:30Z', 30, 4, 0, 0, 1, 'completed', 'x1');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    GameStore s;  // the next start of the game over that save
    ASSERT_TRUE(s.openStore(dir.path, test::resources() + "/" + GameStore::kFileName, ""));
    EXPECT_FALSE(s.inMemory());
    auto plays = s.plays("Ann");
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].drawnBy, "drag");
    EXPECT_EQ(plays[0].hand, "right");
    EXPECT_EQ(plays[0].correctLines, 4);
    EXPECT_EQ(s.needs("Ann"), PlayerNeeds{});
    s.setNeeds("Ann", {"tap", "right"});
    EXPECT_EQ(fileValue(save, "SELECT drawing FROM player_need WHERE player = 'Ann'"), "tap");
    EXPECT_EQ(fileValue(save, "PRAGMA user_version"), std::to_string(GameStore::kSchemaVersion));
}

TEST(NeedsScreen, ReachedFromTheSettingsChosenByTapAndKeptForThePlayer) {
    test::Harness h;
    h.startQuietly();
    ASSERT_TRUE(h.store.addPlayer("Ann"));
    const std::string save = h.docs.path + "/quorvel/" + GameStore::kFileName;
    auto needsScene = [&] { return dynamic_cast<NeedsScene*>(h.rt.scenes().get(scene::needs)); };

    // The guest: nothing to choose, and the way to choose a player.
    h.tap(160, 200);  // Settings
    ASSERT_EQ(h.scene(), scene::options);
    h.png("options-with-needs");
    h.tap(190, 32);  // Needs
    ASSERT_EQ(h.scene(), scene::needs);
    EXPECT_TRUE(test::showsText(h.rt, "The guest plays the usual way."));
    EXPECT_FALSE(test::showsText(h.rt, "Drawing"));
    h.png("needs-guest");
    h.tap(240, 220);  // Select Player
    EXPECT_EQ(h.scene(), scene::player);

    h.g.player = "Ann";
    h.rt.scenes().gotoScene(scene::options);
    h.tap(190, 32);
    ASSERT_EQ(h.scene(), scene::needs);
    EXPECT_TRUE(test::showsText(h.rt, "For Ann"));
    EXPECT_EQ(needsScene()->needs(), PlayerNeeds{});
    EXPECT_EQ(fileValue(save, "SELECT count(*) FROM player_need"), "0");  // looking writes nothing
    // The words are targets as well as the radios: "Tap" by its word, "Left" by its radio.
    h.tap(223 + 24 + 10, 140);
    h.tap(257 + 8, 185);
    h.tap(340 + 24 + 10, 230);  // Largest
    EXPECT_EQ(needsScene()->needs(), (PlayerNeeds{"tap", "left", "largest"}));
    const std::string stored =
        "SELECT drawing || ' ' || hand || ' ' || size FROM player_need WHERE player = 'Ann'";
    EXPECT_EQ(fileValue(save, stored), "tap left largest");
    h.png("needs-ann");
    h.tap(158 + 24 + 10, 140);  // back to Drag
    h.tap(257 + 24 + 10, 230);  // Larger
    EXPECT_EQ(fileValue(save, stored), "drag left larger");
    h.tap(20, 290);  // back to the settings, then in again: as chosen
    EXPECT_EQ(h.scene(), scene::options);
    h.tap(190, 32);
    EXPECT_EQ(needsScene()->needs(), (PlayerNeeds{"drag", "left", "larger"}));
    // Another player's screen shows their own needs.
    ASSERT_TRUE(h.store.addPlayer("Bo"));
    h.g.player = "Bo";
    h.rt.scenes().gotoScene(scene::options);
    h.tap(190, 32);
    EXPECT_TRUE(test::showsText(h.rt, "For Bo"));
    EXPECT_EQ(needsScene()->needs(), PlayerNeeds{});
}

// Needs chosen and a play made while another program holds the save wait in the held-writes
// file, and the next start writes them with their drawing way and hand.
TEST(Needs, HeldWhileTheFileIsLockedAndWrittenAtTheNextStart) {
    test::TempDir dir;
    const std::string save = dir.path + "/" + GameStore::kFileName;
    const std::string resource = test::resources() + "/" + GameStore::kFileName;
    {
        GameStore s;
        ASSERT_TRUE(s.openStore(dir.path, resource, ""));
        ASSERT_TRUE(s.addPlayer("Ann"));
        sqlite3* other = nullptr;
        sqlite3_open(save.c_str(), &other);
        sqlite3_busy_timeout(other, 5000);  // past the game's own backup reading it
        ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        testing::internal::CaptureStderr();
        s.setNeeds("Ann", {"tap", "left"});
        PlayRecord p{
            "Ann", "DOT 3x3", 1,          "2026-02-27T09:00:00Z", "2026-02-27T09:01:00Z", 60, 4, 0,
            0,     true,      "completed"};
        p.drawnBy = "tap";
        p.hand = "left";
        s.addCompletion(p, 10);
        EXPECT_EQ(s.needs("Ann"), (PlayerNeeds{"tap", "left"}));  // what is kept is what shows
        s.close();
        testing::internal::GetCapturedStderr();
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(other);
    }
    EXPECT_EQ(fileValue(save, "SELECT count(*) FROM player_need"), "0");
    GameStore s;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(s.openStore(dir.path, resource, ""));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(fileValue(save, "SELECT drawing || ' ' || hand FROM player_need"), "tap left");
    EXPECT_EQ(fileValue(save, "SELECT drawn_by || ' ' || hand FROM play"), "tap left");
    EXPECT_EQ(fileValue(save, "SELECT score FROM player WHERE name = 'Ann'"), "10");
}

struct NeedsPlay : test::ChildPuzzle {
    void tapPoint(int k) { h.tap(at(k).x, at(k).y); }
    void keys(const std::string& seq) {
        for (char c : seq) {
            switch (c) {
                case 'L':
                    h.rt.keyInput(Key::Left);
                    break;
                case 'R':
                    h.rt.keyInput(Key::Right);
                    break;
                case 'U':
                    h.rt.keyInput(Key::Up);
                    break;
                case 'D':
                    h.rt.keyInput(Key::Down);
                    break;
                case ' ':
                    h.rt.keyInput(Key::Space);
                    break;
                default:
                    h.rt.keyInput(Key::Return);
            }
        }
    }
    std::vector<ImageObj*> marks() {
        std::vector<ImageObj*> out;
        for (auto* o : test::onScreen(h.rt))
            if (o->kind() == DisplayObject::Kind::Image &&
                static_cast<ImageObj*>(o)->path() == "close.png")
                out.push_back(static_cast<ImageObj*>(o));
        return out;
    }
    // The answer lines drawn, black or green, as point pairs.
    int linesOfColour(Color c) {
        int n = 0;
        for (auto* o : test::onScreen(h.rt))
            if (o->kind() == DisplayObject::Kind::Line &&
                static_cast<LineShape*>(o)->stroke() == c &&
                static_cast<LineShape*>(o)->strokeWidth() == 3)
                ++n;
        return n;
    }
    // Complete: the check runs on the next frame; the score and the play land at once.
    void finish() {
        h.advance(Runtime::kFrameMs);
        ASSERT_TRUE(scene()->complete());
    }
};

TEST_F(NeedsPlay, AWholePuzzleByTapsIsScoredAndRecordedAsTapped) {
    auto* s = open({"tap", "right"});
    tapPoint(1);
    EXPECT_EQ(s->pen(), 1);
    EXPECT_EQ(s->noOfLines(), 0);  // the pen is down; no line yet
    for (int k : {2, 3, 6, 9}) tapPoint(k);
    EXPECT_EQ(s->trueLine(), 4);
    finish();
    EXPECT_EQ(h.store.readScore("Ann"), 10);
    EXPECT_EQ(fileValue(save, "SELECT score FROM player WHERE name = 'Ann'"), "10");
    EXPECT_EQ(lastPlay("result"), "completed");
    EXPECT_EQ(lastPlay("drawn_by"), "tap");
    EXPECT_EQ(lastPlay("hand"), "right");
    EXPECT_EQ(lastPlay("correct_lines"), "4");
}

TEST_F(NeedsPlay, ThePenIsMarkedLiftedAndPutDownAgain) {
    auto* s = open({"tap", "right"});
    auto penMarks = [&] {
        int n = 0;
        for (auto* o : test::onScreen(h.rt))
            if (o->kind() == DisplayObject::Kind::Circle &&
                static_cast<CircleShape*>(o)->radius() > kPointRadius)
                ++n;
        return n;
    };
    EXPECT_EQ(penMarks(), 0);
    tapPoint(1);
    ASSERT_EQ(penMarks(), 1);
    keys("RR");  // the keyboard's focus beside the pen, to look at both
    h.png("needs-pen-and-focus");
    tapPoint(1);  // the pen's own point again: lifted
    EXPECT_EQ(s->pen(), 0);
    EXPECT_EQ(penMarks(), 0);
    tapPoint(2);  // put down elsewhere: no line from where it was lifted
    EXPECT_EQ(s->pen(), 2);
    EXPECT_EQ(s->noOfLines(), 0);
    h.tap(at(2).x + 40, at(2).y + 40);  // between points, off the grid's points: lifted
    EXPECT_EQ(s->pen(), 0);
    h.tap(AppGlobals::_HW + 5, 5);  // the board's corner: nothing to lift, nothing drawn
    tapPoint(3);
    tapPoint(2);  // a line drawn backwards counts as its segment
    EXPECT_EQ(s->trueLine(), 1);
    EXPECT_EQ(s->pen(), 2);
    // A touch that slides off its point into the gaps picks nothing.
    h.drag({at(5), {at(5).x + 30, at(5).y + 30}});
    EXPECT_EQ(s->pen(), 2);
    EXPECT_EQ(s->noOfLines(), 1);
    // A drag still draws as it does, and leaves the pen lifted.
    h.drag({at(3), {(at(3).x + at(6).x) / 2, (at(3).y + at(6).y) / 2}, at(6)});
    EXPECT_EQ(s->trueLine(), 2);
    EXPECT_EQ(s->pen(), 0);
    EXPECT_EQ(penMarks(), 0);
}

TEST_F(NeedsPlay, AWrongLineByTapGetsItsCloseMarkAndTheMarkPicksNothing) {
    auto* s = open({"tap", "right"});
    tapPoint(4);
    tapPoint(5);  // 4-5 is not in the pattern
    EXPECT_EQ(s->wrongLineCount(), 1);
    EXPECT_EQ(linesOfColour({0, 1, 0, 1}), 1);
    auto m = marks();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0]->x(), at(4).x);  // on the line's start, as a stroke's mark is
    EXPECT_EQ(m[0]->y(), at(4).y);
    EXPECT_EQ(s->pen(), 5);
    h.tap(m[0]->x(), m[0]->y());  // the mark: the line goes, the pen stays where it was
    EXPECT_TRUE(marks().empty());
    EXPECT_EQ(linesOfColour({0, 1, 0, 1}), 0);
    EXPECT_EQ(s->noOfLines(), 0);
    EXPECT_EQ(s->pen(), 5);
    // Completion waits for wrong lines to go, as for strokes; the score counts each wrong one.
    for (int k : {6, 3, 2, 1}) tapPoint(k);  // from 5: 5-6 wrong, then 6-3, 3-2, 2-1
    tapPoint(1);
    tapPoint(6);
    tapPoint(9);
    h.advance(Runtime::kFrameMs);
    EXPECT_FALSE(s->complete());
    m = marks();
    ASSERT_EQ(m.size(), 1u);
    h.tap(m[0]->x(), m[0]->y());
    finish();
    EXPECT_EQ(h.store.readScore("Ann"), 8);
    EXPECT_EQ(lastPlay("wrong_lines"), "2");
}

TEST_F(NeedsPlay, AWholePuzzleByKeyboardInDragModeStartingTopLeft) {
    auto* s = open({"drag", "right"});
    EXPECT_EQ(s->keyFocus(), 0);  // nothing shows until a key is pressed
    keys("R");                    // the first key shows the focus where it starts
    EXPECT_EQ(s->keyFocus(), 1);
    EXPECT_EQ(s->pen(), 0);
    keys("UL");  // held at the edges: no wrapping round
    EXPECT_EQ(s->keyFocus(), 1);
    // 1 -> 2 -> 3, down to 6, down to 9, with a pick at each (Space and Return alike).
    keys(" R\rR D D\r");
    EXPECT_EQ(s->trueLine(), 4);
    EXPECT_EQ(s->keyFocus(), 9);
    keys("DR");
    EXPECT_EQ(s->keyFocus(), 9);
    finish();
    EXPECT_EQ(h.store.readScore("Ann"), 10);
    EXPECT_EQ(lastPlay("drawn_by"), "keyboard");
    // The focus went with the input; keys after completion change nothing.
    keys(" LL ");
    EXPECT_EQ(s->noOfLines(), 4);
}

TEST_F(NeedsPlay, KeysWaitForTheStudyTimeAndTheWayMostLinesWereMadeIsRecorded) {
    h.g.memoryonoff = false;
    h.g.visualTimer = 5;
    auto* s = open({"tap", "right"});
    keys("R R");
    EXPECT_EQ(s->keyFocus(), 0);  // the pattern is being studied
    h.advance(5000);
    // Two lines by key, one by tap, one by drag: recorded as drawn by keyboard.
    keys("R R\r");
    tapPoint(3);  // on from the key's pen at 2
    tapPoint(3);  // lifted, then a drag
    h.drag({at(3), at(6), at(9)});
    EXPECT_EQ(s->trueLine(), 4);
    finish();
    EXPECT_EQ(lastPlay("drawn_by"), "drag");  // 3-6 and 6-9 by drag, 1-2 by key, 2-3 by tap
    EXPECT_EQ(lastPlay("memory_seconds"), "5");
}

TEST_F(NeedsPlay, TheLeftHandSwapsTheBoardsAndEveryWayOfDrawingLandsOnTheCopy) {
    auto* s = open({"tap", "left"});
    // The copy on the left, the pattern on the right, neither of them mirrored.
    for (int k = 1; k <= 9; ++k) {
        EXPECT_EQ(at(k).x, pointCentre(*kind, k, Side::Puzzle).x) << k;
        EXPECT_EQ(s->at(k, Side::Puzzle).x, pointCentre(*kind, k, Side::Answer).x) << k;
        EXPECT_LT(at(k).x, AppGlobals::_HW);
    }
    EXPECT_LT(at(1).x, at(3).x);  // point 1 stays the top-left one
    for (auto& l : s->linesMadeForCompate()) EXPECT_GT(l->points()[0].x, AppGlobals::_HW);
    // Touches on the pattern's side are not drawing.
    h.tap(pointCentre(*kind, 1, Side::Answer).x, pointCentre(*kind, 1, Side::Answer).y);
    EXPECT_EQ(s->pen(), 0);
    // A drag, a tap pair and key picks, all on the copy on the left.
    h.drag({at(1), at(2)});
    tapPoint(2);
    tapPoint(3);
    keys("R");  // the focus shows on the left board's top-left point
    ASSERT_EQ(s->keyFocus(), 1);
    keys("RRD D ");  // to 3, down to 6: 3-6 (the pen was at 3); down to 9: 6-9
    EXPECT_EQ(s->trueLine(), 4);
    EXPECT_EQ(s->wrongLineCount(), 0);
    finish();
    EXPECT_EQ(lastPlay("hand"), "left");
    EXPECT_EQ(lastPlay("drawn_by"), "keyboard");
    h.png("needs-left-hand-complete");
}

TEST_F(NeedsPlay, VisualMemoryWithTheLeftHand) {
    h.g.memoryonoff = false;
    h.g.visualTimer = 5;
    auto* s = open({"drag", "left"});
    ASSERT_NE(s->countdown(), nullptr);
    EXPECT_GT(s->countdown()->x(), AppGlobals::_HW);  // under the pattern, now on the right
    h.png("needs-left-hand-memory");
    h.advance(5000);
    for (auto& l : s->linesMadeForCompate()) EXPECT_FALSE(l->visible());
    h.drag({at(1), at(2), at(3), at(6), at(9)});
    finish();
    for (auto& l : s->linesMadeForCompate()) EXPECT_TRUE(l->visible());
    EXPECT_EQ(lastPlay("hand"), "left");
    EXPECT_EQ(lastPlay("drawn_by"), "drag");
}

TEST_F(NeedsPlay, LargerLinesAndPointsUpToTwiceAsWideWithTheTargetsAsTheyWere) {
    const struct {
        const char* size;
        float width, radius;
    } cases[] = {{"normal", 3, kPointRadius},
                 {"larger", 4.5f, kPointRadius * 1.5f},
                 {"largest", 6, kPointRadius * 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        auto* s = open({"drag", "right", c.size});
        int points = 0, wide = 0;
        for (auto* o : test::onScreen(h.rt))
            points += o->kind() == DisplayObject::Kind::Circle &&
                      static_cast<CircleShape*>(o)->radius() == c.radius;
        EXPECT_EQ(points, 18);  // both grids
        // A touch just inside the usual square still reaches the point, and no further.
        h.drag({{at(1).x + kHitTolerance - 1, at(1).y}, at(2), {at(2).x, at(2).y + 40}});
        EXPECT_EQ(s->trueLine(), 1);
        for (auto* o : test::onScreen(h.rt))
            wide += o->kind() == DisplayObject::Kind::Line &&
                    static_cast<LineShape*>(o)->strokeWidth() == c.width;
        EXPECT_EQ(wide, 4 + 1);  // the pattern and the line drawn
        if (std::string(c.size) == "largest") h.png("needs-largest");
        h.tap(20, 310);  // back, for the next size
    }
}

TEST_F(NeedsPlay, WithTheDefaultsTapsDrawNothingAndTheLayoutIsAsBefore) {
    auto* s = open(PlayerNeeds{});
    for (int k = 1; k <= 9; ++k) EXPECT_EQ(at(k).x, pointCentre(*kind, k, Side::Answer).x);
    tapPoint(1);
    tapPoint(2);
    EXPECT_EQ(s->pen(), 0);
    EXPECT_EQ(s->noOfLines(), 0);
    h.drag({at(1), at(2), at(3), at(6), at(9)});
    finish();
    EXPECT_EQ(lastPlay("drawn_by"), "drag");
    EXPECT_EQ(lastPlay("hand"), "right");
}

}  // namespace
}  // namespace qv
