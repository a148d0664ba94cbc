// quorvel-report --worksheets as a therapist would print them: the PDF read back for its page
// size, its text and, rendered at a known resolution, the size of its dots and grids in
// millimetres and the lines of the puzzles it was asked for.
#include "tools/report/worksheets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "puzzle/practice_path.h"
#include "puzzle/puzzle_set.h"
#include "tests/test_support.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

constexpr int kDpi = 200;
constexpr double kMmPerPx = 25.4 / kDpi;

// One page rendered by pdftoppm, as RGB.
struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* at(int x, int y) const {
        return &rgb[(static_cast<size_t>(y) * w + x) * 3];
    }
    bool black(int x, int y) const {
        auto p = at(x, y);
        return p[0] < 60 && p[1] < 60 && p[2] < 60;
    }
    bool blue(int x, int y) const {  // the pattern's ink
        auto p = at(x, y);
        return p[2] > 150 && p[0] < 90 && p[1] < 130;
    }
};

Picture render(const std::string& pdf, int page, const std::string& stem) {
    std::string cmd = "pdftoppm -r " + std::to_string(kDpi) + " -f " + std::to_string(page) +
                      " -l " + std::to_string(page) + " -singlefile " + pdf + " " + stem;
    EXPECT_EQ(test::run(cmd).status, 0) << cmd;
    std::ifstream in(stem + ".ppm", std::ios::binary);
    std::string magic;
    int maxv = 0;
    Picture p;
    in >> magic >> p.w >> p.h >> maxv;
    in.get();
    p.rgb.resize(static_cast<size_t>(p.w) * p.h * 3);
    in.read(reinterpret_cast<char*>(p.rgb.data()), static_cast<std::streamsize>(p.rgb.size()));
    EXPECT_EQ(magic, "P6");
    return p;
}

// The solid black discs of a page (nothing else on a worksheet is black): centres and
// diameters in pixels, in reading order.
struct Dot {
    double x, y, across;
};
std::vector<Dot> dots(const Picture& p) {
    std::vector<char> seen(static_cast<size_t>(p.w) * p.h, 0);
    std::vector<Dot> out;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            if (seen[static_cast<size_t>(y) * p.w + x] || !p.black(x, y)) continue;
            std::vector<std::pair<int, int>> stack{{x, y}};
            seen[static_cast<size_t>(y) * p.w + x] = 1;
            int x0 = x, x1 = x, y0 = y, y1 = y;
            while (!stack.empty()) {
                auto [cx, cy] = stack.back();
                stack.pop_back();
                x0 = std::min(x0, cx), x1 = std::max(x1, cx), y0 = std::min(y0, cy),
                y1 = std::max(y1, cy);
                const int nx[] = {cx + 1, cx - 1, cx, cx}, ny[] = {cy, cy, cy + 1, cy - 1};
                for (int i = 0; i < 4; ++i)
                    if (nx[i] >= 0 && ny[i] >= 0 && nx[i] < p.w && ny[i] < p.h &&
                        !seen[static_cast<size_t>(ny[i]) * p.w + nx[i]] && p.black(nx[i], ny[i])) {
                        seen[static_cast<size_t>(ny[i]) * p.w + nx[i]] = 1;
                        stack.push_back({nx[i], ny[i]});
                    }
            }
            out.push_back({(x0 + x1) / 2.0, (y0 + y1) / 2.0, static_cast<double>(x1 - x0 + 1)});
        }
    // Reading order: rows first (centres of one row agree within a pixel or two), then x.
    std::sort(out.begin(), out.end(), [](const Dot& a, const Dot& b) {
        return std::abs(a.y - b.y) > 3 ? a.y < b.y : a.x < b.x;
    });
    return out;
}

// The dots of one grid, those left or right of the page's middle.
std::vector<Dot> side(const std::vector<Dot>& all, const Picture& p, bool left) {
    std::vector<Dot> out;
    for (const auto& d : all)
        if ((d.x < p.w / 2.0) == left) out.push_back(d);
    return out;
}

int bluePixels(const Picture& p, int fromX, int toX) {
    int n = 0;
    for (int y = 0; y < p.h; ++y)
        for (int x = fromX; x < toX; ++x) n += p.blue(x, y);
    return n;
}

std::string pageText(const std::string& pdf, int page) {
    return test::run("pdftotext -layout -f " + std::to_string(page) + " -l " +
                     std::to_string(page) + " " + pdf + " -")
        .out;
}

