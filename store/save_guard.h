// The save's guard: a check for damage when it opens, copies of it kept beside it, and the
// newest whole copy put back in its place when the save is found damaged.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct sqlite3;

namespace qv {

// SQLite's quick check of an open save: empty when it finds nothing wrong, else what is damaged
// ("database disk image is malformed", "file is not a database", its first complaint). A file
// that cannot be read just now (locked, busy) is not called damaged.
std::string saveDamage(sqlite3* db);

// A backup beside the save: "dottodot.sqlite.backup-20261224T033000Z".
struct BackupFile {
    std::string path;
    std::int64_t madeMs = 0;  // from its name, UTC
    long long plays = 0;      // rows of its play history (filled by newestWholeBackup)
};

// The backups of the save at savePath, oldest first, by the names this guard writes; temporary
// files, damaged copies set aside and anything else are not among them.
std::vector<BackupFile> listBackups(const std::string& savePath);

// The newest backup that opens as a whole save of this game; the damaged ones met on the way,
// newest first, in skipped.
std::optional<BackupFile> newestWholeBackup(const std::string& savePath,
                                            std::vector<std::string>* skipped = nullptr);

// What restoring a damaged save did; line is the one console line that says so.
struct Restore {
    bool restored = false;  // the backup now stands at the save's path
    std::string copy;       // else a whole backup the session may run on in memory (or empty)
    std::string line;
};

// The save at savePath is damaged (damage says how): put the newest whole backup in its place,
// the damaged file kept beside it as "dottodot.sqlite.damaged-STAMP". The save's path holds the
// damaged file or the whole copy at every moment, never neither.
Restore restoreDamagedSave(const std::string& savePath, const std::string& damage,
                           std::int64_t nowMs);

// For a save that was missing and started afresh: how to go back to the newest whole backup,
// as a console line, or empty when there is none.
std::string missingSaveAdvice(const std::string& savePath);

// The moment a backup's name stands for, "20261224T033000Z"; 0 when the text is none.
std::int64_t backupStampMs(const std::string& stamp);
std::string backupStamp(std::int64_t ms);

// Automatic backups of one save: at most one a day, and one after every 50 plays, the newest 3
// kept (and an older one holding more plays than any of them, so that a save started afresh
// cannot push a whole history out). Each copy is made with SQLite's online backup from a read-only
// connection of its own, written whole under a temporary name, checked, flushed and only then
// renamed into place; an older copy goes only once a newer whole one stands. On the desktop the
// work runs on a worker thread; in the browser (no threads) pump() does a few pages at a time from
// the frame loop.
class SaveBackups {
  public:
    static constexpr int kKept = 3;
    static constexpr long long kPlaysBetween = 50;
    static constexpr std::int64_t kDayMs = 24LL * 60 * 60 * 1000;

    explicit SaveBackups(std::string savePath);
    ~SaveBackups();  // stops a backup under way (its temporary file goes) and waits for it
    SaveBackups(const SaveBackups&) = delete;
    SaveBackups& operator=(const SaveBackups&) = delete;

    // Look whether a backup is due, and make it; nowMs is the wall clock (UTC) it is stamped
    // with. A request while one is under way is looked at once that one ends. Never waits.
    void request(std::int64_t nowMs);
    // The browser's frame loop: advance the work by a few pages. True when a backup has just
    // been put in place (the host then copies the folder to its storage).
    bool pump();
    // Tests and benchmarks: wait until nothing is under way or asked for.
    void wait();
    // Backups put in place since this guard was made.
    int made() const { return made_.load(); }

    class Job;  // one look-and-copy, in steps

  private:
    void worker();
    std::string savePath_;
    std::atomic<int> made_{0};
    std::mutex mu_;
    std::condition_variable cv_;
    std::optional<std::int64_t> asked_;  // a request not yet taken up
    std::atomic<bool> stop_{false};
    std::unique_ptr<Job> job_;  // the browser's job under way
#ifndef __EMSCRIPTEN__
    bool working_ = false;  // the worker is making a copy or looking whether one is due
    std::thread thread_;
#endif
};

}  // namespace qv
