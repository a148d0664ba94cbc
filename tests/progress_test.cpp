// The play history: what a finished or left puzzle leaves in the store, how older and newer
// saves are met, and what the child sees of it (stars, the celebration, the countdown).
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <set>

#include "puzzle/child_path.h"
#include "puzzle/error_pattern.h"
#include "puzzle/puzzle_scene.h"
#include "screens/level_select_scene.h"
#include "screens/menu_scene.h"
#include "screens/progress_scene.h"
#include "tests/test_support.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// 2026-03-01T09:00:00Z, and then as far on as the test moves it.
constexpr std::int64_t kMorning = 1772355600000;

struct History : ::testing::Test {
    test::Harness h;
    std::int64_t wall = kMorning;
    const PuzzleKind* kind = nullptr;
    void SetUp() override {
        h.g.wallClockMs = [this] { return wall; };
        h.startQuietly();
        h.g.memoryonoff = true;
        h.g.timeronoff = true;  // no bird games in between
        ASSERT_TRUE(h.store.addPlayer("Ann"));
    }
    void open(int n) {
        kind = kindByScene(h.g.kinds, "level11 3*3");  // DOT 3x3
        h.g.puzzleToPlay = kind->sceneName;
        h.g.puzzleName = kind->label;
        h.g.levelDiagram = n;
        h.rt.scenes().gotoScene(kind->sceneName);
    }
    PuzzleScene* scene() { return dynamic_cast<PuzzleScene*>(h.rt.scenes().get(kind->sceneName)); }
    void segment(int a, int b) {
        Vec2 p = pointCentre(*kind, a, Side::Answer), q = pointCentre(*kind, b, Side::Answer);
        h.drag({p, {(p.x + q.x) / 2, (p.y + q.y) / 2}, q});
    }
    // Draws puzzle n's pattern, with `wrong` wrong lines first, each removed by its mark.
    void solve(int n, int wrong = 0) {
        for (int i = 0; i < wrong; ++i) {
            const auto& p = kind->puzzle(n);
            int a = 1, b = 2;
            for (; b <= 9; ++b) {
                bool inPattern = false;
                for (auto& s : p) inPattern |= s.same({a, b});
                if (!inPattern && !passesThrough(a, b)) break;
            }
            segment(a, b);
            for (auto* o : test::onScreen(h.rt))
                if (o->kind() == DisplayObject::Kind::Image &&
                    static_cast<ImageObj*>(o)->path() == "close.png") {
                    Vec2 m = stagePosition(*o);
                    h.tap(m.x, m.y);
                    break;
                }
        }
        for (const auto& s : kind->puzzle(n)) segment(s.a, s.b);
    }
    // A tab of the progress screen's board, or any other text there, tapped.
    void tapText(const std::string& t) {
        auto found = test::texts(h.rt, t);
        ASSERT_FALSE(found.empty()) << t;
        Vec2 at = stagePosition(*found[0]);
        h.tap(at.x + (0.5f - found[0]->anchorX()) * found[0]->width(), at.y);
    }
    static bool passesThrough(int a, int b) {
        return (a == 1 && b == 3) || (a == 1 && b == 7) || (a == 1 && b == 9);
    }
    int count(const std::string& sql) {
        int n = -1;
        sqlite3_exec(
            h.store.handleForTests(), sql.c_str(),
            [](void* out, int, char** v, char**) {
                *static_cast<int*>(out) = std::atoi(v[0]);
                return 0;
            },
            &n, nullptr);
        return n;
    }
};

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
    EXPECT_EQ(count("SELECT count(*) FROM play"), 2);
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

