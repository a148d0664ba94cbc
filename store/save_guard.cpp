/*
 * Finds damage in a SQLite save, keeps dated copies beside it and puts the newest whole one back
 * when the save is damaged. For a backup, request() leaves a moment in asked_, and the worker
 * thread, or pump() in the browser, hands it to a Job that copies, checks, flushes, renames and
 * then prunes. For a restore, openDamaged() calls restoreDamagedSave() and falls back to a
 * database in memory when the file cannot be replaced. Both paths rest on file names: the stamp
 * gives a copy's age, and a ".tmp-PID" ending marks unfinished work that a later run clears. mu_
 * guards asked_ and working_, and copying runs outside it.
 */
#include "store/save_guard.h"

#include <dirent.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <iostream>

#include "store/game_store.h"
#include "store/store_detail.h"

namespace qv {

namespace {

// "a/b.sqlite" gives "a", "/b.sqlite" gives "/" and a bare "b.sqlite" gives ".", so the result can
// always be opened as a folder.
std::string folderOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Sorted because readdir promises no order. A folder that cannot be opened looks like an empty
// one, so callers then find no backups and no leftovers.
std::vector<std::string> namesIn(const std::string& dir) {
    std::vector<std::string> out;
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return out;
    while (dirent* e = ::readdir(d)) out.emplace_back(e->d_name);
    ::closedir(d);
    std::sort(out.begin(), out.end());
    return out;
}

// True only when both the flush and the close succeed, since a late write error may be reported by
// either. Callers must not rename the file into place on false.
bool syncFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

// Best effort: by now the rename has been done, so a failure here is not reported.
void syncFolder(const std::string& dir) {
    int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d < 0) return;
    ::fsync(d);  // the new name lasts too
    ::close(d);
}

// A temporary file of this guard: "<save>.backup-STAMP.tmp-PID" (and its journal) or
// "<save>.restore.tmp-PID". The process that wrote it, or 0 when the name is none of these.
long tempOwner(const std::string& name, const std::string& base) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The save itself and its finished backups pass or fail here, but without ".tmp-" they still
    // end as 0.
    if (name.rfind(base + ".backup-", 0) != 0 && name.rfind(base + ".restore", 0) != 0) return 0;
    auto at = name.find(".tmp-");
    if (at == std::string::npos) return 0;
    long pid = 0;
    // Reading stops at the first character that is no digit, so a name ending in
    // ".tmp-412-journal" yields 412, the same owner as its database.
    for (size_t i = at + 5; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i)
        pid = pid * 10 + (name[i] - '0');
    return pid > 0 ? pid : 0;
}

// Temporary files left by a backup or a restore cut short (the game killed, the power gone)
// are no copy of anything: they go, unless a running game may still be writing them (its
// process is there, and the file is younger than any copy takes; an hour is far past that).
void removeLeftovers(const std::string& savePath) {
    const std::string dir = folderOf(savePath), base = nameOf(savePath);
    for (const auto& n : namesIn(dir)) {
        long pid = tempOwner(n, base);
        if (pid == 0) continue;
        const std::string path = dir + "/" + n;
        struct stat st {};
        // The age limit is needed beside the process check because process numbers are used again:
        // an unrelated program with the old number would otherwise keep the file for good. When
        // stat fails, the file counts as not fresh.
        bool fresh = ::stat(path.c_str(), &st) == 0 && std::time(nullptr) - st.st_mtime < 3600;
        // Signal 0 sends nothing and only asks whether the process exists; EPERM means it exists
        // under another user. A file with this process's own number is taken as left by an earlier
        // one, so this must run before the caller creates its own temporary file.
        bool alive =
            pid != ::getpid() && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
        if (!alive || !fresh) ::unlink(path.c_str());
    }
}

