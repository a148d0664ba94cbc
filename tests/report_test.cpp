// quorvel-report run as a therapist would: on a save with odd names, its CSV parsed back as a
// spreadsheet would, its PDF turned into text and pictures, and its refusals.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/test_support.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

const std::string kOdd = "Zo\xC3\xAB \"Z\", Jr.\nthe second";  // a comma, quotes, a line break

// An RFC 4180 reader: fields in quotes may hold commas, doubled quotes and line breaks.
std::vector<std::vector<std::string>> parseCsv(const std::string& text) {
    std::vector<std::vector<std::string>> rows(1);
    std::string field;
    bool quoted = false, fresh = true;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
                field += '"', ++i;
            else if (c == '"')
                quoted = false;
            else
                field += c;
        } else if (c == '"' && fresh) {
            quoted = true;
        } else if (c == ',') {
            rows.back().push_back(field), field.clear(), fresh = true;
            continue;
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            rows.back().push_back(field), field.clear(), ++i;
            rows.emplace_back();
            fresh = true;
            continue;
        } else {
            field += c;
        }
        fresh = false;
    }
    if (!field.empty() || !rows.back().empty()) rows.back().push_back(field);
    if (rows.back().empty()) rows.pop_back();
    return rows;
}

struct Report : ::testing::Test {
    test::TempDir dir;
    std::string db;
    void SetUp() override {
        db = dir.path + "/dottodot.sqlite";
        fs::copy_file(test::resources() + "/dottodot.sqlite", db);
        GameStore s;
        ASSERT_TRUE(s.openFile(db));
        ASSERT_TRUE(s.addPlayer(kOdd));
        ASSERT_TRUE(s.addPlayer("Ann"));
        s.addCompletion({kOdd, "DOT 3x3", 1, "2026-02-27T09:00:00Z", "2026-02-27T09:00:41Z", 41.5,
                         4, 2, 0, true, "completed"},
                        8);
        s.recordPlay({kOdd, "BOX 4x4", 12, "2026-02-28T10:15:00Z", "2026-02-28T10:16:00Z", 60, 3, 1,
                      10, false, "left"});
        s.addCompletion({kOdd, "BOX 4x4", 12, "2026-03-01T08:00:00Z", "2026-03-01T08:02:00Z", 120,
                         9, 0, 10, false, "completed"},
                        10);
    }
    test::CommandResult report(const std::string& args) {
        return test::run(std::string(QV_REPORT_BINARY) + " " + args + " 2>&1");
    }
    static std::string q(const std::string& s) {  // one shell word
        std::string out = "'";
        for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return out + "'";
    }
};

TEST_F(Report, TheCsvSurvivesASpreadsheetRoundTrip) {
    auto before = Files::readAll(db);
    auto r = report("--player " + q(kOdd) + " --db " + db + " --csv " + dir.path + "/plays.csv");
    ASSERT_EQ(r.status, 0) << r.out;
    auto text = *Files::readAll(dir.path + "/plays.csv");
    auto rows = parseCsv(text);
    ASSERT_EQ(rows.size(), 4u) << text;
    EXPECT_EQ(rows[0], (std::vector<std::string>{"player", "kind", "puzzle", "started", "seconds",
                                                 "correct_lines", "wrong_lines", "memory_seconds",
                                                 "outline", "result"}));
    EXPECT_EQ(rows[1], (std::vector<std::string>{kOdd, "DOT 3x3", "1", "2026-02-27T09:00:00Z",
                                                 "41.5", "4", "2", "0", "1", "completed"}));
    EXPECT_EQ(rows[2][9], "left");
    EXPECT_EQ(rows[2][7], "10");
    EXPECT_EQ(rows[2][8], "0");
    EXPECT_EQ(rows[3][0], kOdd);
    EXPECT_EQ(Files::readAll(db), before);  // only read
}

