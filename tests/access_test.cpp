// Every control within reach without a finger, through the game's screens: whole puzzles drawn
// by dwell and by scan with one or two switches, the keyboard alone from the first menu to a
// stored score, each kind of control pressed by keys, the Needs screen's choices, and their
// frames drawn to stand out; the choices kept while the save is busy. The runtime's own
// controls are controls_test.cpp.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>

#include "platform/alert.h"
#include "puzzle/puzzle_scene.h"
#include "screens/needs_scene.h"
#include "tests/test_support.h"

namespace qv {
namespace {

using test::fileValue;
using test::inBox;

// The game itself, for a named player.
struct Played : test::ChildPuzzle {
    Played() { stubScreens = false; }
    // One switch: wait for the highlight on the point's row, pick it, then on the point itself.
    // The time it takes is counted in steps of the pace.
    int scanPick(Vec2 p, double pace, const std::function<void()>& press) {
        int steps = 0;
        for (int guard = 0; guard < 40; ++guard) {
            auto b = h.rt.scanBox();
            if (inBox(b, p)) {
                bool point = b->w <= 2 * kHitTolerance + 0.5f;
                press();
                if (point) return steps;
                continue;
            }
            h.advance(pace);
            ++steps;
        }
        ADD_FAILURE() << "never highlighted: " << p.x << "," << p.y;
        return steps;
    }
};

TEST_F(Played, AWholePuzzleByDwellIsScoredAndRecordedAsDwelt) {
    PlayerNeeds n;
    n.drawing = "dwell";
    n.dwellSeconds = 2;
    auto* s = open(n);
    EXPECT_EQ(fileValue(save, "SELECT drawing FROM player_need"), "dwell time=2.0");
    for (int k : {1, 2, 3}) {
        h.rt.hover(at(k).x + 3, at(k).y - 2);
        h.advance(1900);
        EXPECT_EQ(s->pen(), k == 1 ? 0 : k - 1);  // not yet
        h.rt.hover(at(k).x, at(k).y);
        h.advance(140);
        EXPECT_EQ(s->pen(), k);
    }
    h.png("dwell-filling-before");
    // Resting on the pen's point: it stays down; moving off and back lifts it, as a tap would.
    h.advance(5000);
    EXPECT_EQ(s->pen(), 3);
    h.rt.hover(at(3).x + 40, at(3).y);  // between the points: nothing to dwell on
    h.advance(3000);
    EXPECT_EQ(s->pen(), 3);
    h.rt.hover(at(3).x, at(3).y);
    h.advance(1000);
    h.png("dwell-filling");
    h.advance(1040);
    EXPECT_EQ(s->pen(), 0);
    h.rt.hover(at(3).x + 40, at(3).y);  // the eyes go away and come back to put it down
    for (int k : {3, 6, 9}) {
        h.rt.hover(at(k).x, at(k).y);
        h.advance(2040);
    }
    h.advance(Runtime::kFrameMs);
    ASSERT_TRUE(s->complete());
    EXPECT_EQ(h.store.readScore("Ann"), 10);
    EXPECT_EQ(lastPlay("result"), "completed");
    EXPECT_EQ(lastPlay("drawn_by"), "dwell");
    EXPECT_EQ(lastPlay("correct_lines"), "4");
}

TEST_F(Played, AWholePuzzleByOneSwitchScanWithALeftHand) {
    PlayerNeeds n;
    n.drawing = "scan";
    n.scanSeconds = 1;
    n.hand = "left";
    auto* s = open(n);
    EXPECT_EQ(fileValue(save, "SELECT drawing FROM player_need"), "scan switches=1 pace=1.0");
    h.advance(Runtime::kFrameMs);
    // The highlight moves only at its pace: the first row of points for a whole second.
    ASSERT_TRUE(h.rt.scanBox());
    Box first = *h.rt.scanBox();
    h.advance(960);
    EXPECT_EQ(h.rt.scanBox()->y, first.y);
    h.advance(40);
    EXPECT_NE(h.rt.scanBox()->y, first.y);
    int k = 0;
    std::function<void()> space = [&] { h.rt.keyInput(Key::Space); };
    // A tap anywhere is the switch too: here on the back arrow, which it does not press.
    std::function<void()> tapBack = [&] { h.tap(20, 300); };
    for (int p : {1, 2, 3, 6, 9}) {
        scanPick(at(p), 1000, ++k % 2 ? space : tapBack);
        EXPECT_EQ(s->pen(), p);
    }
    h.png("scan-one-switch");
    h.advance(Runtime::kFrameMs);
    ASSERT_TRUE(s->complete());
    EXPECT_EQ(h.store.readScore("Ann"), 10);
    EXPECT_EQ(lastPlay("drawn_by"), "scan");
    EXPECT_EQ(lastPlay("hand"), "left");
}

TEST_F(Played, AWholePuzzleByTwoSwitchScanWithAWrongLineClosed) {
    PlayerNeeds n;
    n.drawing = "scan";
    n.switches = 2;
    auto* s = open(n);
    h.advance(Runtime::kFrameMs);
    // Space moves the highlight, Return picks; time moves nothing.
    auto pick = [&](int p) {
        for (int guard = 0; guard < 30; ++guard) {
            auto b = h.rt.scanBox();
            if (inBox(b, at(p))) {
                bool point = b->w <= 2 * kHitTolerance + 0.5f;
                h.rt.keyInput(Key::Return);
                if (point) return;
            } else {
                h.rt.keyInput(Key::Space);
            }
        }
        ADD_FAILURE() << "never highlighted: " << p;
    };
    pick(1);
    pick(5);  // wrong: its close mark sits on 1
    EXPECT_EQ(s->wrongLineCount(), 1);
    h.advance(20000);
    EXPECT_EQ(h.rt.wakeAt(), std::numeric_limits<double>::infinity());
    pick(5);  // the pen lifted
    pick(1);  // the mark's point: the wrong line goes, as its mark's tap does
    EXPECT_EQ(s->noOfLines(), 0);
    EXPECT_EQ(s->pen(), 0);
    for (int p : {1, 2, 3, 6, 9}) pick(p);
    h.advance(Runtime::kFrameMs);
    ASSERT_TRUE(s->complete());
    EXPECT_EQ(h.store.readScore("Ann"), 9);
    EXPECT_EQ(lastPlay("drawn_by"), "scan");
    EXPECT_EQ(lastPlay("wrong_lines"), "1");
}

// From the first menu to a stored score with the keyboard alone: a player added by typing,
// chosen, a kind and a puzzle opened, the puzzle drawn, and back again.
TEST_F(Played, KeyboardAloneFromTheMenuToAStoredScore) {
    const_cast<PuzzleKind*>(kind)->data[0] = puzzle;
    // Tab until the focus is on the control at (x, y): what a child on the keyboard does.
    auto tabTo = [&](float x, float y) {
        for (int i = 0; i < 30; ++i) {
            if (inBox(h.rt.keyFocusBox(), {x, y})) return;
            h.rt.keyInput(Key::Tab);
        }
        ADD_FAILURE() << "no control at " << x << "," << y << " on " << h.scene();
    };
    auto press = [&](float x, float y) {
        tabTo(x, y);
        h.rt.keyInput(Key::Return);
        h.advance(Runtime::kFrameMs);
    };
    ASSERT_EQ(h.scene(), scene::menu);
    press(160, 200);  // Settings
    ASSERT_EQ(h.scene(), scene::options);
    h.png("keys-options");
    press(230, 279);  // Select Player
    ASSERT_EQ(h.scene(), scene::player);
    press(230, 200);  // Add New
    press(230, 150);  // the name field: Return starts typing
    h.rt.textInput("Kit");
    h.rt.keyInput(Key::Return);  // done typing
    press(230, 200);             // Add & Use
    ASSERT_EQ(h.scene(), scene::menu);
    EXPECT_EQ(h.g.player, "Kit");
    press(230, 150);  // Play
    ASSERT_EQ(h.scene(), scene::puzzleSelect);
    press(kind->selectAt.x, kind->selectAt.y);
    ASSERT_EQ(h.scene(), scene::levelSelect);
    h.png("keys-level-select");
    press(180, 80);  // puzzle 1
    ASSERT_EQ(h.scene(), kind->sceneName);
    h.advance(h.g.visualTimer * 1000.0 + 100);
    // On the puzzle the arrows are the grid's: the first shows the frame on the top-left point.
    for (Key k : {Key::Down, Key::Space, Key::Right, Key::Space, Key::Right, Key::Return, Key::Down,
                  Key::Space, Key::Down, Key::Space})
        h.rt.keyInput(k);
    h.advance(Runtime::kFrameMs);
    ASSERT_TRUE(scene()->complete());
    EXPECT_EQ(h.store.readScore("Kit"), 10);
    EXPECT_EQ(fileValue(save, "SELECT drawn_by FROM play WHERE player = 'Kit'"), "keyboard");
    h.advance(3000);
    ASSERT_EQ(h.scene(), scene::levelSelect);
    // Back to the menu by the back arrows, Escape doing what they do.
    h.rt.keyInput(Key::Escape);
    h.rt.keyInput(Key::Escape);
    EXPECT_EQ(h.scene(), scene::menu);
}

// Each kind of control the game has, reached by Tab and pressed by Return or Space on its own
// screen: a switch, a radio, a page arrow, a button and a list's row.
TEST_F(Played, EveryKindOfControlIsPressedByKeys) {
    ASSERT_TRUE(h.store.addPlayer("Bo"));
    auto tabTo = [&](float x, float y) {
        for (int i = 0; i < 40; ++i) {
            if (inBox(h.rt.keyFocusBox(), {x, y})) return true;
            h.rt.keyInput(Key::Tab);
        }
        return false;
    };
    struct Press {
        const char* what;
        const char* screen;
        Vec2 at;
        Key key;
        std::function<bool()> done;
    };
    const bool soundBefore = h.g.soundonoff;
    float tilesX = 0;
    const Press presses[] = {
        {"the sound switch",
         scene::options,
         {325, 118},
         Key::Space,
         [&] { return h.g.soundonoff != soundBefore; }},
        {"a radio",
         scene::needs,
         {257 + 8, 185},
         Key::Return,
         [&] { return h.store.needs("Ann").hand == "left"; }},
        {"the page arrow",
         scene::levelSelect,
         {400, 160},
         Key::Return,
         [&] {
             h.advance(1000);  // the tiles slide
             auto one = test::texts(h.rt, "1");
             return !one.empty() && stagePosition(*one[0]).x < tilesX;
         }},
        {"Select Player, for the list",
         scene::player,
         {230, 150},
         Key::Return,
         [&] { return test::showsText(h.rt, "Bo") || test::showsText(h.rt, "Ann"); }},
    };
    for (const auto& p : presses) {
        h.g.player = "Ann";
        h.rt.scenes().gotoScene(p.screen);
        h.advance(Runtime::kFrameMs);
        if (std::string(p.screen) == scene::levelSelect)
            tilesX = stagePosition(*test::texts(h.rt, "1")[0]).x;
        ASSERT_TRUE(tabTo(p.at.x, p.at.y)) << p.what;
        h.rt.keyInput(p.key);
        h.advance(Runtime::kFrameMs);
        EXPECT_TRUE(p.done()) << p.what;
    }
    // On the list, a row by the arrows; then the alert of a player's choices, by Tab and Space.
    ASSERT_TRUE(test::showsText(h.rt, "Bo"));
    auto rowOf = [&](const char* name) { return stagePosition(*test::texts(h.rt, name)[0]); };
    ASSERT_TRUE(tabTo(rowOf("Ann").x, rowOf("Ann").y));
    h.rt.keyInput(Key::Down);
    EXPECT_TRUE(inBox(h.rt.keyFocusBox(), rowOf("Bo")));
    h.rt.keyInput(Key::Return);
    EXPECT_EQ(h.scene(), scene::menu);
    EXPECT_EQ(h.g.player, "Bo");
}

TEST_F(Played, TheNeedsScreenChoosesDwellAndScanWithTheirTimes) {
    h.g.player = "Ann";
    h.rt.scenes().gotoScene(scene::needs);
    auto* needs = dynamic_cast<NeedsScene*>(h.rt.scenes().get(scene::needs));
    const std::string stored = "SELECT drawing FROM player_need WHERE player = 'Ann'";
    EXPECT_FALSE(test::showsText(h.rt, "Rest"));  // drag: no time to set
    h.tap(293 + 24 + 10, 140);                    // Dwell, by its word
    EXPECT_TRUE(test::showsText(h.rt, "Rest"));
    EXPECT_TRUE(test::showsText(h.rt, "1.5 s"));
    h.tap(221, 270);  // +
    EXPECT_EQ(fileValue(save, stored), "dwell time=2.0");
    for (int i = 0; i < 5; ++i) h.tap(221, 270);
    EXPECT_TRUE(test::showsText(h.rt, "3.0 s"));  // 3 s at most
    h.png("needs-dwell");
    h.tap(363 + 8, 140);  // Scan, by its radio
    EXPECT_TRUE(test::showsText(h.rt, "Pace"));
    for (int i = 0; i < 4; ++i) h.tap(155, 270);  // -
    EXPECT_TRUE(test::showsText(h.rt, "0.5 s"));  // half a second at least
    h.tap(328 + 8, 270);                          // 2 switches
    EXPECT_EQ(fileValue(save, stored), "scan switches=2 pace=0.5");
    h.png("needs-scan");
    EXPECT_EQ(needs->needs().dwellSeconds, 3);  // dwell's own time kept beside
    // Applied from the next screen on, and only to this player.
    EXPECT_EQ(h.rt.accessMode().pointing, Pointing::Press);
    h.rt.keyInput(Key::Escape);
    EXPECT_EQ(h.rt.accessMode().pointing, Pointing::Scan);
    EXPECT_EQ(h.rt.accessMode().switches, 2);
    EXPECT_EQ(h.rt.accessMode().scanMs, 500);
    h.g.player = "guest";
    h.rt.scenes().gotoScene(scene::menu);
    EXPECT_EQ(h.rt.accessMode().pointing, Pointing::Press);
}

TEST_F(Played, AMessageLongerThanItsAlertScrollsUnderTheArrows) {
    h.g.player = "Ann";
    h.rt.scenes().gotoScene(scene::needs);
    h.tap(75 + 56 + 16 - 15, 140);  // the Drawing row's help, longer than its alert
    const std::string first = "Drag: draw each line by dragging from point to point.";
    ASSERT_EQ(test::texts(h.rt, first).size(), 1u);
    const float y0 = stagePosition(*test::texts(h.rt, first)[0]).y;
    h.rt.keyInput(Key::Tab);  // Ok
    h.rt.keyInput(Key::Down);
    h.advance(500);
    const float y1 = stagePosition(*test::texts(h.rt, first)[0]).y;
    EXPECT_LT(y1, y0 - 20);
    h.rt.keyInput(Key::Up);
    h.advance(500);
    EXPECT_EQ(stagePosition(*test::texts(h.rt, first)[0]).y, y0);
    h.rt.keyInput(Key::Return);
    EXPECT_FALSE(h.rt.modal());
}

// WCAG's contrast ratio of two pixels (0xAARRGGBB).
double contrast(std::uint32_t a, std::uint32_t b) {
    auto lum = [](std::uint32_t p) {
        auto lin = [](double c) {
            c /= 255;
            return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * lin((p >> 16) & 255) + 0.7152 * lin((p >> 8) & 255) + 0.0722 * lin(p & 255);
    };
    double x = lum(a), y = lum(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// The frames as drawn: the keyboard's on a menu button and on an alert's, scan's on a row of
// tiles, dwell's on a point; each line stands out from its white halo, whatever lies beneath.
TEST_F(Played, TheFramesAreDrawnOnTopAndStandOutFromWhatIsAroundThem) {
    h.g.player = "Ann";
    struct Shown {
        const char* name;
        float width;  // of the frame's line
        std::function<std::optional<Box>()> setUp;
    };
    const Shown shown[] = {
        {"frame-keys-menu", 3,
         [&] {
             h.rt.keyInput(Key::Tab);
             return h.rt.keyFocusBox();
         }},
        {"frame-keys-alert", 3,
         [&] {
             h.rt.scenes().gotoScene(scene::needs);
             h.tap(75 + 56 + 16 - 15, 140);  // the Drawing row's help
             h.rt.keyInput(Key::Tab);
             return h.rt.keyFocusBox();
         }},
        {"frame-scan-tiles", 3,
         [&] {
             h.rt.keyInput(Key::Return);  // the help's Ok
             PlayerNeeds n;
             n.drawing = "scan";
             h.store.setNeeds("Ann", n);
             h.g.puzzleToPlay = kind->sceneName;
             h.rt.scenes().gotoScene(scene::levelSelect);
             h.advance(Runtime::kFrameMs);
             return h.rt.scanBox();
         }},
        {"frame-dwell-point", 2,
         [&] {
             PlayerNeeds n;
             n.drawing = "dwell";
             open(n);
             h.rt.hover(at(5).x, at(5).y);
             h.advance(700);
             return h.rt.dwellBox();
         }},
    };
    for (const auto& c : shown) {
        auto box = c.setUp();
        ASSERT_TRUE(box) << c.name;
        h.png(c.name);
        const int w = 960, hgt = 640;
        auto px = test::freshDrawing(h.rt.stage(), w, hgt);
        auto pixel = [&](float x, float y) {
            return px[static_cast<size_t>(std::lround(y * 2)) * w +
                      static_cast<size_t>(std::lround(x * 2))];
        };
        // Left of the box, half way down: the line 3 units out, its halo just past it.
        const float y = box->y + box->h / 2;
        std::uint32_t line = pixel(box->x - 3 - c.width / 2, y);
        std::uint32_t halo = pixel(box->x - 3 - c.width - 0.75f, y);
        EXPECT_GE(contrast(line, halo), 3) << c.name << std::hex << " " << line << " " << halo;
        EXPECT_EQ(halo & 0xFFFFFF, 0xFFFFFFu) << c.name;
    }
}

// Dwell's and scan's choices, and plays made by them, made while another program holds the
// save: kept in the held-writes file with their times, written whole at the next start.
TEST(AccessNeeds, HeldWhileTheFileIsLockedWithTheirTimesAndWrittenAtTheNextStart) {
    test::TempDir dir;
    const std::string save = dir.path + "/" + GameStore::kFileName;
    const std::string resource = test::resources() + "/" + GameStore::kFileName;
    PlayerNeeds dwell, scan;
    dwell.drawing = "dwell";
    dwell.dwellSeconds = 2.5;
    scan.drawing = "scan";
    scan.switches = 2;
    scan.scanSeconds = 0.5;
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
        s.setNeeds("Ann", dwell);
        s.setNeeds("Bo", scan);
        for (const char* who : {"Ann", "Bo"}) {
            PlayRecord p{
                who,  "DOT 3x3",  1, "2026-02-27T09:00:00Z", "2026-02-27T09:01:00Z", 60, 4, 0, 0,
                true, "completed"};
            p.drawnBy = who == std::string("Ann") ? "dwell" : "scan";
            s.addCompletion(p, 10);
        }
        EXPECT_EQ(s.needs("Ann"), dwell);
        s.close();
        testing::internal::GetCapturedStderr();
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(other);
    }
    GameStore s;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(s.openStore(dir.path, resource, ""));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(s.needs("Ann"), dwell);
    EXPECT_EQ(s.needs("Bo"), scan);
    EXPECT_EQ(fileValue(save,
                        "SELECT group_concat(drawn_by, ' ') FROM (SELECT drawn_by FROM play "
                        "ORDER BY player)"),
              "dwell scan");
}

TEST(AccessNeeds, TheWayOfDrawingIsReadBackAndWhatIsNotKnownKeepsTheDefaults) {
    struct Case {
        const char* stored;
        const char* drawing;
        double dwell, pace;
        int switches;
    };
    const Case cases[] = {
        {"drag", "drag", 1.5, 1.5, 1},
        {"tap", "tap", 1.5, 1.5, 1},
        {"dwell", "dwell", 1.5, 1.5, 1},
        {"dwell time=0.5", "dwell", 0.5, 1.5, 1},
        {"scan switches=2 pace=3.0", "scan", 1.5, 3, 2},
        {"scan pace=2.5 switches=1", "scan", 1.5, 2.5, 1},
        {"dwell time=9.0", "dwell", 1.5, 1.5, 1},  // out of range
        {"dwell time=0.2", "dwell", 1.5, 1.5, 1},  // too quick to mean it
        {"dwell time=1,5", "dwell", 1.5, 1.5, 1},  // a locale's comma
        {"scan switches=3", "scan", 1.5, 1.5, 1},  // no such switch count
        {"dwell time=1.2", "dwell", 1.0, 1.5, 1},  // to the half second
        {"hum time=2.0", "drag", 1.5, 1.5, 1},     // a later version's way
        {"Dwell time=2.0", "drag", 1.5, 1.5, 1},
    };
    for (const auto& c : cases) {
        PlayerNeeds n;
        readDrawing(c.stored, n);
        EXPECT_EQ(n.drawing, c.drawing) << c.stored;
        EXPECT_EQ(n.dwellSeconds, c.dwell) << c.stored;
        EXPECT_EQ(n.scanSeconds, c.pace) << c.stored;
        EXPECT_EQ(n.switches, c.switches) << c.stored;
    }
    // And the field written reads back the same.
    PlayerNeeds n;
    n.drawing = "scan";
    n.scanSeconds = 2.5;
    n.switches = 2;
    PlayerNeeds back;
    readDrawing(drawingText(n), back);
    EXPECT_EQ(back, n);
}

}  // namespace
}  // namespace qv