// Read-only, so a missing file is not created. Opening does not yet read the content, so a file
// that is no database may still open here and fail at its first query. The caller closes the
// result.
sqlite3* openReading(const std::string& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite usually hands back a connection even when opening fails, and it has to be closed
        // all the same.
        sqlite3_close(db);
        return nullptr;
    }
    // Waits up to 250 ms for a lock held by another connection before a query gives up as busy.
    sqlite3_busy_timeout(db, 250);
    return db;
}

// First column of the first row. A failed query and a NULL, such as max() over an empty table,
// both give 0, so callers who must tell failure from zero pass ok.
long long oneNumber(sqlite3* db, const char* sql, bool* ok = nullptr) {
    sqlite3_stmt* s = nullptr;
    long long v = 0;
    bool got =
        sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW;
    if (got) v = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    if (ok != nullptr) *ok = got;
    return v;
}

bool hasGameTables(sqlite3* db) {
    bool ok = false;
    long long n = oneNumber(db,
                            "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND "
                            "lower(name) IN ('setting', 'player')",
                            &ok);
    // Without ok, an unreadable schema would look the same as a database that lacks the tables;
    // both make the answer false.
    return ok && n == 2;
}

bool hasPlays(sqlite3* db) {
    return oneNumber(db,
                     "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND "
                     "lower(name) = 'play'") == 1;
}

// What a backup is compared by: the newest play's row and the players with their scores.
struct Facts {
    bool ok = false;
    long long lastPlay = 0, plays = 0, players = 0;
    // Running hash over the players' names and scores, so a changed score or a renamed player
    // shows even when no play was added.
    std::uint64_t digest = 1469598103934665603ULL;
};

// ok stays false for a null connection, absent game tables or any query that fails part way, so
// half-read facts are never taken for a real comparison. A save without a play table is still
// valid, with lastPlay 0.
Facts factsOf(sqlite3* db) {
    Facts f;
    if (db == nullptr || !hasGameTables(db)) return f;
    bool ok = true;
    if (hasPlays(db)) {
        f.lastPlay = oneNumber(db, "SELECT coalesce(max(rowid), 0) FROM play", &ok);
        if (!ok) return f;
    }
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name, score FROM player ORDER BY rowid", -1, &s, nullptr) !=
        SQLITE_OK)
        return f;
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        ++f.players;
        for (int c = 0; c < 2; ++c) {
            const unsigned char* t = sqlite3_column_text(s, c);
            int n = sqlite3_column_bytes(s, c);
            // Each byte is mixed in and then multiplied, so the order of the bytes counts as well
            // as their values. A NULL cell has length 0, so its null pointer is not read.
            for (int i = 0; i < n; ++i) f.digest = (f.digest ^ t[i]) * 1099511628211ULL;
            f.digest = (f.digest ^ 0x1F) * 1099511628211ULL;  // the cells stay apart
        }
    }
    sqlite3_finalize(s);
    // Only SQLITE_DONE means every row was seen; a busy or damaged page ends the loop too, and the
    // digest would then cover just some of the players.
    f.ok = rc == SQLITE_DONE;
    return f;
}

// A copy that opens, passes the quick check and has the game's tables; its play count.
std::optional<long long> wholeCopy(const std::string& path) {
    sqlite3* db = openReading(path);
    if (db == nullptr) return std::nullopt;
    std::optional<long long> out;
    // The damage check comes first. A play table that is absent counts as 0 plays, but one that
    // cannot be counted makes the copy unfit, as nullopt.
    if (saveDamage(db).empty() && hasGameTables(db)) {
        bool ok = true;
        long long n = hasPlays(db) ? oneNumber(db, "SELECT count(*) FROM play", &ok) : 0;
        if (ok) out = n;
    }
    sqlite3_close(db);
    return out;
}

// "2026-12-20 08:15 UTC"
std::string whenText(std::int64_t ms) {
    return detail::utcText(ms, "%Y-%m-%d %H:%M UTC");
}

