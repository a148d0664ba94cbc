// Build-time helper: runs an SQL file into a new SQLite database file.
#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "store/game_store.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mkdb SQL_FILE DB_FILE\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    std::stringstream sql;
    sql << in.rdbuf();
    std::remove(argv[2]);
    sqlite3* db = nullptr;
    if (sqlite3_open(argv[2], &db) != SQLITE_OK) return 1;
    char* err = nullptr;
    if (sqlite3_exec(db, sql.str().c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", argv[1], err);
        return 1;
    }
    // The shipped copy has the game's current schema, built by the same steps that bring an
    // older save up to date.
    if (qv::GameStore::migrate(db) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", argv[2], sqlite3_errmsg(db));
        return 1;
    }
    sqlite3_close(db);
    return 0;
}
