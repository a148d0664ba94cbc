/*
 * Runs GameStore against real SQLite files in temporary directories. Tests on the StoreTest
 * fixture start from a fresh first-run copy, while the StoreFaults tests first prepare a damaged,
 * odd or unreachable save and then open it. Where a save cannot be used, they expect a message on
 * standard error, a working session in memory and an untouched disk. What really reached the file
 * is checked from outside, by comparing bytes, listing the directory or opening a second store on
 * it.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <limits>

#include "tests/test_support.h"

namespace qv {
namespace {

using test::TempDir;

// The result is dereferenced straight away, so dottodot.sql must be readable among the test
// resources.
std::string seed() {
    return *Files::readAll(test::resources() + "/dottodot.sql");
}

// Gives each test its own directory and an open store on a new copy of the save. store is declared
// after dir, so it is destroyed first, before the directory object goes.
struct StoreTest : ::testing::Test {
    TempDir dir;
    GameStore store;
    void SetUp() override {
        ASSERT_TRUE(store.openStore(dir.path, test::resources() + "/dottodot.sqlite", seed()));
        // A store in memory would satisfy many of the later checks without touching a file, so
        // that case stops the test here; a fatal failure in SetUp keeps the test body from
        // running.
        ASSERT_FALSE(store.inMemory());
    }
};

TEST_F(StoreTest, FirstRunSettingsAndCopyIsByteForByte) {
    auto s = store.loadSettings();
    EXPECT_EQ(s.sound, 1);
    EXPECT_EQ(s.memory, 0);
    EXPECT_EQ(s.outline, 1);
    EXPECT_EQ(s.timer, 1);
    // Compared after the settings were read, so this also shows that opening and reading leave the
    // copy unchanged.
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
    // 10 against 9 tells the two orders apart: sorted as text, "9" would come before "10". The
    // three names never scored stay at 0, between 9 and -2.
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
    // An unknown player gives no value at all, which differs from the 0 of a player who has not
    // scored yet.
    EXPECT_EQ(store.readScore("nobody"), std::nullopt);
}

TEST_F(StoreTest, DuplicateNamesReadTheLaterRowAndWriteBoth) {
    ASSERT_TRUE(store.addPlayer("Ann"));
    ASSERT_TRUE(store.addPlayer("Ann"));
    sqlite3* db = nullptr;
    sqlite3_open((dir.path + "/dottodot.sqlite").c_str(), &db);
    // A second connection makes rows the store's own calls would not: the first Ann keeps 0, the
    // second (rowid 2) gets 4, and F holds a word instead of a number. Reading Ann must then give
    // 4, not 0.
    sqlite3_exec(
        db,
        "UPDATE player SET score = '4' WHERE rowid = 2; INSERT INTO player VALUES ('F', 'false')",
        nullptr, nullptr, nullptr);
    sqlite3_close(db);
    EXPECT_EQ(store.readScore("Ann"), 4);
    EXPECT_EQ(store.readScore("F"), 0);
    store.writeScore("Ann", 14);
    // Both Ann rows now hold 14. "false" counts as 0, so it sorts last, yet the list returns the
    // text as stored.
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
    // A second store on the same directory finds the file there, so the whole output must be the
    // one line saying that no copy was made.
    GameStore again;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(again.openStore(dir.path, test::resources() + "/dottodot.sqlite", seed()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "DATABASE PRESENT: COPY IS NOT NECESSARY\n");
}

// A file that cannot serve as the store is left exactly as it was, and the session runs in memory
// with the first-run settings.
TEST(StoreFaults, BadFilesAreNeverTouchedAndTheSessionRunsInMemory) {
    // prepare puts the bad file into the empty directory before the store is opened.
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
             // 100 bytes is exactly the length of SQLite's file header, so the file begins like a
             // database but holds no complete page.
             auto b = *Files::readAll(test::resources() + "/dottodot.sqlite");
             Files::writeAll(d + "/dottodot.sqlite", b.substr(0, 100));
         }},
        {"read-only",
         [](const std::string& d) {
             std::filesystem::copy_file(test::resources() + "/dottodot.sqlite",
                                        d + "/dottodot.sqlite");
             // Replaces the whole mode with read permission for the owner, so the save can be read
             // but not written.
             std::filesystem::permissions(d + "/dottodot.sqlite",
                                          std::filesystem::perms::owner_read);
         }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        c.prepare(dir.path);
        if (std::string(c.what) == "read-only" && ::geteuid() == 0) continue;  // root writes anyway
        // Taken after prepare and before the store opens, so any byte changed by opening or by
        // adding a player shows up in the last comparison.
        auto before = Files::readAll(dir.path + "/dottodot.sqlite");
        GameStore store;
        testing::internal::CaptureStderr();
        store.openStore(dir.path, test::resources() + "/dottodot.sqlite", seed());
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("dottodot.sqlite"), std::string::npos) << err;
        EXPECT_TRUE(store.inMemory());
        EXPECT_EQ(store.loadSettings().sound, 1);
        // The player is accepted although the file must stay the same: the write goes to the
        // session's memory.
        EXPECT_TRUE(store.addPlayer("Ann"));
        EXPECT_EQ(Files::readAll(dir.path + "/dottodot.sqlite"), before);
    }
}

TEST(StoreFaults, UnwritableDocumentsAndMissingResourceStillGiveAWorkingSession) {
    TempDir dir;
    Files::writeAll(dir.path + "/plain-file", "x");
    std::filesystem::create_directories(dir.path + "/locked");
    // Without write permission on the folder, nothing can be created inside it.
    std::filesystem::permissions(dir.path + "/locked", std::filesystem::perms::owner_read |
                                                           std::filesystem::perms::owner_exec);
    struct Case {
        std::string docs, res;
        // Set where the obstacle is a permission, which root is not held back by.
        bool needsNonRoot;
    };
    // The first two cases fail on the documents path. In the third the path can be made, but there
    // is no resource to copy from.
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
        // Standard output is captured only to keep the test log quiet; the message that matters is
        // on standard error.
        testing::internal::GetCapturedStdout();
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("dottodot.sqlite"), std::string::npos) << err;
        EXPECT_TRUE(store.inMemory());
        EXPECT_EQ(store.loadSettings().timer, 1);
        EXPECT_TRUE(store.addPlayer("Ann"));
    }
}

// Opens the save in dir as the game does, with the console lines captured.
struct Opened {
    std::string out, err;
};
// Drops openStore's result, so callers ask inMemory() how it went. Googletest allows one capture
// per stream at a time, so no caller may already be capturing when it calls this.
Opened openQuietly(GameStore& store, const std::string& dir,
                   const std::string& res = test::resources() + "/dottodot.sqlite") {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    store.openStore(dir, res, seed());
    Opened o;
    o.err = testing::internal::GetCapturedStderr();
    o.out = testing::internal::GetCapturedStdout();
    return o;
}

// Returns bare names, sorted because directory iteration has no fixed order; two listings can then
// be compared directly. Links and FIFOs are listed by name without being opened.
std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> out;
    for (auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
}

// A first-run copy cut off part-way (here by a file-size limit, as a full disk would) leaves no
// save behind, so the next run copies again and keeps what it is given.
TEST(StoreFaults, AnInterruptedFirstCopyLeavesNoBrokenSave) {
    TempDir dir;
    // The limit applies to a whole process and a lowered hard limit cannot normally be raised
    // again, so the failing copy runs in a child and the parent stays able to write.
    pid_t child = fork();
    if (child == 0) {
        // By default this signal kills the process at the limit. Ignored, it lets the write fail
        // with an error that the store has to handle.
        std::signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limit are both 4,096 bytes, so no file the child writes can grow past
        // that.
        rlimit lim{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &lim);
        GameStore s;
        testing::internal::CaptureStderr();
        s.openStore(dir.path, test::resources() + "/dottodot.sqlite", seed());
        std::string err = testing::internal::GetCapturedStderr();
        // _exit runs no destructors or exit handlers, so the child's copies of dir and of the test
        // runner's state do nothing on the way out. Status 0 means that the store fell back to
        // memory and also said it could not write; anything else gives 3.
        _exit(s.inMemory() && err.find("cannot write") != std::string::npos ? 0 : 3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Tells a normal exit from death by a signal; only a normal exit has a status worth reading.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(filesIn(dir.path).empty());  // neither a partial save nor a temporary file

    GameStore next;
    auto o = openQuietly(next, dir.path);
    EXPECT_NE(o.out.find("DATABASE COPY DONE."), std::string::npos) << o.out;
    EXPECT_FALSE(next.inMemory());
    ASSERT_TRUE(next.addPlayer("Ann"));
    next.writeScore("Ann", 10);
    // openFile is given the save itself, so the 10 read here must have reached the disk in the run
    // before.
    GameStore again;
    ASSERT_TRUE(again.openFile(dir.path + "/dottodot.sqlite"));
    EXPECT_EQ(again.readScore("Ann"), 10);
    EXPECT_EQ(filesIn(dir.path), std::vector<std::string>{"dottodot.sqlite"});
}

// What stands where the save should be, other than a save: one console line, the thing left
// as it is, the session in memory. Start-up never hangs on a FIFO or a device.
TEST(StoreFaults, EmptyTablelessAndOddFilesAreNotASave) {
    struct Case {
        const char* what;
        std::function<void(const std::string& path)> make;
        const char* says;
    };
    // SQLite itself accepts a zero-length file as an empty database, so the store has to refuse
    // that one by its own check. Opening a FIFO to read waits for a writer, and /dev/zero never
    // ends, so these two must be recognised before they are read.
    const Case cases[] = {
        {"empty file", [](const std::string& p) { Files::writeAll(p, ""); }, "not a save"},
        {"a database without the game's tables",
         [](const std::string& p) {
             // Makes a valid database without the setting and player tables, which only a look at
             // its tables can turn down.
             sqlite3* db = nullptr;
             sqlite3_open(p.c_str(), &db);
             sqlite3_exec(db, "CREATE TABLE notes (t TEXT)", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         },
         "not a save"},
        {"FIFO", [](const std::string& p) { mkfifo(p.c_str(), 0644); }, "not a regular file"},
        {"device", [](const std::string& p) { symlink("/dev/zero", p.c_str()); },
         "not a regular file"},
        {"dangling link", [](const std::string& p) { symlink((p + "-target").c_str(), p.c_str()); },
         "not a regular file"},
        {"folder", [](const std::string& p) { std::filesystem::create_directory(p); },
         "not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir.path + "/dottodot.sqlite";
        c.make(path);
        // Listed after the odd thing is made, so it is part of what must remain.
        auto before = filesIn(dir.path);
        GameStore store;
        auto o = openQuietly(store, dir.path);
        // Even a dangling link counts as present: the name is taken, so no first-run copy is
        // attempted.
        EXPECT_NE(o.out.find("DATABASE PRESENT: COPY IS NOT NECESSARY"), std::string::npos);
        EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
        // One newline means one complaint, however many checks the file would fail.
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
        EXPECT_TRUE(store.inMemory());
        EXPECT_TRUE(store.addPlayer("Ann"));
        EXPECT_EQ(filesIn(dir.path), before);  // nothing made at a link's target, nothing added
    }
}

// SQLite's names ignore case: a save whose columns are "Name" and "Score" works like any other.
TEST(StoreFaults, ColumnNamesAreMatchedWithoutRegardToCase) {
    TempDir dir;
    sqlite3* db = nullptr;
    sqlite3_open((dir.path + "/dottodot.sqlite").c_str(), &db);
    // Memory 1 and outline 0 are the reverse of the first-run settings, so the checks below can
    // tell values read from this file from defaults.
    sqlite3_exec(db,
                 "CREATE TABLE Setting (Sound INTEGER, Memory INTEGER, Outline INTEGER, Timer "
                 "INTEGER, VisualTimer INTEGER);"
                 "INSERT INTO Setting VALUES (1, 1, 0, 1, 5);"
                 "CREATE TABLE Player (Name TEXT, Score TEXT);"
                 "INSERT INTO Player VALUES ('Ann', '7');",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
    GameStore store;
    openQuietly(store, dir.path);
    ASSERT_FALSE(store.inMemory());
    auto s = store.loadSettings();
    EXPECT_EQ(s.sound, 1);
    EXPECT_EQ(s.memory, 1);
    EXPECT_EQ(s.outline, 0);
    EXPECT_EQ(store.listPlayers(), std::vector<std::string>{"Ann"});
    EXPECT_EQ(store.readScore("Ann"), 7);
    // Writing has to match the column names too, not only reading; the new score replaces the 7 in
    // the same row.
    store.writeScore("Ann", 17);
    auto rows = store.listPlayersByScore();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, "Ann");
    EXPECT_EQ(rows[0].score, "17");
}

TEST(StoreScores, StoredTextReadsAsTheNumberItSaysWithinTheLimits) {
    constexpr long long kMax = std::numeric_limits<long long>::max(),
                        kMin = std::numeric_limits<long long>::min();
    struct Case {
        std::string stored;
        long long value;
    };
    // The number at the start of the text counts and the rest is dropped: "12abc" is 12, and
    // "0x1A" stops at the x and is 0. Fractions are cut towards zero, so "-12.9" is -12 and not
    // -13. Values out of range stop at the nearest limit, and text without a number is 0.
    const Case cases[] = {
        {"0", 0},
        {"false", 0},
        {"abc", 0},
        {"", 0},
        {"-12", -12},
        {"12abc", 12},
        {"9223372036854775807", kMax},
        {"99999999999999999999", kMax},
        {"-99999999999999999999", kMin},
        {"1e308", kMax},
        {"-1e308", kMin},
        {"1e3", 1000},
        {"12.9", 12},
        {"-12.9", -12},
        {"inf", kMax},
        {"nan", 0},
        {"0x1A", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(scoreValue(c.stored), c.value) << c.stored;
    EXPECT_EQ(saturatingAdd(kMax, 10), kMax);
    // kMax - 3 + 10 would pass the limit by 7. Signed overflow is undefined in C++, so the sum has
    // to be held at the limit rather than wrap.
    EXPECT_EQ(saturatingAdd(kMax - 3, 10), kMax);
    EXPECT_EQ(saturatingAdd(kMin, -2), kMin);
    EXPECT_EQ(saturatingAdd(kMax, -2), kMax - 2);
    EXPECT_EQ(saturatingAdd(-5, 3), -2);
}

// A score write that meets a busy file (another program reading it for a while) or a full disk
// is kept: reads see it, and it lands at the next write or a retry once the file is free.
TEST_F(StoreTest, AWriteThatMeetsABusyFileIsKeptAndLandsLater) {
    ASSERT_TRUE(store.addPlayer("Ann"));
    ASSERT_TRUE(store.addPlayer("Bo"));
    // This write lands before the file is busy, so the file holds 5 while the later 15 is kept.
    store.writeScore("Ann", 5);
    int kept = 0;
    // Counts the writes put aside: the score and the sound setting below make 2.
    store.onWriteKept = [&] { ++kept; };
    sqlite3* reader = nullptr;
    sqlite3_open((dir.path + "/dottodot.sqlite").c_str(), &reader);
    // BEGIN alone takes no lock. The SELECT takes a shared one that lasts until COMMIT, and
    // meanwhile the store cannot commit its writes.
    sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM player;", nullptr, nullptr, nullptr);
    testing::internal::CaptureStderr();
    store.writeScore("Ann", 15);
    store.saveSetting("sound", 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(kept, 2);
    EXPECT_NE(err.find("kept and written again"), std::string::npos) << err;
    EXPECT_TRUE(store.hasKeptWrites());
    EXPECT_EQ(store.readScore("Ann"), 15);  // the game goes on with the score it earned
    // The list must include the kept score as well, or Ann would show the 5 still in the file.
    EXPECT_EQ(store.listPlayersByScore().front().score, "15");
    store.retryKeptWrites(true);  // still busy: still kept, and no second line
    EXPECT_TRUE(store.hasKeptWrites());
    // Ends the reader's transaction and with it the lock, so the next write can go through.
    sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(reader);
    store.writeScore("Bo", 3);  // the next write carries the kept ones
    EXPECT_FALSE(store.hasKeptWrites());
    // Reads through a separate store, because the first one also answers from its kept writes and
    // could not prove that they reached the file.
    GameStore other;
    ASSERT_TRUE(other.openFile(dir.path + "/dottodot.sqlite"));
    EXPECT_EQ(other.readScore("Ann"), 15);
    EXPECT_EQ(other.readScore("Bo"), 3);
    EXPECT_EQ(other.loadSettings().sound, 0);
}

}  // namespace
}  // namespace qv
