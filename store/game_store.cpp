#include "store/game_store.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <limits>

#include "platform/files.h"
#include "store/save_guard.h"

namespace qv {

namespace {

// A prepared statement that finalises itself.
struct Stmt {
    sqlite3_stmt* s = nullptr;
    Stmt(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) {
            std::cerr << "dottodot.sqlite: " << sqlite3_errmsg(db) << " in: " << sql << "\n";
            s = nullptr;
        }
    }
    ~Stmt() { sqlite3_finalize(s); }
    explicit operator bool() const { return s != nullptr; }
    void text(int i, const std::string& v) {
        sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    }
    void integer(int i, long long v) { sqlite3_bind_int64(s, i, v); }
    int step() { return sqlite3_step(s); }
    int column(const char* name) {
        // SQLite's names ignore case, and so must the lookup ("Name" is the column name).
        for (int i = 0; i < sqlite3_column_count(s); ++i)
            if (sqlite3_stricmp(sqlite3_column_name(s, i), name) == 0) return i;
        return -1;
    }
    std::string str(int col) {
        const unsigned char* t = sqlite3_column_text(s, col);
        return t == nullptr ? std::string()
                            : std::string(reinterpret_cast<const char*>(t),
                                          static_cast<size_t>(sqlite3_column_bytes(s, col)));
    }
};

bool makeDirs(const std::string& dir) {
    for (size_t i = 1; i <= dir.size(); ++i) {
        if (i == dir.size() || dir[i] == '/') {
            std::string part = dir.substr(0, i);
            if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
        }
    }
    return true;
}

}  // namespace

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
    std::time_t t = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

long long saturatingAdd(long long a, long long b) {
    long long out = 0;
    if (!__builtin_add_overflow(a, b, &out)) return out;
    return b > 0 ? std::numeric_limits<long long>::max() : std::numeric_limits<long long>::min();
}

namespace {
// A failure worth trying again: the file is busy or locked for now, or the disk is full.
bool passing(int rc) {
    int primary = rc & 0xFF;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_FULL ||
           primary == SQLITE_IOERR;
}
}  // namespace

GameStore::~GameStore() {
    if (db_ != nullptr && hasKeptWrites()) {
        // The last chance for a kept score: wait a little longer for a busy file.
        sqlite3_busy_timeout(db_, 2000);
        flushKept();
    }
    sqlite3_close(db_);
}

bool GameStore::usable(const std::string& what) {
    // Opening is lazy in SQLite: read the schema to learn whether the file is a database at all,
    // and check that it can be written.
    char* err = nullptr;
    int rc = sqlite3_exec(db_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, &err);
    if (rc == SQLITE_OK && sqlite3_db_readonly(db_, "main") == 1) {
        std::cerr << what << ": the file is read-only; this session keeps its changes in memory\n";
        sqlite3_free(err);
        return false;
    }
    if (rc != SQLITE_OK) {
        std::cerr << what << ": " << (err != nullptr ? err : sqlite3_errstr(rc))
                  << "; this session keeps its changes in memory\n";
        sqlite3_free(err);
        return false;
    }
    // An empty file opens as an empty database: without the game's tables it is no save.
    Stmt q(db_,
           "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND lower(name) IN "
           "('setting', 'player')");
    if (!q || q.step() != SQLITE_ROW || sqlite3_column_int(q.s, 0) != 2) {
        std::cerr << what
                  << ": not a save of this game (no setting and player tables); this session "
                     "keeps its changes in memory\n";
        return false;
    }
    return true;
}

bool GameStore::openStore(const std::string& documentsDir, const std::string& resourceDb,
                          const std::string& seedSql) {
    std::string path = Files::join(documentsDir, kFileName);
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
    sqlite3_busy_timeout(db_, 250);
    // Damage is looked for before anything is written to the file or read from it.
    if (std::string damage = saveDamage(db_); !damage.empty()) {
        sqlite3_close(db_);
        db_ = nullptr;
        return openDamaged(path, damage, seedSql);
    }
    if (!usable(path) || !upToDate(path)) {
        sqlite3_close(db_);
        db_ = nullptr;
        return openMemory(seedSql);
    }
    return true;
}

