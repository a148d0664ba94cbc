// A sound whose file or decoder is still on its way (the browser fetches the puzzles' sound and
// the code that decodes it after the menu) is loaded once they land, not lost for the session.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/sdl/sdl_audio.h"
#include "tests/test_support.h"

namespace qv {

namespace {

namespace fs = std::filesystem;

TEST(SoundComing, ASoundAskedForBeforeItsFileLandsPlaysOnceItIsThere) {
    // How the file turns up: decoded when told it arrived, or at its first play.
    struct Case {
        const char* name;
        bool told;
    };
    for (const Case c : {Case{"told", true}, Case{"played", false}}) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const std::string file = dir.path + "/win.wav";
        bool landed = false;
        SdlAudio audio;
        audio.coming = [&](const std::string&) { return !landed; };
        testing::internal::CaptureStderr();
        SoundId win = audio.loadSound(file);
        ASSERT_NE(win, 0);
        audio.play(win, 3, 0);  // still coming: nothing to play yet
        EXPECT_EQ(Mix_Playing(2), 0);
        audio.arrived();  // nothing came: it stays asked for
        fs::copy_file(test::resources() + "/sounds/win.wav", file);
        audio.arrived();  // the file, but not yet what decodes it: still asked for
        audio.play(win, 3, 0);
        EXPECT_EQ(Mix_Playing(2), 0);
        landed = true;
        if (c.told) audio.arrived();
        audio.play(win, 3, 0);
        EXPECT_EQ(Mix_Playing(2), 1);
        audio.stopAll();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
}

// A page opens the device after its first frame; the menu's sounds are asked for before that.
TEST(SoundComing, ASoundAskedForBeforeTheDeviceOpensPlaysOnceItIs) {
    SdlAudio audio(false);
    testing::internal::CaptureStderr();
    SoundId win = audio.loadSound(test::resources() + "/sounds/win.wav");
    ASSERT_NE(win, 0);
    audio.setMasterVolume(0.5f);
    audio.play(win, 3, 0);
    audio.stopAll();
    EXPECT_FALSE(audio.opened());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // not said to be missing
    audio.open();  // (a machine without sound says so here, and plays on the silent device)
    EXPECT_EQ(Mix_MasterVolume(-1), MIX_MAX_VOLUME / 2);  // what was set before it opened
    audio.play(win, 3, 0);
    EXPECT_EQ(Mix_Playing(2), 1);
    audio.stopAll();
    audio.setMasterVolume(1.0f);
}

TEST(SoundComing, AFileThatNeverComesIsNamedOnceAndAnUnexpectedOneAtOnce) {
    test::TempDir dir;
    const std::string file = dir.path + "/win.wav";
    const std::string line = "sound missing: " + file;
    {
        bool coming = true;
        SdlAudio audio;
        audio.coming = [&](const std::string&) { return coming; };
        testing::internal::CaptureStderr();
        SoundId win = audio.loadSound(file);
        ASSERT_NE(win, 0);
        coming = false;  // its part came without it
        audio.arrived();
        audio.arrived();
        audio.play(win, 3, 0);
        EXPECT_EQ(Mix_Playing(2), 0);
        std::string err = testing::internal::GetCapturedStderr();
        ASSERT_NE(err.find(line), std::string::npos) << err;
        EXPECT_EQ(err.find(line, err.find(line) + 1), std::string::npos) << err;
    }
    // A file that is not said to be coming is missing at once, as on the desktop.
    SdlAudio plain;
    testing::internal::CaptureStderr();
    EXPECT_EQ(plain.loadSound(file), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(line), std::string::npos);
}

}  // namespace

}  // namespace qv