std::string ageText(std::int64_t nowMs, std::int64_t madeMs) {
    // Whole days, rounded down: 47 hours is "1 day old".
    std::int64_t days = (nowMs - madeMs) / SaveBackups::kDayMs;
    if (days < 1) return "less than a day old";
    return std::to_string(days) + (days == 1 ? " day old" : " days old");
}

std::string playsText(long long n) {
    return std::to_string(n) + (n == 1 ? " play" : " plays");
}

// The whole database at from copied into a new file at to, checked and flushed; false (and
// nothing at to) when any of it failed.
bool copyDatabase(sqlite3* from, const std::string& to, std::string* why) {
    sqlite3* dst = nullptr;
    bool ok = sqlite3_open_v2(to.c_str(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                              nullptr) == SQLITE_OK;
    // The target is deleted if anything fails, so it needs no rollback journal, and none is left
    // beside it.
    if (ok) sqlite3_exec(dst, "PRAGMA journal_mode = OFF", nullptr, nullptr, nullptr);
    sqlite3_backup* b = ok ? sqlite3_backup_init(dst, "main", from, "main") : nullptr;
    // -1 copies all remaining pages in one call, so this blocks until the end; Job takes small
    // steps instead.
    int rc = b != nullptr ? sqlite3_backup_step(b, -1) : SQLITE_ERROR;
    if (b != nullptr) sqlite3_backup_finish(b);
    ok = rc == SQLITE_DONE && saveDamage(dst).empty();
    if (!ok && why != nullptr) *why = dst != nullptr ? sqlite3_errmsg(dst) : sqlite3_errstr(rc);
    sqlite3_close(dst);
    // Flushed after the connection is closed, so that everything SQLite wrote is covered before
    // the caller renames the file over the save.
    if (ok && !syncFile(to)) {
        ok = false;
        if (why != nullptr) *why = std::strerror(errno);
    }
    if (!ok) ::unlink(to.c_str());
    return ok;
}

// SQLite's complaint on one console line, without its banner.
std::string oneLine(std::string text) {
    const std::string banner = "*** in database main ***";
    if (auto at = text.find(banner); at != std::string::npos) text.erase(at, banner.size());
    std::string out;
    for (char c : text) {
        if (c == '\n' || c == '\r') {
            // A line break becomes "; " only after some text, so blank lines and the break after
            // the banner add nothing: "a\n\nb" gives "a; b".
            if (!out.empty() && out.back() != ' ') out += "; ";
        } else {
            out += c;
        }
    }
    while (!out.empty() && (out.back() == ' ' || out.back() == ';')) out.pop_back();
    while (!out.empty() && (out.front() == ' ' || out.front() == ';')) out.erase(0, 1);
    // Never empty, because saveDamage() uses an empty string to mean that nothing was found.
    return out.empty() ? "damaged" : out;
}

}  // namespace

std::string saveDamage(sqlite3* db) {
    sqlite3_stmt* s = nullptr;
    // The argument 1 stops the check at its first complaint, which is enough to call the save
    // damaged.
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &s, nullptr);
    std::string out;
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(s);
        if (rc == SQLITE_ROW) {
            const unsigned char* t = sqlite3_column_text(s, 0);
            std::string first = t != nullptr ? reinterpret_cast<const char*>(t) : "";
            if (first != "ok") out = oneLine(first);
        }
    }
    sqlite3_finalize(s);
    // The check itself may fail before giving a row. Only the two codes that speak of the file's
    // content count as damage; busy, locked or input/output errors leave the result empty, so a
    // passing lock does not set off a restore.
    if (out.empty() && rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE) {
        // The low byte of an extended code is the primary code, so every finer variant of
        // SQLITE_CORRUPT is matched too.
        int primary = sqlite3_extended_errcode(db) & 0xFF;
        if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) out = sqlite3_errmsg(db);
    }
    return out;
}

std::string backupStamp(std::int64_t ms) {
    return detail::utcText(ms, "%Y%m%dT%H%M%SZ");
}

