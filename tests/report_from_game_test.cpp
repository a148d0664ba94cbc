// The adults take the report and the worksheets away from the progress screen: the files the
// report program writes, saved in the documents folder, and where they went said on screen.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/app.h"
#include "platform/alert.h"
#include "platform/i18n.h"
#include "platform/widgets.h"
#include "screens/progress_scene.h"
#include "screens/report_job.h"
#include "tests/test_support.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// 2026-03-01T09:00:00Z.
constexpr std::int64_t kMorning = 1772355600000;

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The lines of the open alert's message, in order (the title and button labels left out).
std::vector<TextObj*> alertTexts(Runtime& rt) {
    std::vector<TextObj*> out;
    for (auto* o : test::onScreen(rt))
        if (o->kind() == DisplayObject::Kind::Text) out.push_back(static_cast<TextObj*>(o));
    return out;
}

// A path, a word longer than any line, is cut where the line is full: every line fits, and
// nothing of the text is lost or reordered.
TEST(AlertText, AWordLongerThanTheLineIsCutAtTheLinesEnd) {
    test::Harness h;
    const std::string longPath =
        "/home/a-therapist-with-a-long-name/Documents/Clinic/Caseload-2026/"
        "Quorvel report Annabelle-Josephine 2026-03-01 (2).pdf";
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"a path after words", "The report of Ann is saved as\n" + longPath},
        {"no space at all", std::string(300, 'W')},
        {"two-byte letters", "Saved: /home/" +
                                 [] {
                                     std::string s;
                                     for (int i = 0; i < 80; ++i) s += "\xC5\x81";  // Ł
                                     return s;
                                 }() +
                                 "/x.pdf"},
    };
    const float width = 272;  // an alert's line
    for (const auto& c : cases) {
        auto lines = wrapToWidth(h.rt.text(), Font::regular(), 13, c.text, width);
        std::string joined, expected;
        for (const auto& l : lines) {
            EXPECT_LE(h.rt.text().measure(Font::regular(), 13, l).w, width) << c.what << ": " << l;
            // Never inside a character: each line is whole UTF-8.
            EXPECT_EQ(firstCharLength(l.substr(l.empty() ? 0 : lastCharStart(l))),
                      l.size() - (l.empty() ? 0 : lastCharStart(l)))
                << c.what;
            joined += l;
        }
        for (char ch : c.text)
            if (ch != ' ' && ch != '\n') expected += ch;
        std::string joinedPlain;
        for (char ch : joined)
            if (ch != ' ') joinedPlain += ch;
        EXPECT_EQ(joinedPlain, expected) << c.what;
        EXPECT_GT(lines.size(), 1u) << c.what;
    }
    // On screen: every line of the message stays inside the alert's panel.
    Alert::show(h.rt, "Saved", cases[0].text, {"OK"});
    for (auto* t : alertTexts(h.rt)) {
        Vec2 at = stagePosition(*t);
        EXPECT_GE(at.x - t->width() / 2, 240 - 150) << t->text();
        EXPECT_LE(at.x + t->width() / 2, 240 + 150) << t->text();
    }
}

