// The seeing and time needs: high contrast, less motion, longer study times and the "ready"
// button, which reward games come; and the seeing options each play keeps.
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <filesystem>

#include "platform/switch.h"
#include "puzzle/puzzle_scene.h"
#include "screens/level_select_scene.h"
#include "screens/seeing_scene.h"
#include "store/play_ways.h"
#include "tests/test_support.h"

namespace qv {
namespace {

using test::fileValue;

PlayerNeeds seeing(const std::string& contrast, const std::string& motion = "normal", int study = 0,
                   bool ready = false, const std::string& rewards = "all") {
    PlayerNeeds n;
    n.contrast = contrast;
    n.motion = motion;
    n.study = study;
    n.ready = ready;
    n.rewards = rewards;
    return n;
}

// WCAG 2 relative luminance of an ARGB pixel, and the contrast ratio of two.
double luminance(std::uint32_t p) {
    auto lin = [](std::uint32_t c8) {
        double c = static_cast<double>(c8 & 0xFF) / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(p >> 16) + 0.7152 * lin(p >> 8) + 0.0722 * lin(p);
}
double ratio(std::uint32_t a, std::uint32_t b) {
    double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A PNG's pixels as ARGB.
std::vector<std::uint32_t> pixels(const std::string& png) {
    std::vector<std::uint32_t> out;
    SDL_Surface* raw = IMG_Load(png.c_str());
    if (raw == nullptr) return out;
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(raw);
    if (argb == nullptr) return out;
    for (int y = 0; y < argb->h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(
            static_cast<const std::uint8_t*>(argb->pixels) + y * argb->pitch);
        out.insert(out.end(), row, row + argb->w);
    }
    SDL_FreeSurface(argb);
    return out;
}

struct SeeingPlay : test::ChildPuzzle {
    void line(int a, int b) { h.drag({at(a), at(b)}); }
    void drawAll() {
        for (auto [a, b] : {std::pair{1, 2}, {2, 3}, {3, 6}, {6, 9}}) line(a, b);
    }
    ImageObj* mark() {
        for (auto* o : test::onScreen(h.rt))
            if (o->kind() == DisplayObject::Kind::Image &&
                static_cast<ImageObj*>(o)->path() == "close.png")
                return static_cast<ImageObj*>(o);
        return nullptr;
    }
    int tagged(const std::string& tag) {
        int n = 0;
        for (auto* o : test::onScreen(h.rt)) n += o->tag == tag;
        return n;
    }
};

// High contrast, measured on the rendered picture: black on white, and a wrong line that stands
// out from the board by colour (3:1 at least) and, along its length, by dashes.
TEST_F(SeeingPlay, HighContrastMeasuredOnThePixels) {
    constexpr int kW = 960, kH = 640, kScale = 2;
    struct Case {
        const char* contrast;
        const char* kind;
    };
    for (const Case c : {Case{"high", "DOT 3x3"}, {"high", "BOX 4x4"}, {"normal", "DOT 3x3"}}) {
        SCOPED_TRACE(std::string(c.contrast) + " " + c.kind);
        open(seeing(c.contrast), c.kind);
        const int n = kind->pointsPerRow;
        line(1, 2);      // correct
        line(1, n + 2);  // wrong: the diagonal of the first square
        // The picture as saved: what a child would see, read back pixel by pixel.
        auto px = pixels(
            h.png(std::string("seeing-contrast-") + c.contrast + "-" + kind->sceneName, kW, kH));
        ASSERT_EQ(px.size(), static_cast<size_t>(kW) * kH);
        auto pixel = [&](Vec2 p) {
            return px[static_cast<size_t>(std::lround(p.y * kScale)) * kW +
                      static_cast<size_t>(std::lround(p.x * kScale))];
        };
        auto between = [](Vec2 a, Vec2 b, float t) {
            return Vec2{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
        };
        // The board in the middle of the next square, clear of points and lines.
        const std::uint32_t board = pixel(between(at(2), at(n + 3), 0.5f));
        const std::uint32_t correct = pixel(between(at(1), at(2), 0.5f));
        // Along the wrong line, clear of its ends' points and close mark.
        double wrongRatio = 0;
        int inked = 0, blank = 0;
        for (float t = 0.3f; t < 0.8f; t += 0.005f) {
            std::uint32_t p = pixel(between(at(1), at(n + 2), t));
            double r = ratio(p, board);
            auto channel = [](std::uint32_t v, int s) { return static_cast<int>((v >> s) & 0xFF); };
            bool differs = false;
            for (int s : {0, 8, 16}) differs |= std::abs(channel(p, s) - channel(board, s)) > 48;
            if (differs) {
                ++inked;
                wrongRatio = std::max(wrongRatio, r);
            } else {
                ++blank;
            }
        }
        if (std::string(c.contrast) == "high") {
            EXPECT_EQ(board & 0xFFFFFF, 0xFFFFFFu);
            EXPECT_GE(ratio(correct, board), 15.0);
            EXPECT_GE(wrongRatio, 3.0);
            EXPECT_GT(inked, 0);
            EXPECT_GT(blank, 0) << "dashed: gaps show the board along the line";
        } else {
            // As it always was: the light green line, drawn whole.
            EXPECT_LT(wrongRatio, 3.0);
            EXPECT_EQ(blank, 0);
        }
        h.rt.scenes().gotoScene(scene::levelSelect);
        h.rt.scenes().removeScene(kind->sceneName);
        h.advance(Runtime::kFrameMs);
    }
}

// The close mark and the back button grow in high contrast: a tap that misses the usual ones
// lands on the bigger ones, and their dashed line goes with the mark.
TEST_F(SeeingPlay, HighContrastMarksAndBackAreBiggerTargets) {
    for (const char* contrast : {"normal", "high"}) {
        SCOPED_TRACE(contrast);
        const bool high = std::string(contrast) == "high";
        auto* s = open(seeing(contrast));
        line(4, 5);
        ASSERT_NE(mark(), nullptr);
        EXPECT_EQ(mark()->width(), high ? 30.f : 20.f);
        EXPECT_EQ(tagged("dashed"), high ? 1 : 0);
        h.tap(at(4).x + 13, at(4).y - 13);  // beside the usual mark, inside the bigger one
        EXPECT_EQ(s->noOfLines(), high ? 0 : 1);
        EXPECT_EQ(tagged("dashed"), 0);
        h.tap(33, AppGlobals::_H - 30);  // beside the usual back button, inside the bigger one
        EXPECT_EQ(h.scene(), high ? scene::levelSelect : kind->sceneName);
        h.rt.scenes().gotoScene(scene::levelSelect);
        h.rt.scenes().removeScene(kind->sceneName);
        h.advance(Runtime::kFrameMs);
    }
}

// Less motion: the stars of a finished puzzle stand on their ring at once; the system's own
// reduced-motion ask does the same for anyone, the guest too. Each play keeps the seeing
// options it was made with.
TEST_F(SeeingPlay, LessMotionStarsStandStillAndPlaysKeepTheirOptions) {
    struct Case {
        PlayerNeeds needs;
        bool system;
        bool still;
        const char *size, *contrast, *motion;
    };
    PlayerNeeds largest = seeing("high", "less");
    largest.size = "largest";
    const Case cases[] = {
        {seeing("normal"), false, false, "normal", "normal", "normal"},
        {seeing("normal", "less"), false, true, "normal", "normal", "less"},
        {largest, false, true, "largest", "high", "less"},
        {seeing("normal"), true, true, "normal", "normal", "less"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.motion) + (c.system ? " (system)" : ""));
        h.rt.systemLessMotion = [&c] { return c.system; };
        open(c.needs);
        drawAll();
        h.advance(Runtime::kFrameMs);
        ASSERT_TRUE(scene()->complete());
        std::vector<Vec2> first;
        for (auto* o : test::onScreen(h.rt))
            if (o->tag == "celebration") first.push_back({o->x(), o->y()});
        ASSERT_FALSE(first.empty());
        h.advance(300);
        size_t moved = 0, i = 0;
        for (auto* o : test::onScreen(h.rt))
            if (o->tag == "celebration") moved += o->x() != first[i].x || o->y() != first[i++].y;
        EXPECT_EQ(moved == 0, c.still);
        EXPECT_EQ(lastPlay("size"), c.size);
        EXPECT_EQ(lastPlay("contrast"), c.contrast);
        EXPECT_EQ(lastPlay("motion"), c.motion);
        h.advance(3000);
    }
    h.rt.systemLessMotion = nullptr;
}

// The level select's pages and the settings' switches slide as ever, or jump with less motion.
TEST_F(SeeingPlay, LessMotionPagesAndSwitchesJump) {
    for (bool less : {false, true}) {
        SCOPED_TRACE(less);
        h.store.setNeeds("Ann", seeing("normal", less ? "less" : "normal"));
        h.g.puzzleName = "DOT 3x3";
        h.rt.scenes().gotoScene(scene::levelSelect);
        h.advance(Runtime::kFrameMs);
        h.tap(400, 160);  // the right arrow
        h.advance(Runtime::kFrameMs);
        EXPECT_EQ(h.rt.busy(), !less) << "a slide under way";
        h.rt.scenes().gotoScene(scene::options);
        h.advance(Runtime::kFrameMs);
        h.tap(330, 150 + 14);  // the visual-memory switch
        h.advance(Runtime::kFrameMs);
        EXPECT_EQ(h.rt.busy(), !less) << "a switch sliding";
        h.advance(1000);
        if (h.rt.modal()) h.rt.closeModal(h.rt.modal().get());
        h.rt.overlay().clear();
    }
}

// The study time: a child's own, up to 120 s, over the settings' one; "ready" ends it early,
// by a tap or a switch's key, and the play keeps how long the pattern was studied.
TEST_F(SeeingPlay, StudyTimeAndReady) {
    struct Case {
        int study;
        bool ready;
        double readyAt;  // ms after the start; 0: never
        bool byKey;
        double hiddenAt;
        const char* memorySeconds;
    };
    const Case cases[] = {
        {0, false, 0, false, 10000, "10"},  // as the settings say
        {120, false, 0, false, 120000, "120"},
        {120, true, 12400, false, 12400, "12"},
        {60, true, 3000, true, 3000, "3"},
        {45, true, 0, false, 45000, "45"},  // offered, never pressed
    };
    h.g.memoryonoff = false;
    h.g.visualTimer = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.study) + (c.ready ? " ready" : ""));
        auto* s = open(seeing("normal", "normal", c.study, c.ready));
        h.advance(Runtime::kFrameMs);
        EXPECT_EQ(s->readyButton() != nullptr, c.ready);
        if (c.readyAt > 0) {
            h.advance(c.readyAt - Runtime::kFrameMs);
            if (c.byKey)
                h.rt.keyInput(Key::Space);
            else
                h.tap(s->readyButton()->x(), s->readyButton()->y());
        } else {
            h.advance(c.hiddenAt - 2 * Runtime::kFrameMs);
            EXPECT_FALSE(s->inputOn());
            EXPECT_TRUE(s->linesMadeForCompate()[0]->visible());
            h.advance(2 * Runtime::kFrameMs);
        }
        EXPECT_TRUE(s->inputOn());
        EXPECT_FALSE(s->linesMadeForCompate()[0]->visible());
        EXPECT_EQ(s->countdown(), nullptr);
        EXPECT_EQ(s->readyButton(), nullptr);
        h.advance(5000);
        drawAll();
        h.advance(Runtime::kFrameMs);
        ASSERT_TRUE(s->complete());
        EXPECT_EQ(lastPlay("memory_seconds"), c.memorySeconds);
        EXPECT_NEAR(std::stod(lastPlay("seconds")), c.hiddenAt / 1000 + 5, 0.2);
        h.advance(3000);
    }
}

// Every fifth completion with the bird games on: any of the three, only the untimed one, or
// none, as the child's needs say.
TEST_F(SeeingPlay, RewardsAsTheNeedsSay) {
    struct Case {
        const char* rewards;
        int draw;  // what the random choice gives
        const char* next;
    };
    const Case cases[] = {{"all", 2, "level2"},
                          {"all", 3, "level3"},
                          {"untimed", 2, "level4"},
                          {"untimed", 3, "level4"},
                          {"none", 2, "levelSelect"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rewards) + " " + std::to_string(c.draw));
        h.g.gamePlayCount = 4;
        h.randomQueue = {c.draw};
        open(seeing("normal", "normal", 0, false, c.rewards));
        drawAll();
        h.advance(3000);
        EXPECT_EQ(h.scene(), c.next);
    }
}

