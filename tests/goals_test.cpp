// The adults' goals for a child: what counts toward one, where they are kept (renamed and
// deleted with the player, held with the other writes while the file is busy, an older save
// opening with none), the goals screen, and the child's reward on the puzzle that meets one.
#include "store/goals.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "app/language.h"
#include "platform/i18n.h"
#include "puzzle/child_path.h"
#include "puzzle/puzzle_scene.h"
#include "screens/goals_scene.h"
#include "screens/progress_scene.h"
#include "tests/test_support.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

PlayRecord play(const std::string& kind, const std::string& started, int correct, int wrong,
                const char* result = "completed") {
    PlayRecord p{"Ann", kind, 1, started, started, 30, correct, wrong, 0, true, result};
    return p;
}

Goal boxGoal(int accuracy = 80, int times = 3) {
    return {"g1", "Ann", "BOX 4x4", accuracy, times, "2026-03-01T09:00:00Z"};
}

// What counts: completed puzzles of the goal's kind and player, since it was set, at or over its
// accuracy (correct among drawn, in whole numbers); the date is the play that brought the count
// to its times.
struct Case {
    const char* what;
    std::vector<PlayRecord> plays;
    int done;
    std::optional<std::string> met;
};

std::vector<Case> goalCases() {
    const std::string t1 = "2026-03-01T10:00:00Z", t2 = "2026-03-02T10:00:00Z",
                      t3 = "2026-03-03T10:00:00Z", t4 = "2026-03-04T10:00:00Z";
    PlayRecord bo = play("BOX 4x4", t2, 10, 0);
    bo.player = "Bo";
    return {
        {"none yet", {}, 0, std::nullopt},
        {"met by the third",
         {play("BOX 4x4", t1, 8, 2), play("BOX 4x4", t2, 10, 0), play("BOX 4x4", t3, 9, 1),
          play("BOX 4x4", t4, 9, 0)},
         3,
         t3},
        {"4 of 5 is 80 %, 7 of 9 is under",
         {play("BOX 4x4", t1, 4, 1), play("BOX 4x4", t2, 7, 2), play("BOX 4x4", t3, 4, 1)},
         2,
         std::nullopt},
        {"left, another kind, another child, before the goal, no line: none count",
         {play("BOX 4x4", t1, 10, 0, "left"), play("DOT 4x4", t1, 10, 0), bo,
          play("BOX 4x4", "2026-02-28T10:00:00Z", 10, 0), play("BOX 4x4", t2, 0, 0)},
         0,
         std::nullopt},
    };
}

TEST(GoalProgress, CountsCompletedPuzzlesOfItsKindAtItsAccuracySinceItWasSet) {
    const auto cases = goalCases();
    const std::string t1 = "2026-03-01T10:00:00Z", t2 = "2026-03-02T10:00:00Z",
                      t3 = "2026-03-03T10:00:00Z";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GoalProgress p = goalProgress(boxGoal(), c.plays);
        EXPECT_EQ(p.done, c.done);
        EXPECT_EQ(p.metAt, c.met);
    }
    // A goal changed is counted again over the same plays, by its new terms.
    const std::vector<PlayRecord> plays = {play("BOX 4x4", t1, 8, 2), play("BOX 4x4", t2, 10, 0),
                                           play("BOX 4x4", t3, 9, 1)};
    EXPECT_EQ(goalProgress(boxGoal(80, 3), plays).metAt, t3);
    EXPECT_EQ(goalProgress(boxGoal(80, 2), plays).metAt, t2);
    EXPECT_EQ(goalProgress(boxGoal(95, 3), plays).done, 1);
    EXPECT_FALSE(goalProgress(boxGoal(95, 3), plays).metAt);
    EXPECT_EQ(goalText(boxGoal()), "accuracy of 80 % on BOX 4x4 puzzles, 3 times");
    EXPECT_EQ(goalProgressText(boxGoal(), {2, std::nullopt}), "2 of 3 so far");
}

// Ann and Bo in a game on the test's wall clock.
struct GoalStore : test::MorningGame {
    void SetUp() override {
        MorningGame::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(h.store.addPlayer("Bo"));
    }
};

