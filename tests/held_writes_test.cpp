// Nothing a child earns is lost to a file another program holds, to a full disk or to the end
// of the run: writes are kept, written when they can be, and carried to the next start in a
// held-writes file beside the save when the run ends first.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <filesystem>
#include <set>

#include "puzzle/puzzle_scene.h"
#include "tests/test_support.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

std::string seedSql() {
    return *Files::readAll(test::resources() + "/dottodot.sql");
}

// Another program's connection to the save: a backup or a virus scan reading it
// (shared), or a tool holding it under BEGIN EXCLUSIVE.
struct OtherProgram {
    sqlite3* c = nullptr;
    OtherProgram(const std::string& path, bool exclusive) {
        sqlite3_open(path.c_str(), &c);
        // The game's start-up backup may be reading the file just now: wait for it, as a tool
        // taking the file would, rather than fail to take it.
        sqlite3_busy_timeout(c, 5000);
        int rc = sqlite3_exec(
            c, exclusive ? "BEGIN EXCLUSIVE" : "BEGIN; SELECT count(*) FROM sqlite_master;",
            nullptr, nullptr, nullptr);
        EXPECT_EQ(rc, SQLITE_OK) << sqlite3_errmsg(c);
    }
    void letGo() {
        if (c == nullptr) return;
        sqlite3_exec(c, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(c);
        c = nullptr;
    }
    ~OtherProgram() { letGo(); }
};

// One number from the save, read as a separate program would.
long long query(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    long long n = -1;
    sqlite3_exec(
        db, sql.c_str(),
        [](void* out, int, char** v, char**) {
            *static_cast<long long*>(out) = v[0] != nullptr ? std::atoll(v[0]) : -1;
            return 0;
        },
        &n, nullptr);
    sqlite3_close(db);
    return n;
}

std::vector<std::string> heldFiles(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("dottodot.sqlite.held-", 0) == 0)
            out.push_back(e.path().string());
    return out;
}

// A game on the virtual clock whose save exists before it starts, so that a test can hold it.
struct Game {
    test::Harness h;
    std::string save;
    const PuzzleKind* kind = nullptr;
    explicit Game(const std::string& docs = "") {
        if (!docs.empty()) h.g.files.documentsDir = docs;
        save = h.g.files.document(GameStore::kFileName);
        if (!fs::exists(save)) {
            fs::create_directories(h.g.files.documentsDir);
            fs::copy_file(test::resources() + "/dottodot.sqlite", save);
            GameStore s;
            EXPECT_TRUE(s.openFile(save));
            EXPECT_TRUE(s.addPlayer("Ann"));
        }
    }
    void start() {
        testing::internal::CaptureStdout();
        h.start();
        testing::internal::GetCapturedStdout();
        h.g.memoryonoff = true;
        h.g.timeronoff = true;  // no bird games in between
        h.g.player = "Ann";
    }
    void open(int n) {
        for (const auto& k : h.g.kinds)
            if (k.label == "DOT 3x3") kind = &k;
        h.g.levelDiagram = n;
        h.rt.scenes().gotoScene(kind->sceneName);
        h.advance(Runtime::kFrameMs);
    }
    PuzzleScene* scene() { return dynamic_cast<PuzzleScene*>(h.rt.scenes().get(kind->sceneName)); }
    void segment(int a, int b) {
        Vec2 p = pointCentre(*kind, a, Side::Answer), q = pointCentre(*kind, b, Side::Answer);
        h.drag({p, {(p.x + q.x) / 2, (p.y + q.y) / 2}, q});
    }
    // Puzzle n drawn without a wrong line (10 points), then on to the level select.
    void solve(int n) {
        open(n);
        for (const auto& s : kind->puzzle(n)) segment(s.a, s.b);
        h.advance(Runtime::kFrameMs);
        EXPECT_TRUE(scene() == nullptr || scene()->complete());
        h.advance(2500);
    }
};

