// Every control within reach without a finger: the keyboard's focus (Tab, arrows, Return and
// Space), dwell (resting the pointer presses) and scan (one or two switches), on the runtime's
// own objects and through the game's screens to a stored score.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>

#include "platform/alert.h"
#include "platform/table_view.h"
#include "puzzle/puzzle_scene.h"
#include "screens/needs_scene.h"
#include "tests/test_support.h"

namespace qv {
namespace {

using test::fileValue;

bool inBox(const std::optional<Box>& b, Vec2 p) {
    return b && b->contains(p.x, p.y);
}

struct FixedMeasure : TextMeasurer {
    TextSize measure(const Font&, float size, const std::string& t) override {
        return {static_cast<float>(t.size()) * size / 2, size};
    }
};

// A screen of the runtime's own objects: which of them the keyboard reaches, in what order, and
// what pressing does.
struct Controls : ::testing::Test {
    FixedMeasure m;
    RecordingAudio audio;
    Runtime rt{m, audio};
    std::vector<std::string> pressed;

    std::shared_ptr<RectShape> button(Group& g, float x, float y, const std::string& name) {
        auto r = make<RectShape>(g, 60.f, 30.f);
        r->setPosition(x, y);
        r->setTapListener([this, name](TapEvent&) {
            pressed.push_back(name);
            return true;
        });
        return r;
    }
    Vec2 focusAt() {
        auto b = rt.keyFocusBox();
        return b ? Vec2{b->x + b->w / 2, b->y + b->h / 2} : Vec2{-1, -1};
    }
};

TEST_F(Controls, TabGoesInReadingOrderArrowsGoTheNearestWayAndReturnOrSpacePresses) {
    Group& g = rt.scenesLayer();
    // Two rows of three, given out of order; one hidden, one under a panel, a label that takes
    // no taps and a layer the size of the screen that catches taps.
    auto catcher = make<RectShape>(g, kContentWidth, kContentHeight);
    catcher->setAnchor(0, 0);
    catcher->setTapListener([](TapEvent&) { return true; });
    button(g, 300, 200, "f");
    button(g, 100, 100, "a");
    button(g, 300, 104, "c");  // a little lower, still the first row
    button(g, 200, 96, "b");
    button(g, 100, 200, "d");
    button(g, 200, 200, "e");
    button(g, 400, 100, "hidden")->setVisible(false);
    button(g, 400, 200, "covered");
    auto panel = make<RectShape>(g, 80.f, 50.f);
    panel->setPosition(400, 200);
    panel->setTapListener([](TapEvent&) { return true; });  // e.g. a dialog's own panel
    make<RectShape>(g, 60.f, 30.f)->setPosition(30, 30);    // no listener: not a control

    // Where nothing else takes the arrows, the first key shows the focus on the first control.
    rt.keyInput(Key::Down);
    EXPECT_EQ(focusAt().x, 100);
    EXPECT_EQ(focusAt().y, 100);
    const std::vector<Vec2> order = {{200, 96},  {300, 104}, {100, 200}, {200, 200},
                                     {300, 200}, {400, 200}, {100, 100}};  // the panel, then round
    for (Vec2 want : order) {
        rt.keyInput(Key::Tab);
        EXPECT_EQ(focusAt().x, want.x);
        EXPECT_EQ(focusAt().y, want.y);
    }
    rt.keyInput(Key::BackTab);
    EXPECT_EQ(focusAt().x, 400);
    EXPECT_EQ(focusAt().y, 200);

    // Arrows: the nearest control that way; at an edge the focus stays.
    struct Move {
        Key key;
        Vec2 to;
    };
    const Move moves[] = {{Key::Up, {300, 104}},   {Key::Left, {200, 96}},
                          {Key::Left, {100, 100}}, {Key::Left, {100, 100}},
                          {Key::Down, {100, 200}}, {Key::Right, {200, 200}},
                          {Key::Up, {200, 96}}};
    for (const auto& mv : moves) {
        rt.keyInput(mv.key);
        EXPECT_EQ(focusAt().x, mv.to.x);
        EXPECT_EQ(focusAt().y, mv.to.y);
    }
    rt.keyInput(Key::Return);
    rt.keyInput(Key::Right);
    rt.keyInput(Key::Space);
    EXPECT_EQ(pressed, (std::vector<std::string>{"b", "c"}));
    // The ring is drawn above everything, around the control.
    const auto& top = rt.overlay().children().back();
    EXPECT_TRUE(top->visible());
    Box ring = static_cast<Group&>(*top).contentBounds();
    EXPECT_LT(ring.x, 270);
    EXPECT_GT(ring.x + ring.w, 330);

    // A touch puts the keyboard's focus away; the next key brings it back.
    rt.touch(Phase::Began, 5, 5);
    rt.touch(Phase::Ended, 5, 5);
    EXPECT_FALSE(rt.keyFocusBox());
    rt.keyInput(Key::Tab);
    EXPECT_TRUE(rt.keyFocusBox());
}

TEST_F(Controls, AnAlertHoldsTheFocusAndItsButtonsArePressedByKey) {
    button(rt.scenesLayer(), 100, 100, "under");
    rt.keyInput(Key::Tab);
    EXPECT_EQ(focusAt().x, 100);
    int chosen = -1;
    Alert::show(rt, "Delete Ann?", "Her plays go too.", {"Delete", "Cancel"},
                [&](int b) { chosen = b; });
    // The control under the alert is out of reach: the focus moves to the alert's first button.
    rt.advance(Runtime::kFrameMs);
    ASSERT_TRUE(rt.keyFocusBox());
    EXPECT_GT(focusAt().x, 150);
    rt.keyInput(Key::Right);
    rt.keyInput(Key::Return);
    EXPECT_EQ(chosen, 1);  // Cancel, the focused one, not the first
    EXPECT_TRUE(pressed.empty());
    EXPECT_EQ(focusAt().x, 100);  // back on the screen's first control
}

TEST_F(Controls, TableRowsAreControlsAndTheFocusFollowsTheListAsItScrolls) {
    std::vector<int> chosen;
    TableView::Options o;
    o.rowHeight = 40;
    TableView list(rt, rt.scenesLayer(), Box{100, 40, 200, 200}, o);
    for (int i = 0; i < 20; ++i) list.insertRow([](Group&, int, float, float) {});
    list.onRowTouch = [&](int i) { chosen.push_back(i); };
    rt.keyInput(Key::Down);
    EXPECT_EQ(focusAt().y, 60);  // the first row
    rt.keyInput(Key::Down);
    rt.keyInput(Key::Down);
    rt.keyInput(Key::Return);
    EXPECT_EQ(chosen, (std::vector<int>{2}));
    // Past the last row in view the list scrolls, as the wheel does, and the next rows come
    // within reach; the frame stays inside the list's window.
    for (int i = 0; i < 60; ++i) {
        rt.keyInput(Key::Down);
        EXPECT_LE(focusAt().y, 240);
        EXPECT_GE(focusAt().y, 40);
    }
    rt.keyInput(Key::Space);
    EXPECT_EQ(chosen, (std::vector<int>{2, 19}));
    rt.keyInput(Key::Up);
    rt.keyInput(Key::Return);
    EXPECT_EQ(chosen.back(), 18);
}

TEST_F(Controls, DwellPressesOnceWhatThePointerRestsOnAndTheFillShowsHowFar) {
    AccessMode dwell;
    dwell.pointing = Pointing::Dwell;
    dwell.dwellMs = 1000;
    Group& g = rt.scenesLayer();
    button(g, 100, 100, "a");
    button(g, 300, 100, "b");
    // With no dwell chosen, resting does nothing and wakes nothing.
    rt.hover(100, 100);
    rt.advance(2000);
    EXPECT_TRUE(pressed.empty());
    rt.setAccessMode(dwell);
    rt.hover(100, 100);
    rt.advance(500);
    EXPECT_NEAR(rt.dwellFraction(), 0.5, 0.05);
    EXPECT_TRUE(inBox(rt.dwellBox(), {100, 100}));
    EXPECT_EQ(rt.wakeAt(), rt.now());  // the fill grows
    // Small moves on the same control keep the fill going; leaving starts again elsewhere.
    rt.hover(110, 95);
    rt.advance(540);  // to the first frame past the time
    EXPECT_EQ(pressed, (std::vector<std::string>{"a"}));
    EXPECT_FALSE(rt.dwellBox());
    // Resting on: once only, and the loop sleeps.
    rt.hover(105, 100);
    rt.advance(3000);
    EXPECT_EQ(pressed.size(), 1u);
    EXPECT_EQ(rt.wakeAt(), std::numeric_limits<double>::infinity());
    rt.hover(300, 100);
    rt.advance(600);
    rt.hover(200, 200);  // off every control before the time: nothing
    rt.advance(2000);
    EXPECT_EQ(pressed.size(), 1u);
    rt.hover(300, 100);
    rt.advance(1040);
    rt.hover(100, 100);  // back to a: a fresh rest presses it again
    rt.advance(1040);
    EXPECT_EQ(pressed, (std::vector<std::string>{"a", "b", "a"}));
    EXPECT_EQ(rt.wakeAt(), std::numeric_limits<double>::infinity());
}

TEST_F(Controls, ADwellCutShortByANewScreenPressesNothingThere) {
    AccessMode dwell;
    dwell.pointing = Pointing::Dwell;
    dwell.dwellMs = 1000;
    rt.setAccessMode(dwell);
    auto screen = make<Group>(rt.scenesLayer());
    button(*screen, 100, 100, "old");
    rt.hover(100, 100);
    rt.advance(600);
    // The screen changes by itself (a timer), a control of the next one under the pointer.
    screen->removeSelf();
    button(rt.scenesLayer(), 100, 100, "new");
    rt.advance(2000);
    EXPECT_TRUE(pressed.empty());
    EXPECT_FALSE(rt.dwellBox());
    // The pointer's next move starts a rest of its own there.
    rt.hover(101, 100);
    rt.advance(1000 + Runtime::kFrameMs);
    EXPECT_EQ(pressed, (std::vector<std::string>{"new"}));
}

TEST_F(Controls, ADwellPressThatBringsANewScreenDoesNotPressWhatComesUnderThePointer) {
    AccessMode dwell;
    dwell.pointing = Pointing::Dwell;
    dwell.dwellMs = 1000;
    rt.setAccessMode(dwell);
    auto screen = make<Group>(rt.scenesLayer());
    auto next = std::make_shared<Group>();
    auto go = button(*screen, 100, 100, "go");
    go->setTapListener([&](TapEvent&) {
        pressed.push_back("go");
        screen->removeSelf();
        rt.scenesLayer().insert(next);
        return true;
    });
    button(*next, 120, 110, "under");  // overlaps where "go" was
    button(*next, 300, 200, "far");
    rt.hover(100, 100);
    rt.advance(1000 + Runtime::kFrameMs);
    ASSERT_EQ(pressed, (std::vector<std::string>{"go"}));
    // The eyes stay a while where they pressed, wobbling: nothing more.
    for (float dx : {2.f, -3.f, 20.f, 1.f}) {
        rt.hover(100 + dx, 100);
        rt.advance(1500);
    }
    EXPECT_EQ(pressed.size(), 1u);
    // Away, and back onto the control now there: that is a choice.
    rt.hover(300, 200);
    rt.advance(300);
    rt.hover(120, 110);
    rt.advance(1000 + Runtime::kFrameMs);
    EXPECT_EQ(pressed, (std::vector<std::string>{"go", "under"}));
}

TEST_F(Controls, ALoopHeldUpIsNotCountedAsTheRest) {
    AccessMode dwell;
    dwell.pointing = Pointing::Dwell;
    dwell.dwellMs = 1000;
    rt.setAccessMode(dwell);
    button(rt.scenesLayer(), 100, 100, "passed over");
    rt.hover(100, 100);
    rt.advance(200);
    // The loop is held up for 1.5 s (a busy machine) while the pointer only passes over: the
    // move that left is still queued behind the frame.
    rt.frame(rt.now() + 1500);
    EXPECT_TRUE(pressed.empty());
    EXPECT_LT(rt.dwellFraction(), 0.35);
    rt.hover(300, 300);
    rt.advance(2000);
    EXPECT_TRUE(pressed.empty());
}

TEST_F(Controls, ScanRowsThenControlsAtItsPaceAndRestsWhenNobodyPresses) {
    AccessMode scan;
    scan.pointing = Pointing::Scan;
    scan.scanMs = 1000;
    Group& g = rt.scenesLayer();
    button(g, 100, 100, "a");
    button(g, 300, 100, "b");
    button(g, 200, 200, "c");
    rt.setAccessMode(scan);
    rt.advance(Runtime::kFrameMs);
    // The first row, both its controls; a second later the next row.
    ASSERT_TRUE(rt.scanBox());
    EXPECT_TRUE(inBox(rt.scanBox(), {100, 100}) && inBox(rt.scanBox(), {300, 100}));
    rt.advance(900);
    EXPECT_TRUE(inBox(rt.scanBox(), {100, 100}));
    rt.advance(110);
    EXPECT_TRUE(inBox(rt.scanBox(), {200, 200}));
    // A row of one is pressed at once; a tap anywhere is the switch and reaches nothing itself.
    rt.touch(Phase::Began, 100, 100);
    rt.touch(Phase::Ended, 100, 100);
    EXPECT_EQ(pressed, (std::vector<std::string>{"c"}));
    // Back on the first row: the switch goes into it, then picks its second control.
    rt.keyInput(Key::Space);
    EXPECT_TRUE(inBox(rt.scanBox(), {100, 100}) && !inBox(rt.scanBox(), {300, 100}));
    rt.advance(1000 + Runtime::kFrameMs);
    EXPECT_TRUE(inBox(rt.scanBox(), {300, 100}));
    rt.keyInput(Key::Return);
    EXPECT_EQ(pressed, (std::vector<std::string>{"c", "b"}));
    // The way back, alone in its row, asks for a second press while it is framed by itself.
    auto back = button(g, 50, 300, "back");
    back->tag = DisplayObject::kBackTag;
    for (int i = 0; i < 3 && !inBox(rt.scanBox(), {50, 300}); ++i)
        rt.advance(1000 + Runtime::kFrameMs);
    ASSERT_TRUE(inBox(rt.scanBox(), {50, 300}));
    rt.keyInput(Key::Space);
    EXPECT_EQ(pressed.size(), 2u);
    EXPECT_TRUE(inBox(rt.scanBox(), {50, 300}));
    rt.keyInput(Key::Space);
    EXPECT_EQ(pressed, (std::vector<std::string>{"c", "b", "back"}));
    // Left alone the highlight goes round a few times, then rests: no timer keeps the loop up.
    rt.advance(60000);
    EXPECT_EQ(rt.wakeAt(), std::numeric_limits<double>::infinity());
    EXPECT_EQ(pressed.size(), 3u);
    // The next press only wakes it where it stopped.
    rt.keyInput(Key::Space);
    EXPECT_EQ(pressed.size(), 3u);
    EXPECT_LT(rt.wakeAt(), rt.now() + 1001);
}

TEST_F(Controls, TwoSwitchesSpaceMovesReturnPicksAndNothingMovesByItself) {
    AccessMode scan;
    scan.pointing = Pointing::Scan;
    scan.switches = 2;
    Group& g = rt.scenesLayer();
    button(g, 100, 100, "a");
    button(g, 300, 100, "b");
    button(g, 200, 200, "c");
    rt.setAccessMode(scan);
    rt.advance(10000);
    EXPECT_TRUE(inBox(rt.scanBox(), {100, 100}));
    EXPECT_EQ(rt.wakeAt(), std::numeric_limits<double>::infinity());
    rt.keyInput(Key::Return);  // into the first row
    rt.keyInput(Key::Space);   // on to b
    rt.keyInput(Key::Return);
    rt.keyInput(Key::Space);  // the second row
    rt.keyInput(Key::Return);
    EXPECT_EQ(pressed, (std::vector<std::string>{"b", "c"}));
}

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
