// The save's check at opening and its automatic backup, timed over a save of 10,000 plays, side
// by side with the floor: the same work done with plain SQLite calls in one go (PRAGMA
// quick_check with no limit, one sqlite3_backup_step of every page).
//   quorvel_save_bench RESOURCES [PLAYS [RUNS]]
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
#include "store/save_guard.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Takes its own copy because sorting reorders it. An even count gives the upper of the two middle
// values: 4 timings give index 2, the default 21 give index 10. With no timings the result is 0.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The emptiness test comes first because max_element over nothing returns the end iterator, which
// must not be dereferenced.
double most(const std::vector<double>& v) {
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

// Runs every statement in the string to its end and discards the rows, since no callback is
// passed. The error text is allocated by SQLite, so sqlite3_free has to release it.
bool exec(sqlite3* db, const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) == SQLITE_OK) return true;
    std::cerr << (err ? err : "error") << "\n";
    sqlite3_free(err);
    return false;
}

void clearBackups(const std::string& dir) {
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".backup-") != std::string::npos)
            fs::remove(e.path());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: quorvel_save_bench RESOURCES [PLAYS [RUNS]]\n");
        return 2;
    }
    const std::string resources = argv[1];
    const int plays = argc > 2 ? std::atoi(argv[2]) : 10000;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 21;
    // The process id keeps two runs going at once out of each other's folder.
    const std::string dir =
        fs::temp_directory_path() / ("quorvel-save-bench." + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string save = dir + "/dottodot.sqlite";
    fs::copy_file(resources + "/dottodot.sqlite", save);
    {
        sqlite3* db = nullptr;
        sqlite3_open(save.c_str(), &db);
        // Row i fixes every column, so each run fills the same save. For i = 57: kind DOT 5x5 (57
        // % 5 = 2), puzzle 21, started one day back plus 57 seconds, 77 seconds long, 6 correct
        // lines and 0 wrong. Counting from 0 to plays - 1 gives exactly that many rows for a
        // positive count.
        bool ok = exec(db,
                       "INSERT INTO player VALUES ('Ann', '0');"
                       "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE "
                       "i < " +
                           std::to_string(plays - 1) +
                           ") INSERT INTO play (player, kind, puzzle, started, ended, seconds, "
                           "correct_lines, wrong_lines, memory_seconds, outline, result) SELECT "
                           "'Ann', CASE i % 5 WHEN 0 THEN 'DOT 3x3' "
                           "WHEN 1 THEN 'DOT 4x4' WHEN 2 THEN 'DOT 5x5' WHEN 3 THEN 'BOX 3x3' "
                           "ELSE 'BOX 4x4' END, 1 + i % 37, strftime('%Y-%m-%dT%H:%M:%SZ', "
                           "1772355600 - (i % 56) * 86400 + i % 3600, 'unixepoch'), '', 20 + "
                           "i % 90, 5 + i % 4, i % 3, 0, 1, 'completed' FROM n");
        sqlite3_close(db);
        if (!ok) return 1;
    }
    // Read in blocks and appended by length, so zero bytes survive. A file that can't be opened
    // leaves the seed empty.
    const std::string seed = [&] {
        FILE* f = std::fopen((resources + "/dottodot.sql").c_str(), "rb");
        std::string s;
        char buf[4096];
        for (size_t n; f != nullptr && (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
            s.append(buf, n);
        if (f != nullptr) std::fclose(f);
        return s;
    }();

    // The check, as the game runs it when it opens the save, and the floor's full check.
    std::vector<double> check, floorCheck, open;
    // Each pass opens new connections, so no page cached by an earlier one shortens the next
    // check. Opening and closing them stays outside the clock.
    for (int i = 0; i < runs; ++i) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(save.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        auto t = Clock::now();
        std::string damage = qv::saveDamage(db);
        check.push_back(msSince(t));
        sqlite3_close(db);
        if (!damage.empty()) return 1;

        sqlite3_open_v2(save.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        t = Clock::now();
        exec(db, "PRAGMA quick_check");
        floorCheck.push_back(msSince(t));
        sqlite3_close(db);

        qv::GameStore store;
        // The old buffer has to be put back after the call; until then everything written to cout
        // is dropped.
        auto* out = std::cout.rdbuf(nullptr);  // its first-run lines, not wanted here
        t = Clock::now();
        store.openStore(dir, resources + "/dottodot.sqlite", seed);
        open.push_back(msSince(t));
        std::cout.rdbuf(out);
    }

    // A backup from request to the copy in place; the frame loop's own share of it (the
    // request); the longest score write made while backups run, against one with none running.
    std::vector<double> backup, request, floorBackup;
    for (int i = 0; i < runs; ++i) {
        clearBackups(dir);
        qv::SaveBackups b(save);
        auto t = Clock::now();
        b.request(1772355600000 + i * 1000LL);
        // The clock isn't restarted after this reading, so the backup figure below includes the
        // request as well as the wait.
        request.push_back(msSince(t));
        b.wait();
        backup.push_back(msSince(t));
        if (b.made() != 1) {
            std::cerr << "no backup was made\n";
            return 1;
        }

        sqlite3* src = nullptr;
        sqlite3* dst = nullptr;
        sqlite3_open_v2(save.c_str(), &src, SQLITE_OPEN_READONLY, nullptr);
        std::string out = dir + "/floor.sqlite";
        fs::remove(out);
        t = Clock::now();
        // Creating and closing the target file both count toward the floor, while opening the
        // source does not.
        sqlite3_open(out.c_str(), &dst);
        sqlite3_backup* bk = sqlite3_backup_init(dst, "main", src, "main");
        // A page count of -1 copies all remaining pages in a single step. The backup must be
        // finished before either connection closes, or sqlite3_close refuses with a busy result.
        sqlite3_backup_step(bk, -1);
        sqlite3_backup_finish(bk);
        sqlite3_close(dst);
        floorBackup.push_back(msSince(t));
        sqlite3_close(src);
        fs::remove(out);
    }

    std::vector<double> writeIdle, writeDuring;
    {
        qv::GameStore store;
        store.openFile(save);
        // Four writes per run, to match the four made in each pass of the loop below: 21 runs give
        // 84 timings on both sides.
        for (int i = 0; i < runs * 4; ++i) {
            auto t = Clock::now();
            store.writeScore("Ann", i);
            writeIdle.push_back(msSince(t));
        }
        for (int i = 0; i < runs; ++i) {
            clearBackups(dir);
            qv::SaveBackups b(save);
            b.request(1772355600000 + i * 1000LL);
            for (int k = 0; k < 4; ++k) {
                auto t = Clock::now();
                // i * 4 + k gives each write a different score: pass 2, write 3 stores 11.
                store.writeScore("Ann", i * 4 + k);
                writeDuring.push_back(msSince(t));
            }
            // Waited for outside the write timings, so this backup is over before the next pass
            // clears the copies.
            b.wait();
        }
    }
    // The size has to be read before the folder is deleted, as file_size throws on a missing file.
    const double kib = static_cast<double>(fs::file_size(save)) / 1024;
    fs::remove_all(dir);

    std::printf("save of %d plays (%.0f KiB), %d runs, medians:\n", plays, kib, runs);
    std::printf(
        "  check at opening (quick_check):   %.2f ms   floor (PRAGMA quick_check): %.2f ms\n",
        median(check), median(floorCheck));
    std::printf("  openStore, check included:        %.2f ms\n", median(open));
    std::printf("  backup, request to copy in place: %.2f ms   floor (one backup step): %.2f ms\n",
                median(backup), median(floorBackup));
    // The longest is printed beside the median because one slow request among many would leave the
    // median unmoved.
    std::printf("  the frame loop's share (request): %.3f ms (longest %.3f ms)\n", median(request),
                most(request));
    std::printf("  a score write, no backup running: %.2f ms (longest %.2f ms)\n",
                median(writeIdle), most(writeIdle));
    std::printf("  a score write, backup under way:  %.2f ms (longest %.2f ms)\n",
                median(writeDuring), most(writeDuring));
    return 0;
}