TEST_F(Report, ThePdfIsAPrintableReportOfThePlayer) {
    // The game holds the file open meanwhile, as it would while running.
    sqlite3* game = nullptr;
    sqlite3_open(db.c_str(), &game);
    sqlite3_exec(game, "BEGIN; SELECT count(*) FROM player;", nullptr, nullptr, nullptr);
    const std::string pdf = dir.path + "/report.pdf";
    auto r =
        report("--player " + q(kOdd) + " --db " + db + " --pdf " + pdf + " --until 2026-03-01");
    sqlite3_exec(game, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(game);
    ASSERT_EQ(r.status, 0) << r.out;
    auto info = test::run("pdfinfo " + pdf);
    EXPECT_NE(info.out.find("Pages:           2"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("595.28 x 841.89 pts (A4)"), std::string::npos) << info.out;
    auto text = test::run("pdftotext -layout " + pdf + " -").out;
    EXPECT_NE(text.find("Zo\xC3\xAB \"Z\", Jr."), std::string::npos) << text;  // the name exact
    EXPECT_NE(text.find("Plays from 2026-02-27 to 2026-03-01"), std::string::npos) << text;
    EXPECT_NE(text.find("3 plays recorded, 2 completed"), std::string::npos) << text;
    EXPECT_NE(text.find("Puzzles completed per kind"), std::string::npos);
    EXPECT_NE(text.find("Visual memory"), std::string::npos);
    EXPECT_NE(text.find("2026-02-28 10:15"), std::string::npos) << text;  // a row of the table
    // Pictures to look at.
    fs::create_directories(std::string(QV_BUILD_DIR) + "/screens");
    auto png = test::run("pdftoppm -r 70 -png " + pdf + " " + QV_BUILD_DIR + "/screens/report");
    EXPECT_EQ(png.status, 0);
    EXPECT_TRUE(fs::exists(std::string(QV_BUILD_DIR) + "/screens/report-1.png"));
}

TEST_F(Report, RefusalsSayWhyWithStatusTwoAndWriteNothing) {
    Files::writeAll(dir.path + "/garbage.sqlite", std::string(3000, 'x'));
    sqlite3* other = nullptr;
    sqlite3_open((dir.path + "/other.sqlite").c_str(), &other);
    sqlite3_exec(other, "CREATE TABLE notes (t TEXT)", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    const std::string out = " --pdf " + dir.path + "/r.pdf --csv " + dir.path + "/r.csv";
    struct Case {
        std::string args, says;
    };
    const Case cases[] = {
        {"--player Nobody --db " + db + out, "no player named \"Nobody\""},
        {"--player Ann --db " + dir.path + "/missing.sqlite" + out, "cannot read it"},
        {"--player Ann --db " + dir.path + "/garbage.sqlite" + out, "not a Quorvel save"},
        {"--player Ann --db " + dir.path + "/other.sqlite" + out, "not a Quorvel save"},
        {"--player Ann --db " + dir.path + out, "not a regular file"},
        {"--db " + db + out, "--player NAME is needed"},
        {"--player Ann --db " + db, "nothing to write"},
        {"--player Ann --db " + db + " --until tomorrow" + out, "--until takes a date"},
        {"--player Ann --colour red", "'--colour' is not understood"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        auto r = report(c.args);
        EXPECT_EQ(WEXITSTATUS(r.status), 2);
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
        EXPECT_FALSE(fs::exists(dir.path + "/r.pdf"));
        EXPECT_FALSE(fs::exists(dir.path + "/r.csv"));
    }
    auto help = report("--help");
    EXPECT_EQ(help.status, 0);
    for (const char* s : {"--player NAME", "--db PATH", "--pdf FILE", "--csv FILE",
                          "player,kind,puzzle,started,seconds", "Exit status"})
        EXPECT_NE(help.out.find(s), std::string::npos) << s;
    // A player with no plays yet still gets a report.
    auto ann = report("--player Ann --db " + db + " --pdf " + dir.path + "/ann.pdf");
    EXPECT_EQ(ann.status, 0) << ann.out;
    EXPECT_NE(test::run("pdftotext " + dir.path + "/ann.pdf -").out.find("No plays recorded yet"),
              std::string::npos);
}

}  // namespace
}  // namespace qv
