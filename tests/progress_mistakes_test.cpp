// The progress screen's Mistakes page: each wrong line of a play kept as its kind of mistake,
// saves from before the mistakes were counted, and the sentences the adult reads.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>

#include "puzzle/error_pattern.h"
#include "screens/progress_scene.h"
#include "store/progress.h"
#include "tests/history_fixture.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using test::History;
using test::kMorning;
using test::seedSql;

// Each wrong line of a play is kept as the kind of mistake it was, a line closed again
// included, and a left puzzle's lines never drawn are counted; both in the file.
TEST_F(History, EveryWrongLineOfAPlayIsRecordedAsItsKindOfMistake) {
    h.g.player = "Ann";
    kind = kindByScene(h.g.kinds, "level10 3*3");  // FIRST 3x3: puzzle 21 is the one line 1-5
    ASSERT_EQ(kind->puzzle(21).size(), 1u);
    ASSERT_TRUE(kind->puzzle(21)[0].same({1, 5}));
    auto play = [&] {
        h.g.puzzleToPlay = kind->sceneName;
        h.g.puzzleName = kind->label;
        h.g.levelDiagram = 21;
        h.rt.scenes().gotoScene(kind->sceneName);
    };
    auto closeMarks = [&] {
        for (auto* o : test::onScreen(h.rt))
            if (o->kind() == DisplayObject::Kind::Image &&
                static_cast<ImageObj*>(o)->path() == "close.png") {
                Vec2 m = stagePosition(*o);
                h.tap(m.x, m.y);
                return;
            }
    };
    play();
    segment(3, 5);  // its mirror image, closed again
    closeMarks();
    segment(1, 4);  // a diagonal drawn straight, left on the board
    segment(5, 9);  // a stroke run on past the end
    segment(7, 8);  // nothing like it
    h.tap(20, 310);
    ASSERT_EQ(h.scene(), "levelSelect");

    play();
    segment(2, 6);  // moved by one point, closed again
    closeMarks();
    segment(1, 5);
    h.advance(Runtime::kFrameMs);
    ASSERT_TRUE(scene()->complete());
    h.advance(3000);

    // wrong by kind, mirrored and wrong length on a slant, missing.
    std::vector<std::string> rows;
    sqlite3_exec(
        h.store.handleForTests(),
        "SELECT result, wrong_lines, wrong_length, missed_diagonal, shifted, mirrored, rotated, "
        "other_wrong, wrong_length_slanted, mirrored_slanted, shifted_slanted, missing_lines "
        "FROM play ORDER BY rowid",
        [](void* out, int n, char** v, char**) {
            std::string row;
            for (int i = 0; i < n; ++i) row += (i ? " " : "") + std::string(v[i] ? v[i] : "NULL");
            static_cast<std::vector<std::string>*>(out)->push_back(row);
            return 0;
        },
        &rows, nullptr);
    EXPECT_EQ(rows, (std::vector<std::string>{"left 4 1 1 0 1 0 1 1 1 0 1",
                                              "completed 1 0 0 1 0 0 0 0 0 1 0"}));
    auto plays = h.store.plays("Ann");
    ASSERT_EQ(plays.size(), 2u);
    ASSERT_TRUE(plays[0].mistakes);
    EXPECT_EQ(plays[0].mistakes->wrong[static_cast<size_t>(ErrorClass::Mirrored)], 1);
}

// The adult switches the kinds' column to the mistakes and back; a kind with no counted play
// says so with a dash.
TEST_F(History, TheProgressScreenShowsEachKindsMostFrequentMistake) {
    PlayRecord p{"Ann", "BOX 4x4", 3, "2026-03-01T08:00:00Z", "", 40, 6, 10, 0, true, "completed"};
    p.mistakes = PlayMistakes{};
    p.mistakes->wrong[static_cast<size_t>(ErrorClass::Mirrored)] = 4;
    p.mistakes->slanted[static_cast<size_t>(ErrorClass::Mirrored)] = 3;
    p.mistakes->wrong[static_cast<size_t>(ErrorClass::Other)] = 6;
    h.store.recordPlay(p);
    p.mistakes = std::nullopt;  // one from before mistakes were counted: left out
    h.store.recordPlay(p);
    h.rt.scenes().gotoScene("progress");
    auto* s = dynamic_cast<ProgressScene*>(h.rt.scenes().get("progress"));
    EXPECT_TRUE(test::showsText(h.rt, "Puzzles done"));
    tapText("Mistakes");
    EXPECT_TRUE(s->mistakesShown());
    EXPECT_EQ(test::texts(h.rt, "Mistakes").size(), 2u);  // the tab and the page's title
    EXPECT_FALSE(test::showsText(h.rt, "Puzzles done"));
    const std::string said = "draws other wrong lines in 60 % of wrong lines";
    EXPECT_TRUE(test::showsText(h.rt, said));
    EXPECT_EQ(test::texts(h.rt, "-").size(), h.g.kinds.size() - 1);
    // The sentence stays on the board, inside its white.
    const TextObj* t = test::texts(h.rt, said)[0];
    EXPECT_LE(stagePosition(*t).x + t->width(), 464);
    h.png("progress-mistakes");
    // A tap on the kind gives all of its mistakes, the most frequent first.
    tapText(said);
    EXPECT_TRUE(test::showsText(h.rt, "Mistakes in BOX 4x4"));
    const TextObj* first = test::texts(h.rt, said)[0];
    const TextObj* second =
        test::texts(h.rt, "draws mirror images of diagonals in 30 % of wrong lines")[0];
    EXPECT_LT(stagePosition(*first).y, stagePosition(*second).y);
    EXPECT_TRUE(test::showsText(h.rt,
                                "1 play counted. A wrong line counts once, as the first "
                                "kind it fits."));
    h.png("progress-mistakes-of-a-kind");
    tapText("All kinds");
    EXPECT_FALSE(test::showsText(h.rt, "Mistakes in BOX 4x4"));
    tapText("Puzzles");
    EXPECT_FALSE(s->mistakesShown());
    EXPECT_TRUE(test::showsText(h.rt, "Puzzles done"));
}

