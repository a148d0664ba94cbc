// quorvel-report run as a therapist would: on a save with odd names, its CSV parsed back as a
// spreadsheet would, its PDF turned into text and pictures, and its refusals.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <map>
#include <sstream>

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
    // Days and times as a reader in UTC sees them, unless a test names another zone.
    test::CommandResult report(const std::string& args, const std::string& tz = "UTC") {
        return test::run("TZ=" + tz + " " + std::string(QV_REPORT_BINARY) + " " + args + " 2>&1");
    }
    // Plays for a player, n of them a day apart back from 2026-03-01 09:00 UTC, through SQL.
    void addPlays(const std::string& player, int n, int memorySeconds = 0) {
        sqlite3* d = nullptr;
        sqlite3_open(db.c_str(), &d);
        std::string sql =
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
            std::to_string(n - 1) +
            ") INSERT INTO play (player, kind, puzzle, started, ended, seconds, "
            "correct_lines, wrong_lines, memory_seconds, outline, result) SELECT ?1, 'DOT 3x3', 1 "
            "+ i % 40, strftime('%Y-%m-%dT%H:%M:%SZ', "
            "1772355600 - (i % 50) * 86400 + i % 3600, 'unixepoch'), '', 30 + i % 50, 5, i % 3, " +
            std::to_string(memorySeconds) + ", 1, 'completed' FROM n";
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(d, sql.c_str(), -1, &st, nullptr);
        sqlite3_bind_text(st, 1, player.c_str(), -1, SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE) << sqlite3_errmsg(d);
        sqlite3_finalize(st);
        sqlite3_close(d);
    }
    std::string pdfText(const std::string& pdf) {
        return test::run("pdftotext -layout " + pdf + " -").out;
    }
    std::vector<std::vector<std::string>> csvRows(const std::string& path) {
        auto text = Files::readAll(path);
        return text && text->rfind("\xEF\xBB\xBF", 0) == 0 ? parseCsv(text->substr(3))
                                                           : parseCsv(text.value_or(""));
    }
    static std::string q(const std::string& s) {  // one shell word
        std::string out = "'";
        for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return out + "'";
    }
};

// The kinds' numbers of puzzles come from the game's kinds.txt beside the program (a copy of it
// here, beside small kinds): the bars' heading says them, a range when the kinds differ, and a
// kind only the history holds counts as the usual 40.
TEST_F(Report, TheKindsNumbersOfPuzzlesAreTheGamesOwn) {
    GameStore s;
    ASSERT_TRUE(s.openFile(db));
    s.addCompletion({"Ann", "FIRST 3x3", 2, "2026-02-27T09:00:00Z", "2026-02-27T09:00:30Z", 30, 1,
                     0, 0, true, "completed"},
                    8);
    struct Case {
        int first, dot;  // 0: the game's own kinds
        std::string players, heading;
    };
    const Case cases[] = {
        {0, 0, "--player Ann", "of 40 "},
        {12, 12, "--player Ann", "of 12 "},
        {12, 9, "--player Ann", "of 9-12 "},
        {12, 12, "--all", "(of 12-40);"},  // the other player's BOX 4x4 is not in the file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.players + " " + std::to_string(c.first) + " " + std::to_string(c.dot));
        test::TempDir beside;
        std::string binary = QV_REPORT_BINARY;
        if (c.first > 0) {
            test::smallKindResources(beside.path, c.first, c.dot);
            binary = beside.path + "/quorvel-report";
            fs::copy_file(QV_REPORT_BINARY, binary);
        }
        const std::string pdf = beside.path + "/out.pdf";
        auto r = test::run("TZ=UTC " + binary + " " + c.players + " --db " + db + " --pdf " + pdf +
                           " 2>&1");
        ASSERT_EQ(r.status, 0) << r.out;
        const std::string text = pdfText(pdf);
        EXPECT_NE(text.find(c.heading), std::string::npos) << text;
    }
}