// A completion under a lock of any kind is kept (its stars shown, its points counted on screen)
// and lands, play and points together, once the lock goes.
TEST(HeldWrites, ACompletionUnderALockIsKeptAndLandsWhenTheLockGoes) {
    for (bool exclusive : {true, false}) {
        SCOPED_TRACE(exclusive ? "BEGIN EXCLUSIVE" : "a reader");
        Game game;
        game.start();
        OtherProgram other(game.save, exclusive);
        testing::internal::CaptureStderr();
        game.open(1);
        for (const auto& s : game.kind->puzzle(1)) game.segment(s.a, s.b);
        game.h.advance(Runtime::kFrameMs);
        int stars = 0;
        for (auto* o : test::onScreen(game.h.rt)) stars += o->tag == "celebration";
        EXPECT_GT(stars, 0);  // the child sees the puzzle finished, lock or not
        if (exclusive) game.h.png("completed-under-a-lock");
        game.h.advance(2500);
        EXPECT_EQ(game.h.scene(), "levelSelect");
        game.h.advance(15000);  // 15 s of retries meet the lock, quietly
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("the play and its score are kept"), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_EQ(game.h.store.readScore("Ann"), 10);
        EXPECT_EQ(game.h.store.plays("Ann").size(), 1u);
        other.letGo();
        game.h.advance(600);
        EXPECT_FALSE(game.h.store.hasKeptWrites());
        EXPECT_EQ(query(game.save, "SELECT score FROM player WHERE name = 'Ann'"), 10);
        EXPECT_EQ(query(game.save, "SELECT count(*) FROM play WHERE result = 'completed'"), 1);
        EXPECT_TRUE(
            heldFiles(game.h.g.files.documentsDir).empty());  // nothing held once all landed
    }
}

// Two games on one save under a lock: each one's held points are added to what the file holds
// when they land, so none undoes the other's.
TEST(HeldWrites, TwoGamesUnderALockKeepEachOthersPoints) {
    Game first;
    Game second(first.h.g.files.documentsDir);
    first.start();
    second.start();
    OtherProgram reader(first.save, false);
    testing::internal::CaptureStderr();
    for (int n = 1; n <= 4; ++n) first.solve(n);
    for (int n = 1; n <= 3; ++n) second.solve(n);
    testing::internal::GetCapturedStderr();
    reader.letGo();
    first.h.advance(600);
    second.h.advance(600);
    EXPECT_EQ(query(first.save, "SELECT score FROM player WHERE name = 'Ann'"), 70);
    EXPECT_EQ(query(first.save, "SELECT count(*) FROM play"), 7);
    EXPECT_EQ(query(first.save, "SELECT count(DISTINCT uid) FROM play"), 7);
}

// Closing the game in the middle of a puzzle (the window closed, SIGTERM, the tab closed: all
// end in the shut-down) records the play as left, with the time up to then, once.
TEST(HeldWrites, TheEndOfTheRunMidPuzzleRecordsThePlayAsLeft) {
    Game game;
    game.start();
    game.open(2);
    const auto& pattern = game.kind->puzzle(2);
    game.segment(pattern[0].a, pattern[0].b);
    game.h.advance(4000);
    shutDown(game.h.g);
    game.h.store.close();
    EXPECT_EQ(query(game.save, "SELECT count(*) FROM play WHERE result = 'left' AND puzzle = 2"),
              1);
    EXPECT_EQ(query(game.save, "SELECT correct_lines FROM play"), 1);
    EXPECT_EQ(query(game.save, "SELECT round(seconds) FROM play"), 4);
    EXPECT_EQ(query(game.save, "SELECT score FROM player WHERE name = 'Ann'"), 0);
}

