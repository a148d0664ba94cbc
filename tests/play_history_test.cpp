// The play history: what a finished or left puzzle leaves in the store, how older and newer
// saves are met, and what the child sees of it (stars, the celebration, the countdown).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>

#include "screens/level_select_scene.h"
#include "screens/menu_scene.h"
#include "tests/history_fixture.h"

namespace qv {
namespace {

using test::History;
using test::seedSql;

TEST_F(History, CompletedAndLeftPlaysAreRecordedWithTheirFigures) {
    h.g.player = "Ann";
    open(1);
    wall += 61000;
    h.advance(61000);
    solve(1, 2);
    h.advance(Runtime::kFrameMs);
    ASSERT_TRUE(scene()->complete());
    h.advance(3000);
    auto plays = h.store.plays("Ann");
    ASSERT_EQ(plays.size(), 1u);
    const PlayRecord& p = plays[0];
    EXPECT_EQ(p.kind, "DOT 3x3");
    EXPECT_EQ(p.puzzle, 1);
    EXPECT_EQ(p.started, "2026-03-01T09:00:00Z");
    EXPECT_EQ(p.ended, "2026-03-01T09:01:01Z");
    EXPECT_NEAR(p.seconds, 61.0, 0.1);
    EXPECT_EQ(p.correctLines, static_cast<int>(kind->puzzle(1).size()));
    EXPECT_EQ(p.wrongLines, 2);
    EXPECT_EQ(p.memorySeconds, 0);
    EXPECT_TRUE(p.outline);
    EXPECT_EQ(p.result, "completed");
    EXPECT_EQ(h.store.readScore("Ann"), 8);

    // Visual memory for 10 s, outline off, left by the back button after one line.
    h.g.memoryonoff = false;
    h.g.visualTimer = 10;
    h.g.outlineonoff = true;
    open(2);
    h.advance(10500);
    segment(kind->puzzle(2)[0].a, kind->puzzle(2)[0].b);
    h.tap(20, 310);
    ASSERT_EQ(h.scene(), "levelSelect");
    plays = h.store.plays("Ann");
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_EQ(plays[1].result, "left");
    EXPECT_EQ(plays[1].puzzle, 2);
    EXPECT_EQ(plays[1].memorySeconds, 10);
    EXPECT_FALSE(plays[1].outline);
    EXPECT_EQ(plays[1].correctLines, 1);
    EXPECT_EQ(h.store.readScore("Ann"), 8);  // leaving scores nothing

    // The guest is neither scored nor recorded.
    h.g.player = "guest";
    h.g.memoryonoff = true;
    open(3);
    solve(3);
    h.advance(Runtime::kFrameMs);
    open(4);
    h.tap(20, 310);
    EXPECT_EQ(rows("SELECT count(*) FROM play"), 2);
}

// A kill in the middle of recording a completion leaves the score and the history agreeing:
// every score of 10 points stands beside exactly one completed play.
TEST(HistoryFaults, AKillDuringACompletionLeavesScoreAndPlaysInStep) {
    test::TempDir dir;
    test::killMidWrite(dir.path, 200, [](GameStore& s) {
        PlayRecord p{
            "Ann", "DOT 3x3", 1,          "2026-03-01T09:00:00Z", "2026-03-01T09:00:30Z", 30, 4, 0,
            0,     true,      "completed"};
        for (;;) s.addCompletion(p, 10);
    });
    GameStore after;
    ASSERT_TRUE(after.openFile(dir.path + "/dottodot.sqlite"));
    auto score = after.readScore("Ann");
    ASSERT_TRUE(score.has_value());
    EXPECT_GT(*score, 0);
    EXPECT_EQ(static_cast<long long>(after.plays("Ann").size()), *score / 10);
}

// A save made before the history existed gains it the first time it is opened, with every
// setting, player and score as it was; a save of a newer schema is left alone.
TEST(HistoryFaults, AnOldSaveIsMigratedAndANewerOneLeftAlone) {
    test::TempDir dir;
    const std::string path = dir.path + "/dottodot.sqlite";
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, seedSql().c_str(), nullptr, nullptr, nullptr);  // the tables as they were
    sqlite3_exec(db,
                 "UPDATE setting SET sound = 0, visualtimer = 20;"
                 "INSERT INTO player VALUES ('Ann', '42'), ('Bo', 'false');",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
    {
        GameStore store;
        testing::internal::CaptureStdout();
        store.openStore(dir.path, test::resources() + "/dottodot.sqlite", seedSql());
        testing::internal::GetCapturedStdout();
        ASSERT_FALSE(store.inMemory());
        EXPECT_EQ(store.loadSettings().sound, 0);
        EXPECT_EQ(store.listPlayers(), (std::vector<std::string>{"Ann", "Bo"}));
        EXPECT_EQ(store.readScore("Ann"), 42);
        EXPECT_TRUE(store.plays("Ann").empty());
        store.recordPlay({"Ann", "BOX 3x3", 7, "a", "b", 1, 0, 0, 0, true, "left"});
    }
    sqlite3_open(path.c_str(), &db);
    int version = -1, visual = -1;
    sqlite3_exec(
        db, "PRAGMA user_version",
        [](void* out, int, char** v, char**) {
            return *static_cast<int*>(out) = std::atoi(v[0]), 0;
        },
        &version, nullptr);
    sqlite3_exec(
        db, "SELECT visualtimer FROM setting",
        [](void* out, int, char** v, char**) {
            return *static_cast<int*>(out) = std::atoi(v[0]), 0;
        },
        &visual, nullptr);
    EXPECT_EQ(version, GameStore::kSchemaVersion);
    EXPECT_EQ(visual, 20);
    sqlite3_exec(db, "PRAGMA user_version = 99", nullptr, nullptr, nullptr);
    sqlite3_close(db);

    auto before = Files::readAll(path);
    GameStore newer;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    newer.openStore(dir.path, test::resources() + "/dottodot.sqlite", seedSql());
    std::string err = testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    EXPECT_NE(err.find("newer version of the game (schema 99)"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
    EXPECT_TRUE(newer.inMemory());
    newer.recordPlay({"Ann", "BOX 3x3", 7, "a", "b", 1, 0, 0, 0, true, "left"});
    EXPECT_EQ(Files::readAll(path), before);
}

TEST_F(History, StarsMarkTheNamedPlayersCompletedPuzzlesAndTheMenuShowsWhoPlays) {
    auto* menu = dynamic_cast<MenuScene*>(h.rt.scenes().get("menu"));
    EXPECT_EQ(menu->shownPlayer(), "");
    h.g.player = "Ann";
    for (int n : {1, 3}) {
        open(n);
        solve(n);
        h.advance(Runtime::kFrameMs);
        h.advance(2100);
    }
    ASSERT_EQ(h.scene(), "levelSelect");
    auto* ls = dynamic_cast<LevelSelectScene*>(h.rt.scenes().get("levelSelect"));
    EXPECT_TRUE(ls->starred(1));
    EXPECT_FALSE(ls->starred(2));
    EXPECT_TRUE(ls->starred(3));
    h.png("level-select-stars");
    h.g.player = "guest";
    h.rt.scenes().gotoScene("menu");
    h.rt.scenes().gotoScene("levelSelect");
    for (int n = 1; n <= kPuzzlesPerKind; ++n) EXPECT_FALSE(ls->starred(n)) << n;
    h.g.player = "Ann";
    h.rt.scenes().gotoScene("menu");
    EXPECT_EQ(menu->shownPlayer(), "Ann");
    EXPECT_TRUE(test::showsText(h.rt, "Ann"));
    EXPECT_FALSE(test::showsText(h.rt, "Guest: scores are not kept"));
    h.png("menu-player");
}

// A finished puzzle is seen, not only heard: stars burst over the answer board during the
// completion delay, with the sound off too, and the delay and the way out stay as they were.
TEST_F(History, TheCelebrationShowsWithTheSoundOff) {
    h.g.soundonoff = true;
    open(1);
    solve(1);
    h.advance(Runtime::kFrameMs);
    ASSERT_TRUE(scene()->complete());
    h.advance(300);
    int stars = 0;
    for (auto* o : test::onScreen(h.rt))
        if (o->tag == "celebration") {
            ++stars;
            Vec2 p = stagePosition(*o);
            EXPECT_GT(p.x, 240);  // over the answer board
        }
    EXPECT_EQ(stars, 10);
    EXPECT_TRUE(h.audio.plays.empty());
    h.png("puzzle-celebration");
    h.advance(1690);
    EXPECT_EQ(h.scene(), kind->sceneName);
    h.advance(20);
    EXPECT_EQ(h.scene(), "levelSelect");
}

// While the pattern is studied, a bar under it shrinks over the memory time; drawing begins
// when it is gone.
TEST_F(History, TheVisualMemoryBarShrinksOverTheStudyTime) {
    h.g.memoryonoff = false;
    h.g.visualTimer = 10;
    open(1);
    const RectShape* bar = scene()->countdown();
    ASSERT_NE(bar, nullptr);
    float full = bar->width();
    EXPECT_GT(full, 150);
    EXPECT_LT(stagePosition(*bar).x + full, 240);  // on the puzzle side
    h.advance(5000);
    EXPECT_NEAR(bar->width(), full / 2, full / 20);
    EXPECT_FALSE(scene()->inputOn());
    h.png("puzzle-countdown");
    h.advance(5100);
    EXPECT_EQ(scene()->countdown(), nullptr);
    EXPECT_TRUE(scene()->inputOn());
}

}  // namespace
}  // namespace qv
