#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>

#include "tests/test_support.h"

namespace qv {
namespace {

using test::TempDir;

std::string seed() {
    return *Files::readAll(test::resources() + "/dottodot.sql");
}

struct StoreTest : ::testing::Test {
    TempDir dir;
    GameStore store;
    void SetUp() override {
        ASSERT_TRUE(store.openStore(dir.path, test::resources() + "/dottodot.sqlite", seed()));
        ASSERT_FALSE(store.inMemory());
    }
};

TEST_F(StoreTest, FirstRunSettingsAndCopyIsByteForByte) {
    auto s = store.loadSettings();
    EXPECT_EQ(s.sound, 1);
    EXPECT_EQ(s.memory, 0);
    EXPECT_EQ(s.outline, 1);
    EXPECT_EQ(s.timer, 1);
    EXPECT_EQ(Files::readAll(dir.path + "/dottodot.sqlite"),
              Files::readAll(test::resources() + "/dottodot.sqlite"));
    EXPECT_TRUE(store.listPlayers().empty());
    EXPECT_TRUE(store.listPlayersByScore().empty());
}

TEST_F(StoreTest, NamesWithQuotesSqlAndUtf8RoundTripAndScoresSortNumerically) {
    const std::vector<std::string> names = {"O'Brien",  "say \"hi\"", "x'); DROP TABLE player;--",
                                            "Zoë 小明", "nine",       "neg"};
    for (auto& n : names) ASSERT_TRUE(store.addPlayer(n));
    EXPECT_EQ(store.listPlayers(), names);
    EXPECT_EQ(store.readScore("O'Brien"), 0);
    store.writeScore("O'Brien", 10);
    store.writeScore("nine", 9);
    store.writeScore("neg", -2);
    auto rows = store.listPlayersByScore();
    ASSERT_EQ(rows.size(), names.size());
    EXPECT_EQ(rows[0].name, "O'Brien");
    EXPECT_EQ(rows[0].score, "10");
    EXPECT_EQ(rows[1].name, "nine");
    EXPECT_EQ(rows.back().name, "neg");
    EXPECT_EQ(rows.back().score, "-2");
    EXPECT_EQ(store.readScore("nobody"), std::nullopt);
}

TEST_F(StoreTest, DuplicateNamesReadTheLaterRowAndWriteBoth) {
    ASSERT_TRUE(store.addPlayer("Ann"));
    ASSERT_TRUE(store.addPlayer("Ann"));
    sqlite3* db = nullptr;
    sqlite3_open((dir.path + "/dottodot.sqlite").c_str(), &db);
    sqlite3_exec(
        db,
        "UPDATE player SET score = '4' WHERE rowid = 2; INSERT INTO player VALUES ('F', 'false')",
        nullptr, nullptr, nullptr);
    sqlite3_close(db);
    EXPECT_EQ(store.readScore("Ann"), 4);
    EXPECT_EQ(store.readScore("F"), 0);
    store.writeScore("Ann", 14);
    auto rows = store.listPlayersByScore();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].score, "14");
    EXPECT_EQ(rows[1].score, "14");
    EXPECT_EQ(rows[2].score, "false");
}

TEST_F(StoreTest, VisualTimerLeavesTheFlagsAlone) {
    store.saveSetting("sound", 0);
    store.saveSetting("visualtimer", 20);
    store.saveSetting("no such column; DROP TABLE setting", 1);  // ignored, never pasted into SQL
    auto s = store.loadSettings();
    EXPECT_EQ(s.sound, 0);
    EXPECT_EQ(s.memory, 0);
    EXPECT_EQ(s.outline, 1);
    EXPECT_EQ(s.timer, 1);
    GameStore again;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(again.openStore(dir.path, test::resources() + "/dottodot.sqlite", seed()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "DATABASE PRESENT: COPY IS NOT NECESSARY\n");
}

// A file that cannot serve as the store is left exactly as it was, and the session runs in memory
// with the first-run settings.
TEST(StoreFaults, BadFilesAreNeverTouchedAndTheSessionRunsInMemory) {
    struct Case {
        const char* what;
        std::function<void(const std::string& dir)> prepare;
    };
    std::vector<Case> cases = {
        {"garbage",
         [](const std::string& d) {
             Files::writeAll(d + "/dottodot.sqlite", std::string(4096, 'x'));
         }},
        {"truncated",
         [](const std::string& d) {
             auto b = *Files::readAll(test::resources() + "/dottodot.sqlite");
             Files::writeAll(d + "/dottodot.sqlite", b.substr(0, 100));
         }},
        {"read-only",
         [](const std::string& d) {
             std::filesystem::copy_file(test::resources() + "/dottodot.sqlite",
                                        d + "/dottodot.sqlite");
             std::filesystem::permissions(d + "/dottodot.sqlite",
                                          std::filesystem::perms::owner_read);
         }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        c.prepare(dir.path);
        if (std::string(c.what) == "read-only" && ::geteuid() == 0) continue;  // root writes anyway
        auto before = Files::readAll(dir.path + "/dottodot.sqlite");
        GameStore store;
        testing::internal::CaptureStderr();
        store.openStore(dir.path, test::resources() + "/dottodot.sqlite", seed());
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("dottodot.sqlite"), std::string::npos) << err;
        EXPECT_TRUE(store.inMemory());
        EXPECT_EQ(store.loadSettings().sound, 1);
        EXPECT_TRUE(store.addPlayer("Ann"));
        EXPECT_EQ(Files::readAll(dir.path + "/dottodot.sqlite"), before);
    }
}

TEST(StoreFaults, UnwritableDocumentsAndMissingResourceStillGiveAWorkingSession) {
    TempDir dir;
    Files::writeAll(dir.path + "/plain-file", "x");
    std::filesystem::create_directories(dir.path + "/locked");
    std::filesystem::permissions(dir.path + "/locked", std::filesystem::perms::owner_read |
                                                           std::filesystem::perms::owner_exec);
    struct Case {
        std::string docs, res;
        bool needsNonRoot;
    };
    const Case cases[] = {
        // A documents path under a plain file cannot be made, not even by root.
        {dir.path + "/plain-file/quorvel", test::resources() + "/dottodot.sqlite", false},
        {dir.path + "/locked/quorvel", test::resources() + "/dottodot.sqlite",
         true},  // read-only parent
        {dir.path + "/x", "/nonexistent/dottodot.sqlite", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.docs);
        if (c.needsNonRoot && ::geteuid() == 0) continue;  // root writes through permissions
        GameStore store;
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        store.openStore(c.docs, c.res, seed());
        testing::internal::GetCapturedStdout();
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("dottodot.sqlite"), std::string::npos) << err;
        EXPECT_TRUE(store.inMemory());
        EXPECT_EQ(store.loadSettings().timer, 1);
        EXPECT_TRUE(store.addPlayer("Ann"));
    }
}

}  // namespace
}  // namespace qv