// The save finds the same plays counting as the table does, from the file and from plays kept
// while another program holds it.
TEST_F(GoalStore, TheSaveCountsThePlaysTheSameWay) {
    int n = 0;
    for (const auto& c : goalCases()) {
        SCOPED_TRACE(c.what);
        const std::string who = "P" + std::to_string(++n), other = "Q" + std::to_string(n);
        ASSERT_TRUE(h.store.addPlayer(who));
        sqlite3* holder = nullptr;
        const bool held = n == 2;
        if (held) {
            ASSERT_EQ(sqlite3_open(save().c_str(), &holder), SQLITE_OK);
            sqlite3_busy_timeout(holder, 5000);  // past the game's own backup reading it
            ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr),
                      SQLITE_OK);
            testing::internal::CaptureStderr();
        }
        for (PlayRecord p : c.plays) {
            p.player = p.player == "Ann" ? who : other;
            h.store.recordPlay(p);
        }
        Goal g = boxGoal();
        g.player = who;
        auto check = [&] {
            GoalProgress p = goalProgress(h.store, g);
            EXPECT_EQ(p.done, c.done);
            EXPECT_EQ(p.metAt, c.met);
        };
        check();
        if (held) {  // and again once the file is free and the plays have landed
            EXPECT_TRUE(h.store.hasKeptWrites());
            sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(holder);
            testing::internal::GetCapturedStderr();
            // As the game's timer does: a retry can meet the file busy for a moment (its own
            // backup reading it on a loaded machine), and the next one lands.
            for (int i = 0; i < 100 && h.store.hasKeptWrites(); ++i) {
                h.store.retryKeptWrites(false);
                if (h.store.hasKeptWrites())
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            EXPECT_FALSE(h.store.hasKeptWrites());
            check();
        }
    }
}

// Set, changed, removed; a rename takes the goals along, a delete takes them away, and another
// child's stay.
TEST_F(GoalStore, GoalsAreChangedByIdAndFollowTheirPlayer) {
    Goal a = boxGoal();
    Goal b{"g2", "Ann", "DOT 3x3", 90, 2, "2026-03-01T09:05:00Z"};
    Goal c{"g3", "Bo", "DOT 3x3", 70, 1, "2026-03-01T09:06:00Z"};
    for (const auto& g : {b, a, c}) h.store.setGoal(g);
    EXPECT_EQ(h.store.goals("Ann"), (std::vector<Goal>{a, b}));  // in the order they were set
    a.accuracy = 85;
    a.times = 5;
    h.store.setGoal(a);
    EXPECT_EQ(h.store.goals("Ann"), (std::vector<Goal>{a, b}));
    h.store.removeGoal("g2");
    EXPECT_EQ(h.store.goals("Ann"), (std::vector<Goal>{a}));

    ASSERT_TRUE(h.store.renamePlayer("Ann", "Annie"));
    a.player = "Annie";
    EXPECT_TRUE(h.store.goals("Ann").empty());
    EXPECT_EQ(h.store.goals("Annie"), (std::vector<Goal>{a}));
    ASSERT_TRUE(h.store.deletePlayer("Annie"));
    EXPECT_TRUE(h.store.goals("Annie").empty());
    EXPECT_EQ(rows("SELECT count(*) FROM goal WHERE player = 'Annie'"), 0);
    EXPECT_EQ(h.store.goals("Bo"), (std::vector<Goal>{c}));
}

// A goal set while another program holds the file is shown at once, lands when the file is
// free, and if the run ends first waits in the held-writes file for the next start.
TEST_F(GoalStore, AGoalSetOnABusyFileIsKeptAndWrittenLater) {
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(save().c_str(), &other), SQLITE_OK);
    sqlite3_busy_timeout(other, 5000);  // past the game's own backup reading it
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    testing::internal::CaptureStderr();
    Goal a = boxGoal();
    h.store.setGoal(a);
    h.store.removeGoal("gone");  // a removal is kept too
    EXPECT_EQ(h.store.goals("Ann"), (std::vector<Goal>{a}));
    h.store.close();
    testing::internal::GetCapturedStderr();
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    GameStore next;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    next.openStore(h.g.files.documentsDir, test::resources() + "/dottodot.sqlite",
                   *Files::readAll(test::resources() + "/dottodot.sql"));
    testing::internal::GetCapturedStdout();
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("wrote what an earlier run could not"), std::string::npos) << said;
    EXPECT_EQ(next.goals("Ann"), (std::vector<Goal>{a}));
    for (const auto& e : fs::directory_iterator(h.g.files.documentsDir))
        EXPECT_EQ(e.path().filename().string().find(".held-"), std::string::npos);
}