TEST_F(Report, TheCsvSurvivesASpreadsheetRoundTrip) {
    auto before = Files::readAll(db);
    auto r = report("--player " + q(kOdd) + " --db " + db + " --csv " + dir.path + "/plays.csv");
    ASSERT_EQ(r.status, 0) << r.out;
    auto text = *Files::readAll(dir.path + "/plays.csv");
    ASSERT_EQ(text.rfind("\xEF\xBB\xBF", 0), 0u);  // the byte-order mark, then the table
    auto rows = parseCsv(text.substr(3));
    ASSERT_EQ(rows.size(), 4u) << text;
    // The columns of earlier versions keep their names and places; new ones come after.
    auto first = [](const std::vector<std::string>& row) {
        return std::vector<std::string>(row.begin(),
                                        row.begin() + std::min<size_t>(11, row.size()));
    };
    EXPECT_EQ(first(rows[0]),
              (std::vector<std::string>{"player", "kind", "puzzle", "started", "seconds",
                                        "correct_lines", "wrong_lines", "memory_seconds", "outline",
                                        "result", "drawing_seconds"}));
    EXPECT_EQ(first(rows[1]),
              (std::vector<std::string>{kOdd, "DOT 3x3", "1", "2026-02-27T09:00:00Z", "41.5", "4",
                                        "2", "0", "1", "completed", "41.5"}));
    // Every row as long as the header.
    for (const auto& row : rows) EXPECT_EQ(row.size(), rows[0].size());
    // How each play was drawn and with which hand, then the seeing options: the last five.
    EXPECT_EQ(std::vector<std::string>(rows[0].end() - 5, rows[0].end()),
              (std::vector<std::string>{"drawn_by", "hand", "size", "contrast", "motion"}));
    EXPECT_EQ(std::vector<std::string>(rows[1].end() - 5, rows[1].end() - 3),
              (std::vector<std::string>{"drag", "right"}));
    EXPECT_EQ(rows[3][10], "110.0");  // 120 s, 10 of them studying
    EXPECT_EQ(rows[2][9], "left");
    EXPECT_EQ(rows[2][7], "10");
    EXPECT_EQ(rows[2][8], "0");
    EXPECT_EQ(rows[3][0], kOdd);
    EXPECT_EQ(Files::readAll(db), before);  // only read
}

// The mistakes go into the CSV after the earlier columns (empty for a play from before they were
// counted) and into the PDF as the sentences a therapist reads, per kind.
TEST_F(Report, MistakesAreInTheCsvAndSaidPerKindInThePdf) {
    {
        GameStore s;
        ASSERT_TRUE(s.openFile(db));
        PlayRecord p{"Ann", "BOX 4x4", 5, "2026-02-28T09:00:00Z", "", 50, 6, 10, 0, true, "left"};
        p.mistakes = PlayMistakes{};
        p.mistakes->wrong = {1, 0, 2, 3, 0, 4};
        p.mistakes->slanted = {0, 0, 0, 3, 0, 0};
        p.mistakes->missing = 2;
        s.recordPlay(p);
    }
    auto r = report("--player Ann --db " + db + " --csv " + dir.path + "/plays.csv --pdf " +
                    dir.path + "/ann.pdf --until 2026-03-01");
    ASSERT_EQ(r.status, 0) << r.out;
    auto rows = parseCsv(Files::readAll(dir.path + "/plays.csv")->substr(3));
    ASSERT_EQ(rows.size(), 2u);
    std::map<std::string, std::string> cell;
    for (size_t i = 0; i < rows[0].size(); ++i) cell[rows[0][i]] = rows[1][i];
    EXPECT_EQ(cell["wrong_length"], "1");
    EXPECT_EQ(cell["shifted"], "2");
    EXPECT_EQ(cell["mirrored"], "3");
    EXPECT_EQ(cell["mirrored_slanted"], "3");
    EXPECT_EQ(cell["other_wrong"], "4");
    EXPECT_EQ(cell["missing_lines"], "2");
    EXPECT_EQ(rows[0][rows[0].size() - 6], "missing_lines");  // then drawn_by, hand, the seeing
    // Plays from before: empty cells, not zeros.
    r = report("--player " + q(kOdd) + " --db " + db + " --csv " + dir.path + "/odd.csv");
    rows = parseCsv(Files::readAll(dir.path + "/odd.csv")->substr(3));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1][rows[1].size() - 3], "");
    EXPECT_EQ(rows[1][11], "");

    auto text = test::run("pdftotext " + dir.path + "/ann.pdf -").out;
    for (auto& c : text)
        if (c == '\n') c = ' ';
    // A page of its own after the summary, numbered with the rest.
    EXPECT_NE(text.find("Ann: mistakes per kind"), std::string::npos) << text;
    EXPECT_NE(text.find("page 2 of 3"), std::string::npos) << text;
    const size_t other = text.find("draws other wrong lines in 40 % of wrong lines"),
                 mirror = text.find("draws mirror images of diagonals in 30 % of wrong lines"),
                 shifted = text.find("draws the right line one point off in 20 % of wrong lines"),
                 missing = text.find("left 2 lines of unfinished puzzles undrawn");
    EXPECT_NE(text.find("BOX 4x4  10 wrong lines in 1 play"), std::string::npos) << text;
    ASSERT_NE(missing, std::string::npos) << text;
    EXPECT_LT(other, mirror);
    EXPECT_LT(mirror, shifted);
    EXPECT_LT(shifted, missing);
    // A player whose plays were never counted has no such page.
    r = report("--player " + q(kOdd) + " --db " + db + " --pdf " + dir.path + "/odd.pdf");
    EXPECT_EQ(test::run("pdftotext " + dir.path + "/odd.pdf -").out.find("mistakes per kind"),
              std::string::npos);
    test::run("pdftoppm -r 70 -f 2 -l 2 -png " + dir.path + "/ann.pdf " + QV_BUILD_DIR +
              "/screens/report-mistakes");
}