struct ReportFromGame : ::testing::Test {
    test::Harness h;
    test::TempDir out;
    std::int64_t wall = kMorning;
    ProgressScene* scene = nullptr;
    void SetUp() override {
        h.g.wallClockMs = [this] { return wall; };
        h.startQuietly();
    }
    void addPlays(const std::string& who, int recent, int old) {
        ASSERT_TRUE(h.store.addPlayer(who));
        for (int i = 0; i < recent + old; ++i) {
            // Recent ones within the last week, old ones two months back.
            std::string day = i < recent ? "2026-02-2" + std::to_string(2 + i % 7)
                                         : "2025-12-1" + std::to_string(i % 9);
            h.store.recordPlay({who, "DOT 3x3", 1 + i % 40, day + "T10:00:00Z", day + "T10:00:30Z",
                                30, 4, 1, 0, true, "completed"});
        }
    }
    void openProgress(const std::string& shown) {
        h.g.player = shown;
        h.rt.scenes().gotoScene("leaderboard");
        h.advance(20);
        h.rt.scenes().gotoScene("progress");
        h.advance(20);
        scene = dynamic_cast<ProgressScene*>(h.rt.scenes().get("progress"));
        ASSERT_NE(scene, nullptr);
        scene->reportFolder = out.path;
        ASSERT_EQ(scene->shownPlayer(), shown);
    }
    void tapText(const std::string& t) {
        auto found = test::texts(h.rt, t);
        ASSERT_FALSE(found.empty()) << "no " << t << " on screen";
        Vec2 at = stagePosition(*found.back());
        h.tap(at.x, at.y);
        h.advance(20);
    }
    // Lets the report program run (real time) while the game's clock goes on, until the
    // result's alert is up; its title.
    std::string waitForResult() {
        for (int i = 0; i < 300; ++i) {
            h.advance(100);
            for (const char* title : {"Saved", "Quorvel"})
                if (test::showsText(h.rt, title)) return title;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return "";
    }
    // Everything on screen in drawing order, the lines joined by sep (none: a path cut across
    // lines reads whole).
    std::string shownMessage(const std::string& sep = "") {
        std::string all;
        for (auto* t : alertTexts(h.rt)) all += t->text() + sep;
        return all;
    }
    int csvRows(const std::string& csv, const std::string& who) {
        int n = 0;
        for (size_t at = 0; (at = csv.find("\r\n" + who + ",", at)) != std::string::npos; ++at) ++n;
        return n;
    }
};

// Each choice writes the files for that player and period into the folder, and the alert names
// their whole paths; a second report of the day is a new pair of files beside the first.
TEST_F(ReportFromGame, TheReportForTheChosenPlayerAndPeriodIsSavedAndItsPathShown) {
    addPlays("Ann", 3, 2);
    addPlays("Bo", 1, 1);
    const struct {
        const char* who;
        const char* period;
        const char* file;
        int annRows, boRows;
    } cases[] = {
        {"This child", "4 weeks", "Quorvel report Ann 2026-03-01", 3, 0},
        {"This child", "Every play", "Quorvel report Ann 2026-03-01 (2)", 5, 0},
        {"Everyone", "Every play", "Quorvel report every player 2026-03-01", 5, 2},
    };
    openProgress("Ann");
    for (const auto& c : cases) {
        tapText("Report");
        h.png("progress-report-whose");
        tapText(c.who);
        h.png("progress-report-period");
        tapText(c.period);
        ASSERT_EQ(waitForResult(), "Saved") << shownMessage();
        const std::string pdf = out.path + "/" + c.file + ".pdf",
                          csv = out.path + "/" + c.file + ".csv";
        ASSERT_TRUE(fs::exists(pdf)) << c.file;
        ASSERT_TRUE(fs::exists(csv)) << c.file;
        EXPECT_EQ(slurp(pdf).substr(0, 5), "%PDF-");
        const std::string rows = slurp(csv);
        EXPECT_EQ(csvRows(rows, "Ann"), c.annRows) << c.file;
        EXPECT_EQ(csvRows(rows, "Bo"), c.boRows) << c.file;
        // The whole paths are on screen, though longer than a line (broken at a space, or
        // anywhere in a name longer than the line).
        auto plain = [](std::string s) {
            s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
            return s;
        };
        std::string shown = plain(shownMessage());
        EXPECT_NE(shown.find(plain(pdf)), std::string::npos) << shown;
        EXPECT_NE(shown.find(plain(csv)), std::string::npos) << shown;
        h.png(std::string("progress-report-saved-") + (c.boRows ? "everyone" : c.period));
        // The saved report's first pages, to look at beside the screens.
        test::run("pdftoppm -png -r 60 -l 3 '" + pdf + "' '" + QV_BUILD_DIR + "/screens/" + c.file +
                  "'");
        tapText("OK");
    }
    // The report says the period it covers.
    auto text = test::run("pdftotext '" + out.path + "/Quorvel report Ann 2026-03-01.pdf' -").out;
    EXPECT_NE(text.find("2026-02-02"), std::string::npos) << text;
}

// The report speaks the language chosen in the game, whatever the system's (here German).
TEST_F(ReportFromGame, TheReportIsInTheLanguageChosenInTheGame) {
    struct Env {
        const char* name;
        std::string was;
        bool had;
    } env[] = {{"LANGUAGE", "", false}, {"LC_ALL", "", false}};
    for (auto& e : env) {
        if (const char* v = std::getenv(e.name)) e.was = v, e.had = true;
        ::setenv(e.name, "de_DE.UTF-8", 1);
    }
    addPlays("Ann", 3, 0);
    changeLanguage(h.g, "fr");
    ASSERT_EQ(h.g.language, "fr");
    openProgress("Ann");
    tapText(tr("Report"));
    tapText(tr("This child"));
    tapText(tr("4 weeks"));
    // The two files are put in place together once written whole.
    std::string text;
    for (int i = 0; i < 300 && text.empty(); ++i) {
        h.advance(100);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        for (const auto& f : fs::directory_iterator(out.path))
            if (f.path().extension() == ".pdf")
                text = test::run("pdftotext '" + f.path().string() + "' -").out;
    }
    for (auto& e : env) e.had ? (void)::setenv(e.name, e.was.c_str(), 1) : (void)::unsetenv(e.name);
    changeLanguage(h.g, "en");
    useCatalogue(nullptr);
    EXPECT_NE(text.find("Rapport de progrès Quorvel"), std::string::npos) << text;
    EXPECT_EQ(text.find("Fortschrittsbericht"), std::string::npos) << text;
}

// A typed name goes to the report program as one argument: a name that looks like options or
// a shell command reports on that child alone, in a file of the name's plain letters.
TEST_F(ReportFromGame, ANameThatLooksLikeOptionsOrACommandIsOnlyAName) {
    for (const std::string name : {"--all", "Zo\xC3\xAB; touch pwned", "../../x"}) {
        addPlays(name, 1, 0);
        addPlays("Other " + std::to_string(name.size()), 1, 0);
        openProgress(name);
        tapText("Report");
        tapText("This child");
        tapText("Every play");
        ASSERT_EQ(waitForResult(), "Saved") << name << ": " << shownMessage();
        tapText("OK");
    }
    std::vector<std::string> made;
    for (const auto& e : fs::directory_iterator(out.path)) made.push_back(e.path().filename());
    std::sort(made.begin(), made.end());
    EXPECT_EQ(made,
              (std::vector<std::string>{
                  "Quorvel report --all 2026-03-01.csv", "Quorvel report --all 2026-03-01.pdf",
                  "Quorvel report Zotouchpwned 2026-03-01.csv",
                  "Quorvel report Zotouchpwned 2026-03-01.pdf", "Quorvel report x 2026-03-01.csv",
                  "Quorvel report x 2026-03-01.pdf"}));
    EXPECT_FALSE(fs::exists("pwned"));
    const std::string csv = slurp(out.path + "/Quorvel report --all 2026-03-01.csv");
    EXPECT_EQ(csvRows(csv, "'--all"), 1) << csv;  // a leading "-" is kept from formulas
    EXPECT_EQ(csv.find("Other"), std::string::npos);
}

// The worksheets come on the paper chosen, for the child shown, beside the reports.
TEST_F(ReportFromGame, WorksheetsForTheChildsPathOnThePaperChosen) {
    addPlays("Ann", 3, 0);
    openProgress("Ann");
    for (const auto& [paper, size] : {std::pair{"Letter", "792 x 612 pts (letter)"},
                                      std::pair{"A4", "841.89 x 595.276 pts (A4)"}}) {
        tapText("Worksheets");
        h.png("progress-worksheets-paper");
        tapText(paper);
        ASSERT_EQ(waitForResult(), "Saved") << shownMessage();
        h.png(std::string("progress-worksheets-saved-") + paper);
        tapText("OK");
        const std::string pdf = out.path + "/Quorvel worksheets Ann 2026-03-01" +
                                (std::string(paper) == "A4" ? " (2)" : "") + ".pdf";
        ASSERT_TRUE(fs::exists(pdf)) << pdf;
        EXPECT_NE(test::run("pdfinfo '" + pdf + "'").out.find(size), std::string::npos) << paper;
        auto text = test::run("pdftotext '" + pdf + "' -").out;
        EXPECT_NE(text.find("Ann"), std::string::npos);
    }
}

// A play kept while another program held the save is in the report once the save is free
// again, though the game's next try to write it has not come yet.
TEST_F(ReportFromGame, APlayKeptWhileTheSaveWasHeldIsInTheReport) {
    addPlays("Ann", 1, 0);
    openProgress("Ann");
    sqlite3* other = nullptr;
    sqlite3_open((h.g.files.documentsDir + "/" + GameStore::kFileName).c_str(), &other);
    sqlite3_busy_timeout(other, 5000);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    testing::internal::CaptureStderr();
    h.store.recordPlay({"Ann", "BOX 4x4", 9, "2026-02-28T10:00:00Z", "2026-02-28T10:00:30Z", 30, 4,
                        1, 0, true, "completed"});
    h.advance(600);  // a try to write it meets the lock
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(h.store.hasKeptWrites());
    // While it is held, no report short of that play.
    tapText("Report");
    tapText("This child");
    tapText("Every play");
    EXPECT_TRUE(test::showsText(h.rt, "Quorvel"));
    EXPECT_NE(shownMessage(" ").find("the save is busy"), std::string::npos) << shownMessage(" ");
    tapText("OK");
    EXPECT_TRUE(fs::is_empty(out.path));
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    tapText("Report");
    tapText("This child");
    tapText("Every play");
    ASSERT_EQ(waitForResult(), "Saved") << shownMessage(" ");
    const std::string csv = slurp(out.path + "/Quorvel report Ann 2026-03-01.csv");
    EXPECT_EQ(csvRows(csv, "Ann"), 2) << csv;
    EXPECT_NE(csv.find("BOX 4x4,9,"), std::string::npos) << csv;
}

// What goes wrong is said, and nothing is left behind: a report program that is not there, a
// folder that cannot be written.
TEST_F(ReportFromGame, AReportThatCannotBeMadeSaysWhy) {
    addPlays("Ann", 1, 0);
    openProgress("Ann");
    scene->reportProgram = out.path + "/no-such-program";
    tapText("Report");
    tapText("This child");
    tapText("Every play");
    EXPECT_TRUE(test::showsText(h.rt, "Quorvel"));
    EXPECT_NE(shownMessage(" ").find("not installed"), std::string::npos) << shownMessage(" ");
    tapText("OK");

    scene->reportProgram.clear();
    scene->reportFolder = out.path + "/gone";
    tapText("Report");
    tapText("This child");
    tapText("Every play");
    ASSERT_EQ(waitForResult(), "Quorvel");
    EXPECT_NE(shownMessage(" ").find("no such folder"), std::string::npos) << shownMessage(" ");
    tapText("OK");
    EXPECT_TRUE(fs::is_empty(out.path));
}

}  // namespace
}  // namespace qv
