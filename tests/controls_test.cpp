// The runtime's own controls without a finger: on a screen of its own objects, the keyboard's
// focus (Tab, arrows, Return and Space), dwell (resting the pointer presses) and scan (one or two
// switches). Through the game's screens to a stored score is access_test.cpp.
#include <gtest/gtest.h>

#include "platform/alert.h"
#include "platform/table_view.h"
#include "tests/test_support.h"

namespace qv {
namespace {

using test::FixedMeasure;
using test::inBox;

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
    // Two rows, a and b above c, scanned with one switch at a pace of ms or with two switches.
    Group& scanned(int switches, double ms) {
        AccessMode scan;
        scan.pointing = Pointing::Scan;
        scan.switches = switches;
        if (ms > 0) scan.scanMs = ms;
        Group& g = rt.scenesLayer();
        button(g, 100, 100, "a");
        button(g, 300, 100, "b");
        button(g, 200, 200, "c");
        rt.setAccessMode(scan);
        return g;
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
    Group& g = scanned(1, 1000);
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
    scanned(2, 0);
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

}  // namespace
}  // namespace qv
