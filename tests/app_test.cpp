#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>

#include "tests/test_support.h"

namespace qv {
namespace {

using test::Harness;

TEST(StartUp, FlagsAreFalseExactlyWhenTheColumnHoldsTheWholeNumberOne) {
    struct Case {
        const char* sql;
        bool off;
    };
    const Case cases[] = {
        {"UPDATE setting SET sound=1, memory=1, outline=1, timer=1, visualtimer=30", false},
        {"UPDATE setting SET sound=0, memory=0, outline=0, timer=0", true},
        {"UPDATE setting SET sound=2, memory=2, outline=2, timer=2", true},
        {"UPDATE setting SET sound='1', memory='1', outline='1', timer='1'", true},
        {"DELETE FROM setting", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        Harness h;
        std::filesystem::create_directories(h.g.files.documentsDir);
        std::string path = h.g.files.document("dottodot.sqlite");
        std::filesystem::copy_file(test::resources() + "/dottodot.sqlite", path);
        // A text '1' must stay text: give the columns no numeric affinity for this case.
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_exec(db,
                     "CREATE TABLE s2 (sound, memory, outline, timer, visualtimer); INSERT INTO s2 "
                     "SELECT * FROM "
                     "setting; DROP TABLE setting; ALTER TABLE s2 RENAME TO setting;",
                     nullptr, nullptr, nullptr);
        sqlite3_exec(db, c.sql, nullptr, nullptr, nullptr);
        sqlite3_close(db);
        testing::internal::CaptureStdout();
        h.start();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(h.g.soundonoff, c.off);
        EXPECT_EQ(h.g.memoryonoff, c.off);
        EXPECT_EQ(h.g.outlineonoff, c.off);
        EXPECT_EQ(h.g.timeronoff, c.off);
        EXPECT_EQ(h.g.visualTimer, 5);
        EXPECT_EQ(h.g.player, "guest");
        EXPECT_EQ(h.scene(), "menu");
        EXPECT_FLOAT_EQ(h.audio.volume, 0.5f);
    }
}

TEST(MainMenu, ButtonsAndLabelsLeadToTheirScreensAndTheBoardDoesNothing) {
    Harness h;
    testing::internal::CaptureStdout();
    h.start();
    testing::internal::GetCapturedStdout();
    for (const char* n : {"puzzleSelect", "options", "leaderboard", "information"})
        h.rt.scenes().add(n, [] { return std::make_unique<Scene>(); });
    struct Case {
        float x, y;
        const char* scene;
    };
    const Case cases[] = {
        {230, 150, "puzzleSelect"},
        {160, 200, "options"},
        {300, 200, "leaderboard"},
        {460, 300, "information"},
        {300, 200, "leaderboard"},  // on the label text "LeaderBoard":
                                    // the button's tap
        {230, 250, "menu"},         // the board between and below the buttons
        {380, 40, "menu"},          // the title cloud
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scene);
        h.tap(c.x, c.y);
        EXPECT_EQ(h.scene(), c.scene);
        h.rt.scenes().gotoScene("menu");
    }
    EXPECT_TRUE(test::showsText(h.rt, "Menu"));
    EXPECT_EQ(test::texts(h.rt, "LeaderBoard").size(), 1u);
    // The guest is named as such, so nobody mistakes unscored play for a child's record.
    EXPECT_TRUE(test::showsText(h.rt, "Guest: scores are not kept"));
    h.png("menu");
    EXPECT_TRUE(std::filesystem::exists(std::string(QV_BUILD_DIR) + "/screens/menu.png"));
}

std::string runGame(const std::string& dataHome) {
    auto r =
        test::run("XDG_DATA_HOME=" + dataHome + " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " +
                  QV_GAME_BINARY + " --quit-after 300 2>/dev/null");
    EXPECT_EQ(r.status, 0);
    return r.out;
}

TEST(GameBinary, FirstRunCopiesTheDatabaseAndLaterRunsDoNot) {
    test::TempDir home;
    EXPECT_EQ(runGame(home.path), "DATABASE NOT PRESENT: WAIT: COPYING\nDATABASE COPY DONE.\n");
    EXPECT_EQ(Files::readAll(home.path + "/quorvel/dottodot.sqlite"),
              Files::readAll(test::resources() + "/dottodot.sqlite"));
    EXPECT_EQ(runGame(home.path), "DATABASE PRESENT: COPY IS NOT NECESSARY\n");
}

// The XDG rules: an empty or relative XDG_DATA_HOME is ignored for ~/.local/share, so the game
// never makes /quorvel at the root nor a folder wherever it was started.
TEST(GameBinary, TheSaveFolderFollowsTheXdgRules) {
    struct Case {
        const char* xdg;
        const char* home;
        std::string expected;
    };
    const Case cases[] = {{"/data", "/home/ann", "/data"},
                          {"", "/home/ann", "/home/ann/.local/share"},
                          {"relative/dir", "/home/ann", "/home/ann/.local/share"},
                          {nullptr, "/home/ann", "/home/ann/.local/share"},
                          {nullptr, "relative", ""},
                          {nullptr, nullptr, ""}};
    for (const auto& c : cases) EXPECT_EQ(Files::dataHome(c.xdg, c.home), c.expected) << c.xdg;

    test::TempDir home;
    auto r = test::run("cd " + home.path + " && HOME=" + home.path +
                       " XDG_DATA_HOME= SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " +
                       QV_GAME_BINARY + " --quit-after 200 2>&1");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(std::filesystem::exists(home.path + "/.local/share/quorvel/dottodot.sqlite"));
    EXPECT_FALSE(std::filesystem::exists(home.path + "/quorvel"));
}

// A file-size limit makes the first copy fail, which the store reports; the game plays on in
// memory instead of being killed by the signal.
TEST(GameBinary, AFileSizeLimitIsAnErrorNotAKilledGame) {
    test::TempDir home;
    auto r = test::run("ulimit -f 4; XDG_DATA_HOME=" + home.path +
                       " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " + QV_GAME_BINARY +
                       " --quit-after 300 2>&1");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("cannot write"), std::string::npos) << r.out;
    EXPECT_FALSE(std::filesystem::exists(home.path + "/quorvel/dottodot.sqlite"));
}

// Every route of the game names a scene that exists; each is taken here by the control that
// takes it. Going to a name that is not registered is a mistake a debug build stops at.
TEST(SceneRoutes, EveryRouteLeadsToARegisteredScene) {
    test::Harness h;
    testing::internal::CaptureStdout();
    h.start();
    auto& s = h.rt.scenes();
    for (const char* name : {scene::menu, scene::puzzleSelect, scene::levelSelect,
                             scene::leaderboard, scene::information, scene::options, scene::player,
                             scene::cageGame, scene::wormGame, scene::knockGame})
        EXPECT_TRUE(s.has(name)) << name;
    for (int n = 2; n <= 4; ++n) EXPECT_TRUE(s.has(scene::birdGame(n)));
    for (const auto& k : h.g.kinds) EXPECT_TRUE(s.has(k.sceneName)) << k.sceneName;
    struct Step {
        float x, y;
        const char* expect;
    };
    // Menu buttons, the back arrows, the puzzle select's kinds and a tile, the settings' player
    // button and the puzzle's own back.
    const Step walk[] = {{230, 150, scene::puzzleSelect}, {20, 290, scene::menu},
                         {160, 200, scene::options},      {230, 279, scene::player},
                         {415, 30, scene::options},       {415, 30, scene::menu},
                         {300, 200, scene::leaderboard},  {20, 290, scene::menu},
                         {460, 300, scene::information},  {20, 290, scene::menu},
                         {230, 150, scene::puzzleSelect}, {300, 175, scene::levelSelect},
                         {20, 290, scene::puzzleSelect},  {160, 125, scene::levelSelect},
                         {180, 80, "level11 3*3"}};
    for (const auto& st : walk) {
        h.tap(st.x, st.y);
        EXPECT_EQ(h.scene(), st.expect) << st.x << "," << st.y;
    }
    h.advance(100);
    h.tap(20, 310);
    EXPECT_EQ(h.scene(), scene::levelSelect);
    testing::internal::GetCapturedStdout();
#ifndef NDEBUG
    EXPECT_DEATH(s.gotoScene("nowhere"), "scene not found");
#endif
}

}  // namespace
}  // namespace qv