// The seeing screen: reached from the needs screen, each choice stored at once for the chosen
// player, the study time stepped within its ends; the guest has nothing to choose.
TEST(SeeingScreen, ChosenByTapAndKeptForThePlayer) {
    test::Harness h;
    h.startQuietly();
    ASSERT_TRUE(h.store.addPlayer("Ann"));
    const std::string save = h.docs.path + "/quorvel/" + GameStore::kFileName;
    auto shown = [&] { return dynamic_cast<SeeingScene*>(h.rt.scenes().get(scene::seeing)); };
    h.rt.scenes().gotoScene(scene::needs);
    h.advance(Runtime::kFrameMs);
    h.tap(95, 32);  // Seeing, Time
    ASSERT_EQ(h.scene(), scene::seeing);
    EXPECT_TRUE(test::showsText(h.rt, "The guest plays the usual way."));
    h.png("seeing-guest");

    h.g.player = "Ann";
    h.store.setNeeds("Ann", [] {
        PlayerNeeds n;
        n.drawing = "tap";
        return n;
    }());
    h.rt.scenes().gotoScene(scene::needs);
    h.advance(Runtime::kFrameMs);
    h.tap(95, 32);
    ASSERT_EQ(h.scene(), scene::seeing);
    EXPECT_TRUE(test::showsText(h.rt, "For Ann"));
    EXPECT_TRUE(test::showsText(h.rt, "As set (5 s)"));
    h.tap(265 + 8, 124);        // High, by its radio
    h.tap(265 + 24 + 10, 154);  // Less, by its word
    h.tap(185 + 160, 184);      // the study time up: 45 s
    h.tap(185 + 160, 184);      // 60 s
    h.tap(265 + 8, 214);        // Ready: on
    h.tap(265 + 8, 244);        // Untimed
    EXPECT_TRUE(test::showsText(h.rt, "60 s"));
    PlayerNeeds want = seeing("high", "less", 60, true, "untimed");
    want.drawing = "tap";  // the needs screen's own choice stays
    EXPECT_EQ(shown()->needs(), want);
    EXPECT_EQ(fileValue(save,
                        "SELECT drawing || contrast || motion || study || ready || rewards "
                        "FROM player_need WHERE player = 'Ann'"),
              "taphighless601untimed");
    h.png("seeing-ann");
    for (int i = 0; i < 6; ++i) h.tap(185 + 160, 184);  // held at the longest
    EXPECT_EQ(h.store.needs("Ann").study, kLongestStudy);
    for (int i = 0; i < 6; ++i) h.tap(185 + 10, 184);  // and back to the settings' own
    EXPECT_EQ(h.store.needs("Ann").study, 0);
    EXPECT_TRUE(test::showsText(h.rt, "As set (5 s)"));
    h.tap(20, 290);  // back
    EXPECT_EQ(h.scene(), scene::needs);
}

