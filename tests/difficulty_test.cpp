#include "puzzle/difficulty.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "puzzle/puzzle_set.h"
#include "tests/test_support.h"

namespace qv {
namespace {

// Points on a 3 x 3 grid:  1 2 3 / 4 5 6 / 7 8 9.
TEST(Difficulty, CountsWhatMakesAPuzzleHard) {
    struct Case {
        const char* what;
        Puzzle p;
        int n;
        int straight, diagonals, longSteps;
        int straightOn, diagonalsOn, longStepsOn;
        int pieces, crossings;
    };
    const Case cases[] = {
        {"a line", {{1, 2}}, 3, 1, 0, 0, 0, 0, 0, 1, 0},
        {"a corner", {{1, 2}, {2, 5}}, 3, 2, 0, 0, 0, 0, 0, 1, 0},
        {"a roof", {{4, 2}, {2, 6}}, 3, 0, 2, 0, 0, 0, 0, 1, 0},
        {"a whole row", {{1, 2}, {2, 3}}, 3, 2, 0, 0, 1, 0, 0, 1, 0},
        {"a row given from its ends inwards", {{1, 2}, {4, 3}, {3, 2}}, 4, 3, 0, 0, 2, 0, 0, 1, 0},
        {"an X crosses once", {{1, 5}, {2, 4}}, 3, 0, 2, 0, 0, 0, 0, 2, 1},
        // Meets at the middle point: two runs, no crossing.
        {"a big X", {{1, 5}, {5, 9}, {3, 5}, {5, 7}}, 3, 0, 4, 0, 0, 2, 0, 1, 0},
        {"two stripes", {{1, 2}, {2, 3}, {7, 8}, {8, 9}}, 3, 4, 0, 0, 2, 0, 0, 2, 0},
        {"a long step", {{1, 6}}, 3, 0, 0, 1, 0, 0, 0, 1, 0},
        {"long steps crossing", {{1, 6}, {3, 4}}, 3, 0, 0, 2, 0, 0, 0, 2, 1},
        {"parallel slants", {{1, 5}, {2, 6}}, 3, 0, 2, 0, 0, 0, 0, 2, 0},
        {"a slant turning back is no run", {{1, 5}, {5, 3}}, 3, 0, 2, 0, 0, 0, 0, 1, 0},
        // 4 x 4 (1 2 3 4 / 5 6 7 8 / ...): a long step across a diagonal's middle; 5 x 5: a run of
        // two long steps.
        {"a long step over a diagonal", {{1, 7}, {2, 5}}, 4, 0, 1, 1, 0, 0, 0, 2, 1},
        {"a run of long steps", {{1, 8}, {8, 15}}, 5, 0, 0, 2, 0, 0, 1, 1, 0},
        {"no lines", {}, 3, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto f = difficultyFeatures(c.p, c.n);
        EXPECT_EQ(f.straight, c.straight);
        EXPECT_EQ(f.diagonals, c.diagonals);
        EXPECT_EQ(f.longSteps, c.longSteps);
        EXPECT_EQ(f.straightOn, c.straightOn);
        EXPECT_EQ(f.diagonalsOn, c.diagonalsOn);
        EXPECT_EQ(f.longStepsOn, c.longStepsOn);
        EXPECT_EQ(f.pieces, c.pieces);
        EXPECT_EQ(f.crossings, c.crossings);
    }
}

TEST(Difficulty, OrdersShapesAsATherapistWould) {
    const Puzzle line{{1, 2}}, vertical{{2, 5}}, corner{{1, 2}, {2, 5}}, roof{{4, 2}, {2, 6}};
    EXPECT_EQ(difficulty(line, 3), difficulty(vertical, 3));
    EXPECT_LT(difficulty(line, 3), difficulty(corner, 3));
    EXPECT_LT(difficulty(corner, 3), difficulty(roof, 3));
    // A row drawn through in one stroke is easier than a corner, harder than one line.
    EXPECT_LT(difficulty(line, 3), difficulty(Puzzle{{1, 2}, {2, 3}}, 3));
    EXPECT_LT(difficulty(Puzzle{{1, 2}, {2, 3}}, 3), difficulty(corner, 3));
    // The same two lines apart are harder than joined, and an X harder than a roof.
    EXPECT_LT(difficulty(corner, 3), difficulty(Puzzle{{1, 2}, {6, 9}}, 3));
    EXPECT_LT(difficulty(roof, 3), difficulty(Puzzle{{1, 5}, {2, 4}}, 3));
    // The same shape on a bigger grid is harder to place.
    EXPECT_LT(difficulty(line, 3), difficulty(line, 5));
    // The hardest two lines a 3 x 3 grid holds (two long steps crossing, apart) are still easier
    // than twelve straight lines in one piece on a 5 x 5 grid (its top row, left column and
    // bottom row).
    const Puzzle twelve{{1, 2},   {2, 3},   {3, 4},   {4, 5},   {1, 6},   {6, 11},
                        {11, 16}, {16, 21}, {21, 22}, {22, 23}, {23, 24}, {24, 25}};
    ASSERT_EQ(twelve.size(), 12u);
    ASSERT_EQ(difficultyFeatures(twelve, 5).pieces, 1);
    EXPECT_LT(difficulty(Puzzle{{1, 6}, {3, 4}}, 3), difficulty(twelve, 5));
}

struct Shipped {
    std::vector<PuzzleKind> kinds;
    std::vector<RankedPuzzle> ranked;
    Shipped() {
        kinds = makeKinds(test::resources() + "/puzzles/kinds.txt");
        loadPuzzleSets(kinds, test::resources() + "/puzzles");
        ranked = rankByDifficulty(kinds);
    }
    double mean(const std::string& label) const {
        double sum = 0;
        int n = 0;
        for (const auto& r : ranked)
            if (kinds[static_cast<size_t>(r.puzzle.kind)].label == label) sum += r.difficulty, ++n;
        return n ? sum / n : 0;
    }
};

TEST(Difficulty, OrdersTheShippedPuzzlesSensibly) {
    Shipped s;
    ASSERT_EQ(s.ranked.size(), s.kinds.size() * kPuzzlesPerKind);  // every puzzle of every kind
    for (size_t i = 1; i < s.ranked.size(); ++i) {
        const auto &a = s.ranked[i - 1], &b = s.ranked[i];
        ASSERT_LE(a.difficulty, b.difficulty);
        // Equal figures keep the kinds' order and the puzzles' numbers.
        if (a.difficulty == b.difficulty) {
            EXPECT_TRUE(a.puzzle.kind < b.puzzle.kind ||
                        (a.puzzle.kind == b.puzzle.kind && a.puzzle.number < b.puzzle.number));
        }
    }
    // The ten easiest are on the smallest grid, the ten hardest on the biggest.
    for (size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(s.kinds[static_cast<size_t>(s.ranked[i].puzzle.kind)].pointsPerRow, 3) << i;
        EXPECT_EQ(s.kinds[static_cast<size_t>(s.ranked[s.ranked.size() - 1 - i].puzzle.kind)]
                      .pointsPerRow,
                  5)
            << i;
    }
    // On the whole, a kind on a bigger grid is harder.
    EXPECT_LT(s.mean("DOT 3x3"), s.mean("DOT 4x4"));
    EXPECT_LT(s.mean("DOT 3x3"), s.mean("BOX 3x3"));
    EXPECT_LT(s.mean("DOT 4x4"), s.mean("DOT 5x5"));
    EXPECT_LT(s.mean("BOX 3x3"), s.mean("BOX 4x4"));
    // Within a kind, a puzzle holding all of another's lines and more ranks above it.
    for (const auto& k : s.kinds)
        for (int i = 1; i <= kPuzzlesPerKind; ++i)
            for (int j = 1; j <= kPuzzlesPerKind; ++j) {
                const Puzzle &a = k.puzzle(i), &b = k.puzzle(j);
                if (i == j || a.size() >= b.size()) continue;
                bool inside = true;
                for (const auto& x : a) {
                    bool found = false;
                    for (const auto& y : b) found |= x.same(y);
                    inside &= found;
                }
                if (inside) {
                    EXPECT_LT(difficulty(a, k.pointsPerRow), difficulty(b, k.pointsPerRow));
                }
            }
}

// The ladder as contact sheets, 40 a page, easiest first, each labelled with its kind, number
// and figure, to look over (build/screens/puzzles-by-difficulty-*.png).
TEST(Difficulty, ContactSheetsSortedByDifficulty) {
    test::Harness h;
    Shipped s;
    for (size_t page = 0; page * 40 < s.ranked.size(); ++page) {
        std::vector<test::SheetCell> cells;
        for (size_t i = page * 40; i < std::min(s.ranked.size(), page * 40 + 40); ++i) {
            const auto& r = s.ranked[i];
            const PuzzleKind& k = s.kinds[static_cast<size_t>(r.puzzle.kind)];
            char label[64];
            std::snprintf(label, sizeof label, "%c%s %d: %g", k.label[0], k.label.substr(4).c_str(),
                          r.puzzle.number, r.difficulty);
            cells.push_back({&k, r.puzzle.number, label});
        }
        auto out =
            test::contactSheet(h, cells, "puzzles-by-difficulty-" + std::to_string(page + 1));
        EXPECT_TRUE(std::filesystem::exists(out));
    }
}

}  // namespace
}  // namespace qv
