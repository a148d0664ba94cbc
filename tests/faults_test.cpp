#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_window.h"
#include "puzzle/puzzle_scene.h"
#include "tests/test_support.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

std::string seed() {
    return *Files::readAll(test::resources() + "/dottodot.sql");
}

TEST(Faults, ALockedDatabaseIsLeftAloneAndTheSessionRunsInMemory) {
    test::TempDir dir;
    fs::copy_file(test::resources() + "/dottodot.sqlite", dir.path + "/dottodot.sqlite");
    sqlite3* other = nullptr;  // another process's connection, holding an exclusive lock
    sqlite3_open((dir.path + "/dottodot.sqlite").c_str(), &other);
    ASSERT_EQ(
        sqlite3_exec(
            other,
            "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; INSERT INTO player VALUES ('x','1');",
            nullptr, nullptr, nullptr),
        SQLITE_OK);
    GameStore store;
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    store.openStore(dir.path, test::resources() + "/dottodot.sqlite", seed());
    testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("database is locked"), std::string::npos) << err;
    EXPECT_TRUE(store.inMemory());
    EXPECT_TRUE(store.addPlayer("Ann"));
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    GameStore later;
    ASSERT_TRUE(later.openFile(dir.path + "/dottodot.sqlite"));
    EXPECT_TRUE(later.listPlayers().empty());
}

TEST(Faults, KillingTheProcessDuringScoreWritesLeavesAValidDatabaseWithAWholeScore) {
    test::TempDir dir;
    fs::copy_file(test::resources() + "/dottodot.sqlite", dir.path + "/dottodot.sqlite");
    {
        GameStore s;
        ASSERT_TRUE(s.openFile(dir.path + "/dottodot.sqlite"));
        ASSERT_TRUE(s.addPlayer("Ann"));
    }
    pid_t child = fork();
    if (child == 0) {
        GameStore s;
        s.openFile(dir.path + "/dottodot.sqlite");
        for (long long i = 1;; ++i) s.writeScore("Ann", i * 10);
    }
    usleep(150 * 1000);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    GameStore after;
    ASSERT_TRUE(after.openFile(dir.path + "/dottodot.sqlite"));
    auto score = after.readScore("Ann");
    ASSERT_TRUE(score.has_value());
    EXPECT_EQ(*score % 10, 0);
    sqlite3* db = nullptr;
    sqlite3_open((dir.path + "/dottodot.sqlite").c_str(), &db);
    std::string check;
    sqlite3_exec(
        db, "PRAGMA integrity_check",
        [](void* out, int, char** v, char**) {
            *static_cast<std::string*>(out) = v[0];
            return 0;
        },
        &check, nullptr);
    sqlite3_close(db);
    EXPECT_EQ(check, "ok");
}

// A resource folder without art, fonts or sounds: each missing file is named once on the
// console, it draws empty, and the game plays on.
TEST(Faults, MissingArtFontsAndSoundsAreNamedAndNothingCrashes) {
    test::TempDir res;
    for (const char* f : {"dottodot.sqlite", "dottodot.sql"})
        fs::copy_file(test::resources() + "/" + f, res.path + "/" + f);
    fs::copy(test::resources() + "/puzzles", res.path + "/puzzles");
    SdlFonts fonts(res.path);
    SdlAudio audio;
    Runtime rt(fonts, audio);
    GameStore store;
    test::TempDir docs;
    AppGlobals g(rt, store, Files{res.path, docs.path});
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    startUp(g);
    testing::internal::GetCapturedStdout();
    rt.touch(Phase::Began, 230, 150);
    rt.touch(Phase::Ended, 230, 150);
    std::string png = std::string(QV_BUILD_DIR) + "/screens/missing-art.png";
    EXPECT_TRUE(renderToPng(rt.stage(), 480, 320, fonts, res.path, png));
    renderToPng(rt.stage(), 480, 320, fonts, res.path, png);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("sound missing: " + res.path + "/sounds/win.wav"), std::string::npos) << err;
    EXPECT_NE(err.find("font missing: " + res.path + "/fonts/LiberationSans-Bold.ttf"),
              std::string::npos)
        << err;
    const std::string line = "image missing: " + res.path + "/images/mainBg.png";
    auto at = err.find(line);
    EXPECT_NE(at, std::string::npos) << err;
    EXPECT_EQ(err.find(line, at + 1), std::string::npos);  // named once
    EXPECT_EQ(rt.scenes().current(), "puzzleSelect");
}

TEST(Faults, LosingTheWindowMidStrokeCancelsTheStrokeAndMouseUnitsAreContentUnits) {
    test::Harness h;
    testing::internal::CaptureStdout();
    h.start();
    testing::internal::GetCapturedStdout();
    SdlWindow window("Quorvel", 960, 640, test::fonts(), test::resources());
    ASSERT_TRUE(window.ok());
    const PuzzleKind& k = *kindByScene(h.g.kinds, "level11 3*3");
    h.g.memoryonoff = true;
    h.g.levelDiagram = 1;
    h.rt.scenes().gotoScene(k.sceneName);
    auto* s = dynamic_cast<PuzzleScene*>(h.rt.scenes().get(k.sceneName));
    window.pumpEvents(h.rt);  // whatever the window system queued at start
    auto push = [](SDL_Event e) { SDL_PushEvent(&e); };
    Vec2 p1 = pointCentre(k, 1, Side::Answer);
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = static_cast<int>(p1.x * 2);
    e.button.y = static_cast<int>(p1.y * 2);
    push(e);
    SDL_Event m{};
    m.type = SDL_MOUSEMOTION;
    m.motion.x = static_cast<int>((p1.x + 30) * 2);
    m.motion.y = static_cast<int>(p1.y * 2 + 40);
    push(m);
    window.pumpEvents(h.rt);
    int lines = test::countKind(h.rt, DisplayObject::Kind::Line);
    SDL_Event f{};
    f.type = SDL_WINDOWEVENT;
    f.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    push(f);
    window.pumpEvents(h.rt);
    EXPECT_EQ(test::countKind(h.rt, DisplayObject::Kind::Line), lines - 1);  // the trace went
    EXPECT_EQ(s->noOfLines(), 0);
    EXPECT_FALSE(h.rt.hasFocus());
}

TEST(Faults, NoAudioDeviceRunsSilentlyAndSaysSoOnce) {
    test::TempDir home;
    auto r = test::run("XDG_DATA_HOME=" + home.path +
                       " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=nosuchdriver " + QV_GAME_BINARY +
                       " --quit-after 200 2>&1");
    EXPECT_EQ(r.status, 0);
    const std::string& out = r.out;
    size_t at = out.find("no audio device");
    EXPECT_NE(at, std::string::npos) << out;
    EXPECT_EQ(out.find("no audio device", at + 1), std::string::npos);
    EXPECT_NE(out.find("DATABASE COPY DONE."), std::string::npos);
}

}  // namespace
}  // namespace qv