bool GameStore::upToDate(const std::string& what) {
    int version = userVersion(db_);
    if (version > kSchemaVersion) {
        std::cerr << what << ": saved by a newer version of the game (schema " << version
                  << "); this session keeps its changes in memory\n";
        return false;
    }
    if (version < kSchemaVersion) {
        int rc = migrate(db_);
        if (rc != SQLITE_OK) {
            std::cerr << what << ": cannot add the play history (" << sqlite3_errstr(rc)
                      << "); this session keeps its changes in memory\n";
            return false;
        }
    }
    return true;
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
        return std::string("cannot read it (") + std::strerror(errno) + ")";
    if (!S_ISREG(st.st_mode)) return "it is not a regular file";
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        std::string e = sqlite3_errmsg(db_);
        sqlite3_close(db_);
        db_ = nullptr;
        return "cannot read it (" + e + ")";
    }
    sqlite3_busy_timeout(db_, 2000);  // the game may be writing a score just now
    char* err = nullptr;
    std::string problem;
    if (sqlite3_exec(db_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, &err) !=
        SQLITE_OK) {
        problem = std::string("it is not a Quorvel save (") + (err ? err : "unreadable") + ")";
        sqlite3_free(err);
    } else {
        Stmt q(db_,
               "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND lower(name) IN "
               "('setting', 'player')");
        if (!q || q.step() != SQLITE_ROW || sqlite3_column_int(q.s, 0) != 2)
            problem = "it is not a Quorvel save (no setting and player tables)";
        else if (int v = userVersion(db_); v > kSchemaVersion)
            problem =
                "it was saved by a newer version of the game (schema " + std::to_string(v) + ")";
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

namespace {
// Each step brings the schema from its index to the next version; steps only add.
const char* const kMigrations[] = {
    // 0 -> 1: the play history.
    "CREATE TABLE IF NOT EXISTS play ("
    " player TEXT NOT NULL,"
    " kind TEXT NOT NULL,"
    " puzzle INTEGER NOT NULL,"
    " started TEXT NOT NULL,"
    " ended TEXT NOT NULL,"
    " seconds REAL NOT NULL,"
    " correct_lines INTEGER NOT NULL,"
    " wrong_lines INTEGER NOT NULL,"
    " memory_seconds INTEGER NOT NULL DEFAULT 0,"
    " outline INTEGER NOT NULL,"
    " result TEXT NOT NULL CHECK (result IN ('completed', 'left')));"
    "CREATE INDEX IF NOT EXISTS play_by_player ON play (player, started);",
    // 1 -> 2: the adults' choices beyond the settings row.
    "CREATE TABLE IF NOT EXISTS preference (name TEXT PRIMARY KEY, value TEXT NOT NULL);",
};
static_assert(std::size(kMigrations) == GameStore::kSchemaVersion);
}  // namespace

long long GameStore::changeCount() const {
    return db_ == nullptr ? 0 : sqlite3_total_changes64(db_);
}

int GameStore::userVersion(sqlite3* db) {
    Stmt q(db, "PRAGMA user_version");
    return q && q.step() == SQLITE_ROW ? sqlite3_column_int(q.s, 0) : -1;
}

int GameStore::migrate(sqlite3* db) {
    int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return rc;
    int version = userVersion(db);
    for (int v = std::max(version, 0); v < kSchemaVersion && rc == SQLITE_OK; ++v)
        rc = sqlite3_exec(db, kMigrations[v], nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, ("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str(),
                          nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return rc;
}

StoredSettings GameStore::loadSettings() {
    StoredSettings out;
    if (db_ == nullptr) return out;
    Stmt q(db_, "SELECT * FROM setting WHERE rowid = 1");
    ++statements_;
    if (!q || q.step() != SQLITE_ROW) return out;
    auto whole = [&](const char* name) -> std::optional<long long> {
        int c = q.column(name);
        // Only a stored whole number counts; text such as '1' does not.
        if (c < 0 || sqlite3_column_type(q.s, c) != SQLITE_INTEGER) return std::nullopt;
        return sqlite3_column_int64(q.s, c);
    };
    out.sound = whole("sound");
    out.memory = whole("memory");
    out.outline = whole("outline");
    out.timer = whole("timer");
    return out;
}

void GameStore::saveSetting(const std::string& column, long long value) {
    // The column name cannot be bound; it is chosen from a fixed list, never from input.
    static const char* const kColumns[] = {"sound", "memory", "outline", "timer", "visualtimer"};
    for (const char* c : kColumns) {
        if (column != c || db_ == nullptr) continue;
        keptSettings_.erase(c);
        int rc = updateSetting(c, value);
        if (rc == SQLITE_OK) {
            flushKept();
        } else if (passing(rc)) {
            keptSettings_[c] = value;
            if (onWriteKept) onWriteKept();
        }
        return;
    }
}

int GameStore::updateSetting(const char* column, long long value, bool quiet) {
    std::string sql = std::string("UPDATE setting SET ") + column + " = ? WHERE rowid = 1";
    Stmt q(db_, sql.c_str());
    ++statements_;
    if (!q) return sqlite3_errcode(db_);
    q.integer(1, value);
    if (q.step() == SQLITE_DONE) return SQLITE_OK;
    int rc = sqlite3_extended_errcode(db_);
    if (!quiet)
        std::cerr << "dottodot.sqlite: " << sqlite3_errmsg(db_)
                  << (passing(rc) ? "; the setting is kept and written again shortly" : "") << "\n";
    return rc;
}

int GameStore::updateScore(const std::string& name, long long score, bool quiet) {
    Stmt q(db_, "UPDATE player SET score = ? WHERE name = ?");
    ++statements_;
    if (!q) return sqlite3_errcode(db_);
    q.text(1, std::to_string(score));
    q.text(2, name);
    if (q.step() == SQLITE_DONE) return SQLITE_OK;
    int rc = sqlite3_extended_errcode(db_);
    if (!quiet)
        std::cerr << "dottodot.sqlite: " << sqlite3_errmsg(db_)
                  << (passing(rc) ? "; the score is kept and written again shortly" : "") << "\n";
    return rc;
}

bool GameStore::flushKept() {
    if (db_ == nullptr) return !hasKeptWrites();
    if (!keptPlays_.empty()) {
        // Kept plays and the scores they earned land together, or stay kept together.
        bool ok = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
        for (size_t i = 0; ok && i < keptPlays_.size(); ++i)
            ok = insertPlay(keptPlays_[i], true) == SQLITE_OK;
        for (auto it = keptScores_.begin(); ok && it != keptScores_.end(); ++it)
            ok = updateScore(it->first, it->second, true) == SQLITE_OK;
        ok = ok && sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        if (!ok) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            return false;
        }
        keptPlays_.clear();
        keptScores_.clear();
    }
    // Quietly: a file busy for a while would otherwise print a line at every try.
    for (auto it = keptScores_.begin(); it != keptScores_.end();) {
        int rc = updateScore(it->first, it->second, true);
        it = rc == SQLITE_OK || !passing(rc) ? keptScores_.erase(it) : std::next(it);
    }
    for (auto it = keptSettings_.begin(); it != keptSettings_.end();) {
        int rc = updateSetting(it->first.c_str(), it->second, true);
        it = rc == SQLITE_OK || !passing(rc) ? keptSettings_.erase(it) : std::next(it);
    }
    for (auto it = keptPreferences_.begin(); it != keptPreferences_.end();) {
        int rc = upsertPreference(it->first, it->second, true);
        it = rc == SQLITE_OK || !passing(rc) ? keptPreferences_.erase(it) : std::next(it);
    }
    return !hasKeptWrites();
}

void GameStore::retryKeptWrites(bool quick) {
    if (db_ == nullptr || !hasKeptWrites()) return;
    if (quick) sqlite3_busy_timeout(db_, 0);
    flushKept();
    if (quick) sqlite3_busy_timeout(db_, 250);
}

std::vector<std::string> GameStore::listPlayers() {
    std::vector<std::string> out;
    if (db_ == nullptr) return out;
    Stmt q(db_, "SELECT name FROM player ORDER BY rowid");
    ++statements_;
    if (!q) return out;
    while (q.step() == SQLITE_ROW) out.push_back(q.str(q.column("name")));
    return out;
}

bool GameStore::addPlayer(const std::string& name) {
    if (db_ == nullptr) return false;
    Stmt q(db_, "INSERT INTO player (name, score) VALUES (?, '0')");
    ++statements_;
    if (!q) return false;
    q.text(1, name);
    if (q.step() != SQLITE_DONE) {
        std::cerr << "dottodot.sqlite: " << sqlite3_errmsg(db_) << "\n";
        return false;
    }
    return true;
}

std::optional<long long> GameStore::readScore(const std::string& name) {
    if (db_ == nullptr) return std::nullopt;
    if (auto kept = keptScores_.find(name); kept != keptScores_.end()) return kept->second;
    Stmt q(db_, "SELECT score FROM player WHERE name = ? ORDER BY rowid DESC LIMIT 1");
    ++statements_;
    if (!q) return std::nullopt;
    q.text(1, name);
    if (q.step() != SQLITE_ROW) return std::nullopt;
    return scoreValue(q.str(q.column("score")));
}

void GameStore::writeScore(const std::string& name, long long score) {
    if (db_ == nullptr) return;
    keptScores_.erase(name);
    int rc = updateScore(name, score);
    if (rc == SQLITE_OK) {
        flushKept();  // the next write also carries what was kept
    } else if (passing(rc)) {
        keptScores_[name] = score;
        if (onWriteKept) onWriteKept();
    }
}

std::vector<ScoreRow> GameStore::listPlayersByScore() {
    std::vector<ScoreRow> out;
    if (db_ == nullptr) return out;
    Stmt q(db_, "SELECT name, score FROM player ORDER BY rowid");
    ++statements_;
    if (!q) return out;
    std::vector<std::pair<long long, ScoreRow>> rows;
    const int nameCol = q.column("name"), scoreCol = q.column("score");
    while (q.step() == SQLITE_ROW) {
        ScoreRow r{q.str(nameCol), q.str(scoreCol)};
        long long v = scoreValue(r.score);
        if (auto kept = keptScores_.find(r.name); kept != keptScores_.end()) {
            v = kept->second;
            r.score = std::to_string(v);
        }
        rows.emplace_back(v, std::move(r));
    }
    // Ranked by the very value a completion reads ("false" and text as 0); equal scores keep
    // the order in which players were added.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    out.reserve(rows.size());
    for (auto& r : rows) out.push_back(std::move(r.second));
    return out;
}

int GameStore::insertPlay(const PlayRecord& p, bool quiet) {
    Stmt q(
        db_,
        "INSERT INTO play (player, kind, puzzle, started, ended, seconds, correct_lines, "
        "wrong_lines, memory_seconds, outline, result) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    ++statements_;
    if (!q) return sqlite3_errcode(db_);
    q.text(1, p.player);
    q.text(2, p.kind);
    q.integer(3, p.puzzle);
    q.text(4, p.started);
    q.text(5, p.ended);
    sqlite3_bind_double(q.s, 6, p.seconds);
    q.integer(7, p.correctLines);
    q.integer(8, p.wrongLines);
    q.integer(9, p.memorySeconds);
    q.integer(10, p.outline ? 1 : 0);
    q.text(11, p.result);
    if (q.step() == SQLITE_DONE) return SQLITE_OK;
    int rc = sqlite3_extended_errcode(db_);
    if (!quiet)
        std::cerr << "dottodot.sqlite: " << sqlite3_errmsg(db_)
                  << (passing(rc) ? "; the play is kept and written again shortly" : "") << "\n";
    return rc;
}

void GameStore::recordCompletion(const PlayRecord& play, long long newScore) {
    if (db_ == nullptr) return;
    keptScores_.erase(play.player);
    int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) rc = updateScore(play.player, newScore);
    if (rc == SQLITE_OK) rc = insertPlay(play, false);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
        flushKept();
        return;
    }
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    if (!passing(rc)) {
        std::cerr << "dottodot.sqlite: " << sqlite3_errstr(rc) << "\n";
        return;
    }
    std::cerr << "dottodot.sqlite: " << sqlite3_errstr(rc)
              << "; the play and its score are kept and written again shortly\n";
    keptScores_[play.player] = newScore;
    keptPlays_.push_back(play);
    if (onWriteKept) onWriteKept();
}

void GameStore::recordPlay(const PlayRecord& play) {
    if (db_ == nullptr) return;
    int rc = insertPlay(play, false);
    if (rc == SQLITE_OK) {
        flushKept();
    } else if (passing(rc)) {
        keptPlays_.push_back(play);
        if (onWriteKept) onWriteKept();
    }
}

std::optional<std::string> GameStore::preference(const std::string& name) {
    if (auto kept = keptPreferences_.find(name); kept != keptPreferences_.end())
        return kept->second;
    if (db_ == nullptr || userVersion(db_) < 2) return std::nullopt;
    Stmt q(db_, "SELECT value FROM preference WHERE name = ?");
    ++statements_;
    if (!q) return std::nullopt;
    q.text(1, name);
    if (q.step() != SQLITE_ROW) return std::nullopt;
    return q.str(0);
}

int GameStore::upsertPreference(const std::string& name, const std::string& value, bool quiet) {
    Stmt q(db_,
           "INSERT INTO preference (name, value) VALUES (?, ?) "
           "ON CONFLICT (name) DO UPDATE SET value = excluded.value");
    ++statements_;
    if (!q) return sqlite3_errcode(db_);
    q.text(1, name);
    q.text(2, value);
    if (q.step() == SQLITE_DONE) return SQLITE_OK;
    int rc = sqlite3_extended_errcode(db_);
    if (!quiet)
        std::cerr << "dottodot.sqlite: " << sqlite3_errmsg(db_)
                  << (passing(rc) ? "; the choice is kept and written again shortly" : "") << "\n";
    return rc;
}

void GameStore::setPreference(const std::string& name, const std::string& value) {
    if (db_ == nullptr) return;
    keptPreferences_.erase(name);
    int rc = upsertPreference(name, value, false);
    if (rc == SQLITE_OK) {
        flushKept();
    } else if (passing(rc)) {
        keptPreferences_[name] = value;
        if (onWriteKept) onWriteKept();
    }
}

bool GameStore::changeWhole(
    const std::vector<std::pair<const char*, std::vector<std::string>>>& steps) {
    if (db_ == nullptr) return false;
    // What was kept must land first: a kept play or score belongs to the name as it was.
    retryKeptWrites(false);
    if (hasKeptWrites()) return false;
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    bool ok = true;
    for (const auto& [sql, values] : steps) {
        Stmt q(db_, sql);
        ++statements_;
        ok = static_cast<bool>(q);
        for (size_t i = 0; ok && i < values.size(); ++i) q.text(static_cast<int>(i) + 1, values[i]);
        if (!ok || q.step() != SQLITE_DONE) {
            ok = false;
            break;
        }
    }
    ok = ok && sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok) {
        std::cerr << "dottodot.sqlite: " << sqlite3_errmsg(db_) << "; nothing was changed\n";
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    return ok;
}

bool GameStore::renamePlayer(const std::string& from, const std::string& to) {
    return changeWhole({
        {"UPDATE player SET name = ? WHERE name = ?", {to, from}},
        {"UPDATE play SET player = ? WHERE player = ?", {to, from}},
        {"UPDATE preference SET value = ? WHERE name = 'last_player' AND value = ?", {to, from}},
    });
}

bool GameStore::deletePlayer(const std::string& name) {
    return changeWhole({
        {"DELETE FROM player WHERE name = ?", {name}},
        {"DELETE FROM play WHERE player = ?", {name}},
        {"DELETE FROM preference WHERE name = 'last_player' AND value = ?", {name}},
    });
}

std::vector<PlayRecord> GameStore::plays(const std::string& player) {
    std::vector<PlayRecord> out;
    if (db_ == nullptr || userVersion(db_) < 1) return out;  // a save from before the history
    Stmt q(db_,
           "SELECT player, kind, puzzle, started, ended, seconds, correct_lines, wrong_lines, "
           "memory_seconds, outline, result FROM play WHERE player = ? ORDER BY started, rowid");
    ++statements_;
    if (!q) return out;
    q.text(1, player);
    while (q.step() == SQLITE_ROW) {
        PlayRecord p;
        p.player = q.str(0);
        p.kind = q.str(1);
        p.puzzle = sqlite3_column_int(q.s, 2);
        p.started = q.str(3);
        p.ended = q.str(4);
        p.seconds = sqlite3_column_double(q.s, 5);
        p.correctLines = sqlite3_column_int(q.s, 6);
        p.wrongLines = sqlite3_column_int(q.s, 7);
        p.memorySeconds = sqlite3_column_int(q.s, 8);
        p.outline = sqlite3_column_int(q.s, 9) != 0;
        p.result = q.str(10);
        out.push_back(std::move(p));
    }
    for (const auto& k : keptPlays_)
        if (k.player == player) out.push_back(k);
    return out;
}

std::vector<int> GameStore::completedPuzzles(const std::string& player, const std::string& kind) {
    std::vector<int> out;
    if (db_ == nullptr) return out;
    Stmt q(db_,
           "SELECT DISTINCT puzzle FROM play WHERE player = ? AND kind = ? AND result = "
           "'completed' ORDER BY puzzle");
    ++statements_;
    if (!q) return out;
    q.text(1, player);
    q.text(2, kind);
    while (q.step() == SQLITE_ROW) out.push_back(sqlite3_column_int(q.s, 0));
    for (const auto& k : keptPlays_)
        if (k.player == player && k.kind == kind && k.result == "completed" &&
            std::find(out.begin(), out.end(), k.puzzle) == out.end())
            out.push_back(k.puzzle);
    return out;
}

}  // namespace qv