// The new needs survive a locked save through the held-writes file, and a held file of the
// version before (needs without them, plays without the seeing options) still reads.
TEST(SeeingStore, HeldAcrossALockAndEarlierLinesStillRead) {
    test::TempDir dir;
    const std::string save = dir.path + "/" + GameStore::kFileName;
    const std::string resource = test::resources() + "/" + GameStore::kFileName;
    {
        GameStore s;
        ASSERT_TRUE(s.openStore(dir.path, resource, ""));
        ASSERT_TRUE(s.addPlayer("Ann"));
        ASSERT_TRUE(s.addPlayer("Bo"));
        sqlite3* other = nullptr;
        sqlite3_open(save.c_str(), &other);
        sqlite3_busy_timeout(other, 5000);  // past the game's own backup reading it
        ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        testing::internal::CaptureStderr();
        s.setNeeds("Ann", seeing("high", "less", 90, true, "none"));
        PlayRecord p{
            "Ann", "DOT 3x3", 1,          "2026-02-27T09:00:00Z", "2026-02-27T09:01:00Z", 60, 4, 0,
            0,     true,      "completed"};
        p.size = "larger";
        p.contrast = "high";
        p.motion = "less";
        s.addCompletion(p, 10);
        PlayRecord older = p;  // as an import of another device's file gives it: not known
        older.size = older.contrast = older.motion = "";
        older.mistakes = PlayMistakes{};
        older.started = "2026-02-26T09:00:00Z";
        s.recordPlay(older);
        s.close();
        testing::internal::GetCapturedStderr();
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(other);
    }
    // The version before wrote these lines: Bo's needs and a play without the seeing options.
    ASSERT_TRUE(Files::writeAll(dir.path + "/dottodot.sqlite.held-earlier",
                                "quorvel held writes 1\n"
                                "needs\tBo\ttap\tleft\tlarger\n"
                                "play\tfeed01\t0\tBo\tDOT 3x3\t2\t2026-02-25T09:00:00Z\t"
                                "2026-02-25T09:01:00Z\t60\t1\t0\t0\t1\tleft\tdrag\tright\t"
                                "0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t3\n"
                                "end\n"));
    GameStore s;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(s.openStore(dir.path, resource, ""));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("not a held-writes file"), std::string::npos) << err;
    EXPECT_EQ(s.needs("Ann"), seeing("high", "less", 90, true, "none"));
    PlayerNeeds bo;
    bo.drawing = "tap";
    bo.hand = "left";
    bo.size = "larger";
    EXPECT_EQ(s.needs("Bo"), bo);
    const std::string q =
        "SELECT coalesce(size, '-') || coalesce(contrast, '-') || "
        "coalesce(motion, '-') FROM play WHERE ";
    EXPECT_EQ(fileValue(save, q + "started = '2026-02-27T09:00:00Z'"), "largerhighless");
    EXPECT_EQ(fileValue(save, q + "started = '2026-02-26T09:00:00Z'"), "---");
    EXPECT_EQ(fileValue(save, q + "player = 'Bo'"), "---");
    EXPECT_EQ(fileValue(save, "SELECT missing_lines FROM play WHERE player = 'Bo'"), "3");
    // The play without counted mistakes stays without them before its seeing fields.
    const std::string counted = "SELECT coalesce(wrong_length, 'none') FROM play WHERE started = ";
    EXPECT_EQ(fileValue(save, counted + "'2026-02-27T09:00:00Z'"), "none");
    EXPECT_EQ(fileValue(save, counted + "'2026-02-26T09:00:00Z'"), "0");
}

