/*
 * Checks how the next practice puzzle is picked from a ladder of puzzles ranked by difficulty and
 * cut into bands. Stored play records become path plays with an accuracy, and the latest plays at
 * the child's current band decide whether to go up, down or stay. The first two tests use small
 * made-up ladders, so every expected number can be worked out by hand. The last two load the
 * shipped puzzle files, and the final one feeds each chosen puzzle back into the history as a
 * play.
 */
#include "puzzle/practice_path.h"

#include <gtest/gtest.h>

#include <set>

#include "puzzle/puzzle_set.h"
#include "tests/test_support.h"

namespace qv {
namespace {

// Nine puzzles of one kind, numbered by difficulty, in bands of three: 1-3, 4-6, 7-9.
Ladder nine() {
    // Puzzle number i has difficulty i and kind 0, so its band is (i - 1) / 3. The expected values
    // below rest on this.
    std::vector<RankedPuzzle> r;
    for (int i = 1; i <= 9; ++i) r.push_back({{0, i}, static_cast<double>(i)});
    return makeLadder(r, 3);
}

// An empty accuracy stands for a play with no line drawn. The kind comes last and defaults to the
// ladder's only kind, so a case names it only to refer to a puzzle off the ladder.
struct P {
    int number;
    std::optional<double> accuracy;
    int kind = 0;
};

// Keeps the order given, which matters because the path judges the latest plays.
std::vector<PathPlay> plays(const std::vector<P>& ps) {
    std::vector<PathPlay> out;
    for (const auto& p : ps) out.push_back({{p.kind, p.number}, p.accuracy});
    return out;
}

TEST(PracticePath, HistoriesAndThePuzzleChosenNext) {
    struct Case {
        const char* what;
        std::vector<P> history;  // oldest first
        int next;
        Step step;
        // Left out, the usual marks apply. Given, it reads step-up mark, step-down mark, then the
        // number of plays judged.
        StepRule rule = {};
    };
    const auto none = std::nullopt;
    // The plays are judged by their average, and both marks are inclusive: 0.3, 0.4 and 0.5
    // average 0.4 and step down, while 0.85, 0.85 and 0.84 average about 0.847 and stay. Within
    // the chosen band an unplayed puzzle goes first, then the one played longest ago: after 2, 1,
    // 3 and a fall from the band above, puzzle 2 is next.
    const Case cases[] = {
        {"a new child starts at the bottom", {}, 1, Step::Start},
        {"one play is too few to judge", {{1, 1.0}}, 2, Step::Same},
        {"two plays are too few", {{1, 1.0}, {2, 1.0}}, 3, Step::Same},
        {"three good plays step up", {{1, 1.0}, {2, 0.9}, {3, 0.85}}, 4, Step::Up},
        {"85 % exactly steps up", {{1, 0.85}, {2, 0.85}, {3, 0.85}}, 4, Step::Up},
        {"just under 85 % stays, on the one played longest ago",
         {{1, 0.85}, {2, 0.85}, {3, 0.84}},
         1,
         Step::Same},
        {"only the last three count", {{1, 0.0}, {2, 1.0}, {3, 1.0}, {1, 1.0}}, 4, Step::Up},
        {"plays before a step up do not count at the new band",
         {{1, 1.0}, {2, 1.0}, {3, 1.0}, {4, 1.0}, {5, 1.0}},
         6,
         Step::Same},
        {"three good plays at the new band step up again",
         {{1, 1.0}, {2, 1.0}, {3, 1.0}, {4, 1.0}, {5, 1.0}, {6, 0.9}},
         7,
         Step::Up},
        {"40 % exactly steps down", {{4, 0.3}, {5, 0.4}, {6, 0.5}}, 1, Step::Down},
        {"down goes to the band's puzzle played longest ago",
         {{2, 1.0}, {1, 1.0}, {3, 0.5}, {4, 0.2}, {5, 0.2}, {6, 0.2}},
         2,
         Step::Down},
        {"just over 40 % stays", {{4, 0.41}, {5, 0.41}, {6, 0.41}}, 4, Step::Same},
        {"between the marks the band's unplayed puzzles come first, easiest first",
         {{3, 0.6}, {3, 0.6}, {3, 0.6}},
         1,
         Step::Same},
        {"a play at another band breaks the run", {{4, 1.0}, {1, 1.0}, {2, 1.0}}, 3, Step::Same},
        {"plays before a visit to another band do not count on return",
         {{1, 1.0}, {4, 0.5}, {2, 1.0}, {3, 1.0}},
         1,
         Step::Same},
        {"a play with no line drawn neither counts nor breaks the run",
         {{1, 1.0}, {2, none}, {3, 1.0}, {2, 1.0}},
         4,
         Step::Up},
        {"plays of puzzles not on the ladder are passed over",
         {{1, 1.0}, {2, 1.0}, {3, 1.0}, {1, 0.0, 7}},
         4,
         Step::Up},
        {"the top band stays at the top", {{7, 1.0}, {8, 1.0}, {9, 1.0}}, 7, Step::AtTop},
        {"the bottom band stays at the bottom", {{1, 0.1}, {2, 0.0}, {3, 0.2}}, 1, Step::AtBottom},
        {"a child's own marks", {{1, 0.7}, {2, 0.8}, {3, 0.75}}, 4, Step::Up, {0.7, 0.3, 3}},
        {"a child's own window of one play", {{1, 0.2}, {2, 1.0}}, 4, Step::Up, {0.85, 0.4, 1}},
        {"a window of none is taken as one", {{1, 1.0}}, 4, Step::Up, {0.85, 0.4, 0}},
        {"a last play at a harder band is where the path goes on",
         {{1, 1.0}, {2, 1.0}, {8, 0.6}},
         7,
         Step::Same},
    };
    const Ladder l = nine();
    ASSERT_EQ(l.bands, 3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto n = nextPuzzle(l, plays(c.history), c.rule);
        ASSERT_TRUE(n);
        EXPECT_EQ(n->puzzle.number, c.next);
        EXPECT_EQ(n->puzzle.kind, 0);
        EXPECT_EQ(n->step, c.step);
        // Integer division gives the zero-based band: puzzle 4 is in band 1, puzzle 9 in band 2.
        EXPECT_EQ(n->band, (c.next - 1) / 3);
    }
    // With no rungs there is nothing to choose, whatever the history holds.
    EXPECT_FALSE(nextPuzzle(Ladder{}, plays({{1, 1.0}})));
}

TEST(PracticePath, BandsNeverSplitEqualDifficultiesNorLeaveAStubAtTheTop) {
    struct Case {
        std::vector<double> difficulties;
        int bandSize;
        std::vector<int> bands;
    };
    // A band closes once it has reached its size and the difficulty changes. With size 4 the three
    // 1s are too few, so both 2s join them and make five. With size 2 the lone 4 at the end is
    // exactly half a band, so it keeps a band of its own.
    const Case cases[] = {
        {{1, 2, 3, 4, 5, 6}, 2, {0, 0, 1, 1, 2, 2}},
        {{1, 1, 1, 2, 2, 3, 3, 3, 3, 4}, 2, {0, 0, 0, 1, 1, 2, 2, 2, 2, 3}},
        // The last puzzle alone would be under half a band: it joins the band below.
        {{1, 1, 1, 2, 2, 3, 3, 3, 3, 4}, 4, {0, 0, 0, 0, 0, 1, 1, 1, 1, 1}},
        {{5, 5, 5}, 2, {0, 0, 0}},
        {{}, 3, {}},
    };
    for (const auto& c : cases) {
        std::vector<RankedPuzzle> r;
        for (size_t i = 0; i < c.difficulties.size(); ++i)
            r.push_back({{0, static_cast<int>(i) + 1}, c.difficulties[i]});
        Ladder l = makeLadder(r, c.bandSize);
        std::vector<int> got;
        for (const auto& g : l.rungs) got.push_back(g.band);
        EXPECT_EQ(got, c.bands);
        // Bands count from 0, so their number is the last one plus 1. The empty case is split off
        // because back() on an empty vector is undefined.
        EXPECT_EQ(l.bands, c.bands.empty() ? 0 : c.bands.back() + 1);
    }
}

TEST(PracticePath, RecordedPlaysAsThePathSeesThem) {
    auto kinds = makeKinds(test::resources() + "/puzzles/kinds.txt");
    loadPuzzleSets(kinds, test::resources() + "/puzzles");
    int dot = -1;  // found by its label: the kinds' order is data
    for (size_t k = 0; k < kinds.size(); ++k)
        if (kinds[k].label == "DOT 3x3") dot = static_cast<int>(k);
    // Must stop the test here, since -1 cast to size_t would index far outside the kinds.
    ASSERT_GE(dot, 0);
    // The accuracies expected below divide by these four lines.
    ASSERT_EQ(kinds[static_cast<size_t>(dot)].puzzle(1).size(), 4u);
    struct Case {
        const char* what;
        std::string kind;
        int puzzle, correct, wrong;
        std::string result;
        int kindIndex;
        std::optional<double> accuracy;
    };
    // Accuracy is the right lines over the puzzle's lines plus the wrong ones: 4 / (4 + 1) = 0.8,
    // and 1 / (4 + 2) for the third case. Right lines are capped at the puzzle's four, so 9 still
    // gives 1.0. A play with no line at all has no accuracy rather than 0, which would count as a
    // failure. An unknown kind or puzzle number gets kind -1, which matches no rung.
    const Case cases[] = {
        {"completed with a wrong line", "DOT 3x3", 1, 4, 1, "completed", dot, 0.8},
        {"left halfway, nothing wrong", "DOT 3x3", 1, 2, 0, "left", dot, 0.5},
        {"left with more wrong than right", "DOT 3x3", 1, 1, 2, "left", dot, 1.0 / 6},
        {"opened and left at once", "DOT 3x3", 1, 0, 0, "left", dot, std::nullopt},
        {"more right lines than the puzzle has", "DOT 3x3", 1, 9, 0, "completed", dot, 1.0},
        {"a kind no longer shipped", "TRIANGLES", 1, 4, 0, "completed", -1, std::nullopt},
        {"a puzzle past the set", "DOT 3x3", 41, 4, 0, "completed", -1, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlayRecord r;
        r.kind = c.kind, r.puzzle = c.puzzle, r.correctLines = c.correct, r.wrongLines = c.wrong;
        r.result = c.result;
        auto p = pathPlays({r}, kinds);
        ASSERT_EQ(p.size(), 1u);
        EXPECT_EQ(p[0].puzzle.kind, c.kindIndex);
        EXPECT_EQ(p[0].puzzle.number, c.puzzle);
        // Stops on a mismatch, so the dereference below never meets an empty value.
        ASSERT_EQ(p[0].accuracy.has_value(), c.accuracy.has_value());
        if (c.accuracy) {
            EXPECT_DOUBLE_EQ(*p[0].accuracy, *c.accuracy);
        }
    }
}

// On the shipped puzzles: a child who gets everything right climbs a band every three plays and
// meets a new puzzle each time; one who gets nothing right ends at the bottom and stays there.
TEST(PracticePath, WalksTheShippedLadder) {
    auto kinds = makeKinds(test::resources() + "/puzzles/kinds.txt");
    loadPuzzleSets(kinds, test::resources() + "/puzzles");
    Ladder l = makeLadder(rankByDifficulty(kinds));
    ASSERT_EQ(l.rungs.size(), kinds.size() * kPuzzlesPerKind);
    ASSERT_GE(l.bands, 15);
    // Neighbours in different bands must differ in difficulty, otherwise equal puzzles would have
    // been split.
    for (size_t i = 1; i < l.rungs.size(); ++i)
        if (l.rungs[i].band != l.rungs[i - 1].band) {
            EXPECT_LT(l.rungs[i - 1].difficulty, l.rungs[i].difficulty);
        }

    std::vector<PathPlay> h;
    std::set<std::pair<int, int>> seen;
    // Three perfect plays fill each band's window, so play i falls in band i / 3: plays 0 to 2 in
    // band 0, play 3 in band 1. The insert fails if a puzzle is offered twice.
    for (int i = 0; i < 3 * l.bands; ++i) {
        auto n = nextPuzzle(l, h);
        ASSERT_TRUE(n);
        EXPECT_EQ(n->band, std::min(i / 3, l.bands - 1)) << "play " << i;
        EXPECT_TRUE(seen.insert({n->puzzle.kind, n->puzzle.number}).second) << "play " << i;
        h.push_back({n->puzzle, 1.0});
    }
    EXPECT_EQ(nextPuzzle(l, h)->step, Step::AtTop);

    // A band takes at most three failed plays to leave, so 3 * bands would reach the bottom. Twice
    // that also shows that the path stays there.
    for (int i = 0; i < 6 * l.bands; ++i) {
        auto n = nextPuzzle(l, h);
        h.push_back({n->puzzle, 0.0});
    }
    auto n = nextPuzzle(l, h);
    EXPECT_EQ(n->band, 0);
    EXPECT_EQ(n->step, Step::AtBottom);
}

}  // namespace
}  // namespace qv
