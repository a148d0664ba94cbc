/*
 * Plays the game through test::Harness with seeded input and checks what must survive long use.
 * One test throws random touches, typing and time steps at a list of scenes and asks after each
 * event whether the current scene is a known one. The other solves 1,500 puzzles in a row,
 * sampling the live display objects and resident memory after a warm-up and comparing them at the
 * end. Both replace the game's random source with their own generator and keep standard output
 * captured while they run.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "minigames/minigame.h"
#include "platform/alert.h"
#include "tests/test_support.h"

namespace qv {
namespace {

// Takes the second field of statm, the resident pages, and scales it to kilobytes: 2,000 pages of
// 4,096 bytes give 2,000 * 4 = 8,000. If the file cannot be read the result is 0.
long residentKb() {
    std::ifstream f("/proc/self/statm");
    long pages = 0, resident = 0;
    f >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Random touches, taps and typing on every scene: nothing breaks and the game always stays on
// one of its own screens.
TEST(Robustness, RandomTouchStreamsOnEveryScene) {
    test::Harness h;
    testing::internal::CaptureStdout();
    h.start();
    std::mt19937 rng(11);
    // The game draws from the same generator as the touches, so one fixed seed drives the whole
    // run. Both bounds are inclusive.
    h.g.random = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const std::vector<std::string> scenes = {
        "menu",        "puzzleSelect", "levelSelect", "options",     "player",      "leaderboard",
        "information", "level11 3*3",  "level11 4*4", "level11 5*5", "level12 3*3", "level12 4*4",
        "level2",      "level3",       "level4",      "progress"};
    h.g.puzzleToPlay = "level11 3*3";
    h.g.puzzleName = "DOT 3x3";
    for (int round = 0; round < 3; ++round) {
        for (const auto& name : scenes) {
            SCOPED_TRACE(name);
            h.g.levelDiagram = 1 + static_cast<int>(rng() % 40);
            // An alert left by the previous scene's input is closed first, so that the next scene
            // receives the touches.
            if (auto a = Alert::current(h.rt)) a->close();
            h.rt.scenes().gotoScene(name);
            for (int i = 0; i < 300; ++i) {
                // x runs from -10 to 489 and y from -10 to 329, so some touches land at negative
                // positions.
                float x = static_cast<float>(rng() % 500) - 10,
                      y = static_cast<float>(rng() % 340) - 10;
                // Values 6 and 7 fall to the default, making a quarter of the events moves.
                // Nothing pairs them up: a move or an end may come without a beginning.
                switch (rng() % 8) {
                    case 0:
                        h.rt.touch(Phase::Began, x, y);
                        break;
                    case 1:
                        h.rt.touch(Phase::Ended, x, y);
                        break;
                    case 2:
                        h.rt.touch(Phase::Cancelled, x, y);
                        break;
                    case 3:
                        h.tap(x, y);
                        break;
                    case 4:
                        h.rt.textInput(rng() % 2 ? "a" : "\xC3\xA9");
                        break;
                    case 5:
                        h.rt.keyInput(rng() % 3 ? Key::Backspace : Key::Return);
                        break;
                    default:
                        h.rt.touch(Phase::Moved, x, y);
                        break;
                }
                if (rng() % 10 == 0) h.advance(static_cast<double>(rng() % 600));
                ASSERT_TRUE(h.rt.scenes().has(h.scene())) << h.scene();
            }
        }
    }
    testing::internal::GetCapturedStdout();
}

// Many plays and bird-game visits in one run: the display tree and the process stay the same size.
TEST(Robustness, LongSoakKeepsMemoryFlat) {
    test::Harness h;
    testing::internal::CaptureStdout();
    h.start();
    // The flag is inverted: false goes with Visual Memory switched on, so true keeps it off here.
    h.g.memoryonoff = true;
    std::mt19937 rng(5);
    h.g.random = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    long objectsAfterWarmUp = 0, rssAfterWarmUp = 0;
    const int plays = 1500;
    for (int i = 0; i < plays; ++i) {
        const PuzzleKind& k = h.g.kinds[static_cast<size_t>(i) % h.g.kinds.size()];
        h.g.puzzleToPlay = k.sceneName;
        // Diagrams cycle from 1 to 40: play 39 uses 40 and play 40 starts again at 1.
        h.g.levelDiagram = 1 + i % 40;
        h.rt.scenes().gotoScene(k.sceneName);
        h.drag({pointCentre(k, 1, Side::Answer),
                {300, 300},
                pointCentre(k, k.pointCount(), Side::Answer)});
        // Draws each line of the solution, passing through its midpoint so that the drag has a
        // move between its two ends.
        for (const auto& s : k.puzzle(h.g.levelDiagram)) {
            Vec2 a = pointCentre(k, s.a, Side::Answer), b = pointCentre(k, s.b, Side::Answer);
            h.drag({a, {(a.x + b.x) / 2, (a.y + b.y) / 2}, b});
        }
        auto* scene = h.rt.scenes().get(k.sceneName);
        // Remove the wrong line, if the first drag made one.
        for (auto* o : test::onScreen(h.rt))
            if (o->kind() == DisplayObject::Kind::Image &&
                static_cast<ImageObj*>(o)->path() == "close.png") {
                Vec2 p = stagePosition(*o);
                h.tap(p.x, p.y);
                // Stops after one tap, so no pointer gathered before the tap is used after it.
                break;
            }
        // The solved puzzle needs time to leave its scene; the next check fails if it is still
        // showing.
        h.advance(2100);
        ASSERT_NE(h.scene(), k.sceneName)
            << "puzzle " << h.g.levelDiagram << " of " << k.label << " did not end";
        (void)scene;
        if (h.scene() != "levelSelect") {  // a bird game: play it out by tapping a bird
            h.tap(240, 130);
            h.advance(14000);
            h.rt.scenes().gotoScene("levelSelect");
        }
        // Sampled after 201 plays, when each kind has had time to load what it keeps.
        if (i == 200) {
            objectsAfterWarmUp = DisplayObject::liveCount();
            rssAfterWarmUp = residentKb();
        }
    }
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(h.g.gamePlayCount, plays);
    // 1,299 plays follow the sample, so even one object leaked per play would exceed the allowance
    // of 300.
    EXPECT_LT(DisplayObject::liveCount(), objectsAfterWarmUp + 300);
#ifndef __SANITIZE_ADDRESS__  // the sanitizer's quarantine holds freed memory on purpose
    // The allowance is 8 MB, roughly 6 KB for each play after the sample.
    EXPECT_LT(residentKb(), rssAfterWarmUp + 8 * 1024);
#else
    (void)rssAfterWarmUp;
#endif
}

}  // namespace
}  // namespace qv
