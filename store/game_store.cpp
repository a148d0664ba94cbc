#include "store/game_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <limits>
#include <random>

#include "platform/files.h"
#include "platform/i18n.h"
#include "store/save_guard.h"
#include "store/store_detail.h"
#include "store/tab_fields.h"

namespace qv {

using namespace detail;

namespace detail {

std::string utcText(std::int64_t ms, const char* format) {
    std::time_t t = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, format, &tm);
    return buf;
}

bool makeDirs(const std::string& dir) {
    for (size_t i = 1; i <= dir.size(); ++i) {
        if (i == dir.size() || dir[i] == '/') {
            std::string part = dir.substr(0, i);
            if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
        }
    }
    return true;
}

}  // namespace detail

long long scoreValue(const std::string& stored) {
    if (stored == "false") return 0;
    const char* text = stored.c_str();
    char* intEnd = nullptr;
    errno = 0;
    long long v = std::strtoll(text, &intEnd, 10);  // held at the limits when out of range
    char* realEnd = nullptr;
    double d = std::strtod(text, &realEnd);
    // A number written with a fraction or an exponent ("1e308"), which the whole-number reading
    // would cut short at its first non-digit.
    // (Hexadecimal, which strtod also reads, is not how a score is written.)
    if (realEnd > intEnd && !std::isnan(d) && stored.find_first_of("xX") == std::string::npos) {
        constexpr double kMax = 9223372036854775807.0;  // 2^63, just past the largest
        if (d >= kMax) return std::numeric_limits<long long>::max();
        if (d <= -kMax) return std::numeric_limits<long long>::min();
        return static_cast<long long>(d);  // toward zero
    }
    return intEnd == text ? 0 : v;
}

std::string isoUtc(std::int64_t ms) {
    return utcText(ms, "%Y-%m-%dT%H:%M:%SZ");
}

long long saturatingAdd(long long a, long long b) {
    long long out = 0;
    if (!__builtin_add_overflow(a, b, &out)) return out;
    return b > 0 ? std::numeric_limits<long long>::max() : std::numeric_limits<long long>::min();
}

namespace detail {
// A failure worth trying again: the file is busy or locked for now, or the disk is full.
bool passing(int rc) {
    int primary = rc & 0xFF;
    // A save whose name another program moved away and back (a backup or sync tool replacing
    // it) is written again through a connection opened anew: see retryKeptWrites.
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_FULL ||
           primary == SQLITE_IOERR || rc == SQLITE_READONLY_DBMOVED;
}

// Another program holds the file: worth waiting for, never a reason to give the file up.
bool busy(int rc) {
    int primary = rc & 0xFF;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

bool startsWith(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

std::vector<std::string> namesIn(const std::string& dir) {
    std::vector<std::string> out;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d)) out.emplace_back(e->d_name);
        ::closedir(d);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// A copy or a held-writes file cut short by a kill leaves its temporary behind. One younger than
// this may still be being written by a second game starting at the same moment.
constexpr time_t kLeftoverAgeSeconds = 5;

void removeLeftovers(const std::string& dir) {
    const std::string prefix = std::string(GameStore::kFileName) + ".";
    for (const auto& name : namesIn(dir)) {
        if (!startsWith(name, prefix) || name.find(".part-") == std::string::npos) continue;
        std::string path = Files::join(dir, name);
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (std::time(nullptr) - st.st_mtime < kLeftoverAgeSeconds) continue;
        if (::unlink(path.c_str()) == 0)
            std::cerr << path << ": removed, the rest of a copy that was interrupted\n";
    }
}

// Write the bytes under a temporary name, flush them, then put them in place of path: path is
// afterwards the old file or the new one, whole, never a mixture.
bool replaceWhole(const std::string& path, const std::string& bytes) {
    std::string tmp = path + ".part-XXXXXX";
    int fd = ::mkstemp(tmp.data());
    if (fd < 0) return false;
    size_t done = 0;
    bool ok = true;
    while (ok && done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    int saved = errno;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) {
        saved = errno != 0 ? errno : saved;
        ::unlink(tmp.c_str());
        errno = saved;
        return false;
    }
    std::string dir = ".";
    if (auto slash = path.rfind('/'); slash != std::string::npos)
        dir = slash == 0 ? "/" : path.substr(0, slash);
    int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d >= 0) {
        ::fsync(d);  // the new name lasts too
        ::close(d);
    }
    return true;
}

std::optional<long long> wholeNumber(const std::string& v) {
    if (v.empty() || v.size() > 20) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    long long n = std::strtoll(v.c_str(), &end, 10);
    if (errno != 0 || end != v.c_str() + v.size()) return std::nullopt;
    return n;
}

// v when it is one of the known values, else the first of them (the default).
std::string oneOf(const std::string& v, std::initializer_list<const char*> known) {
    for (const char* k : known)
        if (v == k) return v;
    return *known.begin();
}

}  // namespace detail

