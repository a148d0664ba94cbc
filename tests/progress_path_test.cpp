// The child's path through the puzzles: Next on the menu opening the puzzle it chooses, and the
// marks the adult sets for each child on the progress screen.
#include <gtest/gtest.h>

#include "puzzle/child_path.h"
#include "puzzle/practice_path.h"
#include "screens/progress_scene.h"
#include "tests/history_fixture.h"

namespace qv {
namespace {

using test::History;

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

}  // namespace
}  // namespace qv
