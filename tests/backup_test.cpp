// A damaged save is noticed when it opens, automatic backups are kept beside it, and the newest
// whole one takes a damaged save's place.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include "store/save_guard.h"
#include "tests/test_support.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// 2026-03-01T09:00:00Z
constexpr std::int64_t kT0 = 1772355600000;
constexpr std::int64_t kHour = 60 * 60 * 1000;

std::string seed() {
    return *Files::readAll(test::resources() + "/dottodot.sql");
}

void exec(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "");
    sqlite3_free(err);
    sqlite3_close(db);
}

// n more plays of Ann, each a different row, started a second apart.
void addPlays(const std::string& path, int n) {
    exec(path, "WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < " +
                   std::to_string(n - 1) +
                   ") INSERT INTO play (player, kind, puzzle, started, ended, seconds, "
                   "correct_lines, wrong_lines, memory_seconds, outline, result) SELECT 'Ann', "
                   "'DOT 3x3', 1 + i % 40, "
                   "strftime('%Y-%m-%dT%H:%M:%SZ', 1772355600 + i, 'unixepoch'), '', 20 + i % 9, "
                   "5, i % 3, 0, 1, 'completed' FROM k");
}

// A save of the shipped kind holding Ann and her plays.
std::string makeSave(const std::string& dir, int plays) {
    const std::string path = dir + "/dottodot.sqlite";
    fs::copy_file(test::resources() + "/dottodot.sqlite", path);
    exec(path, "INSERT INTO player (name, score) VALUES ('Ann', '370')");
    if (plays > 0) addPlays(path, plays);
    return path;
}

long long playsIn(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* s = nullptr;
    long long n = -1;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM play", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
        n = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    sqlite3_close(db);
    return n;
}

// Bytes of the file overwritten: noise (a fixed pattern, not zeros) or zeros.
void overwrite(const std::string& path, long offset, long length, bool zeros = false) {
    auto bytes = *Files::readAll(path);
    if (offset < 0) offset += static_cast<long>(bytes.size());
    for (long i = 0; i < length && offset + i < static_cast<long>(bytes.size()); ++i)
        bytes[offset + i] = zeros ? '\0' : static_cast<char>((i * 151 + 7) & 0xFF);
    ASSERT_TRUE(Files::writeAll(path, bytes));
}

std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> backupNames(const std::string& save) {
    std::vector<std::string> out;
    for (auto& b : listBackups(save)) out.push_back(fs::path(b.path).filename());
    return out;
}

struct Opened {
    std::string out, err;
};
Opened openQuietly(GameStore& store, const std::string& dir) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    store.openStore(dir, test::resources() + "/dottodot.sqlite", seed());
    Opened o;
    o.err = testing::internal::GetCapturedStderr();
    o.out = testing::internal::GetCapturedStdout();
    return o;
}

int lines(const std::string& s) {
    return static_cast<int>(std::count(s.begin(), s.end(), '\n'));
}

// One backup look at the given time, waited for.
int backUp(const std::string& save, std::int64_t at) {
    SaveBackups b(save);
    b.request(at);
    b.wait();
    return b.made();
}