std::string newPlayId() {
    static std::random_device device;
    static std::mt19937_64 mix(device());
    char buf[33];
    // Two draws from the system's source, each stirred with the generator: unique even where
    // the device is a fixed-seed fallback.
    unsigned long long hi = (static_cast<unsigned long long>(device()) << 32 ^ device()) ^ mix();
    unsigned long long lo = (static_cast<unsigned long long>(device()) << 32 ^ device()) ^ mix();
    std::snprintf(buf, sizeof buf, "%016llx%016llx", hi, lo);
    return buf;
}

GameStore::~GameStore() {
    close();
}

void GameStore::close() {
    if (db_ == nullptr) return;
    if (hasKeptWrites() || waitingForFile()) {
        // The last chance for what is kept: wait a little longer for a busy file.
        sqlite3_busy_timeout(db_, 2000);
        if (waitingForFile()) finishOpen(true);
        flushKept();
    }
    saveHeld(true);
    sqlite3_close(db_);
    db_ = nullptr;
}

int GameStore::usable(const std::string& what) {
    // Opening is lazy in SQLite: read the schema to learn whether the file is a database at all,
    // and check that it can be written.
    char* err = nullptr;
    int rc = sqlite3_exec(db_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, &err);
    if (busy(rc)) {
        sqlite3_free(err);
        return rc;
    }
    if (rc == SQLITE_OK && sqlite3_db_readonly(db_, "main") == 1) {
        std::cerr << what << ": the file is read-only; this session keeps its changes in memory\n";
        sqlite3_free(err);
        return SQLITE_READONLY;
    }
    if (rc != SQLITE_OK) {
        std::cerr << what << ": " << (err != nullptr ? err : sqlite3_errstr(rc))
                  << "; this session keeps its changes in memory\n";
        sqlite3_free(err);
        return rc;
    }
    // An empty file opens as an empty database: without the game's tables it is no save.
    Stmt q(db_,
           "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND lower(name) IN "
           "('setting', 'player')");
    rc = q ? q.step() : sqlite3_errcode(db_);
    if (busy(rc)) return rc;
    if (rc != SQLITE_ROW || sqlite3_column_int(q.s, 0) != 2) {
        std::cerr << what
                  << ": not a save of this game (no setting and player tables); this session "
                     "keeps its changes in memory\n";
        return SQLITE_NOTADB;
    }
    return SQLITE_OK;
}

bool GameStore::openStore(const std::string& documentsDir, const std::string& resourceDb,
                          const std::string& seedSql) {
    std::string path = Files::join(documentsDir, kFileName);
    seedSql_ = seedSql;
    dir_ = documentsDir;
    removeLeftovers(documentsDir);
    struct stat st {};
    bool present = ::lstat(path.c_str(), &st) == 0;
    if (present) {
        // Only a regular file is a save; a FIFO or a device would hang the game, and a link to
        // nowhere would have the game make a database wherever it points.
        std::cout << "DATABASE PRESENT: COPY IS NOT NECESSARY" << std::endl;
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            std::cerr << path << ": not a regular file; this session keeps its changes in memory\n";
            return openMemory(seedSql);
        }
    } else {
        std::cout << "DATABASE NOT PRESENT: WAIT: COPYING" << std::endl;
        auto bytes = Files::readAll(resourceDb);
        if (!bytes) {
            std::cerr << resourceDb
                      << ": cannot read the resource database; this session keeps its changes in "
                         "memory\n";
            return openMemory(seedSql);
        }
        // Whole or not at all: an interrupted copy must not leave a broken save behind.
        if (!makeDirs(documentsDir) || !Files::writeWhole(path, *bytes)) {
            std::cerr << path << ": cannot write (" << std::strerror(errno)
                      << "); this session keeps its changes in memory\n";
            return openMemory(seedSql);
        }
        std::cout << "DATABASE COPY DONE." << std::endl;
        if (std::string advice = missingSaveAdvice(path); !advice.empty())
            std::cerr << advice << "\n";
    }
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::cerr << path << ": " << sqlite3_errmsg(db_)
                  << "; this session keeps its changes in memory\n";
        sqlite3_close(db_);
        db_ = nullptr;
        return openMemory(seedSql);
    }
    sqlite3_busy_timeout(db_, kWaitMs);
    // Damage is looked for before anything is written to the file or read from it; a whole
    // backup put in its place is opened as the save, else the session runs in memory.
    if (std::string damage = saveDamage(db_); !damage.empty()) {
        sqlite3_close(db_);
        db_ = nullptr;
        if (!openDamaged(path, damage, seedSql)) return db_ != nullptr;
        sqlite3_busy_timeout(db_, kWaitMs);
    }
    // Each run keeps what it cannot write in a file of its own, so that two games at once never
    // overwrite each other's.
    heldPath_ = path + ".held-" + newPlayId().substr(0, 12);
    // The checks wait for a file another program holds (see retryKeptWrites).
    pendingPath_ = path;
    bool ready = finishOpen(false);
    return ready || waitingForFile() || memoryOk_;
}

