/*
 * Drives a Runtime by hand, feeding it touches, keys, wheel turns and clock advances, and checks
 * what reaches the screen objects, timers, scenes and widgets. Time moves when a test calls
 * advance, so each expected position, frame or blink can be worked out from the milliseconds
 * passed. Many tests append names to a shared log and compare it as a whole, which fixes the order
 * of calls as well as their number. The last tests of modal alerts build their own Runtime,
 * because there its destruction is the thing checked.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "platform/alert.h"
#include "platform/switch.h"
#include "platform/table_view.h"
#include "platform/text_field.h"
#include "tests/test_support.h"

namespace qv {
namespace {

using test::FixedMeasure;

// The runtime is built from references to the measurer and the audio, so both are declared before
// it: members are built in this order and destroyed in reverse.
struct RuntimeTest : ::testing::Test {
    FixedMeasure m;
    RecordingAudio audio;
    Runtime rt{m, audio};
    std::vector<std::string> log;

    // The position is the middle of the rectangle, not its corner: 40 by 40 at (50, 50) covers 30
    // to 70 both ways. The touch points in the tests below rely on this.
    std::shared_ptr<RectShape> rect(Group& g, float x, float y, float w, float h,
                                    const std::string& name) {
        auto r = make<RectShape>(g, w, h);
        r->setPosition(x, y);
        r->tag = name;
        return r;
    }
};

// Four rectangles share one spot, so the order of the log shows the order in which they are asked.
TEST_F(RuntimeTest, HitTestingGoesTopDownSkipsTransparentAndHiddenAndStopsWhenConsumed) {
    auto low = rect(rt.overlay(), 50, 50, 40, 40, "low");
    auto mid = rect(rt.overlay(), 50, 50, 40, 40, "mid");  // no listener: transparent
    auto top = rect(rt.overlay(), 50, 50, 40, 40, "top");
    auto hidden = rect(rt.overlay(), 50, 50, 40, 40, "hidden");
    hidden->setVisible(false);
    bool topConsumes = false;
    // The comma expression logs first and then returns whether the touch is consumed; here the
    // beginning is consumed and the end is not.
    low->setTouchListener(
        [&](TouchEvent& e) { return log.push_back("low"), e.phase == Phase::Began; });
    top->setTouchListener([&](TouchEvent&) { return log.push_back("top"), topConsumes; });
    hidden->setTouchListener([&](TouchEvent&) { return log.push_back("hidden"), true; });
    rt.touch(Phase::Began, 50, 50);
    rt.touch(Phase::Ended, 50, 50);
    // While the top one declines, each phase falls through to the low one: two phases, two names
    // each. The middle one has no listener and the hidden one is not asked, so neither adds a
    // name.
    EXPECT_EQ(log, (std::vector<std::string>{"top", "low", "top", "low"}));
    log.clear();
    topConsumes = true;
    rt.touch(Phase::Began, 69.9f, 30);  // inside: right and bottom edges are outside
    // The boxes end at 30 + 40 = 70, so x = 70 misses them all and the single entry comes from the
    // touch before.
    rt.touch(Phase::Began, 70, 50);
    EXPECT_EQ(log, (std::vector<std::string>{"top"}));
}

TEST_F(RuntimeTest, TapsNeedBeginAndEndOnTheSameObjectAndFocusKeepsATouch) {
    auto a = rect(rt.overlay(), 50, 50, 40, 40, "a");
    auto b = rect(rt.overlay(), 150, 50, 40, 40, "b");
    int taps = 0;
    a->setTapListener([&](TapEvent&) { return ++taps, true; });
    rt.touch(Phase::Began, 50, 50);
    // Ending two points away still counts as a tap, since (52, 52) lies in the same rectangle.
    rt.touch(Phase::Ended, 52, 52);
    rt.touch(Phase::Began, 50, 50);
    rt.touch(Phase::Moved, 150, 50);  // left the object: no tap even if it comes back
    rt.touch(Phase::Moved, 50, 50);
    rt.touch(Phase::Ended, 50, 50);
    EXPECT_EQ(taps, 1);

    std::vector<Phase> seen;
    // Taking the focus at the beginning sends the later phases here even though they happen at x =
    // 150, inside the other rectangle (130 to 170). Its log must therefore stay empty, and the end
    // of the touch gives the focus up.
    a->setTouchListener([&](TouchEvent& e) {
        seen.push_back(e.phase);
        if (e.phase == Phase::Began) rt.setFocus(a.get());
        return true;
    });
    b->setTouchListener([&](TouchEvent&) { return log.push_back("b"), true; });
    rt.touch(Phase::Began, 50, 50);
    rt.touch(Phase::Moved, 150, 50);
    rt.touch(Phase::Ended, 150, 50);
    EXPECT_EQ(seen, (std::vector<Phase>{Phase::Began, Phase::Moved, Phase::Ended}));
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(rt.hasFocus());
}

TEST_F(RuntimeTest, ClippedGroupsHideAndBlockWhatLiesOutside) {
    auto g = make<Group>(rt.overlay());
    g->setPosition(100, 0);
    // The clip is in the group's own coordinates: with the group at x = 100 it shows 100 to 150 on
    // the stage. The outer rectangle sits at 175 to 185, beyond it, while the inner one at 120 to
    // 130 can be tapped.
    g->setClip(Box{0, 0, 50, 50});
    auto inside = rect(*g, 25, 25, 10, 10, "in");
    auto outside = rect(*g, 80, 25, 10, 10, "out");
    int hits = 0;
    for (auto& r : {inside, outside}) r->setTapListener([&](TapEvent&) { return ++hits, true; });
    rt.touch(Phase::Began, 180, 25);
    rt.touch(Phase::Ended, 180, 25);
    EXPECT_EQ(hits, 0);
    rt.touch(Phase::Began, 125, 25);
    rt.touch(Phase::Ended, 125, 25);
    EXPECT_EQ(hits, 1);
}

TEST_F(RuntimeTest, TimersFireInDueOrderAndCancelledOnesNever) {
    rt.after(200, [&] { log.push_back("200"); });
    // The handle is kept so that an earlier timer can cancel this one from inside its own
    // callback, at 50 ms, before it is due.
    Handle h = rt.after(100, [&] { log.push_back("100"); });
    rt.after(50, [&] {
        log.push_back("50");
        rt.cancel(h);
    });
    rt.after(200, [&] { log.push_back("200b"); });
    // One millisecond short of 200, to show that a timer does not fire early. The two due at the
    // same moment then fire in the order they were set.
    rt.advance(199);
    EXPECT_EQ(log, (std::vector<std::string>{"50"}));
    rt.advance(1);
    EXPECT_EQ(log, (std::vector<std::string>{"50", "200", "200b"}));
}

TEST_F(RuntimeTest, TweensMoveLinearlyPauseAndComplete) {
    auto r = rect(rt.overlay(), 0, 10, 5, 5, "r");
    bool done = false;
    // From x = 0 to 300 in 3000 ms is a tenth of a point per millisecond, so 1000 ms gives 100.
    // The 5000 ms spent paused do not count, and 2000 ms more finish the move.
    Handle h = rt.tween(r, 300, 10, 3000, [&] { done = true; });
    rt.advance(1000);
    EXPECT_NEAR(r->x(), 100, 0.01);
    rt.pause(h);
    rt.advance(5000);
    EXPECT_NEAR(r->x(), 100, 0.01);
    rt.resume(h);
    rt.advance(2000);
    EXPECT_NEAR(r->x(), 300, 0.01);
    EXPECT_TRUE(done);
    EXPECT_FALSE(rt.pending(h));
}

TEST_F(RuntimeTest, RemovingTwiceIsHarmlessAndDrawOrderIsInsertionOrder) {
    auto a = rect(rt.overlay(), 0, 0, 1, 1, "a");
    auto b = rect(rt.overlay(), 0, 0, 1, 1, "b");
    EXPECT_EQ(rt.overlay().children().back(), b);
    rt.overlay().insert(a);  // re-inserting moves it to the top
    EXPECT_EQ(rt.overlay().children().back(), a);
    a->removeSelf();
    a->removeSelf();
    EXPECT_EQ(rt.overlay().numChildren(), 1u);
    // A listener may remove its own object.
    b->setTapListener([&](TapEvent&) { return b->removeSelf(), b.reset(), true; });
    rt.touch(Phase::Began, 0, 0);
    rt.touch(Phase::Ended, 0, 0);
    // The listener dropped both the group's reference and the test's own while it was still
    // running, so the dispatch has to cope with its target going away in mid-call.
    EXPECT_EQ(rt.overlay().numChildren(), 0u);
}

TEST_F(RuntimeTest, AChangeAnywhereInTheTreeMarksTheStageForRedrawAndNothingElseDoes) {
    auto outer = make<Group>(rt.overlay());
    auto inner = make<Group>(*outer);
    auto r = rect(*inner, 1, 1, 1, 1, "r");
    // Building the tree has marked the stage already, so the mark is cleared before looking for a
    // new one.
    rt.stage().clearDirty();
    r->setPosition(1, 1);  // no change
    rt.advance(100);
    EXPECT_FALSE(rt.stage().dirty());
    make<LineShape>(*inner, Vec2{0, 0}, Vec2{1, 1});
    EXPECT_TRUE(rt.stage().dirty());
    rt.stage().clearDirty();
    r->setVisible(false);
    EXPECT_TRUE(rt.stage().dirty());
}

// Holds the log by reference, so the log must outlive the scene: even destroy writes to it.
struct LoggingScene : Scene {
    std::vector<std::string>& log;
    std::string id;
    LoggingScene(std::vector<std::string>& l, std::string i) : log(l), id(std::move(i)) {}
    void create() override {
        log.push_back(id + ".create");
        // Set through the scene rather than the runtime, which ties the timer to the scene's life.
        after(1000, [this] { log.push_back(id + ".timer"); });
    }
    void show(ScenePhase p) override {
        log.push_back(id + (p == ScenePhase::Will ? ".show.will" : ".show.did"));
        if (id == "a" && p == ScenePhase::Did)
            rt().scenes().gotoScene("b");  // deferred, not re-entrant
        // Logged in both phases of the show, though the change is asked for in the second alone;
        // that is why it appears twice in the expected log.
        if (id == "a") log.push_back("after goto");
    }
    void hide(ScenePhase p) override {
        log.push_back(id + (p == ScenePhase::Will ? ".hide.will" : ".hide.did"));
    }
    void destroy() override { log.push_back(id + ".destroy"); }
};

TEST_F(RuntimeTest, SceneLifecycleOrderDeferredChangesAndTimersDieWithTheScene) {
    rt.scenes().add("a", [&] { return std::make_unique<LoggingScene>(log, "a"); });
    rt.scenes().add("b", [&] { return std::make_unique<LoggingScene>(log, "b"); });
    rt.scenes().gotoScene("a");
    // The second "after goto" comes before "b.create": the request made inside show waits until
    // show has returned. Both changes are done by the time the outer gotoScene returns, with no
    // advance of the clock.
    EXPECT_EQ(log, (std::vector<std::string>{"a.create", "a.show.will", "after goto", "a.show.did",
                                             "after goto", "b.create", "a.hide.will", "b.show.will",
                                             "a.hide.did", "b.show.did"}));
    EXPECT_EQ(rt.scenes().current(), "b");
    log.clear();
    rt.scenes().removeScene("a");
    rt.advance(2000);
    // Both scenes set a timer for 1000 ms, and 2000 have passed; the removed scene's timer is
    // missing because it went with the scene.
    EXPECT_EQ(log, (std::vector<std::string>{"a.destroy", "b.timer"}));
}

// A page still downloading a scene's files holds the change (and the ones queued after it)
// until they are there; the scene on screen goes on meanwhile, and nothing is created early.
TEST_F(RuntimeTest, ASceneWhoseFilesAreNotThereYetIsEnteredOnceTheyAre) {
    for (const char* id : {"m", "c", "d"})
        rt.scenes().add(id, [this, id] { return std::make_unique<LoggingScene>(log, id); });
    std::set<std::string> arrived = {"m"};
    // Looks the set up through a reference, so names inserted later count as arrived at the next
    // question.
    rt.scenes().setReady([&](const std::string& name) { return arrived.count(name) > 0; });
    rt.scenes().gotoScene("m");
    rt.scenes().gotoScene("c");
    rt.scenes().gotoScene("d");
    // The removal queues behind the pending changes too. Done at once, it would take away the
    // scene still on screen; here "m.destroy" comes last.
    rt.scenes().removeScene("m");
    arrived.insert("d");  // a later scene ready first still waits its turn
    rt.advance(3000);
    EXPECT_EQ(rt.scenes().current(), "m");
    EXPECT_TRUE(rt.scenes().waiting());
    EXPECT_EQ(rt.wakeAt(), rt.now());  // a loop that sleeps while nothing is due still asks
    EXPECT_EQ(log, (std::vector<std::string>{"m.create", "m.show.will", "m.show.did", "m.timer"}));
    log.clear();
    arrived.insert("c");
    // A single frame carries out the whole queue: c is entered, then d, then m is destroyed. It is
    // too short for the new scenes' timers to show in the log.
    rt.advance(Runtime::kFrameMs);
    EXPECT_FALSE(rt.scenes().waiting());
    EXPECT_EQ(rt.scenes().current(), "d");
    // The removed scene is still listed among the visited ones.
    EXPECT_EQ(rt.scenes().visited(), (std::vector<std::string>{"m", "c", "d"}));
    EXPECT_EQ(log, (std::vector<std::string>{"c.create", "m.hide.will", "c.show.will", "m.hide.did",
                                             "c.show.did", "d.create", "c.hide.will", "d.show.will",
                                             "c.hide.did", "d.show.did", "m.destroy"}));
}

TEST_F(RuntimeTest, SpritesStepThroughTheirFramesAndStopAfterTheirPasses) {
    auto sheet = std::make_shared<ImageSheet>();
    sheet->frames = {{0, 0, 10, 10}, {10, 0, 10, 10}, {20, 0, 10, 10}, {30, 0, 10, 10}};
    // Four frames in 400 ms are 100 ms each, and the last number is the count of passes, 0 meaning
    // without end. After 250 ms two steps are done, so frame 3 shows.
    auto once = make<Sprite>(rt.overlay(), sheet, Sequence{"s", 1, 4, 400, 1});
    auto loop = make<Sprite>(rt.overlay(), sheet, Sequence{"l", 1, 4, 400, 0});
    EXPECT_EQ(once->frame(), 1);
    rt.play(once);
    rt.play(loop);
    rt.advance(250);
    EXPECT_EQ(once->frame(), 3);
    rt.advance(1000);
    // The single pass ended at 400 ms, and the sprite rests on its last frame instead of going
    // back to the first.
    EXPECT_EQ(once->frame(), 4);
    EXPECT_FALSE(once->playing());
    loop->pause();
    int at = loop->frame();
    rt.advance(500);
    EXPECT_EQ(loop->frame(), at);
}

// A widget takes its objects, and the listeners that point at it, along when it goes: a touch
// where a dead scroll view was reaches nothing of it (AddressSanitizer watches this too).
TEST_F(RuntimeTest, WidgetsTakeTheirObjectsAndListenersAlongWhenTheyGo) {
    auto parent = make<Group>(rt.overlay());
    {
        ScrollView sv(rt, *parent, Box{0, 0, 100, 100}, ScrollView::Options{false, true, 0, 0});
        make<RectShape>(sv.content(), 50.f, 400.f);
        TextField field(rt, *parent, 50, 150, 100, 30, "Name");
        OnOffSwitch sw(rt, *parent, 0, 200, true, [] {});
        RadioButton radio(rt, *parent, 0, 250, [] {});
        TableView table(rt, *parent, Box{200, 0, 100, 100}, TableView::Options{});
        table.insertRow([](Group&, int, float, float) {});
        field.beginEditing();
        // Each of the five widgets adds one object to the parent, so the count of 0 after the
        // block shows that each took its own away.
        EXPECT_EQ(parent->numChildren(), 5u);
    }
    EXPECT_EQ(parent->numChildren(), 0u);
    // The field was still being edited when it was destroyed, so its destructor has to give up the
    // keyboard as well.
    EXPECT_EQ(rt.textInputSink(), nullptr);
    rt.touch(Phase::Began, 50, 50);
    rt.touch(Phase::Moved, 50, 10);
    rt.touch(Phase::Ended, 50, 10);
    rt.wheel(50, 50, 0, 30);
    rt.touch(Phase::Began, 10, 205);
    rt.touch(Phase::Ended, 10, 205);
    rt.advance(1000);
    EXPECT_FALSE(rt.busy());
}

// The caret blinks on the clock's half seconds while the field has the keyboard. Between blinks
// nothing is due, so a window sleeps until the next one instead of waking at every frame.
TEST_F(RuntimeTest, TheCaretBlinksOnTheClockAndNothingIsDueBetweenBlinks) {
    TextField field(rt, rt.overlay(), 100, 100, 100, 30, "Name");
    const RectShape* caret = nullptr;
    // The caret has no name to find it by, so it is recognised as the rectangle less than 2 points
    // wide.
    for (const auto& c : field.root()->children())
        if (c->kind() == DisplayObject::Kind::Rect && c->width() < 2)
            caret = static_cast<const RectShape*>(c.get());
    ASSERT_NE(caret, nullptr);
    // Editing starts off the half second on purpose: the blink must follow the clock, not the
    // moment editing began.
    rt.advance(200);
    EXPECT_FALSE(caret->visible());
    field.beginEditing();
    for (int f = 0; f < 60; ++f) {  // two seconds, frame by frame
        const double t = rt.now();
        // Shown in even half seconds and hidden in odd ones: at 200 ms, 200 / 500 gives 0, shown;
        // at 700 ms it gives 1, hidden.
        EXPECT_EQ(caret->visible(), static_cast<long long>(t / 500) % 2 == 0) << "at " << t;
        // Adding 1 before rounding down gives the following half second even when the time is
        // exactly on one: 500 leads to 1000, not 500.
        const double next = std::floor(t / 500 + 1) * 500;
        EXPECT_GE(rt.wakeAt(), next - 1e-6) << "at " << t;
        // The wake may fall up to a frame late, but not early, apart from rounding.
        EXPECT_LE(rt.wakeAt(), next + Runtime::kFrameMs) << "at " << t;
        rt.advance(Runtime::kFrameMs);
    }
    field.endEditing();
    EXPECT_FALSE(caret->visible());
    EXPECT_FALSE(rt.busy());
    rt.advance(1000);
    EXPECT_FALSE(caret->visible());
}

// Frame checks run in every frame, as listeners do, but ask for none by themselves: only input,
// a timer, a tween, a sprite or another listener makes them worth running again.
TEST_F(RuntimeTest, AFrameCheckRunsEveryFrameButWantsOnlyTheOneAfterAChange) {
    int looks = 0;
    rt.onFrameCheck([&] { ++looks; });
    EXPECT_TRUE(rt.busy());  // it has not looked yet
    rt.advance(Runtime::kFrameMs * 3);
    EXPECT_EQ(looks, 3);
    EXPECT_FALSE(rt.busy());
    struct Case {
        const char* what;
        std::function<void()> stir;
    };
    auto target = rect(rt.overlay(), 50, 50, 20, 20, "target");
    const Case cases[] = {
        {"a touch", [&] { rt.touch(Phase::Began, 5, 5); }},
        {"a key", [&] { rt.keyInput(Key::Return); }},
        {"typed text", [&] { rt.textInput("a"); }},
        {"the wheel", [&] { rt.wheel(5, 5, 0, 10); }},
        {"a timer", [&] { rt.after(100, [] {}); }},
        {"a tween", [&] { rt.tween(target, 60, 60, 100); }},
        {"a listener that goes",
         [&] {
             // The callback needs the handle that onFrame returns only after taking it, so both
             // share one on the heap; it also outlives this function, which returns before the
             // callback runs.
             auto once = std::make_shared<Handle>();
             *once = rt.onFrame([this, once] { rt.cancel(*once); });
         }},
    };
    for (const auto& c : cases) {
        c.stir();
        // Long enough for the 100 ms timer and tween to finish, so what is checked next is the
        // rest after the change.
        rt.advance(200);
        looks = 0;
        EXPECT_FALSE(rt.busy()) << c.what;
        rt.advance(Runtime::kFrameMs);
        EXPECT_EQ(looks, 1) << c.what;  // still every frame
        EXPECT_FALSE(rt.busy()) << c.what;
    }
    // The touch begun by the first case has been down all along; lifting it is input too, and
    // wants another frame.
    rt.touch(Phase::Ended, 5, 5);
    EXPECT_TRUE(rt.busy());
}

// The open alert lives in the runtime's modal slot: nothing else holds it, and it goes with
// the runtime even when left open.
TEST(RuntimeModal, AnAlertLeftOpenIsFreedWithTheRuntime) {
    // A weak pointer, so the test does not itself keep alive the alert whose release it checks.
    std::weak_ptr<Alert> left;
    {
        RecordingAudio audio;
        Runtime rt(test::fonts(), audio);
        left = Alert::show(rt, "Title", "Message", {"OK"});
        ASSERT_FALSE(left.expired());
        EXPECT_EQ(Alert::current(rt), left.lock());
    }
    EXPECT_TRUE(left.expired());
    RecordingAudio audio;
    Runtime rt(test::fonts(), audio);
    std::weak_ptr<Alert> closed = Alert::show(rt, "Title", "Message", {"OK"});
    // The temporary from lock keeps the alert alive until close has returned; by the next line it
    // must be gone.
    closed.lock()->close();
    EXPECT_TRUE(closed.expired());
    EXPECT_EQ(rt.overlay().numChildren(), 0u);
}

// Escape presses the back control, as a tap on it would: not when something covers it.
TEST_F(RuntimeTest, EscapePressesTheVisibleBackControlUnlessSomethingCoversIt) {
    int pressed = 0;
    auto back = rect(rt.scenesLayer(), 30, 30, 30, 30, DisplayObject::kBackTag);
    back->setTapListener([&](TapEvent&) {
        ++pressed;
        return true;
    });
    rt.keyInput(Key::Escape);
    EXPECT_EQ(pressed, 1);
    // Centred on (240, 160), it spans 0 to 480 by 0 to 320 and so lies over the back control.
    auto cover = rect(rt.overlay(), 240, 160, 480, 320, "dim");
    cover->setTapListener([](TapEvent&) { return true; });
    rt.keyInput(Key::Escape);
    EXPECT_EQ(pressed, 1);
    // The cover goes first, so that being hidden is the one thing left to stop the press.
    cover->removeSelf();
    back->setVisible(false);
    rt.keyInput(Key::Escape);
    EXPECT_EQ(pressed, 1);
}

TEST_F(RuntimeTest, TheWheelMovesTheScrollViewUnderThePointerWithinItsBounds) {
    ScrollView sv(rt, rt.overlay(), Box{0, 0, 100, 100}, ScrollView::Options{false, true, 0, 0});
    auto tall = make<RectShape>(sv.content(), 100.f, 300.f);
    // Anchored at its top left corner, the content runs from 0 to 300. In a window 100 high the
    // offset can thus go from 0 down to 100 - 300 = -200, where the large wheel turns stop.
    tall->setAnchor(0, 0);
    rt.wheel(50, 50, 0, 30);
    EXPECT_EQ(sv.offsetY(), -30);
    rt.wheel(150, 50, 0, 30);  // outside the window
    EXPECT_EQ(sv.offsetY(), -30);
    rt.wheel(50, 50, 0, 1000);
    EXPECT_EQ(sv.offsetY(), -200);
    rt.wheel(50, 50, 0, -1000);
    EXPECT_EQ(sv.offsetY(), 0);
}

}  // namespace
}  // namespace qv
