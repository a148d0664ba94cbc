// What the save's own files share inside the store: a statement that finalises itself, which
// failures are worth trying again, and the small readers of stored text. Not for callers.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <initializer_list>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "store/game_store.h"

namespace qv::detail {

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

constexpr int kWaitMs = 250;      // how long a read or write waits for a file busy for a moment
constexpr int kQuickWaitMs = 10;  // the same for a timer's retry, which must not hold a frame up

inline constexpr const char* kSettingColumns[] = {"sound", "memory", "outline", "timer",
                                                  "visualtimer"};

bool makeDirs(const std::string& dir);
// A failure worth trying again: the file is busy or locked for now, or the disk is full.
bool passing(int rc);
// Another program holds the file: worth waiting for, never a reason to give the file up.
bool busy(int rc);
bool startsWith(const std::string& s, const std::string& prefix);
// The names in a directory, sorted.
std::vector<std::string> namesIn(const std::string& dir);
void removeLeftovers(const std::string& dir);
bool replaceWhole(const std::string& path, const std::string& bytes);
std::optional<long long> wholeNumber(const std::string& v);
std::string oneOf(const std::string& v, std::initializer_list<const char*> known);
void seeingNeeds(PlayerNeeds& n, const std::string& contrast, const std::string& motion,
                 const std::string& study, const std::string& ready, const std::string& rewards);
const char* settingColumn(const std::string& name);
std::string reason(int rc);
void sayKept(int rc, const char* what);
// A moment (ms since 1970) in UTC, as strftime's format writes it.
std::string utcText(std::int64_t ms, const char* format);

// A play's mistakes by column, in the play table's order of them (M is PlayMistakes, const or
// not).
template <class M>
auto& mistakeCount(M& m, int column) {
    auto at = [](int k) { return static_cast<size_t>(k); };
    return column < kMistakeKinds       ? m.wrong[at(column)]
           : column < 2 * kMistakeKinds ? m.slanted[at(column - kMistakeKinds)]
                                        : m.missing;
}

// The statement that writes one play, whole; a play already there (its uid) is left as it is.
std::string insertPlaySql();
// A play's values bound to insertPlaySql's statement, under `player` and `uid`.
void bindPlay(sqlite3_stmt* s, const PlayRecord& p, const std::string& player,
              const std::string& uid);

}  // namespace qv::detail