std::string seedSql() {
    return *Files::readAll(test::resources() + "/dottodot.sql");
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

// Each kind's row counts and fills its bar against its own number of puzzles: 3 of a kind of 12
// fill a quarter of the bar, all 9 of a kind of 9 fill it.
TEST(ProgressScreen, AKindsRowIsOfItsOwnNumberOfPuzzles) {
    test::Harness h;
    test::TempDir res;
    h.g.files.resourceDir = test::smallKindResources(res.path, 12, 9);
    h.g.wallClockMs = [] { return kMorning; };
    h.startQuietly();
    ASSERT_TRUE(h.store.addPlayer("Ann"));
    auto play = [&](const char* kind, int n) {
        h.store.recordPlay({"Ann", kind, n, "2026-03-01T08:00:00Z", "2026-03-01T08:00:30Z", 30, 1,
                            0, 0, true, "completed"});
    };
    for (int n = 1; n <= 3; ++n) play("FIRST 3x3", n);
    for (int n = 1; n <= 9; ++n) play("DOT 3x3", n);
    h.rt.scenes().gotoScene("leaderboard");
    h.tap(452, 288);
    ASSERT_EQ(h.scene(), "progress");
    EXPECT_TRUE(test::showsText(h.rt, "3/12"));
    EXPECT_TRUE(test::showsText(h.rt, "9/9"));
    std::vector<float> done;  // the bars' filled parts, 84 wide when full
    for (DisplayObject* o : test::onScreen(h.rt))
        if (auto* r = dynamic_cast<RectShape*>(o);
            r != nullptr && r->height() == 12 && r->fill().g > 0.7f && r->fill().r < 0.4f)
            done.push_back(r->width());
    std::sort(done.begin(), done.end());
    EXPECT_EQ(done, (std::vector<float>{21, 84}));
    h.png("progress-small-kinds");
}

// The progress screen, reached from the stats screen by its own icon, stays readable with no
// play, one, and ten thousand.
TEST_F(History, TheProgressScreenWithNoneOneAndManyPlays) {
    ASSERT_TRUE(h.store.addPlayer("Bo"));
    ASSERT_TRUE(h.store.addPlayer("Cy"));
    h.rt.scenes().gotoScene("leaderboard");
    h.tap(452, 288);
    ASSERT_EQ(h.scene(), "progress");
    auto* p = dynamic_cast<ProgressScene*>(h.rt.scenes().get("progress"));
    EXPECT_EQ(p->shownPlayer(), "Ann");
    EXPECT_EQ(p->summary().plays, 0);
    tapText("Accuracy");
    EXPECT_TRUE(test::showsText(h.rt, "No puzzles in these weeks"));
    h.png("progress-none");

    // One play, by Bo.
    h.store.recordPlay({"Bo", "DOT 4x4", 3, "2026-03-01T08:00:00Z", "2026-03-01T08:00:40Z", 40, 7,
                        3, 0, true, "completed"});
    h.tap(262, 38);  // the next player
    EXPECT_EQ(p->shownPlayer(), "Bo");
    EXPECT_EQ(p->summary().plays, 1);
    EXPECT_EQ(p->summary().kinds[2].completed, 1);  // DOT 4x4
    EXPECT_EQ(p->summary().kinds[2].kind, "DOT 4x4");
    EXPECT_TRUE(test::showsText(h.rt, "70 % of 10 lines right"));  // the page stays chosen
    tapText("Puzzles");
    EXPECT_TRUE(test::showsText(h.rt, "1/40"));
    EXPECT_TRUE(test::showsText(h.rt, "40 s"));
    h.png("progress-one");

    // Ten thousand plays over eight weeks, by Cy: every kind, with and without visual memory.
    sqlite3_exec(h.store.handleForTests(),
                 "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 9999) "
                 "INSERT INTO play (player, kind, puzzle, started, ended, seconds, "
                 "correct_lines, wrong_lines, memory_seconds, outline, result, uid) SELECT 'Cy', "
                 "CASE i % 5 WHEN 0 THEN 'DOT 3x3' WHEN 1 THEN 'DOT 4x4' WHEN 2 THEN 'DOT 5x5' "
                 "WHEN 3 THEN 'BOX 3x3' ELSE 'BOX 4x4' END, 1 + i % 37, "
                 "strftime('%Y-%m-%dT%H:%M:%SZ', 1772355600 - (i % 56) * 86400 + i % 3600, "
                 "'unixepoch'), '', 20 + i % 90, 5 + i % 4, i % 3, "
                 "CASE WHEN i % 4 = 0 THEN 5 * (1 + i % 3) ELSE 0 END, 1, "
                 "CASE WHEN i % 9 = 0 THEN 'left' ELSE 'completed' END, "
                 "lower(hex(randomblob(16))) FROM n",
                 nullptr, nullptr, nullptr);
    h.tap(262, 38);
    EXPECT_EQ(p->shownPlayer(), "Cy");
    EXPECT_EQ(p->summary().plays, 10000);
    EXPECT_EQ(p->summary().kinds[1].completed, 37);  // DOT 3x3
    EXPECT_EQ(p->summary().kinds[0].completed, 0);   // FIRST 3x3, never played by Cy
    EXPECT_EQ(p->summary().kinds[1].kind, "DOT 3x3");
    // Six kinds' rows and the count under them, all inside the panel (its white ends at 270).
    ASSERT_EQ(test::texts(h.rt, "10000 plays recorded").size(), 1u);
    const TextObj* count = test::texts(h.rt, "10000 plays recorded")[0];
    EXPECT_LE(stagePosition(*count).y + count->height() / 2, 268);
    EXPECT_LT(stagePosition(*test::texts(h.rt, "BOX 4x4")[0]).y + 6,
              stagePosition(*count).y - count->height() / 2);
    int daysPlayed = 0;  // every fourth day of the 28 holds visual-memory plays only
    for (const auto& d : p->summary().days) daysPlayed += d.lines.drawn > 0;
    EXPECT_EQ(daysPlayed, 21);
    EXPECT_GT(p->summary().memory[1].lines.drawn, 0);  // 10 s
    h.png("progress-many");
    tapText("Memory");
    EXPECT_TRUE(test::showsText(h.rt, "10 s"));
    h.png("progress-many-memory");
    tapText("Puzzles");
    h.tap(28, 38);
    EXPECT_EQ(p->shownPlayer(), "Bo");
    h.rt.keyInput(Key::Escape);
    EXPECT_EQ(h.scene(), "leaderboard");
}

// The local time zone for one test, as the TZ variable sets it for the reader.
struct Zone {
    std::string before;
    bool had = false;
    explicit Zone(const char* tz) {
        if (const char* b = std::getenv("TZ")) before = b, had = true;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~Zone() {
        if (had)
            setenv("TZ", before.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
};

PlayRecord play(const std::string& started, int memory, double seconds, const char* result,
                int correct, int wrong) {
    return {"Ann", "DOT 3x3", 1, started, "", seconds, correct, wrong, memory, true, result};
}

// Days are the reader's: a play late in the UTC evening is the next morning ten hours east,
// the four weeks are calendar days even across a clock change, and the zone is named.
TEST(ProgressFigures, DaysAreCountedInTheLocalZone) {
    const std::vector<std::string> kinds = {"DOT 3x3"};
    const std::vector<PlayRecord> late = {play("2026-02-28T23:30:00Z", 0, 40, "completed", 6, 2)};
    {
        Zone z("UTC");
        auto s = summarize(late, kinds, kMorning);
        EXPECT_EQ(s.days.back().day, "2026-03-01");
        EXPECT_EQ(s.days[26].lines.plays, 1);
        EXPECT_EQ(zoneText(kMorning), "UTC");
    }
    {
        Zone z("XYZ-10");
        auto s = summarize(late, kinds, kMorning);
        EXPECT_EQ(s.days.back().day, "2026-03-01");
        EXPECT_EQ(s.days.back().lines.plays, 1);
        EXPECT_EQ(s.days[26].lines.plays, 0);
        EXPECT_EQ(localTime("2026-02-28T23:30:00Z"), "2026-03-01 09:30");
        EXPECT_EQ(zoneText(kMorning), "UTC+10:00 (XYZ)");
    }
    {
        // Half past midnight after the clocks went forward: 24-hour steps back would skip the
        // short day.
        Zone z("CET-1CEST,M3.5.0,M10.5.0/3");
        const std::int64_t now = *isoMs("2026-03-29T22:30:00Z");
        auto s = summarize({}, kinds, now);
        ASSERT_EQ(s.days.size(), static_cast<size_t>(kDays));
        EXPECT_EQ(s.days.back().day, "2026-03-30");
        for (size_t i = 1; i < s.days.size(); ++i)
            EXPECT_EQ(addDays(s.days[i - 1].day, 1), s.days[i].day) << i;
        EXPECT_EQ(zoneText(now), "UTC+02:00 (CEST)");
        EXPECT_EQ(localDayStartMs("2026-03-29"), *isoMs("2026-03-28T23:00:00Z"));
        EXPECT_EQ(localDayStartMs("2026-03-30"), *isoMs("2026-03-29T22:00:00Z"));
    }
    struct Day {
        const char* text;
        bool real;
    };
    for (const Day& d :
         {Day{"2026-02-28", true}, Day{"2026-02-30", false}, Day{"2024-02-29", true},
          Day{"2025-02-29", false}, Day{"1900-02-29", false}, Day{"2000-02-29", true},
          Day{"2026-13-01", false}, Day{"2026-00-10", false}, Day{"2026-1-01", false},
          Day{"2026-01-01x", false}, Day{"tomorrow", false}})
        EXPECT_EQ(isDay(d.text), d.real) << d.text;
    EXPECT_EQ(addDays("2024-02-28", 1), "2024-02-29");
    EXPECT_EQ(addDays("2026-01-01", -1), "2025-12-31");
}

// A visual-memory play left during the study time with no line drawn asked nothing of the
// memory: it is not counted there. Every other memory play is.
TEST(ProgressFigures, PlaysLeftWhileStudyingAreNotMemoryFigures) {
    Zone z("UTC");
    struct Case {
        PlayRecord p;
        int counted;  // plays under the 10 s column
        double drawing;
    };
    const Case cases[] = {
        {play("2026-03-01T08:00:00Z", 10, 6, "left", 0, 0), 0, 0},
        {play("2026-03-01T08:00:00Z", 10, 10, "left", 0, 0), 0, 0},
        {play("2026-03-01T08:00:00Z", 10, 25, "left", 0, 0), 1, 15},  // stopped while drawing
        {play("2026-03-01T08:00:00Z", 10, 25, "left", 1, 2), 1, 15},
        {play("2026-03-01T08:00:00Z", 10, 30, "completed", 5, 1), 1, 20},
        {play("2026-03-01T08:00:00Z", 0, 30, "completed", 5, 1), 0, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.p.seconds) + " " + c.p.result);
        auto s = summarize({c.p}, {"DOT 3x3"}, kMorning);
        EXPECT_EQ(s.memory[1].lines.plays, c.counted);
        EXPECT_EQ(drawingSeconds(c.p), c.drawing);
    }
    auto s = summarize({cases[0].p, cases[4].p}, {"DOT 3x3"}, kMorning);
    EXPECT_EQ(s.memory[1].lines.plays, 1);
    EXPECT_EQ(*s.kinds[0].medianSeconds, 30);
    EXPECT_EQ(*s.kinds[0].medianDrawingSeconds, 20);
    EXPECT_EQ(durationText(41.4), "41 s");
    EXPECT_EQ(durationText(64), "1 min 04 s");
}

// The screen says what its figures mean, names the zone its days are in, and shows how many
// plays stand behind each day.
TEST_F(History, TheProgressScreenSaysWhatItsFiguresMean) {
    Zone z("XYZ-10");
    h.store.recordPlay(
        {"Ann", "DOT 3x3", 1, "2026-02-28T23:30:00Z", "", 52, 6, 2, 10, true, "completed"});
    for (int i = 0; i < 9; ++i)
        h.store.recordPlay(
            {"Ann", "DOT 3x3", 2, "2026-02-20T08:00:00Z", "", 30, 4, 0, 0, true, "completed"});
    h.rt.scenes().gotoScene("progress");
    auto* p = dynamic_cast<ProgressScene*>(h.rt.scenes().get("progress"));
    ASSERT_EQ(p->shownPlayer(), "Ann");
    EXPECT_EQ(p->summary().days.back().day, "2026-03-01");
    const struct {
        const char* page;
        std::vector<const char*> texts;
    } pages[] = {
        {"Puzzles", {"median time", "drawing 30 s", "30 s"}},
        {"Accuracy",
         {"UTC+10:00 (XYZ)", "Accuracy: correct lines among all lines drawn.",
          "grey: plays a day (most 9)"}},
    };
    for (const auto& page : pages) {
        tapText(page.page);
        for (const char* t : page.texts) EXPECT_TRUE(test::showsText(h.rt, t)) << t;
        h.png(std::string("progress-meaning-") + page.page);
    }
}

// Each wrong line of a play is kept as the kind of mistake it was, a line closed again
// included, and a left puzzle's lines never drawn are counted; both in the file.
TEST_F(History, EveryWrongLineOfAPlayIsRecordedAsItsKindOfMistake) {
    h.g.player = "Ann";
    kind = kindByScene(h.g.kinds, "level10 3*3");  // FIRST 3x3: puzzle 21 is the one line 1-5
    ASSERT_EQ(kind->puzzle(21).size(), 1u);
    ASSERT_TRUE(kind->puzzle(21)[0].same({1, 5}));
    auto play = [&] {
        h.g.puzzleToPlay = kind->sceneName;
        h.g.puzzleName = kind->label;
        h.g.levelDiagram = 21;
        h.rt.scenes().gotoScene(kind->sceneName);
    };
    auto closeMarks = [&] {
        for (auto* o : test::onScreen(h.rt))
            if (o->kind() == DisplayObject::Kind::Image &&
                static_cast<ImageObj*>(o)->path() == "close.png") {
                Vec2 m = stagePosition(*o);
                h.tap(m.x, m.y);
                return;
            }
    };
    play();
    segment(3, 5);  // its mirror image, closed again
    closeMarks();
    segment(1, 4);  // a diagonal drawn straight, left on the board
    segment(5, 9);  // a stroke run on past the end
    segment(7, 8);  // nothing like it
    h.tap(20, 310);
    ASSERT_EQ(h.scene(), "levelSelect");

    play();
    segment(2, 6);  // moved by one point, closed again
    closeMarks();
    segment(1, 5);
    h.advance(Runtime::kFrameMs);
    ASSERT_TRUE(scene()->complete());
    h.advance(3000);

    // wrong by kind, mirrored and wrong length on a slant, missing.
    std::vector<std::string> rows;
    sqlite3_exec(
        h.store.handleForTests(),
        "SELECT result, wrong_lines, wrong_length, missed_diagonal, shifted, mirrored, rotated, "
        "other_wrong, wrong_length_slanted, mirrored_slanted, shifted_slanted, missing_lines "
        "FROM play ORDER BY rowid",
        [](void* out, int n, char** v, char**) {
            std::string row;
            for (int i = 0; i < n; ++i) row += (i ? " " : "") + std::string(v[i] ? v[i] : "NULL");
            static_cast<std::vector<std::string>*>(out)->push_back(row);
            return 0;
        },
        &rows, nullptr);
    EXPECT_EQ(rows, (std::vector<std::string>{"left 4 1 1 0 1 0 1 1 1 0 1",
                                              "completed 1 0 0 1 0 0 0 0 0 1 0"}));
    auto plays = h.store.plays("Ann");
    ASSERT_EQ(plays.size(), 2u);
    ASSERT_TRUE(plays[0].mistakes);
    EXPECT_EQ(plays[0].mistakes->wrong[static_cast<size_t>(ErrorClass::Mirrored)], 1);
}

// The adult switches the kinds' column to the mistakes and back; a kind with no counted play
// says so with a dash.
TEST_F(History, TheProgressScreenShowsEachKindsMostFrequentMistake) {
    PlayRecord p{"Ann", "BOX 4x4", 3, "2026-03-01T08:00:00Z", "", 40, 6, 10, 0, true, "completed"};
    p.mistakes = PlayMistakes{};
    p.mistakes->wrong[static_cast<size_t>(ErrorClass::Mirrored)] = 4;
    p.mistakes->slanted[static_cast<size_t>(ErrorClass::Mirrored)] = 3;
    p.mistakes->wrong[static_cast<size_t>(ErrorClass::Other)] = 6;
    h.store.recordPlay(p);
    p.mistakes = std::nullopt;  // one from before mistakes were counted: left out
    h.store.recordPlay(p);
    h.rt.scenes().gotoScene("progress");
    auto* s = dynamic_cast<ProgressScene*>(h.rt.scenes().get("progress"));
    EXPECT_TRUE(test::showsText(h.rt, "Puzzles done"));
    tapText("Mistakes");
    EXPECT_TRUE(s->mistakesShown());
    EXPECT_EQ(test::texts(h.rt, "Mistakes").size(), 2u);  // the tab and the page's title
    EXPECT_FALSE(test::showsText(h.rt, "Puzzles done"));
    const std::string said = "draws other wrong lines in 60 % of wrong lines";
    EXPECT_TRUE(test::showsText(h.rt, said));
    EXPECT_EQ(test::texts(h.rt, "-").size(), h.g.kinds.size() - 1);
    // The sentence stays on the board, inside its white.
    const TextObj* t = test::texts(h.rt, said)[0];
    EXPECT_LE(stagePosition(*t).x + t->width(), 464);
    h.png("progress-mistakes");
    // A tap on the kind gives all of its mistakes, the most frequent first.
    tapText(said);
    EXPECT_TRUE(test::showsText(h.rt, "Mistakes in BOX 4x4"));
    const TextObj* first = test::texts(h.rt, said)[0];
    const TextObj* second =
        test::texts(h.rt, "draws mirror images of diagonals in 30 % of wrong lines")[0];
    EXPECT_LT(stagePosition(*first).y, stagePosition(*second).y);
    EXPECT_TRUE(test::showsText(h.rt,
                                "1 play counted. A wrong line counts once, as the first "
                                "kind it fits."));
    h.png("progress-mistakes-of-a-kind");
    tapText("All kinds");
    EXPECT_FALSE(test::showsText(h.rt, "Mistakes in BOX 4x4"));
    tapText("Puzzles");
    EXPECT_FALSE(s->mistakesShown());
    EXPECT_TRUE(test::showsText(h.rt, "Puzzles done"));
}

// At 480 x 320, the smallest screen, an adult reads every page of the progress screen: no type
// under 10 points, no text over another, all of it inside the board or the screen. The board's
// border is as thick at its sides as at its top and bottom, and at 1920 x 1080 a bar is one
// colour along its length, with no seam.
TEST_F(History, EveryPageOfTheProgressScreenIsLegibleAtTheSmallestScreen) {
    sqlite3_exec(
        h.store.handleForTests(),
        ("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999) "
         "INSERT INTO play (player, kind, puzzle, started, ended, seconds, "
         "correct_lines, wrong_lines, memory_seconds, outline, result, uid, " +
         mistakeColumnList() +
         ") SELECT 'Ann', CASE i % 3 WHEN 0 THEN 'DOT 3x3' WHEN 1 THEN 'BOX 4x4' ELSE "
         "'DOT 5x5' END, 1 + i % 37, strftime('%Y-%m-%dT%H:%M:%SZ', 1772355600 - (i % "
         "27) * 86400, 'unixepoch'), '', 20 + i % 90, 5 + i % 4, i % 3, CASE WHEN i % 4 "
         "= 0 THEN 5 * (1 + i % 5) ELSE 0 END, 1, 'completed', lower(hex(randomblob(16))), "
         "i % 2, i % 3, 1, i % 4, 1, 2, 0, i % 3, 0, i % 2, 0, 1, i % 5 FROM n")
            .c_str(),
        nullptr, nullptr, nullptr);
    h.g.player = "Ann";
    h.rt.scenes().gotoScene("progress");
    h.advance(20);
    struct Page {
        const char* tab;
        const char* then;  // a text tapped after the tab, or nothing
    } pages[] = {{"Puzzles", nullptr},
                 {"Accuracy", nullptr},
                 {"Memory", nullptr},
                 {"Mistakes", nullptr},
                 {"Mistakes", "BOX 4x4"}};
    for (const auto& page : pages) {
        const std::string name = std::string(page.tab) + (page.then ? " of a kind" : "");
        SCOPED_TRACE(name);
        tapText(page.tab);
        if (page.then) {
            tapText(page.then);
            ASSERT_TRUE(test::showsText(h.rt, "Mistakes in BOX 4x4"));
        }
        std::vector<std::pair<TextObj*, Box>> shown;
        for (auto* o : test::onScreen(h.rt)) {
            if (o->kind() != DisplayObject::Kind::Text) continue;
            auto* t = static_cast<TextObj*>(o);
            if (t->text().empty()) continue;
            Vec2 at = stagePosition(*t);
            Box b{at.x - t->anchorX() * t->width(), at.y - t->anchorY() * t->height(), t->width(),
                  t->height()};
            EXPECT_GE(t->size(), 10) << t->text();
            EXPECT_GE(b.x, 0) << t->text();
            EXPECT_LE(b.x + b.w, 480) << t->text();
            // On the board, inside its white (from 35 to 465 across, 70 to 270 down).
            if (b.y > 70 && b.y < 270) {
                EXPECT_GE(b.x, 35) << t->text();
                EXPECT_LE(b.x + b.w, 465) << t->text();
                EXPECT_LE(b.y + b.h, 272) << t->text();
            }
            shown.push_back({t, b});
        }
        for (size_t i = 0; i < shown.size(); ++i)
            for (size_t j = i + 1; j < shown.size(); ++j) {
                const Box &a = shown[i].second, &b = shown[j].second;
                // Touching lines are fine; one over another is not.
                bool over = a.x + 1 < b.x + b.w && b.x + 1 < a.x + a.w && a.y + 2 < b.y + b.h &&
                            b.y + 2 < a.y + a.h;
                EXPECT_FALSE(over) << shown[i].first->text() << " / " << shown[j].first->text();
            }
        h.png("progress-480-" + name, 480, 320);
        h.png("progress-1920-" + name, 1920, 1080);
    }

    // The board's border in content units: its sides as thick as its top and bottom.
    tapText("Puzzles");
    const int W = 1920, H = 1080;
    const float sx = W / 480.f, sy = H / 320.f;
    auto pixels = test::freshDrawing(h.rt.stage(), W, H);
    auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * W + x]; };
    auto blue = [](std::uint32_t p) {  // the border's blue (91, 184, 232)
        int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
        return std::abs(r - 91) < 24 && std::abs(g - 184) < 24 && std::abs(b - 232) < 24;
    };
    auto run = [&](int x, int y, int dx, int dy) {
        while (!blue(at(x, y))) x += dx, y += dy;  // from outside the board to its border
        int n = 0;
        for (; blue(at(x, y)); x += dx, y += dy) ++n;
        return n;
    };
    // Across and down through gaps between the border's dashes.
    const int midY = static_cast<int>(205 * sy), midX = static_cast<int>(260 * sx);
    const float left = run(static_cast<int>(20 * sx), midY, 1, 0) / sx,
                right = run(static_cast<int>(478 * sx), midY, -1, 0) / sx,
                top = run(midX, static_cast<int>(58 * sy), 0, 1) / sy,
                bottom = run(midX, static_cast<int>(282 * sy), 0, -1) / sy;
    EXPECT_NEAR(left, top, 1.0);
    EXPECT_NEAR(right, bottom, 1.0);
    EXPECT_NEAR(left, right, 1.0);

    // A bar that is part done: one colour all along its centre line.
    const RectShape* done = nullptr;
    for (auto* o : test::onScreen(h.rt))
        if (o->kind() == DisplayObject::Kind::Rect) {
            auto* r = static_cast<const RectShape*>(o);
            if (std::abs(r->fill().g - 0.77f) < 0.01f && std::abs(r->fill().r - 0.36f) < 0.01f &&
                r->width() > 20)
                done = r;
        }
    ASSERT_NE(done, nullptr);
    Vec2 origin = stagePosition(*done);
    const int y = static_cast<int>((origin.y + (0.5f - done->anchorY()) * done->height()) * sy);
    const int x0 = static_cast<int>((origin.x - done->anchorX() * done->width()) * sx) + 3,
              x1 = static_cast<int>((origin.x + (1 - done->anchorX()) * done->width()) * sx) - 3;
    std::set<std::uint32_t> colours;
    for (int x = x0; x < x1; ++x) colours.insert(at(x, y));
    EXPECT_EQ(colours.size(), 1u);
}

// "Next" on the menu opens the puzzle the path chooses for the named player, with the
// thresholds set for that child; the guest has no such button and picks by hand.
TEST_F(History, NextOnTheMenuOpensThePuzzleThePathChoosesForThisChild) {
    ASSERT_TRUE(h.store.addPlayer("Bo"));
    const auto* first = kindByScene(h.g.kinds, "level10 3*3");
    kind = first;
    auto toMenu = [&] {
        h.rt.scenes().gotoScene("leaderboard");
        h.rt.scenes().gotoScene("menu");
        h.advance(Runtime::kFrameMs);
    };
    auto tapNext = [&] {
        toMenu();
        h.tap(230, 250);
        h.advance(Runtime::kFrameMs);
    };
    h.g.player = "guest";
    toMenu();
    EXPECT_FALSE(test::showsText(h.rt, "Next"));
    h.tap(230, 250);
    EXPECT_EQ(h.scene(), "menu");

    // A child who never played starts with the easiest puzzle there is.
    h.g.player = "Ann";
    toMenu();
    EXPECT_TRUE(test::showsText(h.rt, "Next"));
    h.png("menu-next");
    tapNext();
    ASSERT_EQ(h.scene(), first->sceneName);
    EXPECT_EQ(h.g.puzzleName, "FIRST 3x3");
    EXPECT_EQ(h.g.levelDiagram, 1);
    scene()->leave();

    // Three plays of the bottom band at 50 %: the child stays by the usual marks, and steps up
    // when the adult set the step-up mark at 50 %.
    const Ladder ladder = makeLadder(rankByDifficulty(h.g.kinds));
    for (const char* who : {"Ann", "Bo"})
        for (int i = 0; i < 3; ++i) {
            const PuzzleRef r = ladder.rungs[static_cast<size_t>(i)].puzzle;
            const auto& k = h.g.kinds[static_cast<size_t>(r.kind)];
            int lines = static_cast<int>(k.puzzle(r.number).size());
            h.store.recordPlay({who, k.label, r.number,
                                "2026-03-01T08:0" + std::to_string(i) + ":00Z", "", 20, lines,
                                lines, 0, true, "completed"});
        }
    ChildPath eager;
    eager.rule.upAt = 0.5;
    eager.rule.downAt = 0.2;
    saveChildPath(h.store, "Bo", eager);
    EXPECT_EQ(loadChildPath(h.store, "Bo"), eager);
    auto bandOf = [&] {
        for (const auto& r : ladder.rungs) {
            const auto& k = h.g.kinds[static_cast<size_t>(r.puzzle.kind)];
            if (k.label == h.g.puzzleName && r.puzzle.number == h.g.levelDiagram) return r.band;
        }
        return -1;
    };
    h.g.player = "Ann";
    tapNext();
    EXPECT_EQ(bandOf(), 0);
    scene()->leave();
    h.g.player = "Bo";
    tapNext();
    EXPECT_EQ(bandOf(), 1);
}

// On the progress screen the adult sets the shown child's marks: a tap moves a mark to the next
// five, round its range, the step-down mark kept under the step-up one; each child their own.
TEST_F(History, TheAdultSetsEachChildsPathMarksOnTheProgressScreen) {
    ASSERT_TRUE(h.store.addPlayer("Bo"));
    h.g.player = "Ann";
    h.rt.scenes().gotoScene("progress");
    auto* p = dynamic_cast<ProgressScene*>(h.rt.scenes().get("progress"));
    auto tapMark = [&](bool up) {
        const TextObj& t = p->pathMark(up);
        Vec2 at = stagePosition(t);
        h.tap(at.x + t.width() / 2, at.y);
    };
    EXPECT_TRUE(test::showsText(h.rt, "Next steps up at"));
    EXPECT_EQ(p->pathMark(true).text(), "85 %");
    EXPECT_EQ(p->pathMark(false).text(), "40 %");
    tapMark(true);
    EXPECT_EQ(h.store.preference(childPathKey("Ann")), "up=90 down=40 memory=0");
    for (int i = 0; i < 3; ++i) tapMark(true);  // 95, 100, then round to the bottom of its range
    EXPECT_EQ(p->pathMark(true).text(), "60 %");
    for (int i = 0; i < 3; ++i) tapMark(false);  // 45, 50, 55
    EXPECT_EQ(p->pathMark(false).text(), "55 %");
    tapMark(false);  // 60 would reach the step-up mark
    EXPECT_EQ(p->pathMark(false).text(), "10 %");
    EXPECT_EQ(loadChildPath(h.store, "Ann").rule.downAt, 0.10);
    h.png("progress-path-marks");
    h.tap(262, 38);  // Bo: untouched
    EXPECT_EQ(p->shownPlayer(), "Bo");
    EXPECT_EQ(p->pathMark(true).text(), "85 %");
    EXPECT_FALSE(h.store.preference(childPathKey("Bo")));
}

// What an adult sets is kept as text that reads back the same; anything else is the defaults.
TEST(ChildPathSettings, StoredTextReadsBackOrFallsToTheDefaults) {
    ChildPath set;
    set.rule.upAt = 0.9;
    set.rule.downAt = 0.3;
    set.memorySeconds = 10;
    EXPECT_EQ(childPathText(set), "up=90 down=30 memory=10");
    EXPECT_EQ(parseChildPath(childPathText(set)), set);
    for (const char* bad :
         {"", "up=90 down=30", "up=90 down=95 memory=0", "up=101 down=30 memory=0",
          "up=90 down=30 memory=7", "up=90 down=-1 memory=0", "up=90 down=30 memory=0x"})
        EXPECT_FALSE(parseChildPath(bad)) << bad;
    // A long name still fits a preference's name, and two names do not share one.
    EXPECT_EQ(childPathKey(std::string(500, 'a')).size(), childPathKey("Ann").size());
    EXPECT_NE(childPathKey("Ann"), childPathKey("ann"));
}

// A save of the schema before the mistakes keeps every play, which reads as never counted
// (not as none), and its new plays are counted.
TEST(HistoryFaults, PlaysFromBeforeTheMistakesOpenAsNeverCounted) {
    test::TempDir dir;
    const std::string path = dir.path + "/dottodot.sqlite";
    fs::copy_file(test::resources() + "/dottodot.sqlite", path);
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    std::string drop;
    for (const char* c : kMistakeColumnNames)
        drop += "ALTER TABLE play DROP COLUMN " + std::string(c) + ";";
    ASSERT_EQ(
        sqlite3_exec(
            db,
            // The schema before the mistakes: nor had it the needs that came after.
            (drop + "ALTER TABLE play DROP COLUMN size; ALTER TABLE play DROP COLUMN contrast;"
                    "ALTER TABLE play DROP COLUMN motion;"
                    "ALTER TABLE play DROP COLUMN drawn_by; ALTER TABLE play DROP COLUMN hand;"
                    "DROP TABLE player_need; PRAGMA user_version = 4;"
                    "INSERT INTO player VALUES ('Ann', '10');"
                    "INSERT INTO play (player, kind, puzzle, started, ended, seconds, "
                    "correct_lines, wrong_lines, memory_seconds, outline, result, uid) "
                    "VALUES ('Ann', 'DOT 3x3', 1, '2026-02-27T09:00:00Z', '', 40, 4, 2, 0, "
                    "1, 'completed', 'u1');")
                .c_str(),
            nullptr, nullptr, nullptr),
        SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);

    {
        GameStore read;  // a tool beside the game: read as it is, not migrated
        ASSERT_EQ(read.openReadOnly(path), "");
        auto plays = read.plays("Ann");
        ASSERT_EQ(plays.size(), 1u);
        EXPECT_EQ(plays[0].wrongLines, 2);
        EXPECT_FALSE(plays[0].mistakes);
    }
    GameStore store;  // the game: brought up to date on opening
    testing::internal::CaptureStdout();
    store.openStore(dir.path, test::resources() + "/dottodot.sqlite", seedSql());
    testing::internal::GetCapturedStdout();
    ASSERT_FALSE(store.inMemory());
    PlayRecord p{"Ann", "DOT 3x3", 2, "2026-02-28T09:00:00Z", "", 30, 3, 1, 0, true, "left"};
    p.mistakes = PlayMistakes{};
    p.mistakes->wrong[static_cast<size_t>(ErrorClass::Rotated)] = 1;
    p.mistakes->missing = 2;
    store.recordPlay(p);
    auto plays = store.plays("Ann");
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_EQ(plays[0].correctLines, 4);
    EXPECT_FALSE(plays[0].mistakes);
    ASSERT_TRUE(plays[1].mistakes);
    EXPECT_EQ(*plays[1].mistakes, *p.mistakes);
    EXPECT_EQ(store.readScore("Ann"), 10);
    // Only the counted play is in the kind's mistakes.
    auto s = summarize(plays, {"DOT 3x3"}, kMorning);
    EXPECT_EQ(s.kinds[0].mistakePlays, 1);
    EXPECT_EQ(mistakeSentences(s.kinds[0].mistakes),
              (std::vector<std::string>{
                  "draws straight lines turned a quarter or half turn in 100 % of wrong lines",
                  "left 2 lines of unfinished puzzles undrawn"}));
}

// What the adult reads: the most frequent first, a mirror image or a turn of a diagonal told
// apart from one of a straight line, equal counts in the classifier's order.
TEST(ProgressFigures, MistakesAreSaidMostFrequentFirst) {
    auto m = [](std::array<int, kMistakeKinds> wrong, std::array<int, kMistakeKinds> slanted,
                int missing) {
        PlayMistakes out;
        out.wrong = wrong;
        out.slanted = slanted;
        out.missing = missing;
        return mistakeSentences(out);
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(m({}, {}, 0), V{});
    EXPECT_EQ(m({0, 0, 0, 10, 0, 0}, {0, 0, 0, 3, 0, 0}, 0),
              (V{"draws mirror images of straight lines in 70 % of wrong lines",
                 "draws mirror images of diagonals in 30 % of wrong lines"}));
    EXPECT_EQ(m({1, 1, 0, 0, 0, 2}, {}, 1),
              (V{"draws other wrong lines in 50 % of wrong lines",
                 "draws lines one point too short or too long in 25 % of wrong lines",
                 "draws diagonals as straight lines in 25 % of wrong lines",
                 "left 1 line of unfinished puzzles undrawn"}));
    EXPECT_EQ(m({0, 0, 1, 0, 3, 0}, {0, 0, 0, 0, 3, 0}, 0),
              (V{"draws diagonals turned a quarter or half turn in 75 % of wrong lines",
                 "draws the right line one point off in 25 % of wrong lines"}));
    // Only lines never drawn.
    EXPECT_EQ(m({}, {}, 3), V{"left 3 lines of unfinished puzzles undrawn"});
}

}  // namespace
}  // namespace qv