// However the file is hit, the damage is named on one console line and no part of the history
// is shown as if it were the whole; the damaged file is left exactly as it is.
TEST(SaveCheck, DamageIsNamedAndNoShorterHistoryIsShown) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> damage;
    };
    const Case cases[] = {
        {"8 KiB of noise in the middle",
         [](const std::string& p) { overwrite(p, static_cast<long>(fs::file_size(p) / 2), 8192); }},
        {"the last pages zeroed (the history's index)",
         [](const std::string& p) { overwrite(p, -8192, 8192, true); }},
        {"the first page's header overwritten", [](const std::string& p) { overwrite(p, 0, 100); }},
        {"cut to half its length",
         [](const std::string& p) { fs::resize_file(p, fs::file_size(p) / 2); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string save = makeSave(dir.path, 3000);
        c.damage(save);
        auto before = Files::readAll(save);
        GameStore store;
        auto o = openQuietly(store, dir.path);
        EXPECT_NE(o.err.find(save + ": the save is damaged ("), std::string::npos) << o.err;
        EXPECT_NE(o.err.find("no whole backup"), std::string::npos) << o.err;
        EXPECT_EQ(lines(o.err), 1) << o.err;
        EXPECT_TRUE(store.inMemory());
        EXPECT_TRUE(store.plays("Ann").empty());
        EXPECT_EQ(Files::readAll(save), before);
        EXPECT_EQ(filesIn(dir.path), std::vector<std::string>{"dottodot.sqlite"});
    }
}

TEST(SaveCheck, AWholeSaveOpensWithoutAWord) {
    TempDir dir;
    makeSave(dir.path, 3000);
    GameStore store;
    auto o = openQuietly(store, dir.path);
    EXPECT_EQ(o.err, "");
    EXPECT_FALSE(store.inMemory());
    EXPECT_EQ(store.plays("Ann").size(), 3000u);
}

// The save and its newest backup both damaged: the next whole copy goes in its place, the
// damaged save is kept under another name, nothing is deleted, and the console says plainly
// how old the copy is and that the later plays are lost.
TEST(SaveRestore, ADamagedSaveIsReplacedByTheNewestWholeBackup) {
    TempDir dir;
    const std::string save = makeSave(dir.path, 2900);
    ASSERT_EQ(backUp(save, kT0), 1);
    addPlays(save, 50);
    ASSERT_EQ(backUp(save, kT0 + kHour), 1);
    auto names = backupNames(save);
    ASSERT_EQ(names.size(), 2u);
    const std::string older = dir.path + "/" + names[0], newer = dir.path + "/" + names[1];
    overwrite(newer, static_cast<long>(fs::file_size(newer) / 2), 8192);
    addPlays(save, 50);
    overwrite(save, static_cast<long>(fs::file_size(save) / 2), 8192);
    auto damagedBytes = Files::readAll(save);
    auto olderBytes = Files::readAll(older), newerBytes = Files::readAll(newer);

    GameStore store;
    store.wallClockMs = [] { return kT0 + 3 * 24 * kHour + 5 * kHour; };
    auto o = openQuietly(store, dir.path);
    EXPECT_EQ(lines(o.err), 1) << o.err;
    EXPECT_NE(o.err.find(save + ": the save is damaged ("), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("The backup " + newer + " is damaged too"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find(
                  "it was replaced by the backup of 2026-03-01 09:00 UTC (3 days old, 2900 plays)"),
              std::string::npos)
        << o.err;
    EXPECT_NE(o.err.find("the plays made after that backup are lost (about 100 of the damaged "
                         "file's 3000)"),
              std::string::npos)
        << o.err;
    const std::string kept = save + ".damaged-20260304T140000Z";
    EXPECT_NE(o.err.find("The damaged file is kept as " + kept), std::string::npos) << o.err;

    EXPECT_FALSE(store.inMemory());
    EXPECT_EQ(store.plays("Ann").size(), 2900u);
    EXPECT_EQ(store.readScore("Ann"), 370);
    EXPECT_EQ(Files::readAll(kept), damagedBytes);
    EXPECT_EQ(Files::readAll(older), olderBytes);
    EXPECT_EQ(Files::readAll(newer), newerBytes);  // damaged, but not ours to delete
    EXPECT_EQ(filesIn(dir.path),
              (std::vector<std::string>{"dottodot.sqlite", names[0], names[1],
                                        "dottodot.sqlite.damaged-20260304T140000Z"}));

    // The restored save is a save like any other: written, and whole on the next start.
    store.writeScore("Ann", 380);
    GameStore next;
    auto again = openQuietly(next, dir.path);
    EXPECT_EQ(again.err, "");
    EXPECT_EQ(next.readScore("Ann"), 380);
}

// A damaged save whose whole backup cannot be put in its place (here something stands where
// the copy is written): the file stays as it is, and the session shows the whole copy.
TEST(SaveRestore, WithNoPlaceForTheCopyTheSessionRunsInMemoryFromIt) {
    TempDir dir;
    const std::string save = makeSave(dir.path, 120);
    ASSERT_EQ(backUp(save, kT0), 1);
    overwrite(save, static_cast<long>(fs::file_size(save) / 2), 8192);
    fs::create_directory(save + ".restore.tmp-" + std::to_string(::getpid()));
    auto before = filesIn(dir.path);
    auto damaged = Files::readAll(save);
    GameStore store;
    store.wallClockMs = [] { return kT0 + kHour; };
    auto o = openQuietly(store, dir.path);
    EXPECT_EQ(lines(o.err), 1) << o.err;
    EXPECT_NE(o.err.find("could not be put in its place"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("less than a day old, 120 plays"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("close the game and copy " + listBackups(save)[0].path + " to " + save),
              std::string::npos)
        << o.err;
    EXPECT_TRUE(store.inMemory());
    EXPECT_EQ(store.plays("Ann").size(), 120u);
    EXPECT_EQ(store.readScore("Ann"), 370);
    EXPECT_EQ(filesIn(dir.path), before);
    EXPECT_EQ(Files::readAll(save), damaged);
}

// When backups are made: the first once there is something to keep, then after every 50 plays,
// and once a day when anything changed; never stamped before the newest one.
TEST(SaveBackupRules, FiftyPlaysOrADayWithChanges) {
    TempDir dir;
    const std::string save = dir.path + "/dottodot.sqlite";
    fs::copy_file(test::resources() + "/dottodot.sqlite", save);
    struct Step {
        const char* what;
        std::int64_t at;
        std::function<void()> change;
        int made;
    };
    const Step steps[] = {
        {"a first-run save holds nothing to keep", kT0, [] {}, 0},
        {"the first play is", kT0 + 1,
         [&] {
             exec(save, "INSERT INTO player (name, score) VALUES ('Ann', '0')");
             addPlays(save, 1);
         },
         1},
        {"10 plays later, within the day", kT0 + kHour, [&] { addPlays(save, 10); }, 0},
        {"49 plays later", kT0 + 2 * kHour, [&] { addPlays(save, 39); }, 0},
        {"50 plays later", kT0 + 3 * kHour, [&] { addPlays(save, 1); }, 1},
        {"a day later with nothing changed", kT0 + 30 * kHour, [] {}, 0},
        {"a day later with a score changed", kT0 + 31 * kHour,
         [&] { exec(save, "UPDATE player SET score = '10'"); }, 1},
        {"a new player the same day", kT0 + 32 * kHour,
         [&] { exec(save, "INSERT INTO player (name, score) VALUES ('Bo', '0')"); }, 0},
        {"a clock set back, 60 plays later", kT0 - 24 * kHour, [&] { addPlays(save, 60); }, 0},
        {"and the clock right again", kT0 + 33 * kHour, [] {}, 1},
    };
    int total = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        EXPECT_EQ(backUp(save, s.at), s.made);
        total += s.made;
        EXPECT_EQ(listBackups(save).size(), static_cast<size_t>(std::min(total, 3)));
    }
}

// The newest three are kept; an older one goes only once a newer whole one stands, and a copy
// that cannot be made whole pushes nothing out.
TEST(SaveBackupRules, TheNewestThreeAreKept) {
    TempDir dir;
    const std::string save = makeSave(dir.path, 1);
    std::vector<std::string> stamps;
    for (int day = 0; day < 5; ++day) {
        addPlays(save, 50);
        ASSERT_EQ(backUp(save, kT0 + day * 24 * kHour), 1);
        stamps.push_back("dottodot.sqlite.backup-" + backupStamp(kT0 + day * 24 * kHour));
    }
    EXPECT_EQ(backupNames(save), (std::vector<std::string>{stamps[2], stamps[3], stamps[4]}));
    for (auto& b : listBackups(save)) EXPECT_GT(playsIn(b.path), 100);
    EXPECT_EQ(playsIn(listBackups(save).back().path), 251);

    // The save itself damaged: no copy of it is made, and the three stay.
    addPlays(save, 50);
    overwrite(save, static_cast<long>(fs::file_size(save) / 2), 4096);
    testing::internal::CaptureStderr();
    EXPECT_EQ(backUp(save, kT0 + 9 * 24 * kHour), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("no backup made"), std::string::npos) << err;
    EXPECT_EQ(backupNames(save), (std::vector<std::string>{stamps[2], stamps[3], stamps[4]}));
    EXPECT_EQ(filesIn(dir.path).size(), 4u);  // no temporary file left
}

// A save gone missing is started afresh; its backups over the next days hold less than the
// old history, which is not pushed out by them.
TEST(SaveBackupRules, AFreshStartDoesNotPushTheWholeHistoryOut) {
    TempDir dir;
    const std::string save = makeSave(dir.path, 500);
    ASSERT_EQ(backUp(save, kT0), 1);
    const std::string rich = listBackups(save)[0].path;
    fs::remove(save);
    makeSave(dir.path, 1);
    for (int day = 1; day <= 5; ++day) {
        addPlays(save, 2);
        ASSERT_EQ(backUp(save, kT0 + day * 24 * kHour), 1);
    }
    auto all = listBackups(save);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].path, rich);
    EXPECT_EQ(playsIn(rich), 500);
    EXPECT_EQ(playsIn(all[3].path), 11);

    // Once the new history is the larger, the old copy goes like any other.
    addPlays(save, 600);
    ASSERT_EQ(backUp(save, kT0 + 6 * 24 * kHour), 1);
    all = listBackups(save);
    EXPECT_EQ(all.size(), 3u);
    EXPECT_FALSE(fs::exists(rich));
}

// A game killed while it writes a backup leaves a temporary file: it is no backup (a restore
// passes it by), the older copies are as they were, and the next look removes it.
TEST(SaveBackupRules, AKilledBackupLeavesTheOlderCopiesAndItsLeftoverIsCleared) {
    TempDir dir;
    const std::string save = makeSave(dir.path, 100000);
    ASSERT_EQ(backUp(save, kT0), 1);
    const std::string older = listBackups(save)[0].path;
    auto olderBytes = Files::readAll(older);
    addPlays(save, 50);

    pid_t child = fork();
    if (child == 0) {
        SaveBackups b(save);
        b.request(kT0 + kHour);
        b.wait();
        _exit(0);
    }
    // Killed the moment its temporary file is there.
    std::string leftover;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (leftover.empty() && std::chrono::steady_clock::now() < deadline) {
        for (auto& n : filesIn(dir.path))
            if (n.find(".tmp-") != std::string::npos) leftover = n;
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_FALSE(leftover.empty()) << "the backup was never seen under way";
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_TRUE(fs::exists(dir.path + "/" + leftover));

    EXPECT_EQ(listBackups(save).size(), 1u);
    EXPECT_EQ(Files::readAll(older), olderBytes);
    auto best = newestWholeBackup(save);
    ASSERT_TRUE(best);
    EXPECT_EQ(best->path, older);

    EXPECT_EQ(backUp(save, kT0 + 2 * kHour), 1);
    for (auto& n : filesIn(dir.path)) EXPECT_EQ(n.find(".tmp-"), std::string::npos) << n;
    EXPECT_EQ(listBackups(save).size(), 2u);
    EXPECT_EQ(playsIn(listBackups(save).back().path), 100050);
    EXPECT_EQ(Files::readAll(older), olderBytes);
}

// Which temporary files the next backup clears: those of a process that is gone, and any old
// enough that no copy can still be under way; a fresh one of a running game stays.
TEST(SaveBackupRules, LeftoversAreClearedUnlessAGameMayStillWriteThem) {
    TempDir dir;
    const std::string save = makeSave(dir.path, 10);
    struct Case {
        std::string name;
        int ageHours;
        bool stays;
    };
    pid_t gone = fork();
    if (gone == 0) _exit(0);
    waitpid(gone, nullptr, 0);
    const std::string b = "dottodot.sqlite.backup-20260301T090000Z";
    const Case cases[] = {
        {b + ".tmp-" + std::to_string(gone), 0, false},
        {b + ".tmp-" + std::to_string(gone) + "-journal", 0, false},
        {"dottodot.sqlite.restore.tmp-" + std::to_string(gone), 0, false},
        {b + ".tmp-1", 0, true},  // process 1 is always there
        {b + ".tmp-1", 2, false},
        {b + ".tmp-" + std::to_string(::getpid()), 0, false},            // this one is not copying
        {"dottodot.sqlite.notes.tmp-" + std::to_string(gone), 0, true},  // not ours
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.path + "/" + c.name;
        ASSERT_TRUE(Files::writeAll(path, "partial"));
        if (c.ageHours > 0)
            fs::last_write_time(path,
                                fs::file_time_type::clock::now() - std::chrono::hours(c.ageHours));
        backUp(save, kT0);
        EXPECT_EQ(fs::exists(path), c.stays);
        fs::remove(path);
    }
}

// A missing save is started afresh as before, and the console says how to go back to the newest
// whole backup, which stays as it is.
TEST(SaveRestore, AMissingSaveSaysHowToRestore) {
    TempDir dir;
    const std::string save = makeSave(dir.path, 70);
    ASSERT_EQ(backUp(save, kT0), 1);
    const std::string backup = listBackups(save)[0].path;
    auto bytes = Files::readAll(backup);
    fs::remove(save);
    GameStore store;
    auto o = openQuietly(store, dir.path);
    EXPECT_NE(o.out.find("DATABASE COPY DONE."), std::string::npos);
    EXPECT_EQ(lines(o.err), 1) << o.err;
    EXPECT_NE(o.err.find(save + " was missing, so a new save was started"), std::string::npos)
        << o.err;
    EXPECT_NE(o.err.find("(2026-03-01 09:00 UTC, 70 plays) is " + backup +
                         ": to go back to it, close the game and copy it to " + save),
              std::string::npos)
        << o.err;
    EXPECT_FALSE(store.inMemory());
    EXPECT_TRUE(store.plays("Ann").empty());
    EXPECT_EQ(Files::readAll(backup), bytes);
}

TEST(SaveBackupNames, OnlyTheGuardsOwnStampsAreBackups) {
    EXPECT_EQ(backupStamp(kT0), "20260301T090000Z");
    EXPECT_EQ(backupStampMs("20260301T090000Z"), kT0);
    for (const char* bad : {"", "20260301T090000", "20260230T090000Z", "20260301T250000Z",
                            "2026030lT090000Z", "20260301T090000Z.tmp-12"})
        EXPECT_EQ(backupStampMs(bad), 0) << bad;
}

// In the game: a play ends, and the backup it makes due is made off the frame loop.
TEST(SaveBackupsInTheGame, APlayLeftMakesTheFirstBackup) {
    test::Harness h;
    std::int64_t wall = kT0;
    h.g.wallClockMs = [&wall] { return wall; };
    h.startQuietly();
    ASSERT_TRUE(h.g.backups);
    h.g.backups->wait();
    const std::string save = h.g.files.documentsDir + "/dottodot.sqlite";
    EXPECT_TRUE(listBackups(save).empty());  // a first run keeps nothing yet
    ASSERT_TRUE(h.store.addPlayer("Ann"));
    h.g.player = "Ann";
    h.g.timeronoff = true;
    const PuzzleKind& kind = h.g.kinds[0];
    h.g.puzzleToPlay = kind.sceneName;
    h.g.puzzleName = kind.label;
    h.g.levelDiagram = 1;
    h.rt.scenes().gotoScene(kind.sceneName);
    h.advance(10000);
    Vec2 p = pointCentre(kind, 1, Side::Answer), q = pointCentre(kind, 2, Side::Answer);
    h.drag({p, q});
    h.rt.keyInput(Key::Escape);
    h.advance(100);
    ASSERT_EQ(h.scene(), scene::levelSelect);
    h.g.backups->wait();
    auto all = listBackups(save);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].madeMs, kT0);
    EXPECT_EQ(playsIn(all[0].path), 1);
}

// In the game: started on a damaged save with a whole backup, the game runs on the copy.
TEST(SaveBackupsInTheGame, StartingOnADamagedSaveRunsOnItsBackup) {
    test::Harness h;
    fs::create_directories(h.g.files.documentsDir);
    const std::string save = makeSave(h.g.files.documentsDir, 300);
    ASSERT_EQ(backUp(save, kT0), 1);
    overwrite(save, static_cast<long>(fs::file_size(save) / 2), 8192);
    h.g.wallClockMs = [] { return kT0 + 2 * 24 * kHour; };
    testing::internal::CaptureStderr();
    h.startQuietly();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("2 days old, 300 plays"), std::string::npos) << err;
    EXPECT_EQ(h.scene(), scene::menu);
    EXPECT_FALSE(h.store.inMemory());
    EXPECT_EQ(h.store.plays("Ann").size(), 300u);
    ASSERT_TRUE(h.g.backups);
    h.g.backups->wait();
    EXPECT_EQ(listBackups(save).size(), 1u);  // the restored save is the backup: nothing new
}

}  // namespace
}  // namespace qv
