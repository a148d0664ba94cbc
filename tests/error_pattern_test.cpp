#include "puzzle/error_pattern.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "puzzle/puzzle_set.h"
#include "tests/test_support.h"

namespace qv {
namespace {

using EC = ErrorClass;

// Points on a 5 x 5 grid:       On a 3 x 3 grid:
//    1  2  3  4  5                 1 2 3
//    6  7  8  9 10                 4 5 6
//   11 12 13 14 15                 7 8 9
//   16 17 18 19 20
//   21 22 23 24 25
struct Case {
    const char* what;
    int n;
    Puzzle pattern;
    Segment wrong;
    std::vector<EC> fits;  // every class it fits, in order of precedence
};

TEST(ErrorPatterns, EachClassOnItsOwn) {
    const Case cases[] = {
        {"overshoot drawn in one go, past the end", 5, {{7, 8}}, {7, 9}, {EC::WrongLength}},
        {"one point short of a line two steps long", 5, {{7, 9}}, {7, 8}, {EC::WrongLength}},
        {"one point short, from the other end", 5, {{7, 9}}, {9, 8}, {EC::WrongLength}},
        {"slant along its step, past the end", 5, {{7, 13}}, {7, 19}, {EC::WrongLength}},

        {"diagonal drawn along a row from its end", 5, {{7, 13}}, {7, 8}, {EC::MissedDiagonal}},
        {"diagonal drawn down a column from its end", 5, {{7, 13}}, {7, 12}, {EC::MissedDiagonal}},
        {"diagonal drawn from its other end", 5, {{7, 13}}, {13, 8}, {EC::MissedDiagonal}},
        {"long step drawn part way along its box", 5, {{7, 14}}, {7, 8}, {EC::MissedDiagonal}},
        {"long step drawn spanning its box", 5, {{7, 14}}, {7, 9}, {EC::MissedDiagonal}},
        {"long step's box side from the far end", 5, {{7, 14}}, {14, 12}, {EC::MissedDiagonal}},

        {"moved down one point", 5, {{7, 8}}, {12, 13}, {EC::Shifted}},
        {"moved one point on a diagonal", 5, {{7, 8}}, {13, 14}, {EC::Shifted}},
        {"a diagonal moved right", 5, {{7, 13}}, {8, 14}, {EC::Shifted}},
        {"a long step moved up", 5, {{7, 14}}, {2, 9}, {EC::Shifted}},

        {"slant drawn the other way in place", 5, {{7, 13}}, {8, 12}, {EC::Mirrored}},
        {"reflected left-right across the grid", 5, {{6, 12}}, {10, 14}, {EC::Mirrored}},
        {"reflected top-bottom across the grid", 5, {{1, 2}}, {21, 22}, {EC::Mirrored}},
        {"long step drawn the other way in place", 5, {{6, 13}}, {8, 11}, {EC::Mirrored}},

        {"a quarter turn", 5, {{1, 2}}, {5, 10}, {EC::Rotated}},
        {"a quarter turn the other way", 5, {{1, 2}}, {21, 16}, {EC::Rotated}},
        {"a half turn", 5, {{6, 12}}, {20, 14}, {EC::Rotated}},
        {"a diagonal's quarter turn", 5, {{6, 12}}, {4, 8}, {EC::Rotated}},

        {"moved by three points", 5, {{7, 8}}, {22, 23}, {EC::Other}},
        {"past the corner of the diagonal's box", 5, {{7, 13}}, {7, 9}, {EC::Other}},
        {"on the box's side but at neither end", 5, {{7, 14}}, {8, 9}, {EC::Other}},
        {"a straight line has no box to miss", 5, {{7, 8}}, {7, 12}, {EC::Other}},
        {"a point outside the grid", 3, {{1, 2}}, {1, 10}, {EC::Other}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(fittingClasses(c.pattern, c.wrong, c.n), c.fits);
        EXPECT_EQ(classifyWrongLine(c.pattern, c.wrong, c.n), c.fits.front());
    }
}

TEST(ErrorPatterns, ALineFittingSeveralClassesCountsAsTheFirst) {
    const Case cases[] = {
        // The stroke ran on past the end: the game takes 1-2, then 2-3 is wrong. It is also 1-2
        // moved right, and on a 3 x 3 grid 1-2 reflected left-right.
        {"overshoot, shift and mirror",
         3,
         {{1, 2}},
         {2, 3},
         {EC::WrongLength, EC::Shifted, EC::Mirrored}},
        // A straight line's mirror image only moves it: the smaller slip is named.
        {"a straight line shifted and mirrored", 4, {{2, 6}}, {3, 7}, {EC::Shifted, EC::Mirrored}},
        // A slant turned over is the reversal, though on a roof it is also the other side moved.
        {"a roof's side turned over in place, or the other side moved",
         5,
         {{12, 8}, {8, 14}},
         {7, 13},
         {EC::Mirrored, EC::Shifted}},
        {"mirrored and rotated: a diagonal through the middle",
         3,
         {{1, 5}},
         {3, 5},
         {EC::Mirrored, EC::Rotated}},
        {"half turn of a diagonal that goes on past its end",
         3,
         {{1, 5}},
         {5, 9},
         {EC::WrongLength, EC::Shifted, EC::Rotated}},
        // Against two lines: the side of the diagonal's box is the row line moved down.
        {"missed diagonal and shifted",
         5,
         {{7, 13}, {2, 3}},
         {7, 8},
         {EC::MissedDiagonal, EC::Shifted}},
        {"wrong length and missed diagonal",
         5,
         {{7, 13}, {6, 7}},
         {7, 8},
         {EC::WrongLength, EC::MissedDiagonal, EC::Shifted}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(fittingClasses(c.pattern, c.wrong, c.n), c.fits);
        EXPECT_EQ(classifyWrongLine(c.pattern, c.wrong, c.n), c.fits.front());
    }
    EXPECT_TRUE(fittingClasses({{1, 2}}, {2, 1}, 3).empty());  // a line of the pattern
}

TEST(ErrorPatterns, APlayCountsEveryWrongLineOnceAndTheLinesMissing) {
    // The roof 4-2 2-6 on a 3 x 3 grid, left after one side.
    const Puzzle roof{{4, 2}, {2, 6}};
    const std::vector<Segment> drawn{
        {4, 2},  // right
        {4, 5},  // the roof's side drawn flat: missed diagonal
        {5, 4},  // the same again, closed and drawn again: counts again
        {2, 4},  // right again: no mistake
        {4, 6},  // two steps along the row, past the box: other
        {3, 5},  // the right side's slant turned over (or the left side one point right): mirrored
    };
    auto c = classifyPlay(roof, drawn, 3);
    EXPECT_EQ(c.of(EC::MissedDiagonal), 2);
    EXPECT_EQ(c.of(EC::Other), 1);
    EXPECT_EQ(c.of(EC::Mirrored), 1);
    EXPECT_EQ(c.wrongLines(), 4);
    EXPECT_EQ(c.missing, 1);
    // Finished: nothing missing, no mistakes.
    auto done = classifyPlay(roof, {{2, 6}, {2, 4}}, 3);
    EXPECT_EQ(done.wrongLines(), 0);
    EXPECT_EQ(done.missing, 0);
    // Left at once: every line missing.
    EXPECT_EQ(classifyPlay(roof, {}, 3).missing, 2);
    EXPECT_STREQ(errorClassName(EC::MissedDiagonal), "missed diagonal");
    // The slanted ones among them: the flat roof sides are not, the side turned over is.
    EXPECT_EQ(c.slantedOf(EC::MissedDiagonal), 0);
    EXPECT_EQ(c.slantedOf(EC::Mirrored), 1);
}

// Over a period: a child who turns the slant of a flag's pole over, on a 5 x 5 grid.
TEST(ErrorPatterns, PlaysAddUpToSayWhichMistakesAChildMakes) {
    const Puzzle flag{{8, 12}, {12, 17}};
    ErrorCounts period;
    period += classifyPlay(flag, {{8, 12}, {7, 13}, {12, 17}}, 5);  // the slant the other way
    period += classifyPlay(flag, {{8, 12}, {8, 14}, {8, 7}}, 5);    // across the grid; flat; left
    EXPECT_EQ(period.wrongLines(), 3);
    EXPECT_EQ(period.of(EC::Mirrored), 2);
    EXPECT_EQ(period.slantedOf(EC::Mirrored), 2);
    EXPECT_EQ(period.of(EC::MissedDiagonal), 1);
    EXPECT_EQ(period.missing, 1);
}

// The classes hold on every shipped puzzle, each grid size with its own numbering: a whole
// pattern reflected, turned or moved gives lines that fit that class.
TEST(ErrorPatterns, WholeShippedPatternsReflectedTurnedAndMoved) {
    auto kinds = makeKinds(test::resources() + "/puzzles/kinds.txt");
    loadPuzzleSets(kinds, test::resources() + "/puzzles");
    for (const auto& k : kinds) {
        ASSERT_TRUE(k.playable());
        const int n = k.pointsPerRow;
        auto num = [n](int r, int c) { return r * n + c + 1; };
        using Move = std::function<std::pair<int, int>(int, int)>;
        struct Transform {
            const char* what;
            EC cls;
            Move move;
        };
        const Transform transforms[] = {
            {"left-right", EC::Mirrored,
             [n](int r, int c) {
                 return std::pair{r, n - 1 - c};
             }},
            {"top-bottom", EC::Mirrored,
             [n](int r, int c) {
                 return std::pair{n - 1 - r, c};
             }},
            {"quarter", EC::Rotated,
             [n](int r, int c) {
                 return std::pair{c, n - 1 - r};
             }},
            {"half", EC::Rotated,
             [n](int r, int c) {
                 return std::pair{n - 1 - r, n - 1 - c};
             }},
            {"down-right", EC::Shifted,
             [](int r, int c) {
                 return std::pair{r + 1, c + 1};
             }},
            {"left", EC::Shifted,
             [](int r, int c) {
                 return std::pair{r, c - 1};
             }},
        };
        for (int i = 1; i <= kPuzzlesPerKind; ++i) {
            const Puzzle& p = k.puzzle(i);
            for (const auto& t : transforms) {
                for (const auto& s : p) {
                    auto [r1, c1] = t.move((s.a - 1) / n, (s.a - 1) % n);
                    auto [r2, c2] = t.move((s.b - 1) / n, (s.b - 1) % n);
                    if (std::min({r1, c1, r2, c2}) < 0 || std::max({r1, c1, r2, c2}) >= n) continue;
                    Segment w{num(r1, c1), num(r2, c2)};
                    auto fits = fittingClasses(p, w, n);
                    if (fits.empty()) continue;  // moved onto a line of the pattern
                    SCOPED_TRACE(k.label + " " + std::to_string(i) + " " + t.what);
                    EXPECT_NE(std::find(fits.begin(), fits.end(), t.cls), fits.end());
                }
            }
        }
    }
}

}  // namespace
}  // namespace qv