std::int64_t backupStampMs(const std::string& s) {
    // Exactly YYYYMMDDTHHMMSSZ.
    if (s.size() != 16 || s[8] != 'T' || s[15] != 'Z') return 0;
    for (size_t i = 0; i < 15; ++i)
        if (i != 8 && (s[i] < '0' || s[i] > '9')) return 0;
    auto num = [&](size_t at, size_t n) { return std::stoi(s.substr(at, n)); };
    std::tm tm{};
    tm.tm_year = num(0, 4) - 1900;
    tm.tm_mon = num(4, 2) - 1;
    tm.tm_mday = num(6, 2);
    tm.tm_hour = num(9, 2);
    tm.tm_min = num(11, 2);
    tm.tm_sec = num(13, 2);
    std::time_t t = timegm(&tm);
    // timegm turns impossible dates into real ones: "20260230T000000Z" becomes 2 March. Writing
    // the moment out again then gives another text, and the stamp is refused. Moments at or before
    // 1970 are refused as well, since 0 means no stamp.
    if (t <= 0 || backupStamp(static_cast<std::int64_t>(t) * 1000) != s) return 0;
    return static_cast<std::int64_t>(t) * 1000;
}

// Only the name and the file type are looked at, so a damaged copy is listed too; plays stays 0
// until newestWholeBackup() fills it.
std::vector<BackupFile> listBackups(const std::string& savePath) {
    std::vector<BackupFile> out;
    const std::string dir = folderOf(savePath), prefix = nameOf(savePath) + ".backup-";
    for (const auto& n : namesIn(dir)) {
        if (n.rfind(prefix, 0) != 0) continue;
        std::int64_t ms = backupStampMs(n.substr(prefix.size()));
        if (ms == 0) continue;  // a temporary file, or not ours
        struct stat st {};
        std::string path = dir + "/" + n;
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        out.push_back({path, ms, 0});
    }
    std::sort(out.begin(), out.end(),
              [](const BackupFile& a, const BackupFile& b) { return a.madeMs < b.madeMs; });
    return out;
}

std::optional<BackupFile> newestWholeBackup(const std::string& savePath,
                                            std::vector<std::string>* skipped) {
    auto all = listBackups(savePath);
    // The list is oldest first, so it is walked from the back. Each copy is opened and checked in
    // turn, and the search ends at the first whole one, leaving older ones unread.
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if (auto plays = wholeCopy(it->path)) {
            BackupFile b = *it;
            b.plays = *plays;
            return b;
        }
        if (skipped != nullptr) skipped->push_back(it->path);
    }
    return std::nullopt;
}

