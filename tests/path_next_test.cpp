// What Next does beyond choosing: the path's visual memory from the level an adult chose, and
// the path's view of the plays kept between choices (read once, brought up to date by each play,
// read again when the save's history moves under it).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "puzzle/child_path.h"
#include "puzzle/puzzle_scene.h"
#include "tests/test_support.h"

namespace qv {
namespace {

// The stored text of a child's path, with the level visual memory starts from.
TEST(ChildPathLevel, TheMemoryLevelIsKeptAfterTheMarksAndOlderTextStillReads) {
    struct Case {
        const char* text;
        std::optional<int> seconds, from;  // nothing: not a path's text
    };
    const Case cases[] = {
        {"up=85 down=40 memory=0", 0, 1},  // as written before the level was
        {"up=85 down=40 memory=10", 10, 1},
        {"up=85 down=40 memory=10 from=5", 10, 5},
        {"up=85 down=40 memory=0 from=3", 0, 3},  // memory off, the level kept for later
        {"up=85 down=40 memory=10 from=0", std::nullopt, std::nullopt},
        {"up=85 down=40 memory=10 from=5x", std::nullopt, std::nullopt},
        {"up=85 down=40 memory=10 from=", std::nullopt, std::nullopt},
        {"up=85 down=40 memory=10x", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto p = parseChildPath(c.text);
        ASSERT_EQ(p.has_value(), c.seconds.has_value());
        if (!p) continue;
        EXPECT_EQ(p->memorySeconds, *c.seconds);
        EXPECT_EQ(p->memoryFromLevel, *c.from);
        EXPECT_EQ(childPathText(*p), c.text);
    }
    // Below the level the path's puzzles are plain, from it on in memory; off, the settings say.
    ChildPath p;
    p.memorySeconds = 15;
    p.memoryFromLevel = 3;
    EXPECT_EQ(pathStudySeconds(p, 0), 0);
    EXPECT_EQ(pathStudySeconds(p, 1), 0);
    EXPECT_EQ(pathStudySeconds(p, 2), 15);
    EXPECT_EQ(pathStudySeconds(p, 9), 15);
    p.memorySeconds = 0;
    EXPECT_EQ(pathStudySeconds(p, 9), std::nullopt);
}

struct PathNext : ::testing::Test {
    test::Harness h;
    void SetUp() override {
        h.g.wallClockMs = [] { return std::int64_t{1772355600000}; };
        h.startQuietly();
        h.g.timeronoff = true;
        ASSERT_TRUE(h.store.addPlayer("Ann"));
        h.g.player = "Ann";
    }
    const Ladder& ladder() { return h.g.pathMemo->ladder(); }
    // A play of rung i at the accuracy given, as the store records one.
    void played(size_t i, double accuracy, const std::string& who = "Ann") {
        const PuzzleRef r = ladder().rungs[i].puzzle;
        const auto& k = h.g.kinds[static_cast<size_t>(r.kind)];
        int lines = static_cast<int>(k.puzzle(r.number).size());
        int wrong = static_cast<int>(std::lround(lines / accuracy)) - lines;
        h.store.recordPlay({who, k.label, r.number, "2026-03-01T08:00:00Z", "", 20, lines, wrong, 0,
                            true, "completed"});
    }
    PuzzleScene* tapNext() {
        h.rt.scenes().gotoScene("leaderboard");
        h.rt.scenes().gotoScene("menu");
        h.advance(Runtime::kFrameMs);
        h.tap(230, 250);
        h.advance(Runtime::kFrameMs);
        return dynamic_cast<PuzzleScene*>(h.rt.scenes().get(h.scene()));
    }
    int bandShown() {
        for (const auto& r : ladder().rungs) {
            const auto& k = h.g.kinds[static_cast<size_t>(r.puzzle.kind)];
            if (k.label == h.g.puzzleName && r.puzzle.number == h.g.levelDiagram) return r.band;
        }
        return -1;
    }
};

// With the path's visual memory from level 2, Next opens the bottom band's puzzles plainly even
// when the settings have visual memory on, and the second band's with the path's study time; a
// puzzle picked by hand still follows the settings. With the path's memory off the settings
// decide for Next too.
TEST_F(PathNext, ThePathShowsItsPuzzlesInVisualMemoryFromTheChosenLevel) {
    h.g.memoryonoff = false;  // the settings: visual memory on, 5 s
    h.g.visualTimer = 5;
    PuzzleScene* s = tapNext();
    ASSERT_NE(s, nullptr);
    EXPECT_NE(s->countdown(), nullptr);  // the path leaves it to the settings
    s->leave();

    ChildPath path;
    path.memorySeconds = 10;
    path.memoryFromLevel = 2;
    saveChildPath(h.store, "Ann", path);
    s = tapNext();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(bandShown(), 0);
    EXPECT_EQ(s->countdown(), nullptr);
    EXPECT_TRUE(s->inputOn());
    s->leave();
    EXPECT_EQ(h.store.plays("Ann").back().memorySeconds, 0);

    for (size_t i = 0; i < 3; ++i) played(i, 1.0);
    s = tapNext();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(bandShown(), 1);
    ASSERT_NE(s->countdown(), nullptr);
    EXPECT_FALSE(s->inputOn());
    h.advance(9000);
    EXPECT_FALSE(s->inputOn());  // the path's 10 s, not the settings' 5
    h.advance(1100);
    EXPECT_TRUE(s->inputOn());
    h.png("path-memory", 480, 320);
    s->leave();
    EXPECT_EQ(h.store.plays("Ann").back().memorySeconds, 10);

    // The same puzzle picked by hand, with the settings' visual memory off: plain.
    h.g.memoryonoff = true;
    h.rt.scenes().gotoScene("levelSelect");
    h.rt.scenes().gotoScene(h.g.puzzleToPlay);
    s = dynamic_cast<PuzzleScene*>(h.rt.scenes().get(h.scene()));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->countdown(), nullptr);
}

// The kept view chooses as a fresh read of the save would, after every play, while reading the
// save once; a write by another program, a rename or another child has it read again.
TEST_F(PathNext, TheKeptViewChoosesAsAFreshReadAndIsReadAgainWhenTheSaveMoves) {
    PathMemo& memo = *h.g.pathMemo;
    const ChildPath path;
    auto same = [&](const std::string& who) {
        auto kept = memo.next(h.store, who, path);
        auto fresh = nextForChild(h.g.kinds, h.store.plays(who), path);
        ASSERT_TRUE(kept && fresh);
        EXPECT_EQ(kept->puzzle.kind, fresh->puzzle.kind);
        EXPECT_EQ(kept->puzzle.number, fresh->puzzle.number);
        EXPECT_EQ(kept->band, fresh->band);
        EXPECT_EQ(kept->step, fresh->step);
    };
    // Up three bands, down one, and some plays between the marks.
    const double accuracies[] = {1, 0.9, 0.85, 1, 1, 1, 0.6, 0.7, 1, 1, 1, 0.3, 0.2, 0.4, 0.5};
    same("Ann");
    for (double a : accuracies) {
        auto next = memo.next(h.store, "Ann", path);
        size_t rung = 0;
        while (!(ladder().rungs[rung].puzzle.kind == next->puzzle.kind &&
                 ladder().rungs[rung].puzzle.number == next->puzzle.number))
            ++rung;
        played(rung, a);
        same("Ann");
    }
    EXPECT_EQ(memo.reads(), 1);

    // Another program adds a play of the top of the ladder.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((h.g.files.documentsDir + "/dottodot.sqlite").c_str(), &other),
              SQLITE_OK);
    const PuzzleRef top = ladder().rungs.back().puzzle;
    const std::string sql =
        "INSERT INTO play (player, kind, puzzle, started, ended, seconds, correct_lines, "
        "wrong_lines, memory_seconds, outline, result, uid) VALUES ('Ann', '" +
        h.g.kinds[static_cast<size_t>(top.kind)].label + "', " + std::to_string(top.number) +
        ", '2026-03-01T08:30:00Z', '', 20, 1, 0, 0, 1, 'completed', 'other')";
    ASSERT_EQ(sqlite3_exec(other, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    same("Ann");
    EXPECT_EQ(memo.reads(), 2);
    EXPECT_EQ(memo.next(h.store, "Ann", path)->band, ladder().bands - 1);

    ASSERT_TRUE(h.store.addPlayer("Bo"));
    same("Bo");
    EXPECT_EQ(memo.reads(), 3);
    played(0, 1.0, "Ann");  // not the child kept: read whole when asked about
    ASSERT_TRUE(h.store.renamePlayer("Ann", "Annie"));
    same("Annie");
    EXPECT_EQ(memo.reads(), 4);
}

}  // namespace
}  // namespace qv