// A save from before the goals (the schema of the needs) opens with every play and no goal, and
// takes goals from then on; a tool reading it as it is finds none.
TEST(GoalSaves, ASaveFromBeforeTheGoalsOpensWithItsPlays) {
    test::TempDir dir;
    const std::string path = dir.path + "/dottodot.sqlite";
    fs::copy_file(test::resources() + "/dottodot.sqlite", path);
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    ASSERT_EQ(sqlite3_exec(db,
                           // Schema 6 had neither the goals nor the seeing options.
                           "DROP TABLE goal; PRAGMA user_version = 6;"
                           "ALTER TABLE play DROP COLUMN size;"
                           "ALTER TABLE play DROP COLUMN contrast;"
                           "ALTER TABLE play DROP COLUMN motion;"
                           "ALTER TABLE player_need DROP COLUMN contrast;"
                           "ALTER TABLE player_need DROP COLUMN motion;"
                           "ALTER TABLE player_need DROP COLUMN study;"
                           "ALTER TABLE player_need DROP COLUMN ready;"
                           "ALTER TABLE player_need DROP COLUMN rewards;"
                           "INSERT INTO player VALUES ('Ann', '10');"
                           "INSERT INTO play (player, kind, puzzle, started, ended, seconds, "
                           "correct_lines, wrong_lines, memory_seconds, outline, result, uid) "
                           "VALUES ('Ann', 'BOX 4x4', 1, '2026-03-02T09:00:00Z', "
                           "'2026-03-02T09:01:00Z', 40, 9, 1, 0, 1, 'completed', 'u1');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
    {
        GameStore read;
        ASSERT_EQ(read.openReadOnly(path), "");
        EXPECT_TRUE(read.goals("Ann").empty());
        EXPECT_EQ(read.plays("Ann").size(), 1u);
    }
    GameStore store;
    testing::internal::CaptureStdout();
    store.openStore(dir.path, test::resources() + "/dottodot.sqlite",
                    *Files::readAll(test::resources() + "/dottodot.sql"));
    testing::internal::GetCapturedStdout();
    ASSERT_FALSE(store.inMemory());
    EXPECT_EQ(store.readScore("Ann"), 10);
    ASSERT_EQ(store.plays("Ann").size(), 1u);
    Goal g = boxGoal(80, 1);
    store.setGoal(g);
    EXPECT_EQ(store.goals("Ann"), (std::vector<Goal>{g}));
    EXPECT_EQ(goalProgress(store, g).metAt, "2026-03-02T09:01:00Z");
}

// The adult reaches the child's goals from the progress screen, adds one, sets it by tapping
// its parts, sees how far the child has come, and removes it.
TEST_F(GoalStore, TheAdultSetsGoalsOnTheGoalsScreen) {
    h.store.recordPlay(play("DOT 4x4", "2026-02-27T09:00:00Z", 3, 0));  // the last kind played
    h.g.player = "Ann";
    h.rt.scenes().gotoScene("progress");
    auto* progress = dynamic_cast<ProgressScene*>(h.rt.scenes().get("progress"));
    EXPECT_EQ(progress->goalsLink().text(), "Goals: none set");
    auto tapOn = [&](const TextObj* t) {
        ASSERT_NE(t, nullptr);
        Vec2 at = stagePosition(*t);
        h.tap(at.x + t->width() * (0.5f - t->anchorX()), at.y);
    };
    tapOn(&progress->goalsLink());
    ASSERT_EQ(h.scene(), "goals");
    auto* goals = dynamic_cast<GoalsScene*>(h.rt.scenes().get("goals"));
    EXPECT_TRUE(test::showsText(h.rt, "No goals yet for Ann."));
    tapOn(goals->addGoal());
    auto set = h.store.goals("Ann");
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set[0].kind, "DOT 4x4");
    EXPECT_EQ(set[0].accuracy, 80);
    EXPECT_EQ(set[0].times, 3);
    EXPECT_EQ(set[0].since, "2026-03-01T09:00:00Z");
    using P = GoalsScene::Part;
    tapOn(goals->part(0, P::Accuracy));  // 85
    tapOn(goals->part(0, P::Times));     // 4
    tapOn(goals->part(0, P::Kind));      // the kind after DOT 4x4
    set = h.store.goals("Ann");
    EXPECT_EQ(set[0].accuracy, 85);
    EXPECT_EQ(set[0].times, 4);
    EXPECT_EQ(set[0].kind, "DOT 5x5");
    for (int i = 0; i < 3; ++i) tapOn(goals->part(0, P::Accuracy));  // 90, 95, 100
    tapOn(goals->part(0, P::Accuracy));                              // round to the lowest
    EXPECT_EQ(h.store.goals("Ann")[0].accuracy, kGoalAccuracyLowest);

    // A second goal, met by plays since: the first says how far, the second the day.
    wall += 60000;
    tapOn(goals->addGoal());
    set = h.store.goals("Ann");
    ASSERT_EQ(set.size(), 2u);
    Goal second = set[1];
    second.kind = "BOX 4x4";
    second.times = 1;
    h.store.setGoal(second);
    h.store.recordPlay(play("BOX 4x4", "2026-03-01T10:00:00Z", 10, 0));
    h.store.recordPlay(play("DOT 5x5", "2026-03-01T10:05:00Z", 10, 0));
    h.rt.scenes().gotoScene("progress");
    EXPECT_EQ(progress->goalsLink().text(), "Goals: 1 of 2 met");
    tapOn(&progress->goalsLink());
    EXPECT_TRUE(test::showsText(h.rt, "1 of 4 so far, since 2026-03-01"));
    EXPECT_TRUE(test::showsText(h.rt, "met on 2026-03-01"));
    // Next's visual memory for this child: off, then a study time, from a level of the ladder.
    EXPECT_EQ(goals->memoryTime()->text(), "off");
    EXPECT_EQ(goals->memoryLevel(), nullptr);
    tapOn(goals->memoryTime());
    tapOn(goals->memoryTime());
    EXPECT_EQ(goals->memoryTime()->text(), "10 s");
    tapOn(goals->memoryLevel());
    tapOn(goals->memoryLevel());
    EXPECT_EQ(goals->memoryLevel()->text(), "3");
    EXPECT_EQ(h.store.preference(childPathKey("Ann")), "up=85 down=40 memory=10 from=3");
    h.png("goals", 480, 320);
    h.png("goals-2x");
    for (int i = 0; i < 4; ++i) tapOn(goals->memoryTime());  // 15, 20, 30, off
    EXPECT_EQ(goals->memoryTime()->text(), "off");
    EXPECT_EQ(loadChildPath(h.store, "Ann").memorySeconds, 0);
    tapOn(goals->part(0, P::Remove));
    EXPECT_EQ(h.store.goals("Ann"), (std::vector<Goal>{second}));
    // Up to five a child: then there is no more to add.
    for (int i = 0; i < 4; ++i) {
        wall += 1000;
        tapOn(goals->addGoal());
    }
    EXPECT_EQ(h.store.goals("Ann").size(), static_cast<size_t>(kGoalsPerChild));
    EXPECT_EQ(goals->addGoal(), nullptr);
    h.png("goals-five", 480, 320);
    for (int i = 0; i < 4; ++i) tapOn(goals->part(1, P::Remove));
    EXPECT_EQ(h.store.goals("Ann"), (std::vector<Goal>{second}));
    // Back on the progress screen, the same child.
    h.tap(30, 300);
    EXPECT_EQ(h.scene(), "progress");
    EXPECT_EQ(progress->shownPlayer(), "Ann");
}

// At 480 x 320, in every language, the goals screen with the most goals a child may have (one
// met, the longest kind's name, the path's visual memory set) is type an adult reads: nothing
// under 10 points, all of it on the screen and inside the board's white or under it, no text
// over another, and shaped Arabic's lines with room between them; in a language written right to
// left a goal's Remove ends its line at the left. Each tappable part still changes what is
// stored when tapped where it is drawn.
TEST_F(GoalStore, TheGoalsScreenIsReadAtTheSmallestScreenInEveryLanguage) {
    std::string longest;
    for (const auto& k : h.g.kinds)
        if (k.playable() && k.label.size() > longest.size()) longest = k.label;
    h.store.recordPlay(play("BOX 4x4", "2026-03-01T10:00:00Z", 10, 0));
    ChildPath path = loadChildPath(h.store, "Ann");
    path.memorySeconds = 10;
    saveChildPath(h.store, "Ann", path);
    auto tapOn = [&](const TextObj* t) {
        ASSERT_NE(t, nullptr);
        Vec2 at = stagePosition(*t);
        h.tap(at.x + t->width() * (0.5f - t->anchorX()), at.y);
    };
    auto onStage = [](const TextObj& t) {
        Vec2 at = stagePosition(t);
        return Box{at.x - t.anchorX() * t.width(), at.y - t.anchorY() * t.height(), t.width(),
                   t.height()};
    };
    auto arabic = [](const std::string& s) {
        return std::any_of(s.begin(), s.end(),
                           [](char c) { return (c & 0xFF) >= 0xD8 && (c & 0xFF) <= 0xDB; });
    };
    for (const Language& l : shippedLanguages()) {
        SCOPED_TRACE(l.code);
        ASSERT_TRUE(useLanguage(h.g.files, l.code));
        for (const auto& g : h.store.goals("Ann")) h.store.removeGoal(g.id);
        for (int i = 0; i < kGoalsPerChild; ++i)
            h.store.setGoal({"g" + std::to_string(i), "Ann", i == 0 ? "BOX 4x4" : longest, 85,
                             i == 0 ? 1 : 12, "2026-03-01T09:00:00Z"});
        h.g.goalsFor = "Ann";
        h.rt.scenes().gotoScene("goals");
        h.advance(100);
        ASSERT_EQ(h.scene(), "goals");
        auto* goals = dynamic_cast<GoalsScene*>(h.rt.scenes().get("goals"));
        ASSERT_NE(goals, nullptr);
        h.png("goals-" + std::string(l.code) + "-480", 480, 320);
        h.png("goals-" + std::string(l.code) + "-tablet", 1024, 768);
        std::vector<std::pair<const TextObj*, Box>> shown;
        for (auto* o : test::onScreen(h.rt)) {
            if (o->kind() != DisplayObject::Kind::Text) continue;
            auto* t = static_cast<TextObj*>(o);
            if (t->text().empty()) continue;
            const Box b = onStage(*t);
            EXPECT_GE(t->size(), 10) << t->text();
            EXPECT_GE(b.x, 0) << t->text();
            EXPECT_LE(b.x + b.w, 480) << t->text();
            if (b.y > 70 && b.y < 258) {  // on the board, inside its white
                EXPECT_GE(b.x, 35) << t->text();
                EXPECT_LE(b.x + b.w, 465) << t->text();
                EXPECT_LE(b.y + b.h, 258) << t->text();
            }
            shown.push_back({t, b});
        }
        for (size_t i = 0; i < shown.size(); ++i)
            for (size_t j = i + 1; j < shown.size(); ++j) {
                const Box &a = shown[i].second, &b = shown[j].second;
                if (!(a.x + 1 < b.x + b.w && b.x + 1 < a.x + a.w)) continue;  // side by side
                const float gap = std::max(a.y, b.y) - std::min(a.y + a.h, b.y + b.h);
                // Arabic's marks reach above and below its box.
                const bool tall = arabic(shown[i].first->text()) && arabic(shown[j].first->text());
                EXPECT_GE(gap, tall ? 2.f : 0.f)
                    << shown[i].first->text() << " / " << shown[j].first->text();
            }
        // Remove at the end of its goal's line, as it is read.
        using P = GoalsScene::Part;
        for (size_t g = 0; g < static_cast<size_t>(kGoalsPerChild); ++g) {
            ASSERT_NE(goals->part(g, P::Remove), nullptr);
            const Box remove = onStage(*goals->part(g, P::Remove));
            for (P p : {P::Accuracy, P::Kind, P::Times}) {
                ASSERT_NE(goals->part(g, p), nullptr);
                const Box b = onStage(*goals->part(g, p));
                if (rightToLeft())
                    EXPECT_LT(remove.x + remove.w, b.x);
                else
                    EXPECT_GT(remove.x, b.x + b.w);
            }
        }
        // Each part where it is drawn: the second goal's terms, then the path's.
        auto second = [&] {
            for (const auto& g : h.store.goals("Ann"))
                if (g.id == "g1") return g;
            return Goal{};
        };
        const Goal before = second();
        tapOn(goals->part(1, P::Accuracy));
        tapOn(goals->part(1, P::Times));
        tapOn(goals->part(1, P::Kind));
        const Goal after = second();
        EXPECT_EQ(after.accuracy, before.accuracy + 5);
        EXPECT_NE(after.times, before.times);
        EXPECT_NE(after.kind, before.kind);
        const int level = loadChildPath(h.store, "Ann").memoryFromLevel;
        tapOn(goals->memoryLevel());
        EXPECT_NE(loadChildPath(h.store, "Ann").memoryFromLevel, level);
        h.rt.scenes().gotoScene("menu");
        h.advance(100);
    }
    useCatalogue(nullptr);
}

// The puzzle that meets a goal shows the child a short reward; the next one, with the goal
// already met, does not; nor does a puzzle that does not count.
TEST_F(GoalStore, TheChildSeesARewardOnThePuzzleThatMeetsAGoal) {
    h.g.memoryonoff = true;
    h.g.timeronoff = true;
    h.g.player = "Ann";
    const PuzzleKind* kind = kindByScene(h.g.kinds, "level11 3*3");  // DOT 3x3
    h.store.setGoal({"g1", "Ann", kind->label, 100, 2, "2026-03-01T09:00:00Z"});
    auto solve = [&](int n, bool wrongFirst) {
        h.g.puzzleToPlay = kind->sceneName;
        h.g.puzzleName = kind->label;
        h.g.levelDiagram = n;
        h.rt.scenes().gotoScene(kind->sceneName);
        auto segment = [&](int a, int b) {
            Vec2 p = pointCentre(*kind, a, Side::Answer), q = pointCentre(*kind, b, Side::Answer);
            h.drag({p, {(p.x + q.x) / 2, (p.y + q.y) / 2}, q});
        };
        const auto& pattern = kind->puzzle(n);
        if (wrongFirst)
            for (int b = 2; b <= 9; ++b) {
                bool in = false;
                for (const auto& s : pattern) in |= s.same({1, b});
                if (!in && b != 3 && b != 7 && b != 9) {
                    segment(1, b);
                    // and taken away again by its mark, as a child would
                    for (auto* o : test::onScreen(h.rt))
                        if (o->kind() == DisplayObject::Kind::Image &&
                            static_cast<ImageObj*>(o)->path() == "close.png") {
                            Vec2 m = stagePosition(*o);
                            h.tap(m.x, m.y);
                            break;
                        }
                    break;
                }
            }
        for (const auto& s : pattern) segment(s.a, s.b);
        h.advance(Runtime::kFrameMs);
    };
    auto rewardShown = [&] {
        for (auto* o : test::onScreen(h.rt))
            if (o->tag == "goal reached") return true;
        return false;
    };
    struct Step {
        int puzzle;
        bool wrong;
        bool reward;
    };
    // 1 counts; 2, with a wrong line, does not; 3 meets the goal; 4 comes after.
    for (Step s : {Step{1, false, false}, Step{2, true, false}, Step{3, false, true},
                   Step{4, false, false}}) {
        SCOPED_TRACE(s.puzzle);
        solve(s.puzzle, s.wrong);
        auto* scene = dynamic_cast<PuzzleScene*>(h.rt.scenes().get(kind->sceneName));
        ASSERT_TRUE(scene != nullptr && scene->complete());
        h.advance(700);
        EXPECT_EQ(rewardShown(), s.reward);
        EXPECT_EQ(test::showsText(h.rt, "Goal reached!"), s.reward);
        if (s.reward) {
            h.png("goal-reached", 480, 320);
            h.advance(1500);  // still there while the child looks
            EXPECT_EQ(h.scene(), kind->sceneName);
        }
        h.advance(3000);
        EXPECT_EQ(h.scene(), "levelSelect");
    }
    EXPECT_TRUE(goalProgress(h.store, h.store.goals("Ann")[0]).metAt);
}

}  // namespace
}  // namespace qv