// Works in a fixed order: choose a whole backup, copy it to a temporary file, give the damaged
// file a second name, then rename the copy over the save. Every step after the choice depends on
// ok, so a failed copy leaves the save's name untouched.
Restore restoreDamagedSave(const std::string& savePath, const std::string& damage,
                           std::int64_t nowMs) {
    Restore r;
    removeLeftovers(savePath);
    std::vector<std::string> skipped;
    auto best = newestWholeBackup(savePath, &skipped);
    std::string head = savePath + ": the save is damaged (" + damage + ")";
    std::string skippedText;
    for (const auto& s : skipped) skippedText += ". The backup " + s + " is damaged too";
    if (!best) {
        r.line = head +
                 " and there is no whole backup beside it; the file is left as it is and this "
                 "session keeps its changes in memory" +
                 skippedText;
        return r;
    }
    // How much the damaged file still shows, to say how much the copy lacks.
    long long shown = 0;
    if (sqlite3* db = openReading(savePath)) {
        bool ok = false;
        // The highest row number and the row count are asked for separately, as damage may spoil
        // one and not the other; the larger wins. With a highest row of 200, 180 rows readable and
        // 150 plays in the backup, the line says about 50 of 200 are lost. If neither can be read,
        // no number is given.
        long long last = oneNumber(db, "SELECT max(rowid) FROM play", &ok);
        if (ok) shown = last;
        long long n = oneNumber(db, "SELECT count(*) FROM play", &ok);
        if (ok) shown = std::max(shown, n);
        sqlite3_close(db);
    }
    const std::string dir = folderOf(savePath);
    // In the save's own folder, because a rename replaces a file in one step only within one file
    // system.
    const std::string tmp = savePath + ".restore.tmp-" + std::to_string(::getpid());
    std::string kept = savePath + ".damaged-" + backupStamp(nowMs);
    // Two restores in the same second would get the same name, so "-2", "-3" and so on are tried
    // until one is free and no earlier damaged file is overwritten.
    for (int i = 2; ::access(kept.c_str(), F_OK) == 0; ++i)
        kept = savePath + ".damaged-" + backupStamp(nowMs) + "-" + std::to_string(i);
    std::string why;
    bool ok = false;
    if (sqlite3* from = openReading(best->path)) {
        ok = copyDatabase(from, tmp, &why);
        sqlite3_close(from);
    }
    // The damaged file first gets its second name, then the copy takes the save's name in one
    // step; a file system without hard links moves it instead.
    bool moved = false;
    // A hard link adds a name without taking the first away, so the save's path still holds the
    // damaged file until the copy replaces it.
    if (ok && ::link(savePath.c_str(), kept.c_str()) != 0) {
        ok = moved = ::rename(savePath.c_str(), kept.c_str()) == 0;
        if (!ok) why = std::strerror(errno);
    }
    // A journal beside the damaged file belongs to it, never to the copy that takes its name.
    for (const char* side : {"-journal", "-wal", "-shm"})
        if (ok && ::access((savePath + side).c_str(), F_OK) == 0)
            ::rename((savePath + side).c_str(), (kept + side).c_str());
    if (ok && ::rename(tmp.c_str(), savePath.c_str()) != 0) {
        ok = false;
        why = std::strerror(errno);
        if (moved) ::rename(kept.c_str(), savePath.c_str());  // the save's name never stays empty
    }
    ::unlink(tmp.c_str());
    const std::string copyText = "the backup of " + whenText(best->madeMs) + " (" +
                                 ageText(nowMs, best->madeMs) + ", " + playsText(best->plays) + ")";
    std::string lost = shown > best->plays
                           ? "the plays made after that backup are lost (about " +
                                 std::to_string(shown - best->plays) + " of the damaged file's " +
                                 std::to_string(shown) + ")"
                           : "the plays made after that backup are lost";
    if (!ok) {
        // Set only on this path: it tells openDamaged() that a whole backup exists and can be
        // loaded into memory.
        r.copy = best->path;
        r.line = head + " and " + copyText + " could not be put in its place (" + why +
                 "); this session runs in memory from that backup and keeps nothing; " + lost +
                 ". To restore it, close the game and copy " + best->path + " to " + savePath +
                 skippedText;
        return r;
    }
    syncFolder(dir);
    r.restored = true;
    r.line = head + "; it was replaced by " + copyText + ": " + lost +
             ". The damaged file is kept as " + kept + skippedText;
    return r;
}

// Only gives advice and changes no file: the new save may already be in use, so going back is left
// to the player.
std::string missingSaveAdvice(const std::string& savePath) {
    auto best = newestWholeBackup(savePath);
    if (!best) return "";
    return savePath + " was missing, so a new save was started. The newest whole backup (" +
           whenText(best->madeMs) + ", " + playsText(best->plays) + ") is " + best->path +
           ": to go back to it, close the game and copy it to " + savePath;
}

// ---- Opening a damaged save ----