// A save the game left at the schema before mistakes is read as it is: its plays report, with
// empty mistake cells, and the file is not changed.
TEST_F(Report, ASaveFromBeforeTheMistakesIsReportedAsItIs) {
    sqlite3* d = nullptr;
    sqlite3_open(db.c_str(), &d);
    std::string drop;
    for (const char* c : kMistakeColumnNames)
        drop += "ALTER TABLE play DROP COLUMN " + std::string(c) + ";";
    ASSERT_EQ(
        sqlite3_exec(d, (drop + "PRAGMA user_version = 3;").c_str(), nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(d);
    auto before = Files::readAll(db);
    auto r = report("--player " + q(kOdd) + " --db " + db + " --csv " + dir.path + "/odd.csv");
    ASSERT_EQ(r.status, 0) << r.out;
    auto rows = parseCsv(Files::readAll(dir.path + "/odd.csv")->substr(3));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[3][5], "9");
    EXPECT_EQ(rows[3].size(), rows[0].size());
    EXPECT_EQ(rows[3][rows[3].size() - 3], "");
    EXPECT_EQ(Files::readAll(db), before);
}

// How each play was drawn and with which hand, after the earlier columns; a save from before
// has only dragged, right-handed plays.
TEST_F(Report, TheCsvSaysHowEachPlayWasDrawnAndWithWhichHand) {
    {
        GameStore s;
        ASSERT_TRUE(s.openFile(db));
        PlayRecord p{
            "Ann", "DOT 3x3", 2,          "2026-02-27T09:00:00Z", "2026-02-27T09:01:00Z", 60, 4, 0,
            0,     true,      "completed"};
        for (auto [by, hand] : {std::pair{"tap", "left"}, std::pair{"keyboard", "right"}}) {
            p.drawnBy = by;
            p.hand = hand;
            s.recordPlay(p);
        }
    }
    auto r = report("--player Ann --db " + db + " --csv " + dir.path + "/ann.csv");
    ASSERT_EQ(r.status, 0) << r.out;
    auto rows = csvRows(dir.path + "/ann.csv");
    ASSERT_EQ(rows.size(), 3u);
    for (const auto& row : rows) ASSERT_EQ(row.size(), rows[0].size());
    const size_t by = rows[0].size() - 5, hand = by + 1;  // before the three seeing options
    EXPECT_EQ(rows[0][by] + " " + rows[0][hand], "drawn_by hand");
    EXPECT_EQ(rows[1][by] + " " + rows[1][hand], "tap left");
    EXPECT_EQ(rows[2][by] + " " + rows[2][hand], "keyboard right");
    EXPECT_EQ(rows[1][9], "completed");  // the columns before stay where they were
    EXPECT_EQ(rows[1][10], "60.0");
    // The same save as the version before kept it.
    sqlite3* d = nullptr;
    sqlite3_open(db.c_str(), &d);
    ASSERT_EQ(sqlite3_exec(d,
                           "ALTER TABLE play DROP COLUMN drawn_by; ALTER TABLE play DROP COLUMN "
                           "hand; DROP TABLE player_need; PRAGMA user_version = 3;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(d);
    r = report("--player Ann --db " + db + " --csv " + dir.path + "/old.csv");
    ASSERT_EQ(r.status, 0) << r.out;
    rows = csvRows(dir.path + "/old.csv");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1][by] + " " + rows[1][hand], "drag right");
    EXPECT_EQ(rows[2][by] + " " + rows[2][hand], "drag right");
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

// A caseload at once: --all gives a page with a line a player and then each player's pages;
// several --player options report each of those players, in the order given.
TEST_F(Report, EveryPlayerOrSeveralAtOnce) {
    GameStore s;
    ASSERT_TRUE(s.openFile(db));
    ASSERT_TRUE(s.addPlayer("Bo"));
    addPlays("Ann", 3);
    addPlays("Bo", 70);  // two pages of plays
    const std::string pdf = dir.path + "/all.pdf", csvPath = dir.path + "/all.csv";
    auto r =
        report("--all --db " + db + " --pdf " + pdf + " --csv " + csvPath + " --until 2026-03-01");
    ASSERT_EQ(r.status, 0) << r.out;
    // The caseload page, then 2 pages for the odd name, 2 for Ann and 3 for Bo.
    EXPECT_NE(test::run("pdfinfo " + pdf).out.find("Pages:           8"), std::string::npos);
    std::string text = pdfText(pdf);
    EXPECT_NE(text.find("Quorvel progress report: every player"), std::string::npos) << text;
    EXPECT_NE(text.find("page 1 of 8"), std::string::npos) << text;
    EXPECT_NE(text.find("page 8 of 8"), std::string::npos) << text;
    EXPECT_NE(text.find("Bo: every play (continued)"), std::string::npos);
    // The caseload line of each: plays, completed puzzles per kind, accuracy, last played.
    std::istringstream lines(text);
    std::map<std::string, std::vector<std::string>> words;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        std::vector<std::string> w{std::istream_iterator<std::string>(in), {}};
        if (!w.empty() && (w[0] == "Ann" || w[0] == "Bo") && words.count(w[0]) == 0)
            words[w[0]] = w;
    }
    // FIRST 3x3 comes first, then the five, as on the puzzle select.
    EXPECT_EQ(words["Ann"], (std::vector<std::string>{"Ann", "3", "0", "3", "0", "0", "0", "0",
                                                      "83", "%", "2026-03-01"}));  // 15 of 18
    EXPECT_EQ(words["Bo"], (std::vector<std::string>{"Bo", "70", "0", "40", "0", "0", "0", "0",
                                                     "84", "%", "2026-03-01"}));  // 350 of 419
    auto rows = csvRows(csvPath);
    ASSERT_EQ(rows.size(), 1u + 3 + 3 + 70);
    EXPECT_EQ(rows[1][0], kOdd);
    EXPECT_EQ(rows[4][0], "Ann");
    EXPECT_EQ(rows.back()[0], "Bo");

    // Two --player options: both, in the order given, each once.
    r = report("--player Bo --player Ann --player Bo --db " + db + " --csv " + csvPath);
    ASSERT_EQ(r.status, 0) << r.out;
    rows = csvRows(csvPath);
    ASSERT_EQ(rows.size(), 1u + 70 + 3);
    EXPECT_EQ(rows[1][0], "Bo");
    EXPECT_EQ(rows.back()[0], "Ann");
    // One player alone has no caseload page, as before.
    ASSERT_EQ(report("--player Ann --db " + db + " --pdf " + pdf).status, 0);
    EXPECT_NE(test::run("pdfinfo " + pdf).out.find("Pages:           2"), std::string::npos);
}

// Page numbers are counted before the pages are drawn: they must agree with the pages made,
// also where the caseload's list just fills a page or just runs onto the next.
TEST_F(Report, PageNumbersAgreeWithThePagesMade) {
    sqlite3* d = nullptr;
    sqlite3_open(db.c_str(), &d);
    int stored = 2;  // the odd name and Ann
    for (int total : {38, 39, 82, 83}) {
        SCOPED_TRACE(total);
        for (; stored < total; ++stored)
            sqlite3_exec(
                d,
                ("INSERT INTO player VALUES ('Child " + std::to_string(stored) + "', '0')").c_str(),
                nullptr, nullptr, nullptr);
        const std::string pdf = dir.path + "/c.pdf";
        ASSERT_EQ(report("--all --db " + db + " --pdf " + pdf).status, 0);
        auto info = test::run("pdfinfo " + pdf).out;
        int pages = std::atoi(info.substr(info.find("Pages:") + 6).c_str());
        std::string text = pdfText(pdf);
        EXPECT_NE(text.find("page " + std::to_string(pages) + " of " + std::to_string(pages)),
                  std::string::npos);
        // Each player's pages follow the list: a summary page and a table page each.
        const int listPages = pages - 2 * total;
        EXPECT_EQ(listPages, total <= 38 ? 1 : total <= 82 ? 2 : 3);
        // Every player is on the list once.
        std::istringstream lines(text);
        int listed = 0;
        for (std::string line; std::getline(lines, line);)
            listed += line.rfind("Child ", 0) == 0 && line.find("page") == std::string::npos &&
                      line.find("every play") == std::string::npos &&
                      line.find("Quorvel") == std::string::npos &&
                      line.find("No plays") == std::string::npos && line.size() > 20;
        EXPECT_EQ(listed, total - 2);
    }
    sqlite3_close(d);
}

// --from and --until bound every figure, the table and the CSV, in the reader's local days;
// the report says which period and zone it covers, and "report made" is today.
TEST_F(Report, APeriodBoundsEverythingInLocalDays) {
    // 2026-02-27 23:30 UTC is already the 28th ten hours east.
    sqlite3* d = nullptr;
    sqlite3_open(db.c_str(), &d);
    sqlite3_exec(d,
                 "INSERT INTO play (player, kind, puzzle, started, ended, seconds, correct_lines, "
                 "wrong_lines, memory_seconds, outline, result) VALUES ('Ann', 'DOT 4x4', 2, "
                 "'2026-02-27T23:30:00Z', '', 50, 6, "
                 "0, 0, 1, 'completed')",
                 nullptr, nullptr, nullptr);
    sqlite3_close(d);
    struct Case {
        std::string tz, period;
        int plays;  // of the odd name's 3 plays (27th 09:00, 28th 10:15, 1st 08:00 UTC)
        std::string says, table;
    };
    const Case cases[] = {
        {"UTC", "", 3, "Period: every play recorded", "2026-02-28 10:15"},
        {"UTC", "--from 2026-02-28", 2, "Period: from 2026-02-28 to ", "2026-02-28 10:15"},
        {"UTC", "--from 2026-02-28 --until 2026-02-28", 1, "Period: 2026-02-28 to 2026-02-28",
         "2026-02-28 10:15"},
        {"UTC", "--until 2026-02-27", 1, "Period: every play up to 2026-02-27", "2026-02-27 09:00"},
        {"UTC", "--from 0001-01-01 --until 9999-12-31", 3, "Period: 0001-01-01 to 9999-12-31",
         "2026-03-01 08:00"},
        {"XYZ-10", "--until 2026-02-28", 2, "local time, UTC+10:00 (XYZ)", "2026-02-28 20:15"},
        {"XYZ-10", "--from 2026-03-01", 1, "local time, UTC+10:00 (XYZ)", "2026-03-01 18:00"},
    };
    const std::string pdf = dir.path + "/p.pdf", csvPath = dir.path + "/p.csv";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tz + " " + c.period);
        auto r = report("--player " + q(kOdd) + " " + c.period + " --db " + db + " --pdf " + pdf +
                            " --csv " + csvPath,
                        c.tz);
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(csvRows(csvPath).size(), 1u + static_cast<size_t>(c.plays));
        std::string text = pdfText(pdf);
        EXPECT_NE(
            text.find(std::to_string(c.plays) + (c.plays == 1 ? " play" : " plays") + " recorded"),
            std::string::npos)
            << text;
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
        EXPECT_NE(text.find(c.table), std::string::npos) << text;
        std::time_t now = std::time(nullptr);
        char today[16];
        std::strftime(today, sizeof today, "%Y-%m-%d", std::gmtime(&now));
        if (c.tz == "UTC") {
            EXPECT_NE(text.find(std::string("report made ") + today), std::string::npos) << text;
        }
    }
    // Ann's late play falls on the 27th in UTC and on the 28th ten hours east.
    for (const auto& [tz, rows] : {std::pair<std::string, size_t>{"UTC", 1}, {"XYZ-10", 2}}) {
        ASSERT_EQ(
            report("--player Ann --from 2026-02-28 --db " + db + " --csv " + csvPath, tz).status,
            0);
        EXPECT_EQ(csvRows(csvPath).size(), rows) << tz;
    }
}