// A player added while the file is held appears at once, plays as herself, and lands later.
TEST(HeldWrites, APlayerAddedUnderALockIsKeptAndUsed) {
    Game game;
    game.start();
    OtherProgram other(game.save, true);
    testing::internal::CaptureStdout();
    game.h.tap(160, 200);  // the settings
    game.h.tap(230, 279);  // "Select Player"
    game.h.tap(230, 200);  // Add New
    game.h.tap(230, 150);
    game.h.rt.textInput("Zo\xC3\xAB");
    testing::internal::CaptureStderr();
    game.h.tap(230, 200);  // Add & Use
    std::string err = testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    EXPECT_NE(err.find("the new player is kept"), std::string::npos) << err;
    EXPECT_EQ(game.h.scene(), "menu");
    EXPECT_EQ(game.h.g.player, "Zo\xC3\xAB");
    EXPECT_EQ(game.h.store.listPlayers(), (std::vector<std::string>{"Ann", "Zo\xC3\xAB"}));
    testing::internal::CaptureStdout();
    game.h.tap(160, 200);
    game.h.tap(230, 279);
    game.h.tap(230, 150);  // the list, while the file is still held
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(test::showsText(game.h.rt, "Ann"));
    EXPECT_TRUE(test::showsText(game.h.rt, "Zo\xC3\xAB"));
    game.h.png("player-list-under-a-lock");
    testing::internal::CaptureStderr();
    game.solve(1);
    testing::internal::GetCapturedStderr();
    other.letGo();
    game.h.advance(600);
    EXPECT_EQ(query(game.save, "SELECT score FROM player WHERE name = 'Zo\xC3\xAB'"), 10);
    EXPECT_EQ(query(game.save, "SELECT count(*) FROM player"), 2);
}

// A sync or backup tool that replaces the save under the game (a copy renamed over it) while a
// completion waits: the completion lands in the file now under that name, not nowhere.
TEST(HeldWrites, ASaveReplacedUnderTheGameStillGetsTheHeldCompletion) {
    Game game;
    game.start();
    auto other = std::make_unique<OtherProgram>(game.save, true);
    testing::internal::CaptureStderr();
    game.solve(1);
    other.reset();
    // The tool's copy of the file, put in place by a rename.
    fs::copy_file(game.save, game.save + ".sync");
    fs::rename(game.save + ".sync", game.save);
    for (int i = 0; i < 6 && query(game.save, "SELECT count(*) FROM play") != 1; ++i)
        game.h.advance(500);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("let go"), std::string::npos) << err;
    EXPECT_EQ(query(game.save, "SELECT count(*) FROM play"), 1) << err;
    EXPECT_EQ(query(game.save, "SELECT score FROM player WHERE name = 'Ann'"), 10);
}

// A save held by another program when the game starts, an old one to be migrated or a current
// one, does not send the session to memory: the game starts at once, keeps what is done, and
// opens, migrates and writes once the file is free.
TEST(HeldWrites, ALockAtLaunchWaitsForTheFileInsteadOfGivingItUp) {
    for (bool old : {false, true}) {
        SCOPED_TRACE(old ? "a save from before the history" : "a current save");
        test::TempDir docs;
        const std::string save = docs.path + "/dottodot.sqlite";
        if (old) {
            sqlite3* db = nullptr;
            sqlite3_open(save.c_str(), &db);
            sqlite3_exec(db, seedSql().c_str(), nullptr, nullptr, nullptr);
            sqlite3_exec(db, "UPDATE setting SET sound = 1; INSERT INTO player VALUES ('Ann', '5')",
                         nullptr, nullptr, nullptr);
            sqlite3_close(db);
        } else {
            Game setup(docs.path);
            sqlite3* db = nullptr;
            sqlite3_open(save.c_str(), &db);
            sqlite3_exec(db, "UPDATE setting SET sound = 1; UPDATE player SET score = '5'", nullptr,
                         nullptr, nullptr);
            sqlite3_close(db);
        }
        auto before = Files::readAll(save);
        Game game(docs.path);
        OtherProgram other(save, true);
        testing::internal::CaptureStderr();
        game.start();
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("busy, another program holds the file"), std::string::npos) << err;
        EXPECT_EQ(err.find("in memory"), std::string::npos) << err;
        EXPECT_FALSE(game.h.store.inMemory());
        EXPECT_EQ(game.h.scene(), "menu");
        EXPECT_TRUE(game.h.g.soundonoff);  // the file's settings are not known yet
        testing::internal::CaptureStderr();
        game.solve(1);
        game.h.advance(5000);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(Files::readAll(save), before);  // untouched while held
        other.letGo();
        testing::internal::CaptureStderr();
        game.h.advance(600);
        err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("let the file go"), std::string::npos) << err;
        EXPECT_FALSE(game.h.g.soundonoff);  // read once the file was free
        EXPECT_FALSE(game.h.store.hasKeptWrites());
        EXPECT_EQ(query(save, "PRAGMA user_version"), GameStore::kSchemaVersion);
        EXPECT_EQ(query(save, "SELECT score FROM player WHERE name = 'Ann'"), 15);
        EXPECT_EQ(query(save, "SELECT count(*) FROM play"), 1);
    }
}

