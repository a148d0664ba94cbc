// One player's export and its import on another device, timed over a player of 10,000 plays,
// side by side with the floor: the same rows copied with plain SQLite from one file into the
// other in one statement, with no file in between.
//   quorvel_transfer_bench RESOURCES [PLAYS [RUNS]]
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "store/game_store.h"
#include "store/player_transfer.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace qv;

namespace {

// Takes the clock reading as the start mark; the steady clock cannot be set back, so the
// difference is never negative.
double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Takes a copy because sorting would reorder the caller's samples. With 11 runs it picks index 5,
// the sixth smallest; an even count gives the upper of the two middle values, and no runs at all
// give 0.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

bool exec(sqlite3* db, const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) == SQLITE_OK) return true;
    std::cerr << (err ? err : "error") << "\n";
    sqlite3_free(err);
    return false;
}

}  // namespace

// The sending database is built once and reused, while both receiving databases are copied afresh
// in each run, so every run does the same work. Setup stays outside the timed stretches.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: quorvel_transfer_bench RESOURCES [PLAYS [RUNS]]\n");
        return 2;
    }
    const std::string resources = argv[1];
    const int plays = argc > 2 ? std::atoi(argv[2]) : 10000;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 11;
    // The process id keeps benches running at the same time out of each other's files.
    const std::string dir =
        fs::temp_directory_path() / ("quorvel-transfer-bench." + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string home = dir + "/home.sqlite";
    fs::copy_file(resources + "/dottodot.sqlite", home);
    {
        sqlite3* db = nullptr;
        sqlite3_open(home.c_str(), &db);
        // The recursive query counts i from 0 to PLAYS - 1, and its first row comes before any
        // test, so PLAYS must be at least 1. Row 38, for example, is DOT 3x3 puzzle 2, started 38
        // minutes before row 0, 58 seconds long, with 7 correct and 2 wrong lines. The random uid
        // keeps the rows distinct.
        bool ok = exec(db,
                       "INSERT INTO player VALUES ('Ann', '1234');"
                       "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE "
                       "i < " +
                           std::to_string(plays - 1) +
                           ") INSERT INTO play (player, kind, puzzle, started, ended, seconds, "
                           "correct_lines, wrong_lines, memory_seconds, outline, result, uid) "
                           "SELECT 'Ann', CASE i % 2 WHEN 0 THEN 'DOT 3x3' ELSE 'BOX 4x4' END, "
                           "1 + i % 37, strftime('%Y-%m-%dT%H:%M:%SZ', 1772355600 - i * 60, "
                           "'unixepoch'), strftime('%Y-%m-%dT%H:%M:%SZ', 1772355630 - i * 60, "
                           "'unixepoch'), 20 + i % 90, 5 + i % 4, i % 3, 0, 1, 'completed', "
                           "lower(hex(randomblob(16))) FROM n");
        sqlite3_close(db);
        if (!ok) return 1;
    }
    std::vector<double> exportMs, importMs, floorMs;
    size_t bytes = 0;
    for (int r = 0; r < runs; ++r) {
        const std::string clinic = dir + "/clinic.sqlite";
        // copy_file refuses to overwrite, so the previous run's copy has to go first; on the first
        // run there is nothing to remove, which is no error.
        fs::remove(clinic);
        fs::copy_file(resources + "/dottodot.sqlite", clinic);
        GameStore from, to;
        from.openFile(home);
        to.openFile(clinic);
        // Called before the clock starts, with the results dropped, so their cost is not counted
        // in the export or the import.
        from.deviceId();
        to.deviceId();
        auto t = Clock::now();
        std::string why;
        auto file = from.exportPlayer("Ann", &why);
        std::string text = file ? writePlayerFile(*file) : "";
        exportMs.push_back(msSince(t));
        bytes = text.size();
        t = Clock::now();
        auto back = readPlayerFile(text, &why);
        auto result = back ? to.importPlayer(*back, "Ann") : GameStore::ImportResult{};
        importMs.push_back(msSince(t));
        // The receiving copy is new in each run, so all the plays must count as new; a partial
        // import would give a time that means nothing.
        if (!result.done || result.newPlays != static_cast<size_t>(plays)) {
            std::cerr << "the import did not take every play: " << why << "\n";
            return 1;
        }
        // The floor: the same rows straight from one file into the other.
        const std::string bare = dir + "/bare.sqlite";
        fs::remove(bare);
        fs::copy_file(resources + "/dottodot.sqlite", bare);
        sqlite3* db = nullptr;
        sqlite3_open(bare.c_str(), &db);
        t = Clock::now();
        // WHERE true is needed: without it SQLite's parser would take ON CONFLICT for a join's ON.
        // SELECT * relies on both files having the same column order, which holds as both start
        // from the same resource file.
        exec(db,
             "ATTACH '" + home +
                 "' AS src; BEGIN; INSERT INTO player SELECT name, score FROM src.player; "
                 "INSERT INTO play SELECT * FROM src.play WHERE true ON CONFLICT (uid) DO NOTHING; "
                 "COMMIT; DETACH src");
        floorMs.push_back(msSince(t));
        sqlite3_close(db);
    }
    fs::remove_all(dir);
    std::printf("plays %d, file %zu bytes, runs %d (medians)\n", plays, bytes, runs);
    std::printf("export (read and written as text): %.1f ms\n", median(exportMs));
    std::printf("import (read, checked, merged, committed): %.1f ms\n", median(importMs));
    std::printf("floor (one INSERT ... SELECT across two files): %.1f ms\n", median(floorMs));
    return 0;
}