struct Worksheets : ::testing::Test {
    test::TempDir dir;
    std::vector<PuzzleKind> kinds;
    void SetUp() override {
        kinds = makeKinds(test::resources() + "/puzzles/kinds.txt");
        loadPuzzleSets(kinds, test::resources() + "/puzzles");
    }
    const PuzzleKind& kind(const std::string& label) {
        for (auto& k : kinds)
            if (k.label == label) return k;
        throw std::runtime_error(label);
    }
    test::CommandResult report(const std::string& args) {
        return test::run(std::string(QV_REPORT_BINARY) + " " + args + " 2>&1");
    }
    // A grid of the kind: n x n dots, each at least 5 mm across, the grid at least 6 cm wide.
    void expectGrid(const std::vector<Dot>& g, const PuzzleKind& k) {
        ASSERT_EQ(g.size(), static_cast<size_t>(k.pointCount()));
        double lo = 1e9, hi = 0;
        for (const auto& d : g) {
            EXPECT_GE(d.across * kMmPerPx, 5.0);
            EXPECT_LE(d.across * kMmPerPx, 8.0);
            lo = std::min(lo, d.x - d.across / 2), hi = std::max(hi, d.x + d.across / 2);
        }
        EXPECT_GE((hi - lo) * kMmPerPx, 60.0);
        EXPECT_NEAR(g.back().y - g.front().y, g.back().x - g.front().x, 2);  // square
    }
    // Every line of the puzzle drawn between the dots the numbers name: the middle of each is in
    // the pattern's ink.
    void expectPattern(const Picture& p, const std::vector<Dot>& g, const Puzzle& puzzle) {
        for (const auto& s : puzzle) {
            const Dot &a = g[static_cast<size_t>(s.a - 1)], &b = g[static_cast<size_t>(s.b - 1)];
            EXPECT_TRUE(
                p.blue(static_cast<int>((a.x + b.x) / 2), static_cast<int>((a.y + b.y) / 2)))
                << s.a << "-" << s.b;
        }
    }
};

TEST_F(Worksheets, PagesAreToSizeAndShowThePuzzlesAskedForWithTheName) {
    const std::string zoe = "Zo\xC3\xAB";
    struct Case {
        std::string args;
        const char* pageSize;  // as pdfinfo gives it, landscape
        std::vector<std::pair<std::string, int>> puzzles;
        std::string name;  // on every page
    };
    const std::vector<Case> cases = {
        {"--kind 'DOT 4x4' --puzzles 3-5 --player '" + zoe + "'",
         "841.89 x 595.276 pts (A4)",
         {{"DOT 4x4", 3}, {"DOT 4x4", 4}, {"DOT 4x4", 5}},
         zoe},
        // Two kinds, numbers out of order and a repeat, US Letter, labels in any case.
        {"--kind 'box 3x3' --kind 'FIRST 3x3' --puzzles 40,1,40 --paper letter",
         "792 x 612 pts (letter)",
         {{"BOX 3x3", 40}, {"BOX 3x3", 1}, {"FIRST 3x3", 40}, {"FIRST 3x3", 1}},
         "Name"},
        // The default range: the first ten.
        {"--kind 'DOT 5x5' --player Ann", "841.89 x 595.276 pts (A4)", {}, "Ann"},
    };
    int made = 0;
    for (auto c : cases) {
        SCOPED_TRACE(c.args);
        if (c.puzzles.empty())
            for (int n = 1; n <= 10; ++n) c.puzzles.push_back({"DOT 5x5", n});
        const std::string pdf = dir.path + "/w" + std::to_string(made++) + ".pdf";
        auto r = report("--worksheets " + c.args + " --pdf " + pdf);
        ASSERT_EQ(r.status, 0) << r.out;
        auto info = test::run("pdfinfo " + pdf).out;
        EXPECT_NE(info.find("Page size:       " + std::string(c.pageSize)), std::string::npos)
            << info;
        const int pages = static_cast<int>(c.puzzles.size()) + 1;  // and the answer key
        EXPECT_NE(info.find("Pages:           " + std::to_string(pages) + "\n"), std::string::npos)
            << info;
        for (int i = 0; i < static_cast<int>(c.puzzles.size()); ++i) {
            const auto& [label, number] = c.puzzles[static_cast<size_t>(i)];
            SCOPED_TRACE(label + " " + std::to_string(number));
            std::string text = pageText(pdf, i + 1);
            EXPECT_NE(text.find(label + ", puzzle " + std::to_string(number) + " "),
                      std::string::npos)
                << text;
            EXPECT_NE(text.find(c.name), std::string::npos) << text;
            EXPECT_NE(text.find("Date"), std::string::npos);
            EXPECT_NE(text.find("Notes"), std::string::npos);
            if (i > 1 && c.puzzles.size() > 4) continue;  // the first two of a long run suffice
            Picture p = render(pdf, i + 1, dir.path + "/page");
            auto all = dots(p);
            const PuzzleKind& k = kind(label);
            auto left = side(all, p, true), right = side(all, p, false);
            expectGrid(left, k);
            expectGrid(right, k);
            // The same size side by side, the pattern on the left, the right one empty.
            EXPECT_NEAR(left.back().x - left.front().x, right.back().x - right.front().x, 2);
            EXPECT_NEAR(left.front().y, right.front().y, 2);
            expectPattern(p, left, k.puzzle(number));
            EXPECT_GT(bluePixels(p, 0, p.w / 2), 0);
            EXPECT_EQ(bluePixels(p, p.w / 2, p.w), 0);
        }
        std::string key = pageText(pdf, pages);
        EXPECT_NE(key.find("Answer key"), std::string::npos) << key;
        for (const auto& [label, number] : c.puzzles)
            EXPECT_NE(key.find(label + ", puzzle " + std::to_string(number)), std::string::npos)
                << label << number;
    }
    // To look at.
    fs::create_directories(std::string(QV_BUILD_DIR) + "/screens");
    test::run("pdftoppm -r 60 -png " + dir.path + "/w1.pdf " + QV_BUILD_DIR + "/screens/worksheet");
}