// Held writes the run could not write by its end go to a held-writes file (said on the
// console), which the next start writes into the save once, each play once, and removes.
TEST(HeldWrites, WhatTheEndOfTheRunStillHoldsIsWrittenByTheNextStart) {
    Game game;
    game.start();
    OtherProgram other(game.save, true);
    testing::internal::CaptureStderr();
    for (int n = 1; n <= 3; ++n) game.solve(n);
    game.h.store.saveSetting("sound", 0);
    shutDown(game.h.g);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("3 plays and 1 setting are kept in " + game.h.store.heldPath()),
              std::string::npos)
        << err;
    ASSERT_EQ(heldFiles(game.h.g.files.documentsDir).size(), 1u);
    const std::string held = heldFiles(game.h.g.files.documentsDir).front();
    const auto heldBytes = Files::readAll(held);
    other.letGo();
    EXPECT_EQ(query(game.save, "SELECT count(*) FROM play"), 0);

    // The held file applied twice (a run killed before it removed it) still counts once.
    for (int run = 0; run < 2; ++run) {
        GameStore next;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        ASSERT_TRUE(next.openStore(game.h.g.files.documentsDir,
                                   test::resources() + "/dottodot.sqlite", seedSql()));
        err = testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();
        EXPECT_NE(err.find("wrote what an earlier run could not (3 plays and 1 setting)"),
                  std::string::npos)
            << err;
        EXPECT_TRUE(heldFiles(game.h.g.files.documentsDir).empty());
        EXPECT_EQ(query(game.save, "SELECT score FROM player WHERE name = 'Ann'"), 30);
        EXPECT_EQ(query(game.save, "SELECT count(*) FROM play"), 3);
        EXPECT_EQ(query(game.save, "SELECT sound FROM setting"), 0);
        ASSERT_TRUE(Files::writeAll(held, *heldBytes));
    }
}