bool GameStore::openDamaged(const std::string& path, const std::string& damage,
                            const std::string& seedSql) {
    // The result tells the caller where the session lives: true means db_ is open on the restored
    // file, false means it runs in memory and nothing reaches the save.
    std::int64_t now =
        wallClockMs ? wallClockMs() : static_cast<std::int64_t>(std::time(nullptr)) * 1000;
    Restore r = restoreDamagedSave(path, damage, now);
    std::cerr << r.line << "\n";
    if (r.restored) {
        // The copy in place goes through the checks of any save as the caller opens it.
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
            return true;
        sqlite3_close(db_);
        db_ = nullptr;
        openMemory(seedSql);
        return false;
    }
    if (!r.copy.empty()) {
        // The best copy there is, read into memory: the session shows the whole of it.
        sqlite3* from = openReading(r.copy);
        // sqlite3_open on ":memory:" gives an empty database, which the backup below fills page by
        // page from the file.
        bool ok = from != nullptr && sqlite3_open(":memory:", &db_) == SQLITE_OK;
        if (ok) {
            sqlite3_backup* b = sqlite3_backup_init(db_, "main", from, "main");
            ok = b != nullptr && sqlite3_backup_step(b, -1) == SQLITE_DONE;
            sqlite3_backup_finish(b);
        }
        sqlite3_close(from);
        // Runs on the copy in memory after the backup's own connection is closed, so the backup
        // file keeps its content.
        if (ok && migrate(db_) == SQLITE_OK) {
            inMemory_ = true;
            return false;
        }
        // A half-filled or unmigrated database is dropped before openMemory() starts a fresh one
        // in db_.
        sqlite3_close(db_);
        db_ = nullptr;
    }
    openMemory(seedSql);
    return false;
}

// ---- One backup, in steps ----

class SaveBackups::Job {
  public:
    // NotDue also covers a save that cannot be read as one of this game's. Anything but Running is
    // final.
    enum class Status { Running, Made, NotDue, Failed };
    Job(std::string savePath, std::int64_t nowMs) : save_(std::move(savePath)), now_(nowMs) {}
    // A job dropped half way, at shutdown for example, closes its connections and deletes its
    // temporary file here.
    ~Job() { abandon(); }

    // The first call also decides whether a backup is due. The caller must stop at the first
    // status other than Running, because backup_ is null from then on.
    Status step(int pages) {
        if (!started_) {
            started_ = true;
            if (!begin()) return done_;
        }
        int rc = sqlite3_backup_step(backup_, pages);
        // Busy or locked means the game is using the save; nothing is lost, and the next step
        // tries the same pages again.
        if (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED) return Status::Running;
        if (rc != SQLITE_DONE) return fail(sqlite3_errstr(rc));
        return finish();
    }

  private:
    // False means there is nothing to step, with the reason in done_. The order matters: leftovers
    // go before this job creates a file of its own, and the due check comes before any file is
    // created.
    bool begin() {
        removeLeftovers(save_);
        source_ = openReading(save_);
        Facts now = factsOf(source_);
        if (!now.ok) {
            done_ = Status::NotDue;  // not a save to copy (the game says why when it opens it)
            return false;
        }
        auto all = listBackups(save_);
        bool due = false;
        if (all.empty()) {
            due = now.players > 0 || now.lastPlay > 0;  // a first-run copy holds nothing yet
        } else {
            // Only the newest backup is compared; the list is oldest first, so it is the last one.
            sqlite3* last = openReading(all.back().path);
            Facts then = factsOf(last);
            sqlite3_close(last);
            bool changed = !then.ok || then.lastPlay != now.lastPlay || then.digest != now.digest;
            // With 120 as the newest play in the last backup, play 170 makes a copy due at once,
            // while play 169 waits until that backup is a full day old. After a day any change is
            // enough, be it a play, a name or a score; with no change none is made. A newest
            // backup that cannot be read is replaced without waiting.
            due = (then.ok && now.lastPlay - then.lastPlay >= kPlaysBetween) ||
                  (changed && now_ - all.back().madeMs >= kDayMs) || !then.ok;
            // A clock set back must not stamp a copy older than the newest one.
            if (now_ <= all.back().madeMs) due = false;
        }
        if (!due) {
            done_ = Status::NotDue;
            return false;
        }
        final_ = save_ + ".backup-" + backupStamp(now_);
        // This ending keeps an unfinished copy out of listBackups(), and the process number lets
        // removeLeftovers() judge whether it is still being written.
        tmp_ = final_ + ".tmp-" + std::to_string(::getpid());
        if (sqlite3_open_v2(tmp_.c_str(), &dest_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            nullptr) != SQLITE_OK) {
            done_ = fail(sqlite3_errmsg(dest_));
            return false;
        }
        sqlite3_exec(dest_, "PRAGMA journal_mode = OFF", nullptr, nullptr, nullptr);
        backup_ = sqlite3_backup_init(dest_, "main", source_, "main");
        if (backup_ == nullptr) {
            done_ = fail(sqlite3_errmsg(dest_));
            return false;
        }
        return true;
    }