bool GameStore::finishOpen(bool quiet) {
    const std::string path = pendingPath_;
    int rc = usable(path);
    if (rc == SQLITE_OK) rc = upToDate(path);
    if (busy(rc)) {
        noteBusy(rc);
        if (!quiet)
            std::cerr << path
                      << ": busy, another program holds the file; the game tries again and keeps "
                         "this session's changes until it can write them\n";
        return false;
    }
    pendingPath_.clear();
    noteBusy(rc);
    if (rc != SQLITE_OK) {
        sqlite3_close(db_);
        db_ = nullptr;
        // What this session kept goes into memory with it; a held file is of no use now.
        if (heldWritten_) ::unlink(heldPath_.c_str());
        heldPath_.clear();
        heldWritten_ = false;
        memoryOk_ = openMemory(seedSql_);
        flushKept();
        return false;
    }
    if (quiet) std::cerr << path << ": the other program let the file go; it is in use again\n";
    readPlayers();  // the list to show should the file be held later
    takeHeldFiles();
    if (onOpened) onOpened();
    return true;
}

int GameStore::upToDate(const std::string& what) {
    int version = userVersion(db_);
    if (version < 0 && busy(sqlite3_errcode(db_))) return SQLITE_BUSY;
    if (version > kSchemaVersion) {
        std::cerr << what << ": saved by a newer version of the game (schema " << version
                  << "); this session keeps its changes in memory\n";
        return SQLITE_ERROR;
    }
    if (version < kSchemaVersion) {
        int rc = migrate(db_);
        if (busy(rc)) return rc;
        if (rc != SQLITE_OK) {
            std::cerr << what << ": cannot add the play history (" << sqlite3_errstr(rc)
                      << "); this session keeps its changes in memory\n";
            return rc;
        }
    }
    return SQLITE_OK;
}

bool GameStore::openFile(const std::string& path) {
    sqlite3_close(db_);
    db_ = nullptr;
    inMemory_ = false;
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return false;
    sqlite3_busy_timeout(db_, 250);
    return true;
}

std::string GameStore::openReadOnly(const std::string& path) {
    sqlite3_close(db_);
    db_ = nullptr;
    inMemory_ = false;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return fill(tr("cannot read it ({why})"), {{"why", std::strerror(errno)}});
    if (!S_ISREG(st.st_mode)) return tr("it is not a regular file");
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        std::string e = sqlite3_errmsg(db_);
        sqlite3_close(db_);
        db_ = nullptr;
        return fill(tr("cannot read it ({why})"), {{"why", e}});
    }
    sqlite3_busy_timeout(db_, 2000);  // the game may be writing a score just now
    char* err = nullptr;
    std::string problem;
    if (sqlite3_exec(db_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, &err) !=
        SQLITE_OK) {
        problem = fill(tr("it is not a Quorvel save ({why})"), {{"why", err ? err : "unreadable"}});
        sqlite3_free(err);
    } else {
        Stmt q(db_,
               "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND lower(name) IN "
               "('setting', 'player')");
        if (!q || q.step() != SQLITE_ROW || sqlite3_column_int(q.s, 0) != 2)
            problem = tr("it is not a Quorvel save (no setting and player tables)");
        else if (int v = userVersion(db_); v > kSchemaVersion)
            problem = fill(tr("it was saved by a newer version of the game (schema {n})"),
                           {{"n", std::to_string(v)}});
    }
    if (!problem.empty()) {
        sqlite3_close(db_);
        db_ = nullptr;
    }
    return problem;
}