TEST_F(Worksheets, TheMemoryVariantShowsThePatternThenTheEmptyGridOverThePage) {
    const std::string pdf = dir.path + "/m.pdf";
    auto r = report("--worksheets --memory --kind 'DOT 3x3' --puzzles 2,9 --pdf " + pdf);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(test::run("pdfinfo " + pdf).out.find("Pages:           5\n"), std::string::npos);
    const PuzzleKind& k = kind("DOT 3x3");
    for (int i = 0; i < 2; ++i) {
        const int number = i == 0 ? 2 : 9;
        SCOPED_TRACE(number);
        Picture look = render(pdf, 2 * i + 1, dir.path + "/look");
        Picture draw = render(pdf, 2 * i + 2, dir.path + "/draw");
        auto shown = dots(look), empty = dots(draw);
        expectGrid(shown, k);
        expectGrid(empty, k);
        expectPattern(look, shown, k.puzzle(number));
        EXPECT_EQ(bluePixels(draw, 0, draw.w), 0);
        // One grid a page, in the same place on both, so the drawing matches the pattern's size.
        EXPECT_NEAR(shown.front().x, empty.front().x, 1);
        EXPECT_NEAR(shown.back().y, empty.back().y, 1);
        EXPECT_NE(pageText(pdf, 2 * i + 1).find("DOT 3x3, puzzle " + std::to_string(number)),
                  std::string::npos);
        EXPECT_NE(pageText(pdf, 2 * i + 2).find("Notes"), std::string::npos);
    }
    EXPECT_NE(pageText(pdf, 5).find("Answer key"), std::string::npos);
    fs::create_directories(std::string(QV_BUILD_DIR) + "/screens");
    test::run("pdftoppm -r 60 -png -f 1 -l 2 " + pdf + " " + QV_BUILD_DIR +
              "/screens/worksheet-memory");
}

// A long name is printed whole, set smaller rather than over the puzzle's title.
TEST_F(Worksheets, ALongNameIsPrintedWholeClearOfTheTitle) {
    const std::string pdf = dir.path + "/long.pdf";
    auto r = report("--worksheets --kind 'DOT 3x3' --puzzles 1 --pdf " + pdf +
                    " --player 'Maximilian-Alexander Featherstonehaugh-Worthington'");
    ASSERT_EQ(r.status, 0) << r.out;
    std::string boxes = test::run("pdftotext -bbox -f 1 -l 1 " + pdf + " -").out;
    auto edge = [&](const std::string& word, const char* which) {
        size_t at = boxes.find(">" + word + "</word>");
        EXPECT_NE(at, std::string::npos) << word << "\n" << boxes;
        if (at == std::string::npos) return 0.0;
        size_t tag = boxes.rfind("<word", at);
        size_t v = boxes.find(std::string(which) + "=\"", tag) + std::strlen(which) + 2;
        return std::stod(boxes.substr(v));
    };
    EXPECT_LT(edge("Featherstonehaugh-Worthington", "xMax") + 5, edge("DOT", "xMin"));
    EXPECT_GT(edge("Maximilian-Alexander", "xMin"), 0);
}

