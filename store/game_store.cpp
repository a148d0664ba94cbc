#include "store/game_store.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "platform/files.h"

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
        for (int i = 0; i < sqlite3_column_count(s); ++i)
            if (std::strcmp(sqlite3_column_name(s, i), name) == 0) return i;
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
    char* end = nullptr;
    long long v = std::strtoll(stored.c_str(), &end, 10);
    return end == stored.c_str() ? 0 : v;
}

GameStore::~GameStore() {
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
    return true;
}

bool GameStore::openStore(const std::string& documentsDir, const std::string& resourceDb,
                          const std::string& seedSql) {
    std::string path = Files::join(documentsDir, kFileName);
    if (!Files::exists(path)) {
        std::cout << "DATABASE NOT PRESENT: WAIT: COPYING" << std::endl;
        auto bytes = Files::readAll(resourceDb);
        if (!bytes) {
            std::cerr << resourceDb
                      << ": cannot read the resource database; this session keeps its changes in "
                         "memory\n";
            return openMemory(seedSql);
        }
        if (!makeDirs(documentsDir) || !Files::writeAll(path, *bytes)) {
            std::cerr << path << ": cannot write (" << std::strerror(errno)
                      << "); this session keeps its changes in memory\n";
            return openMemory(seedSql);
        }
        std::cout << "DATABASE COPY DONE." << std::endl;
    } else {
        std::cout << "DATABASE PRESENT: COPY IS NOT NECESSARY" << std::endl;
    }
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::cerr << path << ": " << sqlite3_errmsg(db_)
                  << "; this session keeps its changes in memory\n";
        sqlite3_close(db_);
        db_ = nullptr;
        return openMemory(seedSql);
    }
    sqlite3_busy_timeout(db_, 250);
    if (!usable(path)) {
        sqlite3_close(db_);
        db_ = nullptr;
        return openMemory(seedSql);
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

bool GameStore::openMemory(const std::string& seedSql) {
    inMemory_ = true;
    if (sqlite3_open(":memory:", &db_) != SQLITE_OK) return false;
    char* err = nullptr;
    if (sqlite3_exec(db_, seedSql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::cerr << "seed database: " << (err != nullptr ? err : "error") << "\n";
        sqlite3_free(err);
        return false;
    }
    return true;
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
        if (column != c) continue;
        if (db_ == nullptr) return;
        std::string sql = std::string("UPDATE setting SET ") + c + " = ? WHERE rowid = 1";
        Stmt q(db_, sql.c_str());
        ++statements_;
        if (!q) return;
        q.integer(1, value);
        if (q.step() != SQLITE_DONE)
            std::cerr << "dottodot.sqlite: " << sqlite3_errmsg(db_) << "\n";
        return;
    }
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
    Stmt q(db_, "SELECT score FROM player WHERE name = ? ORDER BY rowid DESC LIMIT 1");
    ++statements_;
    if (!q) return std::nullopt;
    q.text(1, name);
    if (q.step() != SQLITE_ROW) return std::nullopt;
    return scoreValue(q.str(q.column("score")));
}

void GameStore::writeScore(const std::string& name, long long score) {
    if (db_ == nullptr) return;
    Stmt q(db_, "UPDATE player SET score = ? WHERE name = ?");
    ++statements_;
    if (!q) return;
    q.text(1, std::to_string(score));
    q.text(2, name);
    if (q.step() != SQLITE_DONE) std::cerr << "dottodot.sqlite: " << sqlite3_errmsg(db_) << "\n";
}

std::vector<ScoreRow> GameStore::listPlayersByScore() {
    std::vector<ScoreRow> out;
    if (db_ == nullptr) return out;
    // "false" and other text cast to 0; equal scores keep the order in which players were added.
    Stmt q(db_, "SELECT name, score FROM player ORDER BY CAST(score AS INTEGER) DESC, rowid");
    ++statements_;
    if (!q) return out;
    while (q.step() == SQLITE_ROW)
        out.push_back({q.str(q.column("name")), q.str(q.column("score"))});
    return out;
}

}  // namespace qv