    Status finish() {
        // Ends the backup before the check, so that saveDamage() reads the finished database.
        sqlite3_backup_finish(backup_);
        backup_ = nullptr;
        // Only a copy that is whole may push out an older one.
        std::string damage = saveDamage(dest_);
        if (!damage.empty()) return fail(damage);
        sqlite3_close(dest_);
        dest_ = nullptr;
        // Flush first, then rename: the other way round, a power cut could leave a finished name
        // on a file whose pages never reached the disk.
        if (!syncFile(tmp_) || ::rename(tmp_.c_str(), final_.c_str()) != 0)
            return fail(std::strerror(errno));
        // The file now has its final name and is no longer this job's to delete; abandon() unlinks
        // whatever tmp_ names.
        tmp_.clear();
        syncFolder(folderOf(save_));
        rotate();
        abandon();
        return Status::Made;
    }

    // The newest kKept stay. Of the older ones, the one holding the most plays also stays while
    // it holds more than any of those: a save started afresh (the old one gone missing) must
    // not push the child's whole history out in three days.
    void rotate() {
        auto all = listBackups(save_);
        if (all.size() <= static_cast<size_t>(kKept)) return;
        auto plays = [](const std::string& path) {
            sqlite3* db = openReading(path);
            bool ok = false;
            long long n =
                db != nullptr && hasPlays(db) ? oneNumber(db, "SELECT count(*) FROM play", &ok) : 0;
            sqlite3_close(db);
            // -1 marks a copy that cannot be counted, so it never beats a readable one, not even
            // one with 0 plays.
            return ok ? n : -1;
        };
        const size_t older = all.size() - kKept;
        long long most = 0;
        // Oldest first, with plays 400, 10, 2, 5 and 8: the last three stay and set most to 8. The
        // loop below finds 400 as the richest, so only the copy with 10 goes. An older copy that
        // merely equals the newest three has no claim to stay.
        for (size_t i = older; i < all.size(); ++i) most = std::max(most, plays(all[i].path));
        // One past the end means no older copy earned a place, so the deleting loop skips none.
        size_t richest = all.size();
        for (size_t i = 0; i < older; ++i)
            if (long long n = plays(all[i].path); n > most) {
                most = n;
                richest = i;
            }
        for (size_t i = 0; i < older; ++i)
            if (i != richest) ::unlink(all[i].path.c_str());
    }

    // why is already a string of its own here, so a message taken from dest_ outlives the closing
    // of that connection in abandon().
    Status fail(const std::string& why) {
        std::cerr << save_ << ": no backup made (" << why << "); the earlier ones are kept\n";
        abandon();
        return Status::Failed;
    }