// The CSV as a spreadsheet meets it, read back by Python's csv module: the byte-order mark,
// quoting, no cell that would run as a formula, numbers with a dot.
TEST_F(Report, TheCsvReadsBackInAStandardParserWithNoFormula) {
    const std::string names[] = {"=1+2",  "+SUM(A1)", "-3",    "@cmd",
                                 "\tTab", "\rCR",     "Łucja", "O'Brien"};
    GameStore s;
    ASSERT_TRUE(s.openFile(db));
    for (const auto& n : names) {
        ASSERT_TRUE(s.addPlayer(n));
        s.recordPlay({n, "DOT 3x3", 4, "2026-02-27T09:00:00Z", "", 1234.5, 1, 0, 0, true, "left"});
    }
    const std::string csvPath = dir.path + "/names.csv", script = dir.path + "/read.py";
    ASSERT_EQ(report("--all --db " + db + " --csv " + csvPath).status, 0);
    Files::writeAll(script,
                    "import csv, sys\n"
                    "raw = open(sys.argv[1], 'rb').read()\n"
                    "assert raw.startswith(b'\\xef\\xbb\\xbf'), 'no byte-order mark'\n"
                    "rows = list(csv.reader(open(sys.argv[1], encoding='utf-8-sig', newline='')))\n"
                    "for r in rows[1:]:\n"
                    "    if r[1] == 'DOT 3x3' and r[2] == '4':\n"
                    "        print(repr(r[0]), r[4], r[10])\n");
    auto py = test::run("python3 " + script + " " + csvPath + " 2>&1");
    ASSERT_EQ(py.status, 0) << py.out;
    EXPECT_EQ(py.out,
              "\"'=1+2\" 1234.5 1234.5\n"
              "\"'+SUM(A1)\" 1234.5 1234.5\n"
              "\"'-3\" 1234.5 1234.5\n"
              "\"'@cmd\" 1234.5 1234.5\n"
              "\"'\\tTab\" 1234.5 1234.5\n"
              "\"'\\rCR\" 1234.5 1234.5\n"
              "'Łucja' 1234.5 1234.5\n"
              "\"O'Brien\" 1234.5 1234.5\n");
}

