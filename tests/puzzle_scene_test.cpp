#include "puzzle/puzzle_scene.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <limits>

#include "tests/test_support.h"

namespace qv {
namespace {

struct PuzzlePlay : ::testing::Test {
    test::Harness h;
    const PuzzleKind* kind = nullptr;

    void SetUp() override {
        testing::internal::CaptureStdout();
        h.start();
        testing::internal::GetCapturedStdout();
        for (const char* n : {"levelSelect", "level2", "level3", "level4"})
            if (!h.rt.scenes().has(n))
                h.rt.scenes().add(n, [] { return std::make_unique<Scene>(); });
        h.g.memoryonoff = true;  // visual memory off unless a test turns it on
    }
    PuzzleScene* open(const std::string& label, int n, Puzzle replace = {}) {
        for (auto& k : h.g.kinds)
            if (k.label == label) kind = &k;
        if (!replace.empty())
            const_cast<PuzzleKind*>(kind)->data[static_cast<size_t>(n - 1)] = replace;
        h.g.puzzleToPlay = kind->sceneName;
        h.g.levelDiagram = n;
        h.rt.scenes().gotoScene(kind->sceneName);
        return scene();
    }
    PuzzleScene* scene() { return dynamic_cast<PuzzleScene*>(h.rt.scenes().get(kind->sceneName)); }
    Vec2 at(int k) { return pointCentre(*kind, k, Side::Answer); }
    // One stroke through the points, with a position halfway between each pair as a finger would.
    void stroke(const std::vector<int>& pts) {
        std::vector<Vec2> path{at(pts[0])};
        for (size_t i = 1; i < pts.size(); ++i) {
            Vec2 a = at(pts[i - 1]), b = at(pts[i]);
            path.push_back({(a.x + b.x) / 2, (a.y + b.y) / 2});
            path.push_back(b);
        }
        h.drag(path);
    }
    int greenLines() {
        int n = 0;
        for (auto* o : test::onScreen(h.rt))
            if (o->kind() == DisplayObject::Kind::Line &&
                static_cast<LineShape*>(o)->stroke() == Color{0, 1, 0, 1})
                ++n;
        return n;
    }
    std::vector<ImageObj*> marks() {
        std::vector<ImageObj*> out;
        for (auto* o : test::onScreen(h.rt))
            if (o->kind() == DisplayObject::Kind::Image &&
                static_cast<ImageObj*>(o)->path() == "close.png")
                out.push_back(static_cast<ImageObj*>(o));
        return out;
    }
};

const Puzzle kSquareish = {{1, 2}, {2, 3}, {3, 6}, {6, 9}};  // DOT 3x3, four segments

TEST_F(PuzzlePlay, CorrectWrongAndRepeatedLinesAndTheirMarks) {
    auto* s = open("DOT 3x3", 1, kSquareish);
    stroke({1, 2});
    EXPECT_EQ(s->trueLine(), 1);
    EXPECT_EQ(s->noOfLines(), 1);
    stroke({2, 5, 6});  // 2-5 is wrong; the stroke goes on and judges 5-6, wrong too
    EXPECT_EQ(s->noOfLines(), 3);
    EXPECT_EQ(s->wrongLineCount(), 2);
    ASSERT_EQ(marks().size(), 2u);
    EXPECT_EQ(marks()[0]->x(), at(2).x);  // each mark sits on its line's start point
    EXPECT_EQ(marks()[1]->x(), at(5).x);
    stroke({2, 1});  // a repeat of 1-2 leaves nothing and changes nothing
    EXPECT_EQ(s->trueLine(), 1);
    EXPECT_EQ(s->noOfLines(), 3);
    h.tap(at(2).x, at(2).y);  // the mark on point 2 removes 2-5 only
    EXPECT_EQ(s->noOfLines(), 2);
    EXPECT_EQ(s->wrongLineCount(), 2);
    EXPECT_EQ(greenLines(), 1);
    // A tap on a point, a stroke that never leaves its start square, and one begun between points
    // make nothing, even when the last one crosses points later.
    h.tap(at(4).x, at(4).y);
    h.drag({at(4), {at(4).x + 10, at(4).y + 10}, at(4)});
    h.drag({{320, 120}, at(1), at(4), at(7)});
    EXPECT_EQ(s->noOfLines(), 2);
    EXPECT_EQ(test::countKind(h.rt, DisplayObject::Kind::Line), 4 + 2);  // pattern + 1-2 + 5-6
}

TEST_F(PuzzlePlay, TwoMarksOnOnePointRemoveTheUpperLineFirst) {
    auto* s = open("DOT 3x3", 1, kSquareish);
    stroke({5, 4});
    stroke({5, 8});
    std::vector<LineShape*> green;
    for (auto* o : test::onScreen(h.rt))
        if (o->kind() == DisplayObject::Kind::Line && static_cast<LineShape*>(o)->stroke().g == 1)
            green.push_back(static_cast<LineShape*>(o));
    ASSERT_EQ(green.size(), 2u);
    Vec2 second = green[1]->points()[1];
    h.tap(at(5).x, at(5).y);
    ASSERT_EQ(greenLines(), 1);
    for (auto* o : test::onScreen(h.rt))
        if (o->kind() == DisplayObject::Kind::Line && static_cast<LineShape*>(o)->stroke().g == 1) {
            EXPECT_NE(static_cast<LineShape*>(o)->points()[1].y, second.y);  // 5-8 went first
        }
    EXPECT_EQ(s->noOfLines(), 1);
}

TEST_F(PuzzlePlay, TheTraceFollowsTheFingerAndIsClearedOnLiftingAnywhere) {
    open("DOT 3x3", 1, kSquareish);
    int before = test::countKind(h.rt, DisplayObject::Kind::Line);
    h.rt.touch(Phase::Began, at(4).x, at(4).y);
    h.rt.touch(Phase::Moved, 300, 200);
    h.rt.touch(Phase::Moved, 100, 200);  // over the puzzle side: still our stroke
    EXPECT_EQ(test::countKind(h.rt, DisplayObject::Kind::Line), before + 1);
    h.rt.touch(Phase::Ended, 20, 310);  // lifted over the back button: it is not pressed
    EXPECT_EQ(test::countKind(h.rt, DisplayObject::Kind::Line), before);
    EXPECT_EQ(h.scene(), kind->sceneName);
}

TEST_F(PuzzlePlay, CompletionScoresTheNamedPlayerAndLeavesAfterTheKindsDelay) {
    ASSERT_TRUE(h.store.addPlayer("O'Brien"));
    h.g.player = "O'Brien";
    auto* s = open("DOT 3x3", 1, kSquareish);
    for (int i = 0; i < 3; ++i) {  // three wrong lines, each removed again
        stroke({4, 5});
        auto m = marks();
        h.tap(m[0]->x(), m[0]->y());
    }
    stroke({1, 2, 3, 6, 9});
    EXPECT_FALSE(s->complete());
    h.advance(Runtime::kFrameMs);
    EXPECT_TRUE(s->complete());
    EXPECT_FALSE(s->inputOn());
    EXPECT_EQ(h.audio.plays.back().path, h.g.resource("sounds/win.wav"));
    EXPECT_EQ(h.audio.plays.back().channel, 3);
    EXPECT_EQ(h.store.readScore("O'Brien"), 7);
    h.tap(20, 310);  // back during the delay is ignored: exactly one scene change follows
    h.advance(1990);
    EXPECT_EQ(h.scene(), kind->sceneName);
    h.advance(20);
    EXPECT_EQ(h.scene(), "levelSelect");
    EXPECT_EQ(h.g.gamePlayCount, 1);
    EXPECT_EQ(h.rt.scenes().get(kind->sceneName), nullptr);  // discarded
}

// Scores at the 64-bit limits stay there instead of wrapping around to the other end.
TEST_F(PuzzlePlay, ScoresAtTheLimitsHoldThere) {
    struct Case {
        std::string stored;
        int wrong;
        std::string after;
    };
    const Case cases[] = {{"9223372036854775807", 0, "9223372036854775807"},
                          {"9223372036854775800", 0, "9223372036854775807"},
                          {"-9223372036854775808", 12, "-9223372036854775808"},
                          {"1e308", 0, "9223372036854775807"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        h.rt.scenes().gotoScene("levelSelect");
        ASSERT_TRUE(h.store.addPlayer("Max"));
        sqlite3_exec(h.store.handleForTests(),
                     ("UPDATE player SET score = '" + c.stored + "'").c_str(), nullptr, nullptr,
                     nullptr);
        h.g.player = "Max";
        open("DOT 3x3", 1, kSquareish);
        for (int i = 0; i < c.wrong; ++i) stroke({4, 5});
        for (auto m = marks(); !m.empty(); m = marks()) h.tap(m[0]->x(), m[0]->y());
        stroke({1, 2, 3, 6, 9});
        h.advance(Runtime::kFrameMs);
        ASSERT_TRUE(scene()->complete());
        auto rows = h.store.listPlayersByScore();
        EXPECT_EQ(rows.back().score, c.after);
        sqlite3_exec(h.store.handleForTests(), "DELETE FROM player", nullptr, nullptr, nullptr);
        h.advance(3000);
    }
}

// Another program reading the save for a few seconds does not cost the score: it is kept and
// written by a retry once the file is free.
TEST_F(PuzzlePlay, AScoreWrittenWhileTheFileIsBusyLandsOnceItIsFree) {
    ASSERT_TRUE(h.store.addPlayer("Ann"));
    h.g.player = "Ann";
    const std::string path = h.g.files.document(GameStore::kFileName);
    sqlite3* reader = nullptr;
    sqlite3_open(path.c_str(), &reader);
    sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM player;", nullptr, nullptr, nullptr);
    open("DOT 3x3", 1, kSquareish);
    testing::internal::CaptureStderr();
    stroke({1, 2, 3, 6, 9});
    h.advance(Runtime::kFrameMs);
    h.advance(3000);  // retries meet the busy file, quietly
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(h.store.readScore("Ann"), 10);
    sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(reader);
    h.advance(600);
    EXPECT_FALSE(h.store.hasKeptWrites());
    GameStore other;
    ASSERT_TRUE(other.openFile(path));
    EXPECT_EQ(other.readScore("Ann"), 10);
    h.advance(2000);
    EXPECT_FALSE(h.rt.busy());  // and nothing is left retrying
}

TEST_F(PuzzlePlay, TwelveWrongLinesLowerTheScoreAndGuestsTouchNoStore) {
    ASSERT_TRUE(h.store.addPlayer("Ann"));
    h.g.player = "Ann";
    open("DOT 3x3", 1, kSquareish);
    for (int i = 0; i < 12; ++i) stroke({4, 5});
    while (!marks().empty())
        h.tap(marks()[0]->x(), marks()[0]->y());  // each tap frees the top mark
    stroke({1, 2, 3, 6, 9});
    h.advance(2100);
    EXPECT_EQ(h.store.readScore("Ann"), -2);

    h.g.player = "guest";
    h.g.soundonoff = true;
    size_t plays = h.audio.plays.size();
    open("DOT 3x3", 1, kSquareish);
    int statements = h.store.statementsRun();
    stroke({1, 2, 3, 6, 9});
    h.advance(2100);
    EXPECT_EQ(h.store.statementsRun(), statements);
    EXPECT_EQ(h.audio.plays.size(), plays);  // sound off: silent
    EXPECT_EQ(h.scene(), "levelSelect");
}

TEST_F(PuzzlePlay, AWrongLineLeftOnScreenHoldsCompletionUntilItsMarkIsTapped) {
    auto* s = open("DOT 3x3", 1, kSquareish);
    stroke({1, 2, 3, 6, 5});
    stroke({6, 9});
    h.advance(500);
    EXPECT_FALSE(s->complete());
    auto m = marks();
    h.tap(m[0]->x(), m[0]->y());
    h.advance(Runtime::kFrameMs);
    EXPECT_TRUE(s->complete());
}

// An untouched puzzle wants no frame, so the window can sleep while the child thinks; the
// completion check looks again after every stroke and tap, and still finishes the puzzle in the
// frame after its last line.
TEST_F(PuzzlePlay, AnUntouchedPuzzleWantsNoFrameYetItsCheckFollowsEveryChange) {
    auto* s = open("DOT 3x3", 1, kSquareish);
    h.advance(Runtime::kFrameMs);
    EXPECT_FALSE(h.rt.busy());
    EXPECT_EQ(h.rt.wakeAt(), std::numeric_limits<double>::infinity());
    stroke({1, 2, 3});
    EXPECT_EQ(h.rt.wakeAt(), h.rt.now());  // one more look, at the next frame
    h.advance(Runtime::kFrameMs);
    EXPECT_FALSE(h.rt.busy());
    stroke({6, 5});  // wrong; its mark taken away again
    h.advance(Runtime::kFrameMs);
    h.tap(marks()[0]->x(), marks()[0]->y());
    EXPECT_TRUE(h.rt.busy());
    h.advance(Runtime::kFrameMs);
    EXPECT_FALSE(h.rt.busy());
    stroke({3, 6, 9});
    EXPECT_FALSE(s->complete());
    h.advance(Runtime::kFrameMs);
    EXPECT_TRUE(s->complete());
}

TEST_F(PuzzlePlay, DelaysPerKindAndEveryFifthCompletionGoesToARandomGame) {
    struct Case {
        const char* label;
        bool memory;
        double delay;
    };
    const Case cases[] = {{"DOT 3x3", false, 2000},
                          {"DOT 4x4", false, 500},
                          {"BOX 4x4", false, 500},
                          {"BOX 3x3", true, 2000},
                          {"DOT 5x5", false, 500}};
    h.randomQueue = {3};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        h.g.memoryonoff = !c.memory;
        auto* s = open(c.label, 7);
        if (c.memory) h.advance(5000 + Runtime::kFrameMs);
        for (const auto& seg : kind->puzzle(7)) stroke({seg.a, seg.b});
        h.advance(Runtime::kFrameMs);
        ASSERT_TRUE(s->complete());
        if (c.memory) {
            for (auto& l : s->linesMadeForCompate())
                EXPECT_TRUE(l->visible());  // the pattern comes back
        }
        h.advance(c.delay - 40);
        EXPECT_EQ(h.scene(), kind->sceneName);
        h.advance(50);
    }
    EXPECT_EQ(h.g.gamePlayCount, 5);
    EXPECT_EQ(h.scene(), "level3");
    EXPECT_EQ(h.rt.scenes().visited().end()[-2], "level11 5*5");
}

TEST_F(PuzzlePlay, VisualMemoryHidesThePatternAndBackBeforeTheTimerLeavesCleanly) {
    h.g.memoryonoff = false;
    h.g.visualTimer = 5;
    auto* s = open("DOT 3x3", 1, kSquareish);
    stroke({1, 2});
    EXPECT_EQ(s->noOfLines(), 0);  // no drawing while the pattern shows
    h.advance(5000);
    for (auto& l : s->linesMadeForCompate()) EXPECT_FALSE(l->visible());
    stroke({1, 2});
    EXPECT_EQ(s->trueLine(), 1);

    open("DOT 4x4", 2);
    h.tap(20, 310);
    EXPECT_EQ(h.scene(), "levelSelect");
    EXPECT_EQ(h.rt.scenes().get(kind->sceneName), nullptr);
    size_t visits = h.rt.scenes().visited().size();
    h.advance(10000);
    EXPECT_EQ(h.rt.scenes().visited().size(), visits);  // nothing of the left scene acts later
}

// A stroke dragged over the back button stays visible above it, with the pattern timer or without.
TEST_F(PuzzlePlay, TheTraceIsDrawnAboveTheBackButtonInBothModes) {
    for (bool memory : {false, true}) {
        SCOPED_TRACE(memory ? "visual memory" : "pattern shown");
        h.g.memoryonoff = !memory;
        h.g.visualTimer = 5;
        open(memory ? "DOT 4x4" : "DOT 3x3", 1);
        if (memory) h.advance(5000 + Runtime::kFrameMs);
        Vec2 a = at(1);
        h.rt.touch(Phase::Began, a.x, a.y);
        h.rt.touch(Phase::Moved, 20, 310);  // over the back button
        auto drawn = test::onScreen(h.rt);
        auto isBack = [](DisplayObject* o) { return o->tag == DisplayObject::kBackTag; };
        auto isTrace = [](DisplayObject* o) {
            return o->kind() == DisplayObject::Kind::Line &&
                   static_cast<LineShape*>(o)->stroke() == Color{0, 0, 0, 1};
        };
        auto back = std::find_if(drawn.begin(), drawn.end(), isBack);
        auto trace = std::find_if(drawn.rbegin(), drawn.rend(), isTrace);
        ASSERT_NE(back, drawn.end());
        ASSERT_NE(trace, drawn.rend());
        EXPECT_LT(back - drawn.begin(), drawn.rend() - trace - 1);
        h.rt.touch(Phase::Ended, 20, 310);
    }
}

TEST_F(PuzzlePlay, OutlineOffShowsOnlyTheAnswerOutlineAndAFreshEntryStartsClean) {
    h.g.outlineonoff = true;
    auto* s = open("BOX 3x3", 1);
    int thin = 0;
    for (auto* o : test::onScreen(h.rt))
        if (o->kind() == DisplayObject::Kind::Line &&
            static_cast<LineShape*>(o)->strokeWidth() == 1) {
            ++thin;
            EXPECT_GT(static_cast<LineShape*>(o)->points()[0].x, 240);
        }
    EXPECT_EQ(thin, 24);
    int visibleCircles = test::countKind(h.rt, DisplayObject::Kind::Circle);
    EXPECT_EQ(visibleCircles, 16);
    stroke({1, 6});
    stroke({1, 2});
    h.png("puzzle-box3x3");
    h.tap(20, 310);
    h.g.outlineonoff = false;
    s = open("BOX 3x3", 2);
    EXPECT_EQ(s->noOfLines(), 0);
    EXPECT_EQ(s->wrongLineCount(), 0);
    EXPECT_EQ(test::countKind(h.rt, DisplayObject::Kind::Line),
              48 + static_cast<int>(kind->puzzle(2).size()));
}

// Long random touch streams on every kind: nothing breaks, and the counters always agree with
// what is on screen.
TEST_F(PuzzlePlay, RandomTouchStreamsKeepTheCountersConsistent) {
    std::mt19937 rng(7);
    for (const auto& k : h.g.kinds) {
        SCOPED_TRACE(k.label);
        for (int round = 0; round < 4; ++round) {
            auto* s = open(k.label, 1 + static_cast<int>(rng() % 40));
            for (int i = 0; i < 400 && h.scene() == k.sceneName; ++i) {
                float x = static_cast<float>(rng() % 480), y = static_cast<float>(rng() % 320);
                int r = static_cast<int>(rng() % 10);
                Phase p = r == 0   ? Phase::Began
                          : r == 1 ? Phase::Ended
                          : r == 2 ? Phase::Cancelled
                                   : Phase::Moved;
                h.rt.touch(p, x, y);
                if (rng() % 20 == 0) h.advance(Runtime::kFrameMs);
                s = scene();
                if (s == nullptr || s->complete()) break;
                ASSERT_EQ(s->noOfLines(), s->trueLine() + greenLines());
                ASSERT_EQ(static_cast<int>(marks().size()), greenLines());
            }
            h.advance(2500);
            if (h.scene() != "levelSelect") h.rt.scenes().gotoScene("levelSelect");
        }
    }
}

}  // namespace
}  // namespace qv
