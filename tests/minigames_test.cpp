#include <gtest/gtest.h>

#include "minigames/cage_game.h"
#include "minigames/frame_tables.h"
#include "minigames/knock_game.h"
#include "minigames/worm_game.h"
#include "tests/test_support.h"

namespace qv {
namespace {

struct Games : ::testing::Test {
    test::Harness h;
    int statementsBefore = 0;
    void SetUp() override {
        testing::internal::CaptureStdout();
        h.start();
        testing::internal::GetCapturedStdout();
        statementsBefore = h.store.statementsRun();
    }
    // Heights for the five birds (1..3 picks 120, 130, 145), then the chosen bird, then the banner.
    template <class G>
    G* enter(const std::string& scene, std::vector<int> randoms) {
        h.randomQueue = std::move(randoms);
        if (h.scene() == scene) h.rt.scenes().gotoScene("menu");
        h.rt.scenes().gotoScene(scene);
        EXPECT_EQ(h.scene(), scene);
        return dynamic_cast<G*>(h.rt.scenes().get(scene));
    }
    void tapAt(DisplayObject* o) {
        Vec2 p = stagePosition(*o);
        h.tap(p.x, p.y);
    }
    void noStoreAccess() { EXPECT_EQ(h.store.statementsRun(), statementsBefore); }
};

TEST_F(Games, CageBoundsAroundTheGapWithBirdThreeCaged) {
    struct Case {
        float x;
        bool won;
        int knocked;  // bird knocked off, 0 for none
        Vec2 flight;
    };
    const Case cases[] = {{201, true, 0, {}},
                          {279, true, 0, {}},
                          {200, false, 2, {80, -10}},
                          {280, false, 4, {320, -10}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        h.rt.scenes().gotoScene("menu");
        auto* g = enter<CageGame>("level2", {2, 2, 2, 2, 2, 3, 1});
        ASSERT_EQ(g->birdSelected(), 3);
        EXPECT_EQ(g->selectedX(), 240);
        h.advance(1000);
        // Put the cage and its bird exactly where the case wants them, then tap.
        g->cage()->setX(c.x);
        g->cagedBird()->setX(c.x);
        tapAt(g->cage());
        EXPECT_TRUE(g->cagedBird()->playing());
        h.advance(3000 + Runtime::kFrameMs);
        EXPECT_EQ(g->result(), c.won ? MiniGame::Result::Won : MiniGame::Result::Lost);
        if (c.won) {
            EXPECT_EQ(g->cagedBird()->x(), 240);
            EXPECT_EQ(g->cagedBird()->y(), 130);
            EXPECT_EQ(g->banner()->text(), " YAY!");
        } else {
            EXPECT_EQ(g->cagedBird()->y(), 130);
            Sprite* b = g->bird(c.knocked);
            ASSERT_NE(b, nullptr);
            EXPECT_TRUE(b->playing());
            h.advance(3000);
            EXPECT_EQ(g->bird(c.knocked), nullptr);  // flew off and was removed
            EXPECT_EQ(g->banner()->text(), "OH DEAR!");
        }
        EXPECT_EQ(h.audio.plays.back().path, h.g.resource("sounds/cage.wav"));
        EXPECT_EQ(h.audio.plays.back().channel, 2);
        h.advance(4000);
        EXPECT_EQ(h.scene(), "levelSelect");
    }
    noStoreAccess();
}

TEST_F(Games, CageDropsThatKnockTwoOrNoneAndNoTapAtAll) {
    auto* g = enter<CageGame>("level2", {1, 1, 1, 1, 1, 5});
    h.advance(500);
    g->cage()->setX(120);
    g->cagedBird()->setX(120);
    tapAt(g->cage());
    tapAt(g->cage());  // later taps change nothing
    h.advance(3000 + Runtime::kFrameMs);
    EXPECT_EQ(g->result(), MiniGame::Result::Lost);
    EXPECT_TRUE(g->bird(1)->playing());
    EXPECT_TRUE(g->bird(2)->playing());
    EXPECT_FALSE(g->bird(3)->playing());
    EXPECT_EQ(test::countKind(h.rt, DisplayObject::Kind::Text), 2);  // instruction and one banner
    h.advance(4050);
    EXPECT_EQ(h.scene(), "levelSelect");

    g = enter<CageGame>("level2", {1, 1, 1, 1, 1, 5});
    EXPECT_EQ(g->result(), MiniGame::Result::None);  // a second visit starts afresh
    h.advance(Runtime::kFrameMs * 3);                // the cage has just come on screen, x >= 450
    ASSERT_GE(g->cage()->x(), 450);
    tapAt(g->cage());
    h.advance(3100);
    for (int j = 1; j <= 4; ++j) EXPECT_FALSE(g->bird(j)->playing());
    EXPECT_EQ(g->result(), MiniGame::Result::Lost);

    h.rt.scenes().gotoScene("menu");
    g = enter<CageGame>("level2", {1, 1, 1, 1, 1, 2});
    // Timers and tweens act on the first frame at or after their time: allow one frame.
    h.advance(6960);
    EXPECT_EQ(g->result(), MiniGame::Result::None);
    h.advance(2 * Runtime::kFrameMs + 10);
    EXPECT_EQ(g->result(), MiniGame::Result::Lost);
    EXPECT_EQ(g->cage(), nullptr);
    EXPECT_EQ(g->cagedBird(), nullptr);
    for (int j : {1, 3, 4, 5}) EXPECT_FALSE(g->bird(j)->playing());
}

TEST_F(Games, WormBoxEdgesTheRestingWormAndTheWrongBird) {
    struct Case {
        Vec2 drop;
        int fed;  // 0: rests
    };
    const Case cases[] = {{{120, 130}, 1}, {{120.01f, 130}, 2}, {{240, 170}, 3},
                          {{240, 90}, 0},  {{40, 130}, 0},      {{440, 130}, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.drop.x);
        h.rt.scenes().gotoScene("menu");
        auto* g = enter<WormGame>("level3", {1});
        EXPECT_EQ(g->instruction()->text(), "Feed the worm to the first bird in the row.");
        h.advance(1000);
        Vec2 w = stagePosition(*g->worm());
        h.drag({w, {300, 200}, c.drop});
        if (c.fed == 0) {
            ASSERT_NE(g->worm(), nullptr);
            EXPECT_EQ(g->worm()->x(), c.drop.x);
            EXPECT_FALSE(g->worm()->playing());
            h.advance(20000);  // the time limit is off for the rest of the visit
            EXPECT_EQ(g->result(), MiniGame::Result::None);
            continue;
        }
        EXPECT_EQ(g->worm(), nullptr);
        EXPECT_TRUE(g->bird(c.fed)->playing());
        EXPECT_EQ(g->result(), c.fed == 1 ? MiniGame::Result::Won : MiniGame::Result::Lost);
        h.advance(1900);
        EXPECT_EQ(g->bird(c.fed)->frame(), 7);  // one eating pass, then the last frame
        EXPECT_FALSE(g->bird(c.fed)->playing());
    }
    // A touch without a move: the worm rests where it was, near the ground.
    h.rt.scenes().gotoScene("menu");
    auto* g = enter<WormGame>("level3", {4});
    EXPECT_EQ(g->instruction()->text(), "Feed the worm to the fourth bird in the row.");
    h.advance(500);
    Vec2 w = stagePosition(*g->worm());
    h.tap(w.x, w.y);
    h.advance(20000);
    EXPECT_NE(g->worm(), nullptr);
    EXPECT_EQ(g->worm()->x(), w.x);
    EXPECT_EQ(g->result(), MiniGame::Result::None);
    // Untouched, the worm crawls off and the game is lost at 13000 ms.
    h.rt.scenes().gotoScene("menu");
    g = enter<WormGame>("level3", {2});
    EXPECT_LE(g->instruction()->bounds().w, 480);  // the longest instruction fits the screen
    h.advance(6000);
    h.png("game-worm");
    h.advance(6960);
    EXPECT_EQ(g->result(), MiniGame::Result::None);
    h.advance(2 * Runtime::kFrameMs + 10);
    EXPECT_EQ(g->result(), MiniGame::Result::Lost);
    EXPECT_EQ(g->worm(), nullptr);
    noStoreAccess();
}

TEST_F(Games, KnockOffWonAndLostTimingsAndOnlyTheFirstTapCounts) {
    auto* g = enter<KnockGame>("level4", {1, 2, 3, 1, 2, 4, 2});
    EXPECT_EQ(g->instruction()->text(), "Tap the fourth bird in the row.");
    EXPECT_EQ(g->bird(3)->y(), 145);
    h.advance(200);
    h.png("game-knock");
    tapAt(g->bird(4));
    EXPECT_EQ(g->result(), MiniGame::Result::Won);
    EXPECT_EQ(g->banner()->text(), " NICE JOB!");
    tapAt(g->bird(2));
    EXPECT_FALSE(g->bird(2)->playing());
    h.advance(1960);
    EXPECT_EQ(h.scene(), "level4");
    EXPECT_LT(g->bird(4)->y(), 60);  // still flying up
    h.advance(2 * Runtime::kFrameMs + 10);
    EXPECT_EQ(h.scene(), "levelSelect");

    g = enter<KnockGame>("level4", {1, 1, 1, 1, 1, 1, 2});
    tapAt(g->bird(3));
    EXPECT_EQ(g->result(), MiniGame::Result::Lost);
    EXPECT_EQ(g->banner()->text(), "OOPS!");
    h.advance(3000 + Runtime::kFrameMs);
    EXPECT_EQ(g->bird(3)->y(), 350);
    EXPECT_EQ(g->bird(3)->x(), 260);
    h.advance(4000 - 3000 - Runtime::kFrameMs - 40);
    EXPECT_EQ(h.scene(), "level4");
    h.advance(2 * Runtime::kFrameMs + 50);
    EXPECT_EQ(h.scene(), "levelSelect");
    noStoreAccess();
}

TEST_F(Games, SoundsPlayOnTheirChannelsOrNotAtAllAndLeavingStopsThem) {
    enter<KnockGame>("level4", {1, 1, 1, 1, 1, 1});
    ASSERT_FALSE(h.audio.plays.empty());
    EXPECT_EQ(h.audio.plays.back().path, h.g.resource("sounds/background.wav"));
    EXPECT_EQ(h.audio.plays.back().channel, 1);
    EXPECT_EQ(h.audio.plays.back().loops, -1);
    int stops = h.audio.stops;
    h.rt.scenes().gotoScene("menu");
    EXPECT_EQ(h.audio.stops, stops + 1);
    EXPECT_GT(h.audio.releases, 0);

    h.g.soundonoff = true;
    size_t plays = h.audio.plays.size();
    auto* g = enter<CageGame>("level2", {1, 1, 1, 1, 1, 2});
    h.advance(1000);
    tapAt(g->cage());
    h.advance(8000);
    EXPECT_EQ(h.audio.plays.size(), plays);
    EXPECT_EQ(h.g.gamePlayCount, 0);
}

TEST_F(Games, SheetsAnimateEveryFrameAndRenderMidFlight) {
    auto* g = enter<CageGame>("level2", {1, 2, 3, 1, 2, 3});
    h.advance(2500);
    h.png("game-cage");
    tapAt(g->cage());
    std::set<int> frames;
    for (int i = 0; i < 16; ++i) {
        h.advance(Runtime::kFrameMs);
        frames.insert(g->cagedBird()->frame());
    }
    EXPECT_EQ(frames.size(), 8u);  // 62.5 ms a frame over 500 ms: every frame shows
    h.png("game-cage-flight");
    // Every bird frame is the same 100 x 100 picture, so a flapping bird does not jump.
    for (const auto& f : frameTables::bird1()->frames)
        EXPECT_EQ(f.sourceWidth * 1000 + f.sourceHeight, 100100);
}

// When a game's visit ends, nothing it started keeps the game awake: the frame loop can sleep
// again on the level select, as it did before the game.
TEST_F(Games, AFinishedGameLeavesNothingRunning) {
    h.rt.scenes().gotoScene("levelSelect");
    h.advance(1000);
    ASSERT_FALSE(h.rt.busy());
    // Knock: the tapped bird flies off flapping.
    auto* knock = enter<KnockGame>("level4", {1, 1, 1, 1, 1, 2, 1});
    tapAt(knock->bird(2));
    h.advance(2100);
    ASSERT_EQ(h.scene(), "levelSelect");
    h.advance(Runtime::kFrameMs * 2);
    EXPECT_FALSE(h.rt.busy());
    // Worm: picked up (its crawl paused) and fed to the wrong bird.
    auto* worm = enter<WormGame>("level3", {1});
    h.advance(500);
    Vec2 w = stagePosition(*worm->worm());
    h.drag({w, {300, 200}, {440, 130}});
    ASSERT_EQ(worm->result(), MiniGame::Result::Lost);
    h.advance(4100);
    ASSERT_EQ(h.scene(), "levelSelect");
    h.advance(Runtime::kFrameMs * 2);
    EXPECT_FALSE(h.rt.busy());
    // Cage, won: the empty cage slides on after the game is left, and stops off screen.
    auto* cage = enter<CageGame>("level2", {2, 2, 2, 2, 2, 3, 1});
    h.advance(1000);
    cage->cage()->setX(240);
    cage->cagedBird()->setX(240);
    tapAt(cage->cage());
    h.advance(3000 + Runtime::kFrameMs);
    ASSERT_EQ(cage->result(), MiniGame::Result::Won);
    h.advance(2100);
    ASSERT_EQ(h.scene(), "levelSelect");
    EXPECT_TRUE(h.rt.busy());  // the cage's slide
    h.advance(2000);
    EXPECT_FALSE(h.rt.busy());
}

// A game left before its result never acts later: its time limit, tweens and result timer die
// with the visit, whatever screen comes next.
TEST_F(Games, AGameLeftEarlyNeverSwitchesScenesLater) {
    const char* games[] = {"level2", "level3", "level4"};
    for (const char* name : games) {
        SCOPED_TRACE(name);
        h.rt.scenes().gotoScene("menu");
        h.randomQueue = {1, 1, 1, 1, 1, 1, 1};
        h.rt.scenes().gotoScene(name);
        h.advance(500);
        if (auto* k = dynamic_cast<KnockGame*>(h.rt.scenes().get(name))) tapAt(k->bird(1));
        h.rt.scenes().gotoScene("options");
        h.advance(20000);
        EXPECT_EQ(h.scene(), "options");
        EXPECT_EQ(h.rt.scenes().visited().back(), "options");
    }
}

}  // namespace
}  // namespace qv
