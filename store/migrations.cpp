// The schema's steps, from an empty file to this version, and the one transaction that takes
// a save through those it still needs.
#include <sqlite3.h>

#include <algorithm>
#include <iostream>

#include "store/game_store.h"
#include "store/store_detail.h"

namespace qv {

using namespace detail;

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
    // 1 -> 2: every play an id of its own, the same on every device it is copied to, so that a
    // play written again (a held write, an import) is written once.
    "ALTER TABLE play ADD COLUMN uid TEXT;"
    "UPDATE play SET uid = lower(hex(randomblob(16)));"
    "CREATE UNIQUE INDEX IF NOT EXISTS play_by_uid ON play (uid);",
    // 2 -> 3: the adults' choices beyond the settings row.
    "CREATE TABLE IF NOT EXISTS preference (name TEXT PRIMARY KEY, value TEXT NOT NULL);",
    // 3 -> 4: per player, the points earned on each other device as the last file from there
    // said, so that an imported record adds only what is new.
    ("CREATE TABLE IF NOT EXISTS exchange (player TEXT NOT NULL, device TEXT NOT NULL,"
     " points INTEGER NOT NULL, PRIMARY KEY (player, device));"),
    // 4 -> 5: what kind of mistake each wrong line was. Earlier plays keep NULL: never counted,
    // which is not the same as none.
    "ALTER TABLE play ADD COLUMN wrong_length INTEGER;"
    "ALTER TABLE play ADD COLUMN missed_diagonal INTEGER;"
    "ALTER TABLE play ADD COLUMN shifted INTEGER;"
    "ALTER TABLE play ADD COLUMN mirrored INTEGER;"
    "ALTER TABLE play ADD COLUMN rotated INTEGER;"
    "ALTER TABLE play ADD COLUMN other_wrong INTEGER;"
    "ALTER TABLE play ADD COLUMN wrong_length_slanted INTEGER;"
    "ALTER TABLE play ADD COLUMN missed_diagonal_slanted INTEGER;"
    "ALTER TABLE play ADD COLUMN shifted_slanted INTEGER;"
    "ALTER TABLE play ADD COLUMN mirrored_slanted INTEGER;"
    "ALTER TABLE play ADD COLUMN rotated_slanted INTEGER;"
    "ALTER TABLE play ADD COLUMN other_wrong_slanted INTEGER;"
    "ALTER TABLE play ADD COLUMN missing_lines INTEGER;",
    // 5 -> 6: each named player's needs, and how each play was drawn and with which hand (the
    // plays before were all dragged on the right-handed boards).
    "CREATE TABLE IF NOT EXISTS player_need ("
    " player TEXT PRIMARY KEY,"
    " drawing TEXT NOT NULL DEFAULT 'drag',"
    " hand TEXT NOT NULL DEFAULT 'right',"
    " size TEXT NOT NULL DEFAULT 'normal');"
    "ALTER TABLE play ADD COLUMN drawn_by TEXT NOT NULL DEFAULT 'drag';"
    "ALTER TABLE play ADD COLUMN hand TEXT NOT NULL DEFAULT 'right';",
    // 6 -> 7: the seeing and time needs, and the seeing options each play was made with. Earlier
    // plays keep NULL: the size was not kept then.
    "ALTER TABLE player_need ADD COLUMN contrast TEXT NOT NULL DEFAULT 'normal';"
    "ALTER TABLE player_need ADD COLUMN motion TEXT NOT NULL DEFAULT 'normal';"
    "ALTER TABLE player_need ADD COLUMN study INTEGER NOT NULL DEFAULT 0;"
    "ALTER TABLE player_need ADD COLUMN ready INTEGER NOT NULL DEFAULT 0;"
    "ALTER TABLE player_need ADD COLUMN rewards TEXT NOT NULL DEFAULT 'all';"
    "ALTER TABLE play ADD COLUMN size TEXT;"
    "ALTER TABLE play ADD COLUMN contrast TEXT;"
    "ALTER TABLE play ADD COLUMN motion TEXT;",
    // 7 -> 8: the adults' goals for each child.
    "CREATE TABLE IF NOT EXISTS goal ("
    " id TEXT PRIMARY KEY,"
    " player TEXT NOT NULL,"
    " kind TEXT NOT NULL,"
    " accuracy INTEGER NOT NULL,"
    " times INTEGER NOT NULL,"
    " since TEXT NOT NULL);"
    "CREATE INDEX IF NOT EXISTS goal_by_player ON goal (player);"
    // What counts toward a goal is found among the plays of its kind alone.
    "CREATE INDEX IF NOT EXISTS play_by_kind ON play (player, kind, started, result, correct_lines,"
    " wrong_lines);",
};
static_assert(std::size(kMigrations) == GameStore::kSchemaVersion);
}  // namespace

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

}  // namespace qv