bool GameStore::openMemory(const std::string& seedSql) {
    inMemory_ = true;
    if (sqlite3_open(":memory:", &db_) != SQLITE_OK) return false;
    char* err = nullptr;
    if (sqlite3_exec(db_, seedSql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::cerr << "seed database: " << (err != nullptr ? err : "error") << "\n";
        sqlite3_free(err);
        return false;
    }
    return migrate(db_) == SQLITE_OK;
}

long long GameStore::changeCount() const {
    return db_ == nullptr ? 0 : sqlite3_total_changes64(db_);
}

void GameStore::noteBusy(int rc) {
    bool now =
        busy(rc) || ((rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE) ? false : held_);
    if (now == held_ || db_ == nullptr) return;
    held_ = now;
    // While another program holds the file nothing waits for it, or the frame loop would stall
    // at every read and write; the timer's retries find it free again.
    sqlite3_busy_timeout(db_, held_ ? 0 : kWaitMs);
}

std::vector<Goal> GameStore::goals(const std::string& player) {
    std::vector<Goal> out;
    if (db_ != nullptr && !waitingForFile() && userVersion(db_) >= kGoalsVersion) {
        Stmt q(db_,
               "SELECT id, player, kind, accuracy, times, since FROM goal WHERE player = ? "
               "ORDER BY since, id");
        ++statements_;
        if (q) {
            q.text(1, player);
            int rc = 0;
            while ((rc = q.step()) == SQLITE_ROW)
                out.push_back({q.str(0), q.str(1), q.str(2), sqlite3_column_int(q.s, 3),
                               sqlite3_column_int(q.s, 4), q.str(5)});
            noteBusy(rc);
        }
    }
    // What is kept is newer than the file: it changes, removes or adds.
    for (const auto& [id, kept] : keptGoals_) {
        auto same = [&id = id](const Goal& g) { return g.id == id; };
        out.erase(std::remove_if(out.begin(), out.end(), same), out.end());
        if (kept && kept->player == player) out.push_back(*kept);
    }
    std::stable_sort(out.begin(), out.end(), [](const Goal& a, const Goal& b) {
        return a.since != b.since ? a.since < b.since : a.id < b.id;
    });
    return out;
}

int GameStore::writeGoal(const std::string& id, const std::optional<Goal>& goal) {
    Stmt q(db_, goal ? "INSERT INTO goal (id, player, kind, accuracy, times, since) VALUES (?, ?, "
                       "?, ?, ?, ?) ON CONFLICT (id) DO UPDATE SET player = excluded.player, kind "
                       "= excluded.kind, accuracy = excluded.accuracy, times = excluded.times"
                     : "DELETE FROM goal WHERE id = ?");
    ++statements_;
    if (!q) return sqlite3_errcode(db_);
    q.text(1, id);
    if (goal) {
        q.text(2, goal->player);
        q.text(3, goal->kind);
        q.integer(4, goal->accuracy);
        q.integer(5, goal->times);
        q.text(6, goal->since);
    }
    return q.step() == SQLITE_DONE ? SQLITE_OK : sqlite3_extended_errcode(db_);
}

void GameStore::setGoal(const Goal& goal) {
    if (db_ == nullptr || goal.id.empty()) return;
    keptGoals_[goal.id] = goal;
    writeKept("the goal is");
}

void GameStore::removeGoal(const std::string& id) {
    if (db_ == nullptr || id.empty()) return;
    keptGoals_[id] = std::nullopt;
    writeKept("the goal's removal is");
}

bool GameStore::changeWhole(
    const std::vector<std::pair<const char*, std::vector<std::string>>>& steps) {
    if (db_ == nullptr) return false;
    // What was kept must land first: a kept play or score belongs to the name as it was.
    retryKeptWrites(false);
    if (hasKeptWrites() || waitingForFile()) return false;
    int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (size_t s = 0; rc == SQLITE_OK && s < steps.size(); ++s) {
        Stmt q(db_, steps[s].first);
        ++statements_;
        if (!q) {
            rc = sqlite3_errcode(db_);
            break;
        }
        const auto& values = steps[s].second;
        for (size_t i = 0; i < values.size(); ++i) q.text(static_cast<int>(i) + 1, values[i]);
        if (q.step() != SQLITE_DONE) rc = sqlite3_extended_errcode(db_);
    }
    if (rc == SQLITE_OK) rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    noteBusy(rc);
    if (rc != SQLITE_OK) {
        std::cerr << "dottodot.sqlite: " << reason(rc) << "; nothing was changed\n";
        if (sqlite3_get_autocommit(db_) == 0)
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    readPlayers();  // the list to show should the file be held later
    ++historyVersion_;
    return true;
}

bool GameStore::renamePlayer(const std::string& from, const std::string& to) {
    return changeWhole({
        {"UPDATE player SET name = ? WHERE name = ?", {to, from}},
        {"UPDATE play SET player = ? WHERE player = ?", {to, from}},
        {"UPDATE preference SET value = ? WHERE name = 'last_player' AND value = ?", {to, from}},
        {"UPDATE exchange SET player = ? WHERE player = ?", {to, from}},
        {"UPDATE player_need SET player = ? WHERE player = ?", {to, from}},
        {"UPDATE goal SET player = ? WHERE player = ?", {to, from}},
    });
}

bool GameStore::deletePlayer(const std::string& name) {
    return changeWhole({
        {"DELETE FROM player WHERE name = ?", {name}},
        {"DELETE FROM play WHERE player = ?", {name}},
        {"DELETE FROM preference WHERE name = 'last_player' AND value = ?", {name}},
        {"DELETE FROM exchange WHERE player = ?", {name}},
        {"DELETE FROM player_need WHERE player = ?", {name}},
        {"DELETE FROM goal WHERE player = ?", {name}},
    });
}

int GameStore::setScore(const std::string& name, long long score) {
    Stmt q(db_, "UPDATE player SET score = ? WHERE name = ?");
    ++statements_;
    if (!q) return sqlite3_errcode(db_);
    q.text(1, std::to_string(score));
    q.text(2, name);
    return q.step() == SQLITE_DONE ? SQLITE_OK : sqlite3_extended_errcode(db_);
}

int GameStore::addPoints(const std::string& name, long long points) {
    // Read and written inside the caller's transaction: no other game writes in between.
    Stmt q(db_, "SELECT score FROM player WHERE name = ? ORDER BY rowid DESC LIMIT 1");
    ++statements_;
    if (!q) return sqlite3_errcode(db_);
    q.text(1, name);
    int rc = q.step();
    if (rc == SQLITE_DONE) return SQLITE_OK;  // no such player: nothing to add to
    if (rc != SQLITE_ROW) return sqlite3_extended_errcode(db_);
    return setScore(name, saturatingAdd(scoreValue(q.str(0)), points));
}

int GameStore::insertPlayer(const std::string& name, bool onlyIfMissing) {
    Stmt q(db_, onlyIfMissing ? "INSERT INTO player (name, score) SELECT ?1, '0' WHERE NOT EXISTS "
                                "(SELECT 1 FROM player WHERE name = ?1)"
                              : "INSERT INTO player (name, score) VALUES (?1, '0')");
    ++statements_;
    if (!q) return sqlite3_errcode(db_);
    q.text(1, name);
    return q.step() == SQLITE_DONE ? SQLITE_OK : sqlite3_extended_errcode(db_);
}

int GameStore::flushKept() {
    if (!hasKeptWrites()) return SQLITE_OK;
    if (db_ == nullptr) return SQLITE_CANTOPEN;
    if (waitingForFile()) return SQLITE_BUSY;
    // Everything kept lands together, in the order it was made, or stays kept together. A write
    // the file refuses for good (not for a passing reason) is said and let go, so that it does
    // not hold the others back for ever.
    // Inside a caller's own transaction (a tool writing many rows at once) a savepoint nests in
    // it, and a failure undoes only what this flush did.
    const bool nested = sqlite3_get_autocommit(db_) == 0;
    int rc =
        sqlite3_exec(db_, nested ? "SAVEPOINT kept" : "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    auto landed = [&](int r, const std::string& what) {
        if (r == SQLITE_OK) return true;
        if (passing(r)) {
            rc = r;
            return false;
        }
        std::cerr << "dottodot.sqlite: " << sqlite3_errstr(r) << "; " << what
                  << " cannot be written and is let go\n";
        ++dropped_;
        ++historyVersion_;  // it may be a play, no longer in the history it was shown in
        return true;
    };
    for (size_t i = 0; rc == SQLITE_OK && i < keptPlayers_.size(); ++i)
        landed(insertPlayer(keptPlayers_[i].name, keptPlayers_[i].onlyIfMissing),
               "the player " + keptPlayers_[i].name);
    for (auto it = keptScores_.begin(); rc == SQLITE_OK && it != keptScores_.end(); ++it)
        landed(setScore(it->first, it->second), "the score of " + it->first);
    for (size_t i = 0; rc == SQLITE_OK && i < keptPlays_.size(); ++i) {
        const KeptPlay& k = keptPlays_[i];
        bool inserted = false;
        // Points go with the play they were earned by: a play already written adds none.
        if (landed(insertPlay(k.play, k.uid, true, &inserted), "a play of " + k.play.player) &&
            inserted && k.points != 0)
            landed(addPoints(k.play.player, k.points), "the score of " + k.play.player);
    }
    for (auto it = keptSettings_.begin(); rc == SQLITE_OK && it != keptSettings_.end(); ++it)
        landed(updateSetting(it->first.c_str(), it->second, true), "the setting " + it->first);
    for (auto it = keptPreferences_.begin(); rc == SQLITE_OK && it != keptPreferences_.end(); ++it)
        landed(upsertPreference(it->first, it->second), "the choice " + it->first);
    for (auto it = keptNeeds_.begin(); rc == SQLITE_OK && it != keptNeeds_.end(); ++it)
        landed(upsertNeeds(it->first, it->second), "the needs of " + it->first);
    for (auto it = keptGoals_.begin(); rc == SQLITE_OK && it != keptGoals_.end(); ++it)
        landed(writeGoal(it->first, it->second), "a goal");
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db_, nested ? "RELEASE kept" : "COMMIT", nullptr, nullptr, nullptr);
    if (rc == SQLITE_READONLY_DBMOVED || sqlite3_extended_errcode(db_) == SQLITE_READONLY_DBMOVED)
        moved_ = !nested && !dir_.empty();
    noteBusy(rc);
    if (rc != SQLITE_OK) {
        if (nested)
            sqlite3_exec(db_, "ROLLBACK TO kept; RELEASE kept", nullptr, nullptr, nullptr);
        else if (sqlite3_get_autocommit(db_) == 0)
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return rc;
    }
    keptPlayers_.clear();
    keptScores_.clear();
    keptPlays_.clear();
    keptSettings_.clear();
    keptPreferences_.clear();
    keptNeeds_.clear();
    keptGoals_.clear();
    // Everything landed: what was held for a later run is written now.
    saveHeld(false);
    for (const auto& f : takenHeld_) ::unlink(f.c_str());
    takenHeld_.clear();
    return SQLITE_OK;
}

void GameStore::retryKeptWrites(bool quick) {
    if (db_ == nullptr || (!hasKeptWrites() && !waitingForFile())) return;
    if (moved_) reopen();
    // A quick retry waits a few milliseconds, no more: enough for the game's own backup to finish
    // the step it is reading, too little for a frame to be missed.
    if (quick) sqlite3_busy_timeout(db_, kQuickWaitMs);
    if (!waitingForFile() || finishOpen(true)) flushKept();
    if (quick && db_ != nullptr) sqlite3_busy_timeout(db_, held_ ? 0 : kWaitMs);
    saveHeld(false);
}

void GameStore::reopen() {
    sqlite3* fresh = nullptr;
    const std::string path = Files::join(dir_, kFileName);
    if (sqlite3_open_v2(path.c_str(), &fresh, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(fresh);  // the old connection stays, to try again later
        return;
    }
    std::cerr << path << ": the file was replaced under the game; it is opened again\n";
    sqlite3_close(db_);
    db_ = fresh;
    sqlite3_busy_timeout(db_, kWaitMs);
    moved_ = false;
    dataVersion_ = -1;  // another connection, another count
}

void GameStore::readPlayers() {
    if (db_ == nullptr || waitingForFile()) return;
    std::vector<ScoreRow> rows;
    Stmt q(db_, "SELECT name, score FROM player ORDER BY rowid");
    ++statements_;
    if (!q) return;
    const int nameCol = q.column("name"), scoreCol = q.column("score");
    int rc = 0;
    while ((rc = q.step()) == SQLITE_ROW) rows.push_back({q.str(nameCol), q.str(scoreCol)});
    noteBusy(rc);
    // While the file is busy the list it last gave stands in for it.
    if (rc == SQLITE_DONE) lastPlayers_ = std::move(rows);
}

std::vector<ScoreRow> GameStore::listPlayersByScore() {
    readPlayers();
    std::vector<ScoreRow> added;  // kept new players the file does not hold yet
    for (const auto& k : keptPlayers_) {
        auto same = [&](const ScoreRow& r) { return r.name == k.name; };
        if (std::none_of(lastPlayers_.begin(), lastPlayers_.end(), same) &&
            std::none_of(added.begin(), added.end(), same))
            added.push_back({k.name, "0"});
    }
    const size_t stored = lastPlayers_.size();
    auto row = [&](size_t i) -> const ScoreRow& {
        return i < stored ? lastPlayers_[i] : added[i - stored];
    };
    const bool anyKept = !keptScores_.empty() || !keptPlays_.empty();
    std::vector<std::pair<long long, size_t>> ranked;
    ranked.reserve(stored + added.size());
    std::map<size_t, long long> changed;  // rows whose score a kept write changes
    for (size_t i = 0; i < stored + added.size(); ++i) {
        const ScoreRow& r = row(i);
        long long v = scoreValue(r.score);
        if (anyKept) {
            bool kept = false;
            if (auto it = keptScores_.find(r.name); it != keptScores_.end()) {
                v = it->second;
                kept = true;
            }
            for (const auto& k : keptPlays_)
                if (k.play.player == r.name && k.points != 0) {
                    v = saturatingAdd(v, k.points);
                    kept = true;
                }
            if (kept) changed[i] = v;
        }
        ranked.emplace_back(v, i);
    }
    // Ranked by the very value a completion reads ("false" and text as 0); equal scores keep
    // the order in which players were added.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<ScoreRow> out;
    out.reserve(ranked.size());
    for (const auto& [v, i] : ranked) {
        out.push_back(row(i));
        if (changed.count(i) != 0) out.back().score = std::to_string(v);
    }
    return out;
}

std::vector<std::string> GameStore::listPlayers() {
    std::vector<std::string> out;
    if (db_ == nullptr) return out;
    readPlayers();
    for (const auto& r : lastPlayers_) out.push_back(r.name);
    for (const auto& k : keptPlayers_)
        if (std::find(out.begin(), out.end(), k.name) == out.end()) out.push_back(k.name);
    return out;
}

bool GameStore::addPlayer(const std::string& name) {
    if (db_ == nullptr) return false;
    const long long before = dropped_;
    keptPlayers_.push_back({name, false});
    if (int rc = flushKept(); rc != SQLITE_OK) {
        keptPlayers_.back().onlyIfMissing = true;
        sayKept(rc, "the new player is");
        kept();
    }
    return dropped_ == before;
}

std::optional<long long> GameStore::readScore(const std::string& name) {
    if (db_ == nullptr) return std::nullopt;
    std::optional<long long> v;
    bool read = false;
    if (!waitingForFile()) {
        Stmt q(db_, "SELECT score FROM player WHERE name = ? ORDER BY rowid DESC LIMIT 1");
        ++statements_;
        if (q) {
            q.text(1, name);
            int rc = q.step();
            if (rc == SQLITE_ROW) v = scoreValue(q.str(0));
            read = rc == SQLITE_ROW || rc == SQLITE_DONE;
            noteBusy(rc);
        }
    }
    if (!read)  // busy: the last list the file gave, its later row of the name
        for (const auto& r : lastPlayers_)
            if (r.name == name) v = scoreValue(r.score);
    if (!v && std::any_of(keptPlayers_.begin(), keptPlayers_.end(),
                          [&](const KeptPlayer& k) { return k.name == name; }))
        v = 0;
    if (auto it = keptScores_.find(name); it != keptScores_.end()) v = it->second;
    for (const auto& k : keptPlays_)
        if (v && k.play.player == name) v = saturatingAdd(*v, k.points);
    return v;
}

void GameStore::writeScore(const std::string& name, long long score) {
    if (db_ == nullptr) return;
    // Set outright: the points of plays still kept are in it already.
    for (auto& k : keptPlays_)
        if (k.play.player == name) k.points = 0;
    keptScores_[name] = score;
    writeKept("the score is");
}

}  // namespace qv