    // Can be called more than once, as each handle is cleared once released. The backup must
    // finish before its two connections close, and the file is unlinked after dest_ has let go of
    // it.
    void abandon() {
        if (backup_ != nullptr) sqlite3_backup_finish(backup_);
        backup_ = nullptr;
        sqlite3_close(dest_);
        dest_ = nullptr;
        sqlite3_close(source_);
        source_ = nullptr;
        if (!tmp_.empty()) ::unlink(tmp_.c_str());
        tmp_.clear();
    }

    // tmp_ is non-empty only while the temporary file is this job's to remove.
    std::string save_, final_, tmp_;
    std::int64_t now_;
    bool started_ = false;
    Status done_ = Status::Running;
    sqlite3* source_ = nullptr;
    sqlite3* dest_ = nullptr;
    sqlite3_backup* backup_ = nullptr;
};

SaveBackups::SaveBackups(std::string savePath) : savePath_(std::move(savePath)) {}

// stop_ is set under the lock so the worker cannot miss it between testing its condition and going
// to sleep. A request not yet taken up is dropped.
SaveBackups::~SaveBackups() {
    {
        std::lock_guard<std::mutex> lock(mu_);
        stop_ = true;
        asked_.reset();
    }
    cv_.notify_all();
#ifndef __EMSCRIPTEN__
    // The worker sees stop_ between two steps, so this waits for about one step; its Job then
    // cleans up on its own thread.
    if (thread_.joinable()) thread_.join();
#endif
    job_.reset();
}

void SaveBackups::request(std::int64_t nowMs) {
    std::lock_guard<std::mutex> lock(mu_);
    if (stop_) return;
    // Holds one moment only: requests made while a copy is under way merge into one, stamped with
    // the latest time.
    asked_ = nowMs;
#ifndef __EMSCRIPTEN__
    // The thread starts at the first request, so a guard that is never asked has none.
    if (!thread_.joinable()) thread_ = std::thread([this] { worker(); });
#endif
    cv_.notify_all();
}

#ifndef __EMSCRIPTEN__
void SaveBackups::worker() {
    std::unique_lock<std::mutex> lock(mu_);
    for (;;) {
        cv_.wait(lock, [this] { return stop_ || asked_.has_value(); });
        if (stop_) return;
        // Taking the request and setting working_ happen under one lock, so wait() cannot find
        // both clear while a job is about to start.
        std::int64_t now = *asked_;
        asked_.reset();
        working_ = true;
        lock.unlock();
        {
            // Lives in its own block so that its connections are closed and its temporary file is
            // gone before working_ turns false and wait() returns.
            Job job(savePath_, now);
            Job::Status st;
            // Small steps: the game's own writes wait for one step at most, never for the copy.
            while ((st = job.step(64)) == Job::Status::Running) {
                if (stop_) break;  // read without the lock: only a hint to end early
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            if (st == Job::Status::Made) ++made_;
        }
        lock.lock();
        // Set under the lock again, then announced, for wait() sleeps on the same condition
        // variable as the worker.
        working_ = false;
        cv_.notify_all();
    }
}
#else
void SaveBackups::worker() {}
#endif

// Starts a job if one was asked for, then takes one step of it per call. False covers idle, still
// running, not due and failed alike. On the desktop it does nothing, as the worker has the job.
bool SaveBackups::pump() {
#ifdef __EMSCRIPTEN__
    if (!job_) {
        if (!asked_) return false;
        job_ = std::make_unique<Job>(savePath_, *asked_);
        asked_.reset();
    }
    Job::Status st = job_->step(16);
    if (st == Job::Status::Running) return false;
    job_.reset();
    if (st != Job::Status::Made) return false;
    ++made_;
    return true;
#else
    return false;
#endif
}

void SaveBackups::wait() {
#ifdef __EMSCRIPTEN__
    while (job_ || asked_) pump();
#else
    std::unique_lock<std::mutex> lock(mu_);
    // stop_ also ends the wait, because the worker leaves without taking up further requests once
    // it is set.
    cv_.wait(lock, [this] { return stop_ || (!working_ && !asked_); });
#endif
}

}  // namespace qv