// A kill -9 loses at most what the last second held: the held-writes file is written soon
// after a write is kept, and a file that cannot be a held-writes file is left alone.
TEST(HeldWrites, AKilledGameLosesNothingHeldForMoreThanASecond) {
    Game game;
    const std::string docs = game.h.g.files.documentsDir;
    OtherProgram other(game.save, true);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    if (child == 0) {
        game.start();
        testing::internal::CaptureStderr();
        game.solve(1);
        game.solve(2);
        game.h.advance(1000);  // a second after the last keep
        char c = 1;
        (void)!write(ready[1], &c, 1);
        for (;;) pause();  // killed here
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    other.letGo();
    ASSERT_EQ(heldFiles(docs).size(), 1u);
    ASSERT_TRUE(
        Files::writeAll(docs + "/dottodot.sqlite.held-junk", "quorvel held writes 1\nplay\t"));
    GameStore next;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ASSERT_TRUE(next.openStore(docs, test::resources() + "/dottodot.sqlite", seedSql()));
    std::string err = testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    EXPECT_NE(err.find("held-junk: not a held-writes file this game can read"), std::string::npos)
        << err;
    EXPECT_EQ(query(game.save, "SELECT score FROM player WHERE name = 'Ann'"), 20);
    EXPECT_EQ(query(game.save, "SELECT count(*) FROM play"), 2);
    EXPECT_EQ(heldFiles(docs), (std::vector<std::string>{docs + "/dottodot.sqlite.held-junk"}));
}

// A full disk (here a file-size limit, as `ulimit -f` gives) stops the save growing: the plays
// it refuses are kept, and at the end carried over whole to the next start.
TEST(HeldWrites, AFullDiskKeepsEveryPlayAndPoint) {
    Game game;
    const std::string docs = game.h.g.files.documentsDir;
    const auto limit = static_cast<rlim_t>(fs::file_size(game.save) + 4096);
    pid_t child = fork();
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit r{limit, limit};
        setrlimit(RLIMIT_FSIZE, &r);
        game.start();
        testing::internal::CaptureStderr();
        for (int i = 0; i < 70; ++i) {
            PlayRecord p{"Ann",
                         "DOT 3x3",
                         1 + i % 40,
                         "2026-03-01T09:00:00Z",
                         "2026-03-01T09:00:30Z",
                         30,
                         4,
                         i % 3,
                         0,
                         true,
                         "completed"};
            game.h.store.addCompletion(p, 10 - i % 3);
        }
        shutDown(game.h.g);
        _exit(game.h.store.hasKeptWrites() && !heldFiles(docs).empty() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "nothing was held";
    EXPECT_LT(query(game.save, "SELECT count(*) FROM play"), 70);
    GameStore next;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ASSERT_TRUE(next.openStore(docs, test::resources() + "/dottodot.sqlite", seedSql()));
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    long long points = 0;
    for (int i = 0; i < 70; ++i) points += 10 - i % 3;
    EXPECT_EQ(query(game.save, "SELECT count(*) FROM play"), 70);
    EXPECT_EQ(query(game.save, "SELECT score FROM player WHERE name = 'Ann'"), points);
}

// What an interrupted copy leaves (a temporary beside the save) goes at a later start; one that
// may still be being written by a game starting at the same moment, and other files, stay.
TEST(HeldWrites, LeftoversOfAnInterruptedCopyAreRemovedByALaterStart) {
    test::TempDir docs;
    struct Case {
        const char* name;
        bool old;
        bool stays;
    };
    const Case cases[] = {{"dottodot.sqlite.part-a1B2c3", true, false},
                          {"dottodot.sqlite.held-0123.part-Zx9Yw8", true, false},
                          {"dottodot.sqlite.part-young1", false, true},
                          {"notes.part-a1B2c3", true, true},
                          {"dottodot.sqlite-journal.txt", true, true}};
    for (const auto& c : cases) {
        std::string p = docs.path + "/" + c.name;
        ASSERT_TRUE(Files::writeAll(p, "SQLite format 3"));
        if (c.old) {
            utimbuf t{std::time(nullptr) - 3600, std::time(nullptr) - 3600};
            utime(p.c_str(), &t);
        }
    }
    GameStore store;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ASSERT_TRUE(store.openStore(docs.path, test::resources() + "/dottodot.sqlite", seedSql()));
    std::string err = testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    for (const auto& c : cases) EXPECT_EQ(fs::exists(docs.path + "/" + c.name), c.stays) << c.name;
    EXPECT_NE(err.find("dottodot.sqlite.part-a1B2c3: removed"), std::string::npos) << err;
    EXPECT_FALSE(store.inMemory());
}

// Every play has an id of its own: a save of the schema before ids gets one for each play it
// holds, and each new play a fresh one.
TEST(HeldWrites, PlaysOfAnOlderSaveGetIdsOfTheirOwn) {
    test::TempDir docs;
    const std::string save = docs.path + "/dottodot.sqlite";
    sqlite3* db = nullptr;
    sqlite3_open(save.c_str(), &db);
    // The history as the schema before ids made it.
    ASSERT_EQ(sqlite3_exec(db,
                           (seedSql() +
                            "CREATE TABLE play (player TEXT NOT NULL, kind TEXT NOT NULL, puzzle "
                            "INTEGER NOT NULL, started TEXT NOT NULL, ended TEXT NOT NULL, seconds "
                            "REAL NOT NULL, correct_lines INTEGER NOT NULL, wrong_lines INTEGER "
                            "NOT NULL, memory_seconds INTEGER NOT NULL DEFAULT 0, outline INTEGER "
                            "NOT NULL, result TEXT NOT NULL CHECK (result IN ('completed', "
                            "'left')));"
                            "CREATE INDEX play_by_player ON play (player, started);"
                            "INSERT INTO player VALUES ('Ann', '20');"
                            "INSERT INTO play VALUES ('Ann', 'DOT 3x3', 1, 'a', 'b', 3, 4, 0, 0, "
                            "1, 'completed'), ('Ann', 'DOT 3x3', 1, 'a', 'b', 3, 4, 0, 0, 1, "
                            "'completed'), ('Ann', 'BOX 3x3', 2, 'c', 'd', 1, 0, 0, 0, 1, 'left');"
                            "PRAGMA user_version = 1;")
                               .c_str(),
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
    {
        GameStore store;
        testing::internal::CaptureStdout();
        ASSERT_TRUE(store.openStore(docs.path, test::resources() + "/dottodot.sqlite", seedSql()));
        testing::internal::GetCapturedStdout();
        ASSERT_FALSE(store.inMemory());
        EXPECT_EQ(store.plays("Ann").size(), 3u);
        store.recordPlay({"Ann", "DOT 4x4", 5, "e", "f", 2, 1, 1, 0, true, "left"});
        store.addCompletion({"Ann", "DOT 4x4", 5, "g", "h", 2, 7, 0, 0, true, "completed"}, 10);
        EXPECT_EQ(store.readScore("Ann"), 30);
    }
    EXPECT_EQ(query(save, "PRAGMA user_version"), GameStore::kSchemaVersion);
    EXPECT_EQ(query(save, "SELECT count(*) FROM play"), 5);
    EXPECT_EQ(query(save, "SELECT count(DISTINCT uid) FROM play"), 5);
    EXPECT_EQ(query(save,
                    "SELECT count(*) FROM play WHERE length(uid) = 32 AND "
                    "uid NOT GLOB '*[^0-9a-f]*'"),
              5);
    std::set<std::string> ids;
    for (int i = 0; i < 1000; ++i) ids.insert(newPlayId());
    EXPECT_EQ(ids.size(), 1000u);
}

// A play's mistakes survive the held-writes file, and a file an earlier version wrote (plays
// without them) still lands, its plays as never counted; a count that cannot be one leaves the
// file alone.
TEST(HeldWrites, APlaysMistakesAreHeldAndAnEarlierFilesPlaysStillLand) {
    Game game;
    game.start();
    {
        OtherProgram other(game.save, true);
        testing::internal::CaptureStderr();
        game.open(1);
        const auto& first = game.kind->puzzle(1)[0];
        // A wrong line not in the pattern, closed again, then the pattern.
        int a = first.a, b = 0;
        for (int c = 1; c <= 9 && b == 0; ++c) {
            bool used = c == a;
            for (const auto& s : game.kind->puzzle(1)) used |= s.same({a, c});
            if (!used && std::abs((c - 1) % 3 - (a - 1) % 3) <= 1 &&
                std::abs((c - 1) / 3 - (a - 1) / 3) <= 1)
                b = c;
        }
        ASSERT_NE(b, 0);
        game.segment(a, b);
        for (auto* o : test::onScreen(game.h.rt))
            if (o->kind() == DisplayObject::Kind::Image &&
                static_cast<ImageObj*>(o)->path() == "close.png") {
                Vec2 m = stagePosition(*o);
                game.h.tap(m.x, m.y);
                break;
            }
        for (const auto& s : game.kind->puzzle(1)) game.segment(s.a, s.b);
        game.h.advance(Runtime::kFrameMs);
        game.h.advance(2500);
        shutDown(game.h.g);
        testing::internal::GetCapturedStderr();
    }
    ASSERT_EQ(heldFiles(game.h.g.files.documentsDir).size(), 1u);
    const std::string dir = game.h.g.files.documentsDir;
    // Beside it, one an earlier version wrote, and one whose count is no number.
    ASSERT_TRUE(Files::writeAll(dir + "/dottodot.sqlite.held-earlier",
                                "quorvel held writes 1\n"
                                "play\tu-earlier\t10\tAnn\tDOT 3x3\t2\ta\tb\t3\t4\t1\t0\t1\t"
                                "completed\nend\n"));
    const std::string bad =
        "quorvel held writes 1\n"
        "play\tu-bad\t0\tAnn\tDOT 3x3\t2\ta\tb\t3\t4\t1\t0\t1\tleft"
        "\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t-1\nend\n";
    ASSERT_TRUE(Files::writeAll(dir + "/dottodot.sqlite.held-bad", bad));
    GameStore next;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ASSERT_TRUE(next.openStore(dir, test::resources() + "/dottodot.sqlite", seedSql()));
    std::string err = testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    EXPECT_NE(err.find("held-bad: not a held-writes file this game can read"), std::string::npos)
        << err;
    EXPECT_EQ(Files::readAll(dir + "/dottodot.sqlite.held-bad"), bad);
    EXPECT_EQ(query(game.save, "SELECT count(*) FROM play"), 2);
    EXPECT_EQ(query(game.save, "SELECT wrong_lines FROM play WHERE uid = 'u-earlier'"), 1);
    EXPECT_EQ(query(game.save,
                    "SELECT count(*) FROM play WHERE uid = 'u-earlier' AND "
                    "missing_lines IS NULL AND shifted IS NULL"),
              1);
    const std::string mine = "FROM play WHERE uid <> 'u-earlier'";
    EXPECT_EQ(query(game.save, "SELECT wrong_lines " + mine), 1);
    EXPECT_EQ(query(game.save,
                    "SELECT wrong_length + missed_diagonal + shifted + mirrored + rotated + "
                    "other_wrong " +
                        mine),
              1);
    EXPECT_EQ(query(game.save, "SELECT missing_lines " + mine), 0);
    EXPECT_EQ(query(game.save, "SELECT score FROM player WHERE name = 'Ann'"), 19);
}

// A write made inside a caller's own transaction (a tool adding many rows at once) nests in it:
// neither undoes the other.
TEST(HeldWrites, AWriteInsideACallersTransactionLeavesThatTransactionAlone) {
    Game game;
    game.start();
    sqlite3* db = game.h.store.handleForTests();
    ASSERT_EQ(
        sqlite3_exec(db, "BEGIN; INSERT INTO player VALUES ('Bo', '7')", nullptr, nullptr, nullptr),
        SQLITE_OK);
    EXPECT_TRUE(game.h.store.addPlayer("Cy"));
    game.h.store.addCompletion({"Ann", "DOT 3x3", 1, "a", "b", 3, 4, 0, 0, true, "completed"}, 10);
    ASSERT_EQ(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_FALSE(game.h.store.hasKeptWrites());
    EXPECT_EQ(query(game.save, "SELECT count(*) FROM player"), 3);
    EXPECT_EQ(query(game.save, "SELECT score FROM player WHERE name = 'Ann'"), 10);
}

}  // namespace
}  // namespace qv
