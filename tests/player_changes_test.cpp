#include <gtest/gtest.h>
#include <sqlite3.h>

#include "platform/alert.h"
#include "puzzle/child_path.h"
#include "screens/player_scene.h"
#include "tests/test_support.h"

namespace qv {
namespace {

struct PlayerChanges : ::testing::Test {
    test::Harness h;
    void SetUp() override { h.startQuietly(); }
    PlayerScene* scene() { return dynamic_cast<PlayerScene*>(h.rt.scenes().get("player")); }
    // A label is no tap target of its own: a tap on it is its button's.
    void tapText(const std::string& label) {
        auto t = test::texts(h.rt, label);
        ASSERT_EQ(t.size(), 1u) << label;
        h.tap(t[0]->x(), t[0]->y());
    }
    void openManageList() {
        h.rt.scenes().gotoScene("player");
        tapText("Rename or Delete");
        ASSERT_EQ(scene()->state(), PlayerScene::State::Manage);
    }
    // Row i of the list, counted from 0 (rows 36 high from the list's top at 80).
    void tapRow(int i) { h.tap(230, 80 + 18 + 36 * static_cast<float>(i)); }
    long long count(const std::string& sql) { return test::storeNumber(h.store, sql); }
    void play(const std::string& who, const char* result) {
        h.store.recordPlay({who, "DOT 3x3", 1, "2026-12-01T10:00:00Z", "2026-12-01T10:01:00Z", 60,
                            3, 0, 0, true, result});
    }
};

TEST_F(PlayerChanges, ARenameCarriesScoreAndHistoryAndADeleteRemovesThemAfterAConfirmation) {
    h.store.addPlayer("Ann");
    h.store.writeScore("Ann", 37);
    h.store.addPlayer("Bo");
    h.store.writeScore("Bo", 5);
    for (int i = 0; i < 3; ++i) play("Ann", "left");
    play("Bo", "left");
    h.store.setPreference("last_player", "Ann");
    h.store.setPreference(childPathKey("Ann"), "up=90 down=30 memory=0");
    const Goal goal{"g1", "Ann", "BOX 4x4", 80, 3, "2026-12-01T09:00:00Z"};
    h.store.setGoal(goal);
    h.g.player = "Ann";

    openManageList();
    tapRow(0);
    ASSERT_TRUE(Alert::current(h.rt));
    EXPECT_EQ(Alert::current(h.rt)->title(), "Ann");
    tapText("Rename");
    ASSERT_EQ(scene()->state(), PlayerScene::State::Rename);
    EXPECT_EQ(scene()->nameField()->text(), "Ann");
    // Another player's name is refused as an addition would be; a change of case is not.
    h.rt.keyInput(Key::Backspace);
    h.rt.keyInput(Key::Backspace);
    h.rt.keyInput(Key::Backspace);
    h.rt.textInput("bo ");
    tapText("Save Name");
    ASSERT_TRUE(Alert::current(h.rt));
    EXPECT_EQ(Alert::current(h.rt)->message(), "A player with this name already exists");
    Alert::current(h.rt)->close();
    for (int i = 0; i < 3; ++i) h.rt.keyInput(Key::Backspace);
    h.rt.textInput("Annie");
    h.png("player-rename");
    tapText("Save Name");
    EXPECT_FALSE(Alert::current(h.rt));
    EXPECT_EQ(h.store.listPlayers(), (std::vector<std::string>{"Annie", "Bo"}));
    EXPECT_EQ(h.store.readScore("Annie"), 37);
    EXPECT_EQ(h.store.plays("Annie").size(), 3u);
    EXPECT_EQ(count("SELECT count(*) FROM play WHERE player = 'Ann'"), 0);
    EXPECT_EQ(h.store.preference("last_player"), "Annie");
    EXPECT_EQ(h.store.preference(childPathKey("Annie")), "up=90 down=30 memory=0");
    Goal renamed = goal;
    renamed.player = "Annie";
    EXPECT_EQ(h.store.goals("Annie"), (std::vector<Goal>{renamed}));
    EXPECT_EQ(h.g.player, "Annie");  // the one playing keeps playing under the new name

    // Keep leaves everything; Delete removes the score, the plays and the remembered name.
    openManageList();
    tapRow(0);
    tapText("Delete");
    ASSERT_TRUE(Alert::current(h.rt));
    EXPECT_EQ(Alert::current(h.rt)->title(), "Delete Annie?");
    EXPECT_NE(Alert::current(h.rt)->message().find("whole play history"), std::string::npos);
    h.png("player-delete");
    tapText("Keep");
    EXPECT_EQ(h.store.listPlayers().size(), 2u);
    tapRow(0);
    tapText("Delete");
    tapText("Delete");
    EXPECT_EQ(h.store.listPlayers(), (std::vector<std::string>{"Bo"}));
    EXPECT_EQ(count("SELECT count(*) FROM play WHERE player = 'Annie'"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM play"), 1);  // Bo's stays
    EXPECT_EQ(count("SELECT count(*) FROM goal"), 0);
    EXPECT_FALSE(h.store.preference("last_player"));
    EXPECT_EQ(h.g.player, "guest");
    EXPECT_EQ(scene()->state(), PlayerScene::State::Manage);
    EXPECT_EQ(scene()->playerList()->rowCount(), 1);
}

// A file held by another program: nothing changes, nothing half-done, and the adult is told.
TEST_F(PlayerChanges, AChangeThatMeetsABusyFileChangesNothingAndSaysSo) {
    h.store.addPlayer("Ann");
    play("Ann", "left");
    openManageList();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((h.g.files.documentsDir + "/dottodot.sqlite").c_str(), &other),
              SQLITE_OK);
    sqlite3_busy_timeout(other, 5000);  // past the game's own backup reading it
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    tapRow(0);
    tapText("Delete");
    tapText("Delete");
    ASSERT_TRUE(Alert::current(h.rt));
    EXPECT_NE(Alert::current(h.rt)->message().find("nothing was changed"), std::string::npos);
    Alert::current(h.rt)->close();
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(h.store.listPlayers(), (std::vector<std::string>{"Ann"}));
    EXPECT_EQ(h.store.plays("Ann").size(), 1u);
}

}  // namespace
}  // namespace qv