// A save of the schema before the mistakes keeps every play, which reads as never counted
// (not as none), and its new plays are counted.
TEST(HistoryFaults, PlaysFromBeforeTheMistakesOpenAsNeverCounted) {
    test::TempDir dir;
    const std::string path = dir.path + "/dottodot.sqlite";
    fs::copy_file(test::resources() + "/dottodot.sqlite", path);
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    std::string drop;
    for (const char* c : kMistakeColumnNames)
        drop += "ALTER TABLE play DROP COLUMN " + std::string(c) + ";";
    ASSERT_EQ(
        sqlite3_exec(
            db,
            // The schema before the mistakes: nor had it the needs that came after.
            (drop + "ALTER TABLE play DROP COLUMN size; ALTER TABLE play DROP COLUMN contrast;"
                    "ALTER TABLE play DROP COLUMN motion;"
                    "ALTER TABLE play DROP COLUMN drawn_by; ALTER TABLE play DROP COLUMN hand;"
                    "DROP TABLE player_need; PRAGMA user_version = 4;"
                    "INSERT INTO player VALUES ('Ann', '10');"
                    "INSERT INTO play (player, kind, puzzle, started, ended, seconds, "
                    "correct_lines, wrong_lines, memory_seconds, outline, result, uid) "
                    "VALUES ('Ann', 'DOT 3x3', 1, '2026-02-27T09:00:00Z', '', 40, 4, 2, 0, "
                    "1, 'completed', 'u1');")
                .c_str(),
            nullptr, nullptr, nullptr),
        SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);

    {
        GameStore read;  // a tool beside the game: read as it is, not migrated
        ASSERT_EQ(read.openReadOnly(path), "");
        auto plays = read.plays("Ann");
        ASSERT_EQ(plays.size(), 1u);
        EXPECT_EQ(plays[0].wrongLines, 2);
        EXPECT_FALSE(plays[0].mistakes);
    }
    GameStore store;  // the game: brought up to date on opening
    testing::internal::CaptureStdout();
    store.openStore(dir.path, test::resources() + "/dottodot.sqlite", seedSql());
    testing::internal::GetCapturedStdout();
    ASSERT_FALSE(store.inMemory());
    PlayRecord p{"Ann", "DOT 3x3", 2, "2026-02-28T09:00:00Z", "", 30, 3, 1, 0, true, "left"};
    p.mistakes = PlayMistakes{};
    p.mistakes->wrong[static_cast<size_t>(ErrorClass::Rotated)] = 1;
    p.mistakes->missing = 2;
    store.recordPlay(p);
    auto plays = store.plays("Ann");
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_EQ(plays[0].correctLines, 4);
    EXPECT_FALSE(plays[0].mistakes);
    ASSERT_TRUE(plays[1].mistakes);
    EXPECT_EQ(*plays[1].mistakes, *p.mistakes);
    EXPECT_EQ(store.readScore("Ann"), 10);
    // Only the counted play is in the kind's mistakes.
    auto s = summarize(plays, {"DOT 3x3"}, kMorning);
    EXPECT_EQ(s.kinds[0].mistakePlays, 1);
    EXPECT_EQ(mistakeSentences(s.kinds[0].mistakes),
              (std::vector<std::string>{
                  "draws straight lines turned a quarter or half turn in 100 % of wrong lines",
                  "left 2 lines of unfinished puzzles undrawn"}));
}

// What the adult reads: the most frequent first, a mirror image or a turn of a diagonal told
// apart from one of a straight line, equal counts in the classifier's order.
TEST(ProgressFigures, MistakesAreSaidMostFrequentFirst) {
    auto m = [](std::array<int, kMistakeKinds> wrong, std::array<int, kMistakeKinds> slanted,
                int missing) {
        PlayMistakes out;
        out.wrong = wrong;
        out.slanted = slanted;
        out.missing = missing;
        return mistakeSentences(out);
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(m({}, {}, 0), V{});
    EXPECT_EQ(m({0, 0, 0, 10, 0, 0}, {0, 0, 0, 3, 0, 0}, 0),
              (V{"draws mirror images of straight lines in 70 % of wrong lines",
                 "draws mirror images of diagonals in 30 % of wrong lines"}));
    EXPECT_EQ(m({1, 1, 0, 0, 0, 2}, {}, 1),
              (V{"draws other wrong lines in 50 % of wrong lines",
                 "draws lines one point too short or too long in 25 % of wrong lines",
                 "draws diagonals as straight lines in 25 % of wrong lines",
                 "left 1 line of unfinished puzzles undrawn"}));
    EXPECT_EQ(m({0, 0, 1, 0, 3, 0}, {0, 0, 0, 0, 3, 0}, 0),
              (V{"draws diagonals turned a quarter or half turn in 75 % of wrong lines",
                 "draws the right line one point off in 25 % of wrong lines"}));
    // Only lines never drawn.
    EXPECT_EQ(m({}, {}, 3), V{"left 3 lines of unfinished puzzles undrawn"});
}

}  // namespace
}  // namespace qv