// The report never harms the save or a file beside it, and names the real cause of a refusal.
TEST_F(Report, OutputsThatWouldHarmTheSaveAreRefused) {
    const auto before = Files::readAll(db);
    fs::create_symlink(db, dir.path + "/link.pdf");
    fs::create_hard_link(db, dir.path + "/hard.csv");
    fs::create_symlink(db + "-journal", dir.path + "/journal.csv");  // to nothing yet
    Files::writeAll(dir.path + "/keep.csv", "earlier");
    fs::create_directories(dir.path + "/sub");
    const std::string p = " --player Ann --db " + db;
    struct Case {
        std::string args, says;
    };
    const Case cases[] = {
        {p + " --csv " + db, "it is the save file"},
        {p + " --pdf " + dir.path + "/link.pdf", "it is the save file"},
        {p + " --csv " + dir.path + "/sub/../dottodot.sqlite", "it is the save file"},
        {p + " --csv " + db + "-journal", "a file the game uses"},
        {p + " --csv " + dir.path + "/hard.csv", "it is the save file"},
        {p + " --csv " + dir.path + "/journal.csv", "a file the game uses"},
        {p + " --csv " + db + "-wal", "a file the game uses"},
        {p + " --pdf " + db + ".backup-2026-03-01", "a file the game uses"},
        {p + " --csv " + db + ".journal", "a file the game uses"},
        {p + " --csv " + dir.path + "/keep.csv --pdf " + dir.path + "/sub/../keep.csv",
         "--pdf and --csv name the same file"},
        {p + " --pdf /nodir/x.pdf", "cannot write /nodir/x.pdf: no such folder"},
        {p + " --pdf " + dir.path + "/sub", "it is a folder"},
        {"--db " + db + " --csv x.csv --player", "--player needs a name"},
        {"--player --db " + db + " --csv x.csv", "--player needs a name"},
        {"--player= --db " + db + " --csv x.csv", "--player needs a name"},
        {"--player=--x --db " + db + " --csv x.csv", "no player named \"--x\""},
        {p + " --csv", "--csv needs a file"},
        {p + " --all --csv x.csv", "not both"},
        {p + " --csv x.csv --from 2026-02-30", "--from takes a date written YYYY-MM-DD"},
        {p + " --csv x.csv --until 2025-02-29", "--until takes a date"},
        {p + " --csv x.csv --from 2026-03-02 --until 2026-03-01", "is after --until"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        auto r = report(c.args);
        EXPECT_EQ(WEXITSTATUS(r.status), 2);
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
        EXPECT_EQ(Files::readAll(db), before);
        EXPECT_EQ(Files::readAll(dir.path + "/keep.csv"), "earlier");
    }
    EXPECT_TRUE(fs::is_symlink(dir.path + "/link.pdf"));
    for (const char* left : {"-journal", "-wal", ".backup-2026-03-01", ".journal"})
        EXPECT_FALSE(fs::exists(db + left)) << left;
    // The game's own save, whatever --db names.
    test::TempDir home;
    fs::create_directories(home.path + "/quorvel");
    fs::copy_file(db, home.path + "/quorvel/dottodot.sqlite");
    auto own = test::run("XDG_DATA_HOME=" + home.path + " " + QV_REPORT_BINARY + p + " --csv " +
                         home.path + "/quorvel/dottodot.sqlite-journal 2>&1");
    EXPECT_EQ(WEXITSTATUS(own.status), 2);
    EXPECT_NE(own.out.find("a file the game uses"), std::string::npos) << own.out;
}

// A PDF that cannot be made leaves the earlier CSV as it was; so does a write failing half way
// (here at the file size limit); and no temporary file is left behind.
TEST_F(Report, AFailedOutputLeavesEarlierFilesAsTheyWere) {
    addPlays("Ann", 2000);
    const std::string csvPath = dir.path + "/ann.csv", pdf = dir.path + "/ann.pdf";
    struct Case {
        std::string shell, pdf;
    };
    const Case cases[] = {
        {"", "/proc/ann.pdf"},  // a folder where no file can be made, even by root
        {"trap '' XFSZ; ulimit -f 64; ", pdf},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shell + c.pdf);
        Files::writeAll(csvPath, "earlier");
        Files::writeAll(pdf, "earlier");
        auto r =
            test::run(c.shell + "TZ=UTC " + std::string(QV_REPORT_BINARY) + " --player Ann --db " +
                      db + " --csv " + csvPath + " --pdf " + c.pdf + " 2>&1");
        EXPECT_EQ(WEXITSTATUS(r.status), 2) << r.out;
        EXPECT_NE(r.out.find("cannot write "), std::string::npos) << r.out;
        EXPECT_EQ(Files::readAll(csvPath), "earlier");
        EXPECT_EQ(Files::readAll(pdf), "earlier");
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir.path)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"ann.csv", "ann.pdf", "dottodot.sqlite"}));
    }
}

