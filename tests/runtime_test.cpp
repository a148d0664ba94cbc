#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace qv {
namespace {

struct FixedMeasure : TextMeasurer {
    TextSize measure(const Font&, float size, const std::string& t) override {
        return {static_cast<float>(t.size()) * size / 2, size};
    }
};

struct RuntimeTest : ::testing::Test {
    FixedMeasure m;
    RecordingAudio audio;
    Runtime rt{m, audio};
    std::vector<std::string> log;

    std::shared_ptr<RectShape> rect(Group& g, float x, float y, float w, float h,
                                    const std::string& name) {
        auto r = make<RectShape>(g, w, h);
        r->setPosition(x, y);
        r->tag = name;
        return r;
    }
};

TEST_F(RuntimeTest, HitTestingGoesTopDownSkipsTransparentAndHiddenAndStopsWhenConsumed) {
    auto low = rect(rt.overlay(), 50, 50, 40, 40, "low");
    auto mid = rect(rt.overlay(), 50, 50, 40, 40, "mid");  // no listener: transparent
    auto top = rect(rt.overlay(), 50, 50, 40, 40, "top");
    auto hidden = rect(rt.overlay(), 50, 50, 40, 40, "hidden");
    hidden->setVisible(false);
    bool topConsumes = false;
    low->setTouchListener(
        [&](TouchEvent& e) { return log.push_back("low"), e.phase == Phase::Began; });
    top->setTouchListener([&](TouchEvent&) { return log.push_back("top"), topConsumes; });
    hidden->setTouchListener([&](TouchEvent&) { return log.push_back("hidden"), true; });
    rt.touch(Phase::Began, 50, 50);
    rt.touch(Phase::Ended, 50, 50);
    EXPECT_EQ(log, (std::vector<std::string>{"top", "low", "top", "low"}));
    log.clear();
    topConsumes = true;
    rt.touch(Phase::Began, 69.9f, 30);  // inside: right and bottom edges are outside
    rt.touch(Phase::Began, 70, 50);
    EXPECT_EQ(log, (std::vector<std::string>{"top"}));
}

TEST_F(RuntimeTest, TapsNeedBeginAndEndOnTheSameObjectAndFocusKeepsATouch) {
    auto a = rect(rt.overlay(), 50, 50, 40, 40, "a");
    auto b = rect(rt.overlay(), 150, 50, 40, 40, "b");
    int taps = 0;
    a->setTapListener([&](TapEvent&) { return ++taps, true; });
    rt.touch(Phase::Began, 50, 50);
    rt.touch(Phase::Ended, 52, 52);
    rt.touch(Phase::Began, 50, 50);
    rt.touch(Phase::Moved, 150, 50);  // left the object: no tap even if it comes back
    rt.touch(Phase::Moved, 50, 50);
    rt.touch(Phase::Ended, 50, 50);
    EXPECT_EQ(taps, 1);

    std::vector<Phase> seen;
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
    Handle h = rt.after(100, [&] { log.push_back("100"); });
    rt.after(50, [&] {
        log.push_back("50");
        rt.cancel(h);
    });
    rt.after(200, [&] { log.push_back("200b"); });
    rt.advance(199);
    EXPECT_EQ(log, (std::vector<std::string>{"50"}));
    rt.advance(1);
    EXPECT_EQ(log, (std::vector<std::string>{"50", "200", "200b"}));
}

TEST_F(RuntimeTest, TweensMoveLinearlyPauseAndComplete) {
    auto r = rect(rt.overlay(), 0, 10, 5, 5, "r");
    bool done = false;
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
    EXPECT_EQ(rt.overlay().numChildren(), 0u);
}

TEST_F(RuntimeTest, AChangeAnywhereInTheTreeMarksTheStageForRedrawAndNothingElseDoes) {
    auto outer = make<Group>(rt.overlay());
    auto inner = make<Group>(*outer);
    auto r = rect(*inner, 1, 1, 1, 1, "r");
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

struct LoggingScene : Scene {
    std::vector<std::string>& log;
    std::string id;
    LoggingScene(std::vector<std::string>& l, std::string i) : log(l), id(std::move(i)) {}
    void create() override {
        log.push_back(id + ".create");
        after(1000, [this] { log.push_back(id + ".timer"); });
    }
    void show(ScenePhase p) override {
        log.push_back(id + (p == ScenePhase::Will ? ".show.will" : ".show.did"));
        if (id == "a" && p == ScenePhase::Did)
            rt().scenes().gotoScene("b");  // deferred, not re-entrant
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
    EXPECT_EQ(log, (std::vector<std::string>{"a.create", "a.show.will", "after goto", "a.show.did",
                                             "after goto", "b.create", "a.hide.will", "b.show.will",
                                             "a.hide.did", "b.show.did"}));
    EXPECT_EQ(rt.scenes().current(), "b");
    log.clear();
    rt.scenes().removeScene("a");
    rt.advance(2000);
    EXPECT_EQ(log, (std::vector<std::string>{"a.destroy", "b.timer"}));
}

TEST_F(RuntimeTest, SpritesStepThroughTheirFramesAndStopAfterTheirPasses) {
    auto sheet = std::make_shared<ImageSheet>();
    sheet->frames = {{0, 0, 10, 10}, {10, 0, 10, 10}, {20, 0, 10, 10}, {30, 0, 10, 10}};
    auto once = make<Sprite>(rt.overlay(), sheet, Sequence{"s", 1, 4, 400, 1});
    auto loop = make<Sprite>(rt.overlay(), sheet, Sequence{"l", 1, 4, 400, 0});
    EXPECT_EQ(once->frame(), 1);
    rt.play(once);
    rt.play(loop);
    rt.advance(250);
    EXPECT_EQ(once->frame(), 3);
    rt.advance(1000);
    EXPECT_EQ(once->frame(), 4);
    EXPECT_FALSE(once->playing());
    loop->pause();
    int at = loop->frame();
    rt.advance(500);
    EXPECT_EQ(loop->frame(), at);
}

}  // namespace
}  // namespace qv
