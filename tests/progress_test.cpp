// The progress screen: its Puzzles, Accuracy and Memory pages with none, one and many plays,
// the figures behind them counted in the reader's days, what they say they mean, and every page
// legible at the smallest screen. The Mistakes page and the path's marks have files of their own.
#include "store/progress.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <set>

#include "screens/progress_scene.h"
#include "tests/history_fixture.h"

namespace qv {
namespace {

using test::History;
using test::kMorning;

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

}  // namespace
}  // namespace qv
