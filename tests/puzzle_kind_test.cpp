/*
 * These tests check the puzzle kinds read from kinds.txt, the puzzle sets that belong to them, and
 * the errors given when either kind of file is malformed. The helpers ahead of the tests recount a
 * loaded set from its segments alone, so the figures written in kinds.txt are compared with an
 * independent count. Kinds are made first and sets loaded into them afterwards, because a kind has
 * no puzzles to count until its set is in. Tests of the shipped content read the resources folder,
 * while tests of broken input build their text in memory or in a temporary folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "platform/sdl/sdl_window.h"
#include "puzzle/difficulty.h"
#include "puzzle/puzzle_set.h"
#include "tests/test_support.h"

namespace qv {
namespace {

// Returns a reference into the caller's vector, so that vector must outlive the result and must
// not be resized meanwhile. An unknown label throws, which fails the test with the label as its
// message.
const PuzzleKind& kind(const std::vector<PuzzleKind>& ks, const std::string& label) {
    for (auto& k : ks)
        if (k.label == label) return k;
    throw std::runtime_error(label);
}

TEST(PuzzleKinds, GeometryAndHitSquares) {
    auto ks = makeKinds(test::resources() + "/puzzles/kinds.txt");
    const auto& d3 = kind(ks, "DOT 3x3");
    const auto& b4 = kind(ks, "BOX 4x4");
    // The answer side is the puzzle side moved 240 to the right: point 5 is at 120 on one and 360
    // on the other.
    EXPECT_EQ(pointCentre(d3, 5, Side::Puzzle).x, 120);
    EXPECT_EQ(pointCentre(d3, 5, Side::Answer).x, 360);
    EXPECT_EQ(pointCentre(b4, 25, Side::Puzzle).x, 216);
    EXPECT_EQ(pointCentre(b4, 25, Side::Answer).y, 265);
    struct Hit {
        float x, y;
        std::optional<int> point;
    };
    // Point 1 of the answer side has its centre at 280, 80 and a square 30 wide around it. The
    // left and top edges belong to the square and the right and bottom ones do not: 265 and 294.9
    // hit, 295 misses.
    const Hit hits[] = {
        {265, 65, 1},
        {294.9f, 94.9f, 1},
        {295, 80, std::nullopt},
        {280, 95, std::nullopt},
        {264.9f, 80, std::nullopt},
        {320, 80, std::nullopt},  // halfway between points 1 and 2
        {40, 80, std::nullopt},   // a puzzle-side point is never hit
        {440, 240, 9},
    };
    for (auto& h : hits) EXPECT_EQ(hitPoint(d3, h.x, h.y), h.point) << h.x << "," << h.y;
    EXPECT_EQ(kindByScene(ks, "level12 4*4")->label, "BOX 4x4");
    EXPECT_EQ(kindByScene(ks, "nope"), nullptr);
    // The argument is points per side, not boxes: 4 points give 4 rows and 4 columns of 3 segments
    // each, so 24, and 5 points give 2 x 5 x 4 = 40.
    EXPECT_EQ(boxOutline(4).size(), 24u);
    EXPECT_EQ(boxOutline(5).size(), 40u);
    EXPECT_TRUE(Segment({8, 7}).same({7, 8}));
}

struct Figures {
    std::map<int, int> segmentsPer;  // segments -> puzzles
    // The starting values are beyond what a puzzle here can have, so the first puzzle counted
    // replaces both.
    int minPoints = 99, maxPoints = 0;
    std::map<int, int> pieces;  // pieces -> puzzles
    std::map<std::string, int> steps;
};

// Names the direction of a segment, whichever end it was written from. Points are numbered from 1
// along the rows, so with 3 a row point 5 is row 1, column 1, counted from 0. Thus 5-1 is "tl-br",
// 3-5 is "tr-bl", and the longer 1-6 is "1r2c". Longer steps drop the left or right sense, so
// mirrored ones share a name.
std::string step(const PuzzleKind& k, const Segment& s) {
    int n = k.pointsPerRow;
    int r1 = (s.a - 1) / n, c1 = (s.a - 1) % n, r2 = (s.b - 1) / n, c2 = (s.b - 1) % n;
    // Puts the upper end first, or the left one within a row. Without this, 2-1 would give a
    // column difference of -1 and be named "0r1c" instead of "row".
    if (r1 > r2 || (r1 == r2 && c1 > c2)) std::swap(r1, r2), std::swap(c1, c2);
    int dr = r2 - r1, dc = c2 - c1;
    if (dr == 0 && dc == 1) return "row";
    if (dr == 1 && dc == 0) return "column";
    if (dr == 1 && dc == 1) return "tl-br";
    if (dr == 1 && dc == -1) return "tr-bl";
    return std::to_string(dr) + "r" + std::to_string(std::abs(dc)) + "c";
}

// Counts the connected parts of a puzzle by merging the end points of each segment into one group.
// Only a shared end point joins segments: "1-2 2-3" is one piece, "1-2 4-5" is two, and two lines
// that merely cross remain two.
int pieceCount(const Puzzle& p) {
    std::map<int, int> parent;
    // A point seen for the first time becomes its own root. The lookup also shortens the chain
    // behind it, and it is a std::function because the lambda has to call itself.
    std::function<int(int)> find = [&](int x) {
        if (!parent.count(x)) parent[x] = x;
        return parent[x] == x ? x : parent[x] = find(parent[x]);
    };
    for (auto& s : p) parent[find(s.a)] = find(s.b);
    // Roots are gathered in a second pass because a later segment can change them: after 1-2 the
    // root of 1 is 2, and after 2-3 it is 3.
    std::set<int> roots;
    for (auto& s : p) roots.insert(find(s.a));
    return static_cast<int>(roots.size());
}

Figures figures(const PuzzleKind& k) {
    Figures f;
    for (auto& p : k.data) {
        f.segmentsPer[static_cast<int>(p.size())]++;
        std::set<int> pts;
        // The set counts a shared point once, so "1-2 2-3" has 3 points, while the steps are
        // counted once per segment.
        for (auto& s : p) pts.insert(s.a), pts.insert(s.b), f.steps[step(k, s)]++;
        f.minPoints = std::min(f.minPoints, static_cast<int>(pts.size()));
        f.maxPoints = std::max(f.maxPoints, static_cast<int>(pts.size()));
        f.pieces[pieceCount(p)]++;
    }
    return f;
}

// The figures each set must meet live beside the kind in kinds.txt (the puzzle search helper
// reads the same file).
TEST(PuzzleSets, EveryShippedSetLoadsAndMeetsItsShapeFigures) {
    auto ks = makeKinds(test::resources() + "/puzzles/kinds.txt");
    ASSERT_EQ(ks.size(), 6u);
    // A refused set is reported on stderr, so an empty capture shows that every set was accepted.
    testing::internal::CaptureStderr();
    loadPuzzleSets(ks, test::resources() + "/puzzles");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    for (const auto& k : ks) {
        SCOPED_TRACE(k.label);
        ASSERT_TRUE(k.playable());
        ASSERT_FALSE(k.figures.steps.empty());
        Figures f = figures(k);
        EXPECT_EQ(f.segmentsPer, k.figures.segmentsPer);
        EXPECT_EQ(f.minPoints, k.figures.minPoints);
        EXPECT_EQ(f.maxPoints, k.figures.maxPoints);
        EXPECT_EQ(f.pieces, k.figures.pieces);
        EXPECT_EQ(f.steps, k.figures.steps);
    }
    // What the game reads of the kinds, in the order of the puzzle select: the first steps
    // ahead of the five, which keep their order, names and labels (plays in old saves carry them).
    std::vector<std::string> order;
    for (const auto& k : ks) order.push_back(k.sceneName + " = " + k.label);
    EXPECT_EQ(order, (std::vector<std::string>{"level10 3*3 = FIRST 3x3", "level11 3*3 = DOT 3x3",
                                               "level11 4*4 = DOT 4x4", "level11 5*5 = DOT 5x5",
                                               "level12 3*3 = BOX 3x3", "level12 4*4 = BOX 4x4"}));
    // The indexes below follow the order just checked: 1 is DOT 3x3, 3 is DOT 5x5 and 4 is BOX
    // 3x3.
    EXPECT_EQ(ks[4].boxedDesign.size(), 24u);
    EXPECT_EQ(ks[1].plainDelay, 2000);
    EXPECT_EQ(ks[3].backgroundWidth, 500);
    EXPECT_FLOAT_EQ(ks[4].pointFill.a, 0.01f);
}

// The first steps are graded gently: one line, then two, then three, and no diagonal at all
// in the first twenty, so the youngest meet a slope only once straight lines are easy.
TEST(PuzzleSets, FirstStepsGrowFromOneLineAndHoldDiagonalsBack) {
    auto ks = makeKinds(test::resources() + "/puzzles/kinds.txt");
    loadPuzzleSets(ks, test::resources() + "/puzzles");
    const PuzzleKind& f = kind(ks, "FIRST 3x3");
    ASSERT_TRUE(f.playable());
    EXPECT_EQ(f.pointsPerRow, 3);
    size_t before = 0;
    for (int n = 1; n <= kPuzzlesPerKind; ++n) {
        SCOPED_TRACE(n);
        const Puzzle& p = f.puzzle(n);
        EXPECT_GE(p.size(), 1u);
        EXPECT_LE(p.size(), 3u);
        // Within each half the lines never fall back (the second half starts again at one).
        if (n != 21) {
            // Equal counts pass, so several puzzles in a row may have the same number of lines.
            EXPECT_GE(p.size(), before);
        }
        before = p.size();
        int diagonals = 0;
        for (const auto& s : p) {
            std::string st = step(f, s);
            // Only steps to a neighbouring point are allowed here, so a longer slope such as
            // "1r2c" fails.
            EXPECT_TRUE(st == "row" || st == "column" || st == "tl-br" || st == "tr-bl") << st;
            diagonals += st == "tl-br" || st == "tr-bl";
        }
        if (n <= 20) {
            EXPECT_EQ(diagonals, 0);
        } else {
            EXPECT_GT(diagonals, 0);
        }
    }
    // Every puzzle of the file is named for the adult, in its comment.
    auto text = *Files::readAll(test::resources() + "/puzzles/" + f.file);
    for (int n = 1; n <= kPuzzlesPerKind; ++n) {
        // The colon and space close the number, so the search for puzzle 1 does not stop at "# 12:
        // ".
        auto at = text.find("# " + std::to_string(n) + ": ");
        ASSERT_NE(at, std::string::npos) << n;
        // The name starts two characters after the colon. The cast matters because isalpha is
        // undefined for a negative char.
        EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(text[text.find(": ", at) + 2]))) << n;
    }
}

TEST(PuzzleKinds, ABrokenKindsFileIsRefusedNamingFileLineAndRule) {
    const std::string good =
        "kind k\nlabel K\nstyle dots\npoints 2\ncolumns 1 2\nrows 1 2\n"
        "fill 0 0 0 1\nbackground 480\ndelay 500\nfile k.txt\nselect 1 2\n";
    // A UTF-8 byte order mark ahead of the first key must not become part of that key.
    EXPECT_EQ(parseKinds("\xEF\xBB\xBF" + good, "f").kinds.size(), 1u);
    struct Case {
        std::string text, error;
    };
    const Case cases[] = {
        {"", "f:1: no kinds"},
        {"label K\n", "f:1: 'label' before the first kind"},
        {good + "style round\n", "f:12: 'style' given twice"},
        {"kind k\nstyle round\n", "f:2: 'style' has a value it cannot take"},
        {"kind k\nfile ../x.txt\n", "f:2: 'file' has a value it cannot take"},
        {"kind k\ncolour red\n", "f:2: unknown key 'colour'"},
        {"kind k\nlabel K\n", "f:2: kind 'k' has no style"},
        {good + good, "f:12: kind 'k' occurs twice"},
        {"kind k\nlabel K\nstyle dots\npoints 3\ncolumns 1 2\nrows 1 2\nfill 0 0 0 1\n"
         "background 480\ndelay 500\nfile k.txt\nselect 1 2\n",
         "f:11: kind 'k' needs one column and one row per point"},
    };
    for (const auto& c : cases) {
        auto r = parseKinds(c.text, "f");
        EXPECT_EQ(r.error, c.error) << c.text;
        // One error discards everything: in the repeated block the first kind is valid, yet no
        // kind is returned.
        EXPECT_TRUE(r.kinds.empty());
    }
}

// How many puzzles a kind's set holds is the kind's own (40 unless its block says): a set of
// that many loads and stands on the difficulty ladder, one more or one fewer is refused.
TEST(PuzzleKinds, TheNumberOfPuzzlesIsTheKindsOwn) {
    const std::string block =
        "kind k\nlabel K\nstyle dots\npoints 3\ncolumns 40 120 200\nrows 80 160 240\n"
        "fill 0 0 0 1\nbackground 480\ndelay 500\nfile k.txt\nselect 1 2\n";
    const std::string three = "1-2\n2-3\n4-5\n", four = three + "5-6\n";
    struct Case {
        std::string puzzlesLine;
        std::string set;
        std::string error;  // of the kinds file, else of the set; empty: it loads
    };
    const Case cases[] = {
        {"puzzles 3\n", three, ""},
        {"puzzles 3\n", four, "k.txt:4: more than 3 puzzles"},
        {"puzzles 4\n", three, "k.txt:3: exactly 4 puzzles are needed, found 3"},
        {"", three, "k.txt:3: exactly 40 puzzles are needed, found 3"},
        {"puzzles 0\n", three, "f:12: 'puzzles' has a value it cannot take"},
        {"puzzles 100\n", three, "f:12: 'puzzles' has a value it cannot take"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.puzzlesLine + c.set);
        auto kinds = parseKinds(block + c.puzzlesLine, "f");
        // A refused kinds file yields no kind to read a set with, so the case ends here.
        if (!kinds.error.empty()) {
            EXPECT_EQ(kinds.error, c.error);
            continue;
        }
        // This has to be a reference: the puzzles stored through it below must reach kinds.kinds,
        // which the ranking reads.
        PuzzleKind& k = kinds.kinds[0];
        auto set = parsePuzzleSet(k, c.set, "k.txt");
        EXPECT_EQ(set.error, c.error);
        if (!set.ok()) continue;
        k.data = set.puzzles;
        EXPECT_TRUE(k.playable());
        EXPECT_EQ(rankByDifficulty(kinds.kinds).size(), 3u);
    }
}

TEST(PuzzleSets, BrokenFilesAreRefusedNamingFileLineAndRule) {
    auto ks = makeKinds(test::resources() + "/puzzles/kinds.txt");
    const auto& d3 = kind(ks, "DOT 3x3");
    // 40 distinct valid puzzles: every pair of neighbouring segments (66 of them; the first 40).
    std::vector<std::string> pairs = {"1-2", "2-3", "4-5", "5-6", "7-8", "8-9",
                                      "1-4", "4-7", "2-5", "5-8", "3-6", "6-9"};
    std::string good;
    int made = 0;
    // Both loops test the count, so the pairing stops at exactly 40 of the 66 pairs.
    for (size_t i = 0; i < pairs.size() && made < 40; ++i)
        for (size_t j = i + 1; j < pairs.size() && made < 40; ++j, ++made)
            good += pairs[i] + " " + pairs[j] + "\n";
    ASSERT_TRUE(parsePuzzleSet(d3, "# comment\n\n" + good, "ok.txt").ok());
    struct Case {
        std::string firstLine;
        std::string rule;
    };
    const Case cases[] = {
        {"1-10", "ok.txt:1: point number out of range 1 to 9"},
        {"0-1", "ok.txt:1: point number out of range"},
        {"3-3", "ok.txt:1: segment 3-3 joins a point to itself"},
        {"1-2 2-1", "ok.txt:1: segment 2-1 occurs twice"},
        {"1-3", "ok.txt:1: segment 1-3 passes through another point"},
        {"2-1 4-5", "the same puzzle as puzzle 2"},  // puzzle 2 is "1-2 4-5"
        {"1-x", "ok.txt:1: '1-x' is not a segment"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.firstLine);
        std::string text = good;
        text.replace(0, text.find('\n'), c.firstLine);
        // The duplicate goes at the end instead. In the first line it would come before puzzle 2,
        // and the message would then name puzzle 1 as the earlier one. It is puzzle 41 here, so
        // the duplicate must be reported ahead of the excess number.
        if (c.rule.find("same puzzle") != std::string::npos) text = good + "2-1 4-5\n";
        auto r = parsePuzzleSet(d3, text, "ok.txt");
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(r.puzzles.empty());
        // Other rules are matched as the start of the error, so a case may leave off the end of
        // the message, as "0-1" does.
        if (c.rule.find("same puzzle") != std::string::npos)
            EXPECT_NE(r.error.find("the same puzzle as puzzle 2"), std::string::npos) << r.error;
        else
            EXPECT_EQ(r.error.rfind(c.rule, 0), 0u) << r.error;
    }
    std::string short39 = good.substr(0, good.rfind('\n', good.size() - 2) + 1);
    EXPECT_NE(
        parsePuzzleSet(d3, short39, "ok.txt").error.find("exactly 40 puzzles are needed, found 39"),
        std::string::npos);
    // A refused file leaves its kind unplayable and says so on the console.
    test::TempDir dir;
    for (auto& k : ks) Files::writeAll(dir.path + "/" + k.file, good);
    Files::writeAll(dir.path + "/dot3x3.txt", "1-10\n" + good);
    testing::internal::CaptureStderr();
    loadPuzzleSets(ks, dir.path);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("dot3x3.txt:1: point number out of range"), std::string::npos) << err;
    EXPECT_FALSE(kind(ks, "DOT 3x3").playable());
}

// A contact sheet of each set, numbered thumbnails, for whoever reviews or edits the content.
TEST(PuzzleSets, ContactSheets) {
    test::Harness h;
    auto ks = makeKinds(test::resources() + "/puzzles/kinds.txt");
    loadPuzzleSets(ks, test::resources() + "/puzzles");
    for (const auto& k : ks) {
        std::vector<test::SheetCell> cells;
        // Each cell points at its kind inside ks, so ks must stay unchanged until the sheet is
        // drawn.
        for (int i = 1; i <= kPuzzlesPerKind; ++i) cells.push_back({&k, i, std::to_string(i)});
        // Drops the four characters of ".txt", so dot3x3.txt gives "puzzles-dot3x3".
        std::string name = "puzzles-" + k.file.substr(0, k.file.size() - 4);
        std::string out = test::contactSheet(h, cells, name);
        EXPECT_TRUE(std::filesystem::exists(out));
    }
}

}  // namespace
}  // namespace qv
