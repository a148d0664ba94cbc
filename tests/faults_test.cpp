#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>

#include "platform/alert.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_draw.h"
#include "platform/sdl/sdl_window.h"
#include "platform/sdl/svg_art.h"
#include "puzzle/puzzle_scene.h"
#include "puzzle/puzzle_set.h"
#include "tests/test_support.h"

namespace qv {

namespace {

namespace fs = std::filesystem;

std::string seed() {
    return *Files::readAll(test::resources() + "/dottodot.sql");
}

// A save another program holds when the game opens it is left alone while held, but not given
// up: what the session does is kept and lands once the file is free.
TEST(Faults, ALockedDatabaseIsLeftAloneWhileHeldAndWrittenOnceFree) {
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
    auto before = Files::readAll(dir.path + "/dottodot.sqlite");
    GameStore store;
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    store.openStore(dir.path, test::resources() + "/dottodot.sqlite", seed());
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(store.addPlayer("Ann"));
    store.retryKeptWrites(true);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("busy, another program holds the file"), std::string::npos) << err;
    EXPECT_FALSE(store.inMemory());
    EXPECT_EQ(store.listPlayers(), std::vector<std::string>{"Ann"});
    EXPECT_EQ(Files::readAll(dir.path + "/dottodot.sqlite"), before);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    testing::internal::CaptureStderr();
    store.retryKeptWrites(true);
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(store.hasKeptWrites());
    GameStore later;
    ASSERT_TRUE(later.openFile(dir.path + "/dottodot.sqlite"));
    EXPECT_EQ(later.listPlayers(), std::vector<std::string>{"Ann"});
}

TEST(Faults, KillingTheProcessDuringScoreWritesLeavesAValidDatabaseWithAWholeScore) {
    test::TempDir dir;
    test::killMidWrite(dir.path, 150, [](GameStore& s) {
        for (long long i = 1;; ++i) s.writeScore("Ann", i * 10);
    });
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
    RasterQueue art;
    SdlWindow window("Quorvel", 960, 640, test::fonts(), test::resources(), art);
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
    // The sounds are there: with no device they load into the silent mixer, and none of them is
    // reported as missing.
    EXPECT_EQ(out.find("sound missing"), std::string::npos) << out;
    EXPECT_EQ(out.find("hasn't been opened"), std::string::npos) << out;
}

// With no display to show the window on, the game says so in one line and ends with an error,
// instead of running unseen; a driver asked for by name (the tests' dummy one) still runs.
TEST(Faults, NoDisplayIsSaidAndEndsTheGame) {
    struct Case {
        const char* env;
        bool runs;
        const char* says;
    };
    const Case cases[] = {
        {"env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER", false,
         "no display: neither DISPLAY nor WAYLAND_DISPLAY is set"},
        {"env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:4711", false,
         "no display: cannot open DISPLAY :4711"},
        {"env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=dummy", true, "DATABASE"},
    };
    for (const Case& c : cases) {
        test::TempDir home;
        auto r = test::run(std::string(c.env) + " XDG_DATA_HOME=" + home.path +
                           " SDL_AUDIODRIVER=dummy timeout 20 " + QV_GAME_BINARY +
                           " --quit-after 1500 2>&1");
        EXPECT_EQ(r.status == 0, c.runs) << c.env << "\n" << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.env << "\n" << r.out;
        if (!c.runs) {
            size_t n = 0;
            for (size_t at = r.out.find("no display"); at != std::string::npos;
                 at = r.out.find("no display", at + 1))
                ++n;
            EXPECT_EQ(n, 1u) << r.out;
            // Nothing was started: no save was copied for a game nobody can see.
            EXPECT_FALSE(fs::exists(home.path + "/quorvel/dottodot.sqlite")) << c.env;
        }
    }
}

// The game numbers its channels from 1 (background 1, cage 2, win 3); the mixer counts from 0.
TEST(Faults, ChannelOneIsTheMixersFirstChannel) {
    SdlAudio audio;
    SoundId win = audio.loadSound(test::resources() + "/sounds/win.wav");
    ASSERT_NE(win, 0);
    audio.play(win, 3, 0);
    EXPECT_EQ(Mix_Playing(2), 1);
    EXPECT_EQ(Mix_Playing(3), 0);
    audio.play(win, 1, 0);
    EXPECT_EQ(Mix_Playing(0), 1);
    audio.stopAll();
}

// A FIFO or a device where a puzzle file should be refuses that kind at once instead of
// hanging the start, and a byte-order mark before a set is accepted.
TEST(Faults, OddPuzzleFilesAreRefusedAtOnceAndAByteOrderMarkIsFine) {
    test::TempDir dir;
    auto ks = makeKinds(test::resources() + "/puzzles/kinds.txt");
    for (const auto& k : ks)
        fs::copy_file(test::resources() + "/puzzles/" + k.file, dir.path + "/" + k.file);
    auto bytes = *Files::readAll(dir.path + "/dot3x3.txt");
    Files::writeAll(dir.path + "/dot3x3.txt", "\xEF\xBB\xBF" + bytes);
    fs::remove(dir.path + "/dot4x4.txt");
    ASSERT_EQ(mkfifo((dir.path + "/dot4x4.txt").c_str(), 0644), 0);
    fs::remove(dir.path + "/dot5x5.txt");
    fs::create_symlink("/dev/zero", dir.path + "/dot5x5.txt");
    testing::internal::CaptureStderr();
    loadPuzzleSets(ks, dir.path);
    std::string err = testing::internal::GetCapturedStderr();
    auto byFile = [&](const std::string& f) {
        for (const auto& k : ks)
            if (k.file == f) return k.playable();
        ADD_FAILURE() << f;
        return false;
    };
    EXPECT_TRUE(byFile("dot3x3.txt"));
    EXPECT_FALSE(byFile("dot4x4.txt"));
    EXPECT_FALSE(byFile("dot5x5.txt"));
    EXPECT_TRUE(byFile("box3x3.txt"));
    EXPECT_TRUE(byFile("first3x3.txt"));
    EXPECT_NE(err.find("dot4x4.txt: cannot read"), std::string::npos) << err;
    EXPECT_NE(err.find("dot5x5.txt: cannot read"), std::string::npos) << err;
}

// A drawing of one path through n scattered points (SDL_image's loader takes seconds over a
// few thousand of them, more with a wide stroke with round joins, and for good over millions).
std::string scribble(int n, bool stroked) {
    std::string d =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"480\" height=\"320\" "
        "viewBox=\"0 0 480 320\"><path fill=\"#3a7\" ";
    if (stroked) d += "stroke=\"#135\" stroke-width=\"120\" stroke-linejoin=\"round\" ";
    d += "d=\"M";
    d.reserve(static_cast<size_t>(n) * 12 + 200);
    std::minstd_rand r(7);
    char buf[32];
    for (int i = 0; i < n; ++i) {
        const auto a = static_cast<unsigned>(r()), b = static_cast<unsigned>(r());
        std::snprintf(buf, sizeof buf, "%u.%u,%u.%u ", a % 480, a % 10, b % 320, b % 10);
        d += buf;
    }
    return d + "Z\"/></svg>";
}

// Heavy art in place of the menu's background, where no PNG has the size it is drawn at: the
// game draws the PNG instead, and ends within a second of SIGTERM whether or not a raster is
// under way. The real binary, from a folder of its own beside such resources.
TEST(Faults, HeavyArtNeverKeepsTheGameFromEnding) {
    struct Case {
        const char* what;
        int points;
        bool stroked;
        int runMs;  // before SIGTERM
        const char* says;
    };
    const Case cases[] = {
        {"a path of 3,000,000 points", 3000000, false, 1500, "drawing too big: "},
        // Under the limits, but seconds to rasterise: given up after its time, still running.
        {"a stroked path of 9,500 points", 9500, true, kSvgMaxRasterMs + 1000,
         "drawing too slow to rasterise: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const std::string game = dir.path + "/game";
        fs::create_directories(game + "/resources");
        for (const auto& e : fs::recursive_directory_iterator(test::resources())) {
            const fs::path to =
                fs::path(game) / "resources" / fs::relative(e.path(), test::resources());
            if (e.is_directory())
                fs::create_directories(to);
            else
                fs::create_symlink(e.path(), to);
        }
        const std::string images = game + "/resources/images/";
        fs::remove(images + "mainBg.svg");
        fs::remove(images + "mainBg@2x.png");  // drawn at 960 x 640, it is rasterised
        Files::writeAll(images + "mainBg.svg", scribble(c.points, c.stroked));
        fs::copy_file(QV_GAME_BINARY, game + "/quorvel");
        const std::string log = dir.path + "/console.log";
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            setenv("XDG_DATA_HOME", dir.path.c_str(), 1);
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            freopen(log.c_str(), "w", stderr);
            freopen("/dev/null", "w", stdout);
            execl((game + "/quorvel").c_str(), "quorvel", static_cast<char*>(nullptr));
            _exit(127);
        }
        usleep(static_cast<useconds_t>(c.runMs) * 1000);
        kill(pid, SIGTERM);
        const auto asked = std::chrono::steady_clock::now();
        int status = 0;
        bool ended = false;
        while (!ended && std::chrono::steady_clock::now() - asked < std::chrono::seconds(15)) {
            ended = waitpid(pid, &status, WNOHANG) == pid;
            if (!ended) usleep(10000);
        }
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - asked)
                .count();
        if (!ended) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        const std::string err = Files::readAll(log).value_or("");
        EXPECT_TRUE(ended && ms < 1000) << "ended " << ended << " after " << ms << " ms\n" << err;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << err;
        EXPECT_NE(err.find(c.says + images + "mainBg.svg"), std::string::npos) << err;
    }
}

}  // namespace
}  // namespace qv