// A save of the schema before keeps its plays and needs: the seeing options read as not kept
// (NULL), the needs at their defaults.
TEST(SeeingStore, TheSaveBeforeOpensWhole) {
    test::TempDir dir;
    const std::string save = dir.path + "/" + GameStore::kFileName;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(save.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE setting (sound, memory, outline, timer, visualtimer);"
                           "INSERT INTO setting VALUES (0, 1, 0, 0, 5);"
                           "CREATE TABLE player (name TEXT, score TEXT);"
                           "INSERT INTO player VALUES ('Ann', '10');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    ASSERT_EQ(GameStore::migrate(db), SQLITE_OK);
    // Back to the schema before: without this version's columns.
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA user_version = 6;"
                           "DROP TABLE goal;"
                           "ALTER TABLE play DROP COLUMN size;"
                           "ALTER TABLE play DROP COLUMN contrast;"
                           "ALTER TABLE play DROP COLUMN motion;"
                           "DROP TABLE player_need;"
                           "CREATE TABLE player_need (player TEXT PRIMARY KEY,"
                           " drawing TEXT NOT NULL DEFAULT 'drag',"
                           " hand TEXT NOT NULL DEFAULT 'right',"
                           " size TEXT NOT NULL DEFAULT 'normal');"
                           "INSERT INTO player_need VALUES ('Ann', 'tap', 'left', 'largest');"
                           "INSERT INTO play (player, kind, puzzle, started, ended, seconds, "
                           "correct_lines, wrong_lines, memory_seconds, outline, result, uid, "
                           "drawn_by, hand) VALUES ('Ann', 'DOT 3x3', 1, '2026-01-01T10:00:00Z', "
                           "'2026-01-01T10:00:30Z', 30, 4, 0, 0, 1, 'completed', 'x1', 'tap', "
                           "'left');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    {
        GameStore read;  // a tool beside the game reads it as it is
        ASSERT_EQ(read.openReadOnly(save), "");
        auto plays = read.plays("Ann");
        ASSERT_EQ(plays.size(), 1u);
        EXPECT_EQ(plays[0].size, "");
    }
    GameStore s;
    ASSERT_TRUE(s.openStore(dir.path, test::resources() + "/" + GameStore::kFileName, ""));
    EXPECT_FALSE(s.inMemory());
    auto plays = s.plays("Ann");
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].drawnBy, "tap");
    EXPECT_EQ(plays[0].size + plays[0].contrast + plays[0].motion, "");
    PlayerNeeds ann;
    ann.drawing = "tap";
    ann.hand = "left";
    ann.size = "largest";
    EXPECT_EQ(s.needs("Ann"), ann);
    EXPECT_EQ(fileValue(save, "PRAGMA user_version"), std::to_string(GameStore::kSchemaVersion));
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// How plays were made, as quorvel-report writes it: the CSV's new cells at the end of each row
// (empty for a play from before they were kept), the PDF's How column in its short words; and
// as the progress screen counts it.
TEST(SeeingReport, TheCsvThePdfAndTheCounts) {
    test::TempDir dir;
    const std::string db = dir.path + "/dottodot.sqlite";
    std::filesystem::copy_file(test::resources() + "/dottodot.sqlite", db);
    struct Case {
        const char *by, *hand, *size, *contrast, *motion;
        const char* csvEnd;  // the row's last five cells
        const char* how;     // the PDF's cell
    };
    const Case cases[] = {
        {"drag", "right", "", "", "", "drag,right,,,", "drag"},
        {"drag", "right", "normal", "normal", "normal", "drag,right,normal,normal,normal", "drag"},
        {"tap", "left", "largest", "high", "less", "tap,left,largest,high,less", "tap L 2x HC LM"},
        {"keyboard", "right", "larger", "high", "normal", "keyboard,right,larger,high,normal",
         "keyboard 1.5x HC"},
    };
    std::vector<PlayRecord> plays;
    {
        GameStore s;
        ASSERT_TRUE(s.openFile(db));
        ASSERT_TRUE(s.addPlayer("Ann"));
        int day = 10;
        for (const Case& c : cases) {
            PlayRecord p{
                "Ann", "DOT 3x3", 1,          "2026-12-" + std::to_string(day++) + "T09:00:00Z",
                "",    30,        4,          0,
                0,     true,      "completed"};
            p.drawnBy = c.by;
            p.hand = c.hand;
            p.size = c.size;
            p.contrast = c.contrast;
            p.motion = c.motion;
            s.recordPlay(p);
            plays.push_back(p);
        }
    }
    auto r = test::run("TZ=UTC " + std::string(QV_REPORT_BINARY) + " --player Ann --db " + db +
                       " --csv " + dir.path + "/ann.csv --pdf " + dir.path + "/ann.pdf 2>&1");
    ASSERT_EQ(r.status, 0) << r.out;
    std::string csv = Files::readAll(dir.path + "/ann.csv").value_or("");
    std::vector<std::string> rows;
    for (size_t at = 0, end; (end = csv.find("\r\n", at)) != std::string::npos; at = end + 2)
        rows.push_back(csv.substr(at, end - at));
    ASSERT_EQ(rows.size(), std::size(cases) + 1);
    const std::string header = rows[0];
    EXPECT_EQ(header.substr(header.size() - 34), "drawn_by,hand,size,contrast,motion");
    const std::string pdf = test::run("pdftotext -layout " + dir.path + "/ann.pdf -").out;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string& row = rows[i + 1];
        const std::string end = cases[i].csvEnd;
        ASSERT_GE(row.size(), end.size());
        EXPECT_EQ(row.substr(row.size() - end.size()), end);
        // Each play's line of the table ends with its How.
        const std::string started = "2026-12-" + std::to_string(10 + i) + " 09:00";
        const size_t line = pdf.find(started);
        ASSERT_NE(line, std::string::npos) << pdf;
        std::string text = pdf.substr(line, pdf.find('\n', line) - line);
        text.erase(text.find_last_not_of(" \t\r") + 1);
        EXPECT_EQ(text.substr(text.size() - std::string(cases[i].how).size()), cases[i].how)
            << text;
    }
    EXPECT_NE(pdf.find("HC high contrast, LM less motion"), std::string::npos);
    EXPECT_EQ(
        waysSummary(plays),
        (std::vector<std::string>{"Drawn: drag 2, tap 1, keyboard 1; left hand 1",
                                  "Seeing: larger 1, largest 1, high contrast 2, less motion 1"}));
    EXPECT_EQ(waysSummary({plays[0], plays[1]})[1], "Seeing: as usual");
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// Every screen drawn with each seeing option, to be looked at (build/screens/seeing-*.png): the
// menus stay as they are; the puzzle screen of every kind changes as the options say, and
// nothing of the usual picture is left under the high-contrast one.
TEST_F(SeeingPlay, EveryScreenDrawnWithEachOption) {
    struct Look {
        const char* name;
        PlayerNeeds needs;
    };
    PlayerNeeds largestHigh = seeing("high", "less");
    largestHigh.size = "largest";
    PlayerNeeds leftHigh = seeing("high");
    leftHigh.hand = "left";
    leftHigh.size = "larger";
    const Look looks[] = {{"usual", seeing("normal")},
                          {"high", seeing("high")},
                          {"high-largest", largestHigh},
                          {"high-left-larger", leftHigh}};
    const char* menus[] = {scene::menu, scene::puzzleSelect, scene::options, scene::needs,
                           scene::seeing};
    for (const Look& l : looks) {
        SCOPED_TRACE(l.name);
        h.store.setNeeds("Ann", l.needs);
        for (const char* m : menus) {
            h.rt.scenes().gotoScene(m);
            h.advance(Runtime::kFrameMs);
            h.png(std::string("seeing-") + l.name + "-" + m);
        }
        for (const auto& k : h.g.kinds) {
            open(l.needs, k.label);
            line(1, 2);
            line(1, k.pointsPerRow + 2);
            bool usualPicture = false;
            for (auto* o : test::onScreen(h.rt))
                usualPicture |= o->kind() == DisplayObject::Kind::Image &&
                                static_cast<ImageObj*>(o)->path() == "images/play.png";
            EXPECT_EQ(usualPicture, l.needs.contrast != "high") << k.label;
            h.png(std::string("seeing-") + l.name + "-" + k.sceneName);
            h.rt.scenes().gotoScene(scene::levelSelect);
            h.rt.scenes().removeScene(k.sceneName);
            h.advance(Runtime::kFrameMs);
        }
    }
    // Studying with the "ready" button, in high contrast, for each hand.
    h.g.memoryonoff = false;
    for (const char* hand : {"right", "left"}) {
        PlayerNeeds n = seeing("high", "normal", 120, true);
        n.hand = hand;
        auto* s = open(n);
        h.advance(30000);
        ASSERT_NE(s->readyButton(), nullptr);
        // On the answer board, clear of the pattern.
        EXPECT_EQ(s->readyButton()->x() > AppGlobals::_HW, std::string(hand) == "right");
        h.png(std::string("seeing-ready-") + hand);
        h.rt.scenes().gotoScene(scene::levelSelect);
        h.rt.scenes().removeScene(kind->sceneName);
        h.advance(Runtime::kFrameMs);
    }
}

}  // namespace
}  // namespace qv