// A kind of fewer puzzles than 40 (the game's kinds.txt beside a copy of the program) takes
// numbers up to its own last and refuses those past it; the first ten asked by default are as
// many of them as it has.
TEST_F(Worksheets, AKindsPuzzlesAreAsManyAsItHas) {
    test::TempDir beside;
    test::smallKindResources(beside.path, 12, 9);
    const std::string binary = beside.path + "/quorvel-report";
    fs::copy_file(QV_REPORT_BINARY, binary);
    struct Case {
        std::string args;
        int status, pages;  // pages of puzzles, the answer key's besides
        std::string says;
    };
    const Case cases[] = {
        {"--kind 'FIRST 3x3' --puzzles 11-12", 0, 2, ""},
        {"--kind 'FIRST 3x3' --puzzles 12-13", 2, 0, "--puzzles takes numbers from 1 to 12 "},
        {"--kind 'DOT 3x3' --puzzles 10", 2, 0, "--puzzles takes numbers from 1 to 9 "},
        {"--kind 'DOT 3x3'", 0, 9, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const std::string pdf = dir.path + "/w.pdf";
        fs::remove(pdf);
        auto r = test::run(binary + " --worksheets " + c.args + " --pdf " + pdf + " 2>&1");
        EXPECT_EQ(WEXITSTATUS(r.status), c.status) << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        if (c.status != 0) {
            EXPECT_FALSE(fs::exists(pdf));
            continue;
        }
        auto info = test::run("pdfinfo " + pdf).out;
        EXPECT_NE(info.find("Pages:           " + std::to_string(c.pages + 1) + "\n"),
                  std::string::npos)
            << info;
    }
}

TEST_F(Worksheets, RefusalsSayWhyWithStatusTwoAndWriteNothing) {
    const std::string out = " --pdf " + dir.path + "/w.pdf";
    struct Case {
        std::string args, says;
    };
    const Case cases[] = {
        {"--kind 'DOT 3x3'", "needs --pdf FILE"},
        {out, "needs --kind LABEL"},
        {"--kind 'DOT 6x6'" + out, "no puzzle kind \"DOT 6x6\"; the kinds are FIRST 3x3, DOT 3x3"},
        {"--kind 'DOT 3x3' --paper a5" + out, "--paper takes a4 or letter"},
        {"--kind 'DOT 3x3' --puzzles 0-3" + out, "--puzzles takes numbers from 1 to 40"},
        {"--kind 'DOT 3x3' --puzzles 5-2" + out, "--puzzles takes"},
        {"--kind 'DOT 3x3' --puzzles 41" + out, "--puzzles takes"},
        {"--kind 'DOT 3x3' --puzzles 1-x" + out, "--puzzles takes"},
        {"--kind 'DOT 3x3' --puzzles 3,,4" + out, "--puzzles takes"},
        {"--kind 'DOT 3x3' --puzzles ''" + out, "--puzzles takes"},
        {"--kind 'DOT 3x3' --csv x.csv" + out, "'--csv' is not understood with --worksheets"},
        {"--kind" + out, "'--kind' needs a value"},
        {"--kind 'DOT 3x3' --pdf", "'--pdf' needs a value"},
        {"--kind 'DOT 3x3' --pdf " + dir.path + "/no/such/folder/w.pdf", "cannot write"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        auto r = report("--worksheets " + c.args);
        EXPECT_EQ(WEXITSTATUS(r.status), 2);
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
        EXPECT_TRUE(fs::is_empty(dir.path)) << c.args;
    }
    auto help = report("--help");
    EXPECT_EQ(help.status, 0);
    for (const char* s : {"--player NAME", "--worksheets", "--kind LABEL", "--puzzles LIST",
                          "--paper", "--memory", "answer"})
        EXPECT_NE(help.out.find(s), std::string::npos) << s;
}

// The report lists the kinds as the game's puzzle select does, the first steps first, and
// takes any kind the game gains from its kinds file.
TEST_F(Worksheets, TheReportListsTheKindsInTheGamesOrder) {
    const std::string db = dir.path + "/dottodot.sqlite";
    fs::copy_file(test::resources() + "/dottodot.sqlite", db);
    {
        GameStore s;
        ASSERT_TRUE(s.openFile(db));
        ASSERT_TRUE(s.addPlayer("Ann"));
        s.recordPlay({"Ann", "BOX 4x4", 2, "2026-03-01T08:00:00Z", "2026-03-01T08:01:00Z", 60, 3, 1,
                      0, true, "completed"});
        s.recordPlay({"Ann", "FIRST 3x3", 1, "2026-03-01T09:00:00Z", "2026-03-01T09:00:20Z", 20, 1,
                      0, 0, true, "completed"});
    }
    auto r = report("--player Ann --db " + db + " --pdf " + dir.path + "/r.pdf");
    ASSERT_EQ(r.status, 0) << r.out;
    std::string text = pageText(dir.path + "/r.pdf", 1);
    size_t at = 0;
    for (const auto& k : kinds) {
        size_t found = text.find(k.label, at);
        ASSERT_NE(found, std::string::npos) << k.label << " after " << at << "\n" << text;
        at = found;
    }
}

// Without --kind, a named player's worksheets are the next puzzles on their path: the one Next
// would open first, then on at the band their plays reached; the save is only read.
TEST_F(Worksheets, ANamedPlayerWithoutAKindGetsTheirNextPuzzlesOnThePath) {
    const std::string db = dir.path + "/dottodot.sqlite";
    fs::copy_file(test::resources() + "/dottodot.sqlite", db);
    const Ladder ladder = makeLadder(rankByDifficulty(kinds));
    {
        GameStore s;
        ASSERT_TRUE(s.openFile(db));
        ASSERT_TRUE(s.addPlayer("Ann"));
        ASSERT_TRUE(s.addPlayer("Bo"));
        // Ann: three plays of the bottom band all right, a step up.
        for (int i = 0; i < 3; ++i) {
            const PuzzleRef r = ladder.rungs[static_cast<size_t>(i)].puzzle;
            const auto& k = kinds[static_cast<size_t>(r.kind)];
            int lines = static_cast<int>(k.puzzle(r.number).size());
            s.recordPlay({"Ann", k.label, r.number, "2026-03-01T08:0" + std::to_string(i) + ":00Z",
                          "", 20, lines, 0, 0, true, "completed"});
        }
    }
    auto before = Files::readAll(db);
    struct Case {
        std::string player;
        int band;                      // of every sheet
        std::vector<PuzzleRef> first;  // the first sheets, in order
    };
    const Case cases[] = {
        {"Bo", 0, {ladder.rungs[0].puzzle, ladder.rungs[1].puzzle, ladder.rungs[2].puzzle}},
        {"Ann", 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.player);
        const std::string pdf = dir.path + "/" + c.player + ".pdf";
        auto r = report("--worksheets --player " + c.player + " --db " + db + " --pdf " + pdf);
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_NE(test::run("pdfinfo " + pdf).out.find("Pages:           11\n"), std::string::npos);
        std::string key = pageText(pdf, 11);
        size_t at = 0;
        for (int i = 0; i < report::kPathSheets; ++i) {
            std::string text = pageText(pdf, i + 1);
            EXPECT_NE(text.find(c.player), std::string::npos);
            // Which puzzle the page is: its band on the ladder.
            int band = -1;
            PuzzleRef shown{};
            for (const auto& rung : ladder.rungs) {
                const auto& k = kinds[static_cast<size_t>(rung.puzzle.kind)];
                if (text.find(k.label + ", puzzle " + std::to_string(rung.puzzle.number) + " ") !=
                    std::string::npos)
                    band = rung.band, shown = rung.puzzle;
            }
            EXPECT_EQ(band, c.band) << text;
            if (static_cast<size_t>(i) < c.first.size()) {
                EXPECT_EQ(shown.kind, c.first[static_cast<size_t>(i)].kind);
                EXPECT_EQ(shown.number, c.first[static_cast<size_t>(i)].number);
            }
            // Ten different puzzles, in the answer key in the same order.
            const auto& k = kinds[static_cast<size_t>(shown.kind)];
            size_t found = key.find(k.label + ", puzzle " + std::to_string(shown.number), at);
            EXPECT_NE(found, std::string::npos) << key;
            at = found + 1;
        }
    }
    EXPECT_EQ(Files::readAll(db), before);

    // Refused: a player not in the save, numbers with no kind, and the save as the output.
    for (const auto& [args, says] : std::vector<std::pair<std::string, std::string>>{
             {"--player Cy --db " + db + " --pdf " + dir.path + "/c.pdf", "no player named \"Cy\""},
             {"--player Ann --puzzles 1-3 --db " + db + " --pdf " + dir.path + "/c.pdf",
              "--puzzles chooses among a kind's puzzles"},
             {"--player Ann --db " + db + " --pdf " + db, "is the save"},
             {"--player Ann --db " + db + " --pdf " + db + "-journal", "is the save"},
         }) {
        SCOPED_TRACE(args);
        auto r = report("--worksheets " + args);
        EXPECT_EQ(WEXITSTATUS(r.status), 2);
        EXPECT_NE(r.out.find(says), std::string::npos) << r.out;
    }
    EXPECT_EQ(Files::readAll(db), before);
    EXPECT_FALSE(fs::exists(dir.path + "/c.pdf"));
}

}  // namespace
}  // namespace qv
