#include <gtest/gtest.h>
#include <sqlite3.h>

#include "screens/grown_up_check.h"
#include "screens/grown_ups_scene.h"
#include "screens/menu_scene.h"
#include "tests/test_support.h"

namespace qv {
namespace {

struct GrownUps : ::testing::Test {
    std::unique_ptr<test::Harness> h = std::make_unique<test::Harness>();
    std::vector<std::unique_ptr<test::Harness>> previous;
    void SetUp() override { h->startQuietly(); }
    void restart() {
        std::string docs = h->g.files.documentsDir;
        auto next = std::make_unique<test::Harness>();
        next->g.files.documentsDir = docs;
        previous.push_back(std::move(h));  // its temporary directory holds the file
        h = std::move(next);
        h->startQuietly();
    }
    GrownUpsScene* screen() { return dynamic_cast<GrownUpsScene*>(h->rt.scenes().get("grownUps")); }
    void press(GrownUpsScene::Which w) {
        auto& s = screen()->switchFor(w);
        h->tap(s.centreX(), s.centreY());
    }
    // From the menu to the grown-ups' screen, with the lock off.
    void openScreen() {
        h->tap(160, 200);
        ASSERT_EQ(h->scene(), "options");
        h->tap(70, 32);
        ASSERT_EQ(h->scene(), "grownUps");
    }
    // The number pad's keys: 1 to 5 on the upper row, 6 to 9 and 0 on the lower.
    void key(int digit) {
        int i = digit == 0 ? 9 : digit - 1;
        h->tap(136 + static_cast<float>(i % 5) * 52, i < 5 ? 158 : 198);
    }
    void type(int number) {
        key(number / 10);
        key(number % 10);
    }
};

TEST_F(GrownUps, EveryStartIsTheGuestUnlessTheAdultsChooseTheLastPlayer) {
    h->store.addPlayer("Ann");
    h->store.addPlayer("Bo");
    h->g.player = "Ann";
    h->rt.scenes().gotoScene("menu");
    restart();
    EXPECT_EQ(h->g.player, "guest");  // off by default: a shared tablet starts as the guest
    EXPECT_TRUE(test::showsText(h->rt, "Guest: scores are not kept"));

    openScreen();
    EXPECT_FALSE(screen()->switchFor(GrownUpsScene::kStartWithLastPlayer).isOn());
    EXPECT_FALSE(screen()->switchFor(GrownUpsScene::kLock).isOn());
    h->advance(300);
    h->png("grown-ups");
    press(GrownUpsScene::kStartWithLastPlayer);
    EXPECT_EQ(h->store.preference("start_with_last_player"), "1");
    h->g.player = "Bo";
    h->rt.scenes().gotoScene("menu");
    restart();
    EXPECT_EQ(h->g.player, "Bo");
    auto* menu = dynamic_cast<MenuScene*>(h->rt.scenes().get("menu"));
    EXPECT_EQ(menu->shownPlayer(), "Bo");

    // A remembered name that is no longer stored starts the guest.
    sqlite3_exec(h->store.handleForTests(), "DELETE FROM player WHERE name = 'Bo'", nullptr,
                 nullptr, nullptr);
    restart();
    EXPECT_EQ(h->g.player, "guest");
}

TEST_F(GrownUps, TheLockAsksASumBeforeTheSettingsAndTheProgressAndRestsAfterThreeMisses) {
    openScreen();
    press(GrownUpsScene::kLock);
    ASSERT_EQ(h->store.preference("grown_up_lock"), "1");
    h->rt.scenes().gotoScene("menu");

    // 7 + 5, then sums of the lowest draws: 6 + 4.
    h->randomQueue = {7, 5};
    h->tap(160, 200);
    auto check = GrownUpCheck::current(h->rt);
    ASSERT_TRUE(check);
    EXPECT_EQ(h->scene(), "menu");
    EXPECT_TRUE(test::showsText(h->rt, "What is 7 + 5?"));
    h->png("grown-up-check");
    h->tap(160, 200);  // the Settings button beneath the check does nothing
    EXPECT_EQ(GrownUpCheck::current(h->rt), check);
    for (int miss = 0; miss < 3; ++miss) type(11);
    EXPECT_TRUE(check->resting());
    EXPECT_TRUE(test::showsText(h->rt, "Please wait a little, then try again."));
    type(check->answer());  // ignored while resting
    EXPECT_EQ(h->scene(), "menu");
    h->advance(15000);
    EXPECT_FALSE(check->resting());
    type(check->answer());
    EXPECT_FALSE(GrownUpCheck::current(h->rt));
    EXPECT_EQ(h->scene(), "options");

    // Cancel and Escape both leave the child where they were.
    h->rt.scenes().gotoScene("leaderboard");
    for (bool escape : {false, true}) {
        h->tap(452, 288);  // the progress chart icon
        ASSERT_TRUE(GrownUpCheck::current(h->rt));
        if (escape)
            h->rt.keyInput(Key::Escape);
        else
            h->tap(240, 250);
        EXPECT_FALSE(GrownUpCheck::current(h->rt));
        EXPECT_EQ(h->scene(), "leaderboard");
    }
    h->tap(452, 288);
    type(GrownUpCheck::current(h->rt)->answer());
    EXPECT_EQ(h->scene(), "progress");

    // Kept across a restart; off again, the settings open at a tap.
    restart();
    h->tap(160, 200);
    ASSERT_TRUE(GrownUpCheck::current(h->rt));
    type(GrownUpCheck::current(h->rt)->answer());
    h->tap(70, 32);
    press(GrownUpsScene::kLock);
    h->rt.scenes().gotoScene("menu");
    h->tap(160, 200);
    EXPECT_FALSE(GrownUpCheck::current(h->rt));
    EXPECT_EQ(h->scene(), "options");
}

}  // namespace
}  // namespace qv