// A damaged save is named as damaged, never reported as a shorter history; a locked one is
// said to be busy; a journal left by a crash is read as the data it holds, the save untouched.
TEST_F(Report, DamageLocksAndCrashJournalsAreMetAsTheyAre) {
    addPlays("Ann", 3000);
    const std::string out = " --player Ann --db " + db + " --csv " + dir.path + "/a.csv";
    ASSERT_EQ(report(out).status, 0);
    ASSERT_EQ(csvRows(dir.path + "/a.csv").size(), 3001u);
    fs::remove(dir.path + "/a.csv");

    // Another program holds the save locked for writing.
    {
        sqlite3* other = nullptr;
        sqlite3_open(db.c_str(), &other);
        sqlite3_busy_timeout(other, 5000);  // past the game's own backup reading it
        ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        auto r = report(out);
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        EXPECT_EQ(WEXITSTATUS(r.status), 2);
        EXPECT_NE(r.out.find("the save is busy (locked by another program); try again"),
                  std::string::npos)
            << r.out;
        EXPECT_FALSE(fs::exists(dir.path + "/a.csv"));
    }

    // A crash in the middle of a change: the file holds half of it, the journal the rest.
    pid_t child = fork();
    if (child == 0) {
        sqlite3* g = nullptr;
        sqlite3_open(db.c_str(), &g);
        sqlite3_exec(g, "PRAGMA cache_size = 2; BEGIN; UPDATE play SET correct_lines = 99;",
                     nullptr, nullptr, nullptr);
        _exit(0);  // no rollback, no close: as a power cut would leave it
    }
    int st = 0;
    waitpid(child, &st, 0);
    ASSERT_TRUE(fs::exists(db + "-journal"));
    const auto save = Files::readAll(db), journal = Files::readAll(db + "-journal");
    auto r = report(out);
    ASSERT_EQ(r.status, 0) << r.out;
    auto rows = csvRows(dir.path + "/a.csv");
    ASSERT_EQ(rows.size(), 3001u);
    for (size_t i = 1; i < rows.size(); ++i) ASSERT_EQ(rows[i][5], "5") << i;  // as committed
    EXPECT_EQ(Files::readAll(db), save);
    EXPECT_EQ(Files::readAll(db + "-journal"), journal);  // left for the game to apply
    fs::remove(db + "-journal");
    fs::remove(dir.path + "/a.csv");

    // 8 KiB overwritten in the middle of the file, with one byte or with noise.
    const auto whole = *Files::readAll(db);
    ASSERT_GT(whole.size(), 40000u);
    for (bool noise : {false, true}) {
        SCOPED_TRACE(noise ? "noise" : "one byte");
        auto bytes = whole;
        unsigned seed = 7;
        for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 8192; ++i)
            bytes[i] = noise ? static_cast<char>((seed = seed * 1103515245 + 12345) >> 16) : '\x55';
        Files::writeAll(db, bytes);
        r = report(out + " --pdf " + dir.path + "/a.pdf");
        EXPECT_EQ(WEXITSTATUS(r.status), 2);
        EXPECT_NE(r.out.find("the save is damaged ("), std::string::npos) << r.out;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
        EXPECT_LT(r.out.size(), 400u) << r.out;  // the first finding, not a page of them
        EXPECT_FALSE(fs::exists(dir.path + "/a.csv"));
        EXPECT_FALSE(fs::exists(dir.path + "/a.pdf"));
    }
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// The goals an adult set are printed on a page after the summary: each in words, the day it was
// set, how far the child came by the period's end or the day it was met; a child without goals
// has no such page.
TEST_F(Report, GoalsArePrintedWithTheirProgressByThePeriodsEnd) {
    {
        GameStore s;
        ASSERT_TRUE(s.openFile(db));
        s.setGoal({"a", kOdd, "BOX 4x4", 80, 1, "2026-02-27T00:00:00Z"});
        s.setGoal({"b", kOdd, "DOT 3x3", 70, 2, "2026-02-01T00:00:00Z"});
    }
    const std::string pdf = dir.path + "/r.pdf";
    struct Case {
        std::string args;
        std::vector<std::string> said;
    };
    const Case cases[] = {
        {"",
         {"Accuracy of 80 % on BOX 4x4 puzzles, 1 time", "set on 2026-02-27; met on 2026-03-01",
          "Accuracy of 70 % on DOT 3x3 puzzles, 2 times", "set on 2026-02-01; 0 of 2 so far"}},
        // The completion that met it came after the period: not met yet by its end.
        {"--until 2026-02-28", {"set on 2026-02-27; 0 of 1 so far"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        auto r = report("--db " + q(db) + " --player " + q(kOdd) + " " + c.args + " --pdf " + pdf);
        ASSERT_EQ(r.status, 0) << r.out;
        std::string text = pdfText(pdf);
        for (const auto& s : c.said)
            EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
    }
    auto r = report("--db " + q(db) + " --player Ann --pdf " + pdf);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(pdfText(pdf).find("goals"), std::string::npos);
}

}  // namespace
}  // namespace qv
