// A play row as the history, a tool reading beside the game and a player file carry it.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <sstream>

#include "store/game_store.h"
#include "store/player_transfer.h"
#include "tests/test_support.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Every field of a play, to compare two as a whole and see which field differs.
std::string fieldsOf(const PlayRecord& p) {
    std::ostringstream out;
    out << p.player << "|" << p.kind << "|" << p.puzzle << "|" << p.started << "|" << p.ended << "|"
        << p.seconds << "|" << p.correctLines << "|" << p.wrongLines << "|" << p.memorySeconds
        << "|" << p.outline << "|" << p.result << "|" << p.drawnBy << "|" << p.hand << "|" << p.size
        << "|" << p.contrast << "|" << p.motion << "|mistakes ";
    if (p.mistakes) {
        for (int w : p.mistakes->wrong) out << w << ",";
        for (int w : p.mistakes->slanted) out << w << ",";
        out << p.mistakes->missing;
    } else {
        out << "never counted";
    }
    return out.str();
}

PlayRecord everyField() {
    PlayRecord p{
        "Ann", "DOT 4x4", 7,          "2026-03-01T09:00:00Z", "2026-03-01T09:02:30Z", 150.25, 9, 3,
        5,     false,     "completed"};
    PlayMistakes m;
    m.wrong = {1, 0, 2, 0, 0, 0};
    m.slanted = {0, 0, 1, 0, 0, 0};
    m.missing = 4;
    p.mistakes = m;
    p.drawnBy = "tap";
    p.hand = "left";
    p.size = "larger";
    p.contrast = "high";
    p.motion = "less";
    return p;
}

// A play written by today's game, then its save as each earlier schema kept it (a tool reads a
// save as it is, never migrated): what that schema kept reads back as written, what it lacked
// as its plays then were, dragged, right-handed, the mistakes and seeing options never kept.
TEST(PlayRows, EachSchemaReadsItsPlaysAsTheyWere) {
    std::string mistakes;
    for (const char* c : kMistakeColumnNames)
        mistakes += "ALTER TABLE play DROP COLUMN " + std::string(c) + ";";
    const std::string seeing =
        "ALTER TABLE play DROP COLUMN size; ALTER TABLE play DROP COLUMN contrast;"
        "ALTER TABLE play DROP COLUMN motion;";
    const std::string ways =
        "ALTER TABLE play DROP COLUMN drawn_by; ALTER TABLE play DROP COLUMN hand;";
    struct Case {
        int version;
        std::string sql;  // the columns the schema did not have yet
        bool mistakes, ways, seeing;
    };
    const Case cases[] = {
        {GameStore::kSchemaVersion, "", true, true, true},
        {GameStore::kSeeingVersion, "DROP TABLE goal;", true, true, true},
        {GameStore::kWaysVersion, "DROP TABLE goal;" + seeing, true, true, false},
        {GameStore::kMistakesVersion, "DROP TABLE goal;" + seeing + ways, true, false, false},
        {GameStore::kMistakesVersion - 1, "DROP TABLE goal;" + seeing + ways + mistakes, false,
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        test::TempDir dir;
        const std::string path = dir.path + "/dottodot.sqlite";
        fs::copy_file(test::resources() + "/dottodot.sqlite", path);
        {
            GameStore game;
            ASSERT_TRUE(game.openFile(path));
            game.addPlayer("Ann");
            game.recordPlay(everyField());
        }
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        const std::string sql = c.sql + "PRAGMA user_version = " + std::to_string(c.version);
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
        sqlite3_close(db);

        PlayRecord want = everyField();
        if (!c.mistakes) want.mistakes.reset();
        if (!c.ways) want.drawnBy = "drag", want.hand = "right";
        if (!c.seeing) want.size = want.contrast = want.motion = "";
        GameStore tool;
        ASSERT_EQ(tool.openReadOnly(path), "");
        auto plays = tool.plays("Ann");
        ASSERT_EQ(plays.size(), 1u);
        EXPECT_EQ(fieldsOf(plays[0]), fieldsOf(want));
    }
}

// A player file carries every field of every play to another save, a play never counted
// among them, under the name it is imported as.
TEST(PlayRows, APlayerFileCarriesEveryFieldOfAPlay) {
    test::TempDir here, there;
    fs::copy_file(test::resources() + "/dottodot.sqlite", here.path + "/dottodot.sqlite");
    fs::copy_file(test::resources() + "/dottodot.sqlite", there.path + "/dottodot.sqlite");
    PlayRecord old = everyField();
    old.started = "2026-02-01T09:00:00Z";
    old.mistakes.reset();
    old.size = old.contrast = old.motion = "";
    GameStore from;
    ASSERT_TRUE(from.openFile(here.path + "/dottodot.sqlite"));
    from.addPlayer("Ann");
    from.recordPlay(old);
    from.recordPlay(everyField());
    std::string why;
    auto file = from.exportPlayer("Ann", &why);
    ASSERT_TRUE(file) << why;
    auto read = readPlayerFile(writePlayerFile(*file), &why);
    ASSERT_TRUE(read) << why;
    GameStore to;
    ASSERT_TRUE(to.openFile(there.path + "/dottodot.sqlite"));
    ASSERT_TRUE(to.importPlayer(*read, "Annie").done);
    auto plays = to.plays("Annie");
    ASSERT_EQ(plays.size(), 2u);
    const PlayRecord sent[] = {old, everyField()};
    for (size_t i = 0; i < 2; ++i) {
        PlayRecord want = sent[i];
        want.player = "Annie";
        EXPECT_EQ(fieldsOf(plays[i]), fieldsOf(want));
    }
}

}  // namespace
}  // namespace qv
