/*
 * Moves a child's record between game saves through export files and checks that points, plays,
 * needs and goals arrive once, and that unfit files are refused with a reason. The store tests
 * give each device a save of its own and follow one path: export, write as text, read back, import
 * under a name, then compare scores, plays or the bytes of the save. Files made by hand get a
 * matching last line, so that the check under test is the one that answers. Further tests drive
 * the same path by taps on the player screen, and the last one reads the information screen's
 * text.
 */
#include "store/player_transfer.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>

#include "platform/alert.h"
#include "platform/files.h"
#include "screens/information_scene.h"
#include "screens/player_scene.h"
#include "store/goals.h"
#include "tests/test_support.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// dottodot.sql must be among the test resources, as the result of the read is dereferenced
// straight away.
std::string seedSql() {
    return *Files::readAll(test::resources() + "/dottodot.sql");
}

// One device: its own save in a folder of its own.
struct Device {
    // Declared before the store, so the folder exists when the store opens in it and is destroyed
    // after the store.
    test::TempDir dir;
    GameStore store;
    Device() {
        // An EXPECT, since a fatal assertion returns from its function and cannot be used in a
        // constructor.
        EXPECT_TRUE(store.openStore(dir.path, test::resources() + "/dottodot.sqlite", seedSql()));
    }
    std::string save() const { return Files::join(dir.path, GameStore::kFileName); }
    // Points above 0 go through addCompletion, which raises the score along with the play; 0
    // records a play that was left, with no points. The times are the same for every play made
    // here, so two calls with the same puzzle still have to count as two plays.
    void play(const std::string& who, long long points, int puzzle = 1) {
        PlayRecord p{
            who, "DOT 3x3", puzzle, "2026-12-01T10:00:00Z",           "2026-12-01T10:01:00Z", 60, 3,
            1,   0,         true,   points > 0 ? "completed" : "left"};
        if (points > 0)
            store.addCompletion(p, points);
        else
            store.recordPlay(p);
    }
    // Goes through writePlayerFile and readPlayerFile, so each exchange also tests the text form.
    // A failed step is reported and an empty file handed on, because a fatal assertion cannot be
    // used in a function that returns a value.
    PlayerFile exported(const std::string& who) {
        std::string why;
        auto f = store.exportPlayer(who, &why);
        EXPECT_TRUE(f) << why;
        // Through the file's text, as it travels.
        auto back = readPlayerFile(writePlayerFile(f.value_or(PlayerFile{})), &why);
        EXPECT_TRUE(back) << why;
        return back.value_or(PlayerFile{});
    }
    // With no `into` the player is imported under the name in the file. Tests that expect a
    // refusal call importPlayer themselves, as this helper expects it to be done.
    GameStore::ImportResult take(const PlayerFile& f, const std::string& into = "") {
        auto r = store.importPlayer(f, into.empty() ? f.name : into);
        EXPECT_TRUE(r.done);
        return r;
    }
    // -1 stands for a player without a stored score, so that a missing player is not mistaken for
    // one with 0 points.
    long long score(const std::string& who) { return store.readScore(who).value_or(-1); }
    size_t plays(const std::string& who) { return store.plays(who).size(); }
};

// The body with the last line a reader checks it by, as an export ends.
std::string sealed(const std::string& body) {
    // Each byte is xored in and the product wraps at 64 bits. This has to match the reader's own
    // sum exactly, or every file built with this helper would be refused for its last line instead
    // of its contents.
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : body) h = (h ^ c) * 1099511628211ull;
    // 16 hex digits, padded with zeros, and the closing null.
    char hex[17];
    // The line count is that of the body, without the end line itself: a body of 7 lines ends in
    // "end", 7 and the hash, parted by tabs.
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return body + "end\t" + std::to_string(std::count(body.begin(), body.end(), '\n')) + "\t" +
           hex + "\n";
}

// Compares a save byte for byte, which shows even a write that leaves every score and play the
// same. A file that cannot be read counts as empty.
std::string bytesOf(const std::string& path) {
    return Files::readAll(path).value_or("");
}

// Follows one score through three exchanges. Home starts with 30 + 7 = 37; clinic takes that over
// and adds 10 for 47, which home then reaches too. After that each side earns more before either
// hears of the other.
TEST(PlayerTransfer, TwoDevicesExchangingBackAndForthAddWhatEachEarnedOnceAndKeepEachPlayOnce) {
    Device home, clinic;
    home.store.addPlayer("Ann");
    home.store.writeScore("Ann", 30);  // points from before the history was kept
    home.play("Ann", 7);
    home.play("Ann", 0);
    ASSERT_EQ(home.score("Ann"), 37);

    auto r = clinic.take(home.exported("Ann"));
    EXPECT_TRUE(r.created);
    EXPECT_EQ(r.newPlays, 2u);
    EXPECT_EQ(clinic.score("Ann"), 37);

    clinic.play("Ann", 10, 2);
    EXPECT_EQ(clinic.score("Ann"), 47);
    // Kept until the end of the test, where it serves as the older file arriving after a newer
    // one.
    const PlayerFile firstFromClinic = clinic.exported("Ann");
    r = home.take(firstFromClinic);
    EXPECT_FALSE(r.created);
    EXPECT_EQ(r.newPlays, 1u);
    EXPECT_EQ(r.pointsAdded, 10);
    EXPECT_EQ(home.score("Ann"), 47);

    // Both play on before the next exchange: each side adds the other's new points only.
    home.play("Ann", 5, 3);
    clinic.play("Ann", 2, 4);
    clinic.play("Ann", 0, 5);
    // Both exports are made before either import, so neither file knows of the other side's new
    // points. Home stands at 52 and clinic at 49; clinic gains home's 5 and home gains clinic's 2,
    // and both reach 54.
    auto fromHome = home.exported("Ann");
    auto fromClinic = clinic.exported("Ann");
    clinic.take(fromHome);
    home.take(fromClinic);
    EXPECT_EQ(home.score("Ann"), 30 + 7 + 5 + 10 + 2);
    EXPECT_EQ(clinic.score("Ann"), home.score("Ann"));
    // Home's first 2 plays, clinic's first 1, then 1 more from home and 2 from clinic.
    EXPECT_EQ(home.plays("Ann"), 6u);
    EXPECT_EQ(clinic.plays("Ann"), 6u);

    // The same file again, and an older one after a newer, change nothing, not even the file.
    const std::string before = bytesOf(home.save());
    for (const auto* f : {&fromClinic, &fromClinic}) {
        r = home.take(*f);
        EXPECT_EQ(r.newPlays, 0u);
        EXPECT_EQ(r.pointsAdded, 0);
    }
    // The older file holds 10 points from clinic where home already knows of 12. The lower figure
    // must neither be added again nor take the 2 later points away.
    home.take(firstFromClinic);
    EXPECT_EQ(bytesOf(home.save()), before);
    EXPECT_EQ(home.score("Ann"), 54);
}

// Points are kept by the device that earned them, and that split must survive being passed on.
// School's file brings home 4 of its own, 3 from clinic and 2 from school; home adds 3 + 2 to its
// 4 and gets 9. Adding the file's whole score would give 13.
TEST(PlayerTransfer, ARecordGoingRoundThreeDevicesNeverCountsAPointTwice) {
    Device home, clinic, school;
    home.store.addPlayer("Ann");
    home.play("Ann", 4);
    clinic.take(home.exported("Ann"));
    clinic.play("Ann", 3, 2);
    school.take(clinic.exported("Ann"));
    school.play("Ann", 2, 3);
    EXPECT_EQ(school.score("Ann"), 9);
    // Home's own 4 come back in the school's file: home keeps its own figure for them.
    home.take(school.exported("Ann"));
    EXPECT_EQ(home.score("Ann"), 9);
    EXPECT_EQ(home.plays("Ann"), 3u);
    // Clinic held 4 + 3 = 7, so it gains the 2 earned at school, although they come by way of
    // home.
    clinic.take(home.exported("Ann"));
    EXPECT_EQ(clinic.score("Ann"), 9);
}

TEST(PlayerTransfer, ARenameCarriesWhatWasExchangedAndADeletedPlayerComesBackWhole) {
    Device home, clinic;
    home.store.addPlayer("Ann");
    home.play("Ann", 6);
    clinic.take(home.exported("Ann"));
    ASSERT_TRUE(clinic.store.renamePlayer("Ann", "Annie"));
    home.play("Ann", 1, 2);
    // The file still says Ann, so the new name is passed in. What clinic had already received must
    // have moved with the rename: of the 7 points in the file 6 are known under Annie, and 1 is
    // added. Had the rename lost them, the score would be 13.
    auto r = clinic.take(home.exported("Ann"), "Annie");
    EXPECT_EQ(r.pointsAdded, 1);
    EXPECT_EQ(clinic.score("Annie"), 7);

    // Deleted on home by mistake: its own export brings the player back with every point.
    auto saved = home.exported("Ann");
    ASSERT_TRUE(home.store.deletePlayer("Ann"));
    // The file holds points earned on this same device. For a player still present they would be
    // passed over as home's own; after the delete nothing is left to set against them, so all 7
    // count.
    r = home.take(saved);
    EXPECT_TRUE(r.created);
    EXPECT_EQ(home.score("Ann"), 7);
    EXPECT_EQ(home.plays("Ann"), 2u);
}

TEST(PlayerTransfer, UnderABusySaveNothingChangesUntilItIsFree) {
    Device home, clinic;
    home.store.addPlayer("Ann");
    home.play("Ann", 5);
    auto f = home.exported("Ann");
    // Asked for before the bytes are read, so that anything this call may write to the save is
    // already in `before` and is not taken for a trace of the failed import.
    clinic.store.deviceId();
    const std::string before = bytesOf(clinic.save());
    sqlite3* other = nullptr;
    sqlite3_open(clinic.save().c_str(), &other);
    sqlite3_busy_timeout(other, 5000);  // past the game's own backup reading it
    // An exclusive transaction on a second connection keeps the game's connection from writing
    // until it ends.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    auto r = clinic.store.importPlayer(f, "Ann");
    EXPECT_FALSE(r.done);
    // Rolled back without a change of its own, so a difference in the bytes below could come from
    // the failed import alone.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(bytesOf(clinic.save()), before);
    EXPECT_TRUE(clinic.store.listPlayers().empty());
    // The same file is taken once the lock is gone, so the failed attempt must not have marked it
    // as already received.
    clinic.take(f);
    EXPECT_EQ(clinic.score("Ann"), 5);
}

// A file that is not a whole export of this version is refused, with words for the adult.
TEST(PlayerTransfer, HostileAndDamagedFilesAreRefusedWithAReason) {
    Device home;
    home.store.addPlayer("Ann");
    home.play("Ann", 5);
    home.play("Ann", 0, 2);
    // Puts a goal into the export, so that the cases below have one to damage.
    home.store.setGoal(Goal{newPlayId(), "Ann", "DOT 3x3", 80, 3, "2026-11-01T09:00:00Z"});
    const PlayerFile good = home.exported("Ann");
    // Fatal, because the cases below dereference needs and index goals[0].
    ASSERT_TRUE(good.needs);
    ASSERT_EQ(good.goals.size(), 1u);
    const std::string text = writePlayerFile(good);
    // Changes a copy and writes it out again, so the last line is made for the changed contents.
    // The refusal then has to come from the check of the field itself, not from a sum that no
    // longer fits.
    auto with = [&](std::function<void(PlayerFile&)> change) {
        PlayerFile f = good;
        change(f);
        return writePlayerFile(f);
    };
    std::string flipped = text;
    // One letter changes while the length and the number of lines stay the same, so the line count
    // cannot tell and the hash has to.
    flipped[flipped.find("DOT 3x3")] = 'E';
    // The length is given because the bytes hold zeros; without it the string would end at the
    // first one, after 3 bytes instead of 10.
    std::string gzipBomb("\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03", 10);
    gzipBomb += std::string(200, '\0');
    // `why` is a part of the message the adult would see. Looking for a part lets the wording
    // around it change, but keeps the kinds of refusal apart.
    struct Case {
        const char* what;
        std::string bytes;
        const char* why;
    } cases[] = {
        {"empty", "", "not a player file"},
        {"a zip bomb", gzipBomb, "not a player file"},
        {"a zip", std::string("PK\x03\x04", 4) + std::string(100, 'x'), "not a player file"},
        {"a save", bytesOf(home.save()), "not a player file"},
        {"a newer version",
         [&] {
             // The first line alone is replaced and the end line is left as it was, so it no
             // longer fits the text. The answer must still be "newer version", which means the
             // version has to be judged before the last line is checked.
             std::string t = text;
             return t.replace(0, t.find('\n'),
                              "quorvel player " + std::to_string(PlayerFile::kVersion + 1));
         }(),
         "newer version"},
        {"cut short", text.substr(0, text.size() / 2), "damaged"},
        {"without its last line end", text.substr(0, text.size() - 1), "damaged"},
        {"a byte changed", flipped, "damaged"},
        {"a name of 100,000 characters", with([](PlayerFile& f) { f.name.assign(100000, 'a'); }),
         "far too long"},
        {"a name with a line end", with([](PlayerFile& f) { f.name = "Ann\nBo"; }), "not a name"},
        {"a blank name", with([](PlayerFile& f) { f.name.clear(); }), "not a name"},
        {"the guest", with([](PlayerFile& f) { f.name = "guest"; }), "not a name"},
        {"broken UTF-8 in the name", with([](PlayerFile& f) { f.name = "Zo\xc3"; }), "not a name"},
        {"a play twice", with([](PlayerFile& f) { f.plays.push_back(f.plays[0]); }), "damaged"},
        {"puzzle 0", with([](PlayerFile& f) { f.plays[0].record.puzzle = 0; }), "damaged"},
        {"endless seconds", with([](PlayerFile& f) { f.plays[0].record.seconds = 1.0 / 0.0; }),
         "damaged"},
        {"a result of its own", with([](PlayerFile& f) { f.plays[0].record.result = "won"; }),
         "damaged"},
        {"a date of another form",
         with([](PlayerFile& f) { f.plays[0].record.started = "yesterday"; }), "damaged"},
        {"an id that is no id", with([](PlayerFile& f) { f.plays[0].uid = "1' OR '1'='1"; }),
         "damaged"},
        {"a device that is no id", with([](PlayerFile& f) { f.device = "../../etc"; }), "damaged"},
        {"needs in a file of a version before them",
         [&] {
             // Cut at the last "end" line, changed and sealed again, so that the line count and
             // the hash fit and the contents alone decide.
             std::string t = text.substr(0, text.rfind("end\t"));
             t.replace(0, t.find('\n'), "quorvel player 2");
             return sealed(t + "needs\tdrag\tright\tnormal\tnormal\tnormal\t0\t0\tall\n");
         }(),
         "damaged"},
        {"a way of drawing of 100,000 characters",
         with([](PlayerFile& f) { f.needs->drawing = "tap " + std::string(100000, 'x'); }),
         "damaged"},
        {"a line end in the rewards", with([](PlayerFile& f) { f.needs->rewards = "all\nplay"; }),
         "damaged"},
        {"a study time below nothing", with([](PlayerFile& f) { f.needs->study = -5; }), "damaged"},
        {"needs twice",
         [&] {
             // Copies the whole needs line with its line end: `at` is the character after the
             // preceding line end, and the length runs up to and including the next one. The copy
             // is then the last line before the new end line.
             std::string t = text.substr(0, text.rfind("end\t"));
             size_t at = t.find("\nneeds\t") + 1;
             return sealed(t + t.substr(at, t.find('\n', at) + 1 - at));
         }(),
         "damaged"},
        {"a goal id that is no id", with([](PlayerFile& f) { f.goals[0].id = "x' OR '1'='1"; }),
         "damaged"},
        {"a goal twice", with([](PlayerFile& f) { f.goals.push_back(f.goals[0]); }), "damaged"},
        {"a goal of no kind", with([](PlayerFile& f) { f.goals[0].kind.clear(); }), "damaged"},
        {"a goal's kind with a tab", with([](PlayerFile& f) { f.goals[0].kind = "BOX\t4x4"; }),
         "damaged"},
        {"an accuracy over 100", with([](PlayerFile& f) { f.goals[0].accuracy = 101; }), "damaged"},
        {"a goal of no times", with([](PlayerFile& f) { f.goals[0].times = 0; }), "damaged"},
        {"a goal set at no time", with([](PlayerFile& f) { f.goals[0].since = "soon"; }),
         "damaged"},
        {"a size with a control character",
         with([](PlayerFile& f) { f.plays[0].record.size = "larger\x07"; }), "damaged"},
        {"a contrast of 100,000 characters",
         with([](PlayerFile& f) { f.plays[0].record.contrast.assign(100000, 'h'); }), "damaged"},
        {"a record of an unknown kind",
         [&] {
             std::string t = text.substr(0, text.rfind("end\t"));
             return sealed(t + "needs\tlarge dots\n");
         }(),
         "damaged"},
    };
    // Non-fatal checks with the case's name in the trace, so one case that fails does not hide
    // those after it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string why;
        EXPECT_FALSE(readPlayerFile(c.bytes, &why));
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }

    // A stored name too long for any file is not exported into one the other device refuses.
    home.store.addPlayer(std::string(PlayerFile::kMaxNameBytes + 1, 'a'));
    std::string tooLong;
    EXPECT_FALSE(
        home.store.exportPlayer(std::string(PlayerFile::kMaxNameBytes + 1, 'a'), &tooLong));
    EXPECT_NE(tooLong.find("too long"), std::string::npos) << tooLong;

    // From a path: a file too large is not read at all, a folder is no file.
    test::TempDir dir;
    const std::string huge = Files::join(dir.path, "huge.quorvel-player");
    ASSERT_TRUE(Files::writeAll(huge, text));
    // Stretches a good export to one byte over the limit. The file begins as a good one does, so
    // the reason must be its size, and that has to be looked at before the contents.
    ASSERT_EQ(::truncate(huge.c_str(), static_cast<off_t>(PlayerFile::kMaxBytes) + 1), 0);
    std::string why;
    EXPECT_FALSE(loadPlayerFile(huge, &why));
    EXPECT_NE(why.find("too large"), std::string::npos) << why;
    EXPECT_FALSE(loadPlayerFile(dir.path, &why));
    EXPECT_NE(why.find("not a regular file"), std::string::npos) << why;
    // The counterpart to the refusals: the unchanged text loads from a path, so the cases above
    // fail for what was done to them.
    const std::string fine = Files::join(dir.path, "fine.quorvel-player");
    ASSERT_TRUE(Files::writeAll(fine, text));
    auto back = loadPlayerFile(fine, &why);
    ASSERT_TRUE(back) << why;
    EXPECT_EQ(back->plays.size(), 2u);
    // The player's name stands once in the file, on its own line, and the reader has to put it
    // into each play.
    EXPECT_EQ(back->plays[0].record.player, "Ann");
}

// Each play travels with how it was drawn, the hand and its mistakes; a play from before the
// mistakes were counted stays uncounted on the other device (not "none made"). A file of the
// first version, which has none of these, still imports: dragged, right-handed, uncounted.
TEST(PlayerTransfer, EachPlaysMistakesWayOfDrawingAndHandTravelAndOlderFilesStillImport) {
    // The two plays differ in every way that could be confused on the way: drawn by keyboard with
    // the left hand and counted, against drawn by tap with the hand left at its default and
    // `mistakes` unset.
    Device home, clinic;
    home.store.addPlayer("Ann");
    PlayRecord counted{
        "Ann", "BOX 4x4", 7,     "2026-12-01T10:00:00Z", "2026-12-01T10:01:00Z", 61.5, 9, 4,
        5,     true,      "left"};
    counted.drawnBy = "keyboard";
    counted.hand = "left";
    counted.mistakes = PlayMistakes{};
    for (int k = 0; k < kMistakeKinds; ++k) {
        // Each kind gets a wrong count of its own (1, 2, 3 and so on), so columns swapped on the
        // way would show. Slanted goes 0, 1, 0, 1, which keeps it apart from the wrong counts.
        counted.mistakes->wrong[static_cast<size_t>(k)] = k + 1;
        counted.mistakes->slanted[static_cast<size_t>(k)] = k % 2;
    }
    counted.mistakes->missing = 3;
    PlayRecord uncounted{
        "Ann", "DOT 3x3", 2,          "2026-12-01T11:00:00Z", "2026-12-01T11:00:30Z", 30, 3, 0,
        0,     false,     "completed"};
    uncounted.drawnBy = "tap";
    home.store.recordPlay(counted);
    home.store.recordPlay(uncounted);
    clinic.take(home.exported("Ann"));
    auto arrived = clinic.store.plays("Ann");
    ASSERT_EQ(arrived.size(), 2u);
    // The first pair is spelled out so that the bare braces of the second are turned into the same
    // type. Clinic had no plays of Ann's before, so position 0 is the play that started at 10:00.
    for (const auto& [got, sent] : {std::pair{arrived[0], counted}, {arrived[1], uncounted}}) {
        SCOPED_TRACE(sent.kind);
        EXPECT_EQ(got.drawnBy, sent.drawnBy);
        EXPECT_EQ(got.hand, sent.hand);
        EXPECT_EQ(got.mistakes, sent.mistakes);
        EXPECT_EQ(got.seconds, sent.seconds);
    }

    // A file as the first version wrote it.
    const std::string older = sealed(
        "quorvel player 1\n"
        "device\t0123456789abcdef0123456789abcdef\n"
        "exported\t2026-12-02T09:00:00Z\n"
        "player\tBo\n"
        "score\t12\n"
        "points\t0123456789abcdef0123456789abcdef\t12\n"
        "play\tfedcba9876543210fedcba9876543210\tDOT 4x4\t3\t2026-12-02T08:00:00Z\t"
        "2026-12-02T08:00:40Z\t40\t7\t3\t0\t1\tcompleted\n");
    std::string why;
    auto file = readPlayerFile(older, &why);
    ASSERT_TRUE(file) << why;
    EXPECT_TRUE(clinic.take(*file).created);
    auto bo = clinic.store.plays("Bo");
    ASSERT_EQ(bo.size(), 1u);
    EXPECT_EQ(bo[0].drawnBy, "drag");
    EXPECT_EQ(bo[0].hand, "right");
    EXPECT_FALSE(bo[0].mistakes);
    EXPECT_EQ(clinic.score("Bo"), 12);

    // The new fields are checked as the others are.
    const std::string text = writePlayerFile(home.exported("Ann"));
    // Replaces the first match in home's export and seals the result again, so the changed field
    // is what gets refused. The expectation catches a pattern the text does not hold, which would
    // otherwise test nothing.
    auto changed = [&](const std::string& from, const std::string& to) {
        std::string t = text.substr(0, text.rfind("end\t"));
        size_t at = t.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return sealed(t.replace(at, from.size(), to));
    };
    const struct {
        const char* what;
        std::string bytes;
    } bad[] = {
        {"a way of drawing of its own", changed("\tkeyboard\t", "\tfoot\t")},
        {"a hand of its own", changed("\tleft\t1\t", "\tboth\t1\t")},
        {"some mistakes left out", changed("\tleft\t1\t2\t", "\tleft\t\t2\t")},
        {"a negative count", changed("\tleft\t1\t2\t", "\tleft\t-1\t2\t")},
        {"fields cut short", changed("\tkeyboard\tleft\t1\t", "\tkeyboard\t1\t")},
    };
    // Leaving out one count is refused just as a bad one is: mistakes are either given whole or
    // not at all, so a partly counted play cannot pass for a counted one.
    for (const auto& c : bad) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(readPlayerFile(c.bytes, &why));
        EXPECT_NE(why.find("damaged"), std::string::npos) << why;
    }
}

// The child's needs, each play's seeing options and the goals travel with the record. What an
// adult set on the receiving device is never undone by a file: needs apply only where none were
// set, a goal already here by its id keeps its terms here, and no more goals join than the
// goals screen shows.
TEST(PlayerTransfer, NeedsSeeingOptionsAndGoalsTravelWithoutUndoingWhatWasSetHere) {
    Device home, clinic;
    home.store.addPlayer("Ann");
    // The values are chosen to differ from the defaults, so that needs lost on the way could not
    // pass for needs that arrived.
    PlayerNeeds ann;
    ann.drawing = "dwell";
    ann.dwellSeconds = 2.5;
    ann.hand = "left";
    ann.size = "largest";
    ann.contrast = "high";
    ann.motion = "less";
    ann.study = 30;
    ann.ready = true;
    ann.rewards = "none";
    home.store.setNeeds("Ann", ann);
    PlayRecord dwelt{
        "Ann", "BOX 4x4", 3,          "2026-12-01T10:00:00Z", "2026-12-01T10:01:00Z", 60, 9, 1,
        30,    true,      "completed"};
    dwelt.drawnBy = "dwell";  // a way of drawing the file once refused
    dwelt.hand = "left";
    dwelt.size = "largest";
    dwelt.contrast = "high";
    dwelt.motion = "less";
    home.store.addCompletion(dwelt, 5);
    PlayRecord older = dwelt;  // recorded before the seeing options were kept
    // Recorded second but started a month earlier, so it is expected first among the plays that
    // arrive below.
    older.started = "2026-11-01T10:00:00Z";
    older.ended = "2026-11-01T10:01:00Z";
    older.drawnBy = "scan";
    older.size = older.contrast = older.motion = "";
    home.store.recordPlay(older);
    // Made with ids of their own before they are stored, so the same goal can be recognised on the
    // other device and compared as a whole.
    const Goal boxes{newPlayId(), "Ann", "BOX 4x4", 80, 3, "2026-11-20T09:00:00Z"};
    const Goal dots{newPlayId(), "Ann", "DOT 3x3", 90, 2, "2026-11-25T09:00:00Z"};
    home.store.setGoal(boxes);
    home.store.setGoal(dots);

    const PlayerFile fromHome = home.exported("Ann");
    clinic.take(fromHome);
    EXPECT_EQ(clinic.store.needs("Ann"), ann);
    EXPECT_EQ(clinic.store.goals("Ann"), (std::vector<Goal>{boxes, dots}));
    auto arrived = clinic.store.plays("Ann");
    ASSERT_EQ(arrived.size(), 2u);
    for (const auto& [got, sent] : {std::pair{arrived[0], older}, {arrived[1], dwelt}}) {
        SCOPED_TRACE(sent.started);
        EXPECT_EQ(got.drawnBy, sent.drawnBy);
        // Compared as one list, so a failure shows all three options together.
        EXPECT_EQ(std::vector<std::string>({got.size, got.contrast, got.motion}),
                  std::vector<std::string>({sent.size, sent.contrast, sent.motion}));
    }

    // The clinic's adult changes the needs and a goal; home changes both too and sends them
    // again: the clinic's stay, and so does the same file twice.
    PlayerNeeds atClinic = ann;
    atClinic.size = "larger";
    clinic.store.setNeeds("Ann", atClinic);
    Goal harder = boxes;
    // Same id as the goal that came from home, so setGoal changes that goal instead of adding
    // another. Home's file still carries it with 80, and the 95 set here has to win.
    harder.accuracy = 95;
    clinic.store.setGoal(harder);
    PlayerNeeds atHome = ann;
    atHome.rewards = "all";
    home.store.setNeeds("Ann", atHome);
    const Goal third{newPlayId(), "Ann", "DOT 4x4", 70, 1, "2026-12-02T09:00:00Z"};
    home.store.setGoal(third);
    // Holds home's changed needs, the goal `boxes` with its old terms, and the goal `third`, which
    // is new to clinic. One import has to pass over the first two and take the last.
    const PlayerFile again = home.exported("Ann");
    clinic.take(again);
    // Read after the first import, which did add a goal. From here on neither the same file nor
    // the older one may write anything.
    const std::string before = bytesOf(clinic.save());
    clinic.take(again);
    clinic.take(fromHome);
    EXPECT_EQ(bytesOf(clinic.save()), before);
    EXPECT_EQ(clinic.store.needs("Ann"), atClinic);
    EXPECT_EQ(clinic.store.goals("Ann"), (std::vector<Goal>{harder, dots, third}));

    // Imported into a differently named child, the goals are not moved away from Ann; a child
    // with every goal the screen shows takes no more.
    clinic.store.addPlayer("Bo");
    // Fills Bo's list to the limit with goals of one kind that differ in times and date: 1 from
    // 2026-10-01, 2 from 2026-10-02 and so on. The date is built with one digit for the day, so
    // this form holds up to a limit of 9.
    for (int i = 0; i < kGoalsPerChild; ++i)
        clinic.store.setGoal(Goal{newPlayId(), "Bo", "DOT 3x3", 60, i + 1,
                                  "2026-10-0" + std::to_string(i + 1) + "T09:00:00Z"});
    clinic.take(again, "Bo");
    EXPECT_EQ(clinic.store.goals("Ann").size(), 3u);
    EXPECT_EQ(clinic.store.goals("Bo").size(), static_cast<size_t>(kGoalsPerChild));
    // Needs are judged apart from goals: the same import that adds no goal for Bo still brings him
    // the needs, in the form home last set them.
    EXPECT_EQ(clinic.store.needs("Bo"), atHome);  // none were set for Bo here
}

// A file of the version before needs and goals still imports: its plays' seeing options are
// not known, and the device's needs and goals are left alone. In a file of this version, a word
// this game does not know (as a later version may write) reads as the default.
TEST(PlayerTransfer, AnEarlierFileStillImportsAndUnknownWordsReadAsDefaults) {
    Device clinic;
    clinic.store.addPlayer("Bo");
    // Set before the import, so that an import resetting needs the file does not mention would be
    // noticed.
    PlayerNeeds set;
    set.contrast = "high";
    clinic.store.setNeeds("Bo", set);
    const std::string id = "0123456789abcdef0123456789abcdef";
    // The lines both files share, so the two versions differ in the first line, the end of the
    // play line and the needs and goal lines.
    const std::string head = "device\t" + id +
                             "\nexported\t2026-12-02T09:00:00Z\nplayer\tBo\nscore\t4\npoints\t" +
                             id + "\t4\n";
    std::string mistakes;
    // Gives 0, 1, 2, 0, 1, 2 and so on. The missing lines are the last column, which is why
    // (kMistakeColumns - 1) % 3 is expected for them further down.
    for (int i = 0; i < kMistakeColumns; ++i) mistakes += "\t" + std::to_string(i % 3);
    const std::string play =
        "play\tfedcba9876543210fedcba9876543210\tDOT 4x4\t3\t"
        "2026-12-02T08:00:00Z\t2026-12-02T08:00:40Z\t40\t7\t3\t0\t1\t"
        "completed\ttap\tleft" +
        mistakes;
    std::string why;
    auto second = readPlayerFile(sealed("quorvel player 2\n" + head + play + "\n"), &why);
    ASSERT_TRUE(second) << why;
    // Absent, not filled with defaults: the import could not otherwise tell "nothing said" from
    // needs that were chosen.
    EXPECT_FALSE(second->needs);
    clinic.take(*second);
    auto bo = clinic.store.plays("Bo");
    ASSERT_EQ(bo.size(), 1u);
    EXPECT_EQ(bo[0].drawnBy, "tap");
    EXPECT_EQ(bo[0].mistakes->missing, (kMistakeColumns - 1) % 3);
    EXPECT_EQ(bo[0].size, "");
    EXPECT_EQ(clinic.store.needs("Bo"), set);
    EXPECT_EQ(clinic.score("Bo"), 4);

    // The play's "huge" and "still" are unknown and become "normal", while "high" stays. In the
    // needs line "largest", "less" and the 1 for ready are kept; the drawing, hand, contrast,
    // rewards and the study time of 500 fall back to the defaults. So 500 is forgiven here, while
    // a study time of -5 is refused as damage above.
    auto third =
        readPlayerFile(sealed("quorvel player 3\n" + head + play + "\thuge\thigh\tstill\n" +
                              "needs\tpaint time=9\tup\tlargest\tneon\tless\t500\t1\tstickers\n" +
                              "goal\t" + id + "\tSTAR 5x5\t75\t4\t2026-12-01T00:00:00Z\n"),
                       &why);
    ASSERT_TRUE(third) << why;
    ASSERT_EQ(third->plays.size(), 1u);
    const PlayRecord& p = third->plays[0].record;
    EXPECT_EQ(std::vector<std::string>({p.size, p.contrast, p.motion}),
              std::vector<std::string>({"normal", "high", "normal"}));
    PlayerNeeds expected;
    expected.size = "largest";
    expected.motion = "less";
    expected.ready = true;
    EXPECT_EQ(third->needs, expected);
    // A goal line names no child; the reader takes Bo from the file's player line.
    EXPECT_EQ(third->goals,
              (std::vector<Goal>{{id, "Bo", "STAR 5x5", 75, 4, "2026-12-01T00:00:00Z"}}));
}

TEST(PlayerTransfer, TheExportFileNameHoldsOnlyPlainLettersOfTheName) {
    // Characters outside the plain set are dropped, not replaced: from "Zoë Łucja" the ë, the
    // space and the Ł go, which leaves "Zoucja". A name with nothing left becomes "player", so the
    // file name does not start with the date. The time of day is cut off the stamp.
    struct {
        const char* name;
        const char* file;
    } cases[] = {
        {"Ann", "Ann 2026-12-24.quorvel-player"},
        {"../../.bashrc", "bashrc 2026-12-24.quorvel-player"},
        {"Zoë Łucja", "Zoucja 2026-12-24.quorvel-player"},
        {"/", "player 2026-12-24.quorvel-player"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(exportFileName(c.name, "2026-12-24T10:00:00Z"), c.file) << c.name;
    // The name's part is cut at 40 characters, however long the stored name is.
    EXPECT_EQ(exportFileName(std::string(5000, 'a'), "2026-12-24T10:00:00Z").size(),
              40 + std::string(" 2026-12-24.quorvel-player").size());
}

// ---- On the player screen ----

struct TransferScreen : ::testing::Test {
    // Unlike Device, this runs the whole game with its own store; the tests here use a Device for
    // the other side of an exchange.
    test::Harness h;
    test::TempDir documents;  // the user's documents folder
    void SetUp() override { h.startQuietly(); }
    PlayerScene* scene() { return dynamic_cast<PlayerScene*>(h.rt.scenes().get("player")); }
    // The folder is set after the scene is opened, since it is set on the scene itself, and before
    // any tap, so that exports and the list of files use the test's folder.
    void openPlayers() {
        h.rt.scenes().gotoScene("player");
        scene()->exportFolder = documents.path;
    }
    // The label must be shown exactly once, or it would be unclear which button is meant. A
    // failure returns from this helper alone; the test itself goes on.
    void tapText(const std::string& label) {
        auto t = test::texts(h.rt, label);
        ASSERT_EQ(t.size(), 1u) << label;
        h.tap(t[0]->x(), t[0]->y());
    }
    // The middle of row i, counted from 0: y is 98 for row 0 and 134 for row 1.
    void tapRow(int i) { h.tap(230, 80 + 18 + 36 * static_cast<float>(i)); }
    std::shared_ptr<Alert> alert() { return Alert::current(h.rt); }
    void play(const std::string& who, long long points, int puzzle) {
        PlayRecord p{
            who, "DOT 3x3", puzzle,     "2026-12-01T10:00:00Z", "2026-12-01T10:01:00Z", 60, 3, 1,
            0,   true,      "completed"};
        h.store.addCompletion(p, points);
    }
    std::string save() { return Files::join(h.g.files.documentsDir, GameStore::kFileName); }
};

// The stored name holds a path of its own and a letter outside ASCII. The file must still land
// directly in the chosen folder, and the name inside it must stay as stored.
TEST_F(TransferScreen, AnExportFromTheListIsANewFileInTheDocumentsFolderWithItsPathShown) {
    h.store.addPlayer("Zoë/../Ann");
    play("Zoë/../Ann", 8, 1);
    openPlayers();
    h.png("player-start-with-import");
    std::vector<std::string> paths;
    for (int i = 0; i < 2; ++i) {
        tapText("Rename or Delete");
        tapRow(0);
        ASSERT_TRUE(alert());
        if (i == 0) h.png("player-manage-with-export");
        tapText("Export");
        ASSERT_TRUE(alert());
        EXPECT_EQ(alert()->title(), "Exported");
        if (i == 0) h.png("player-exported");
        // The folder and the file's name, each on a line of its own.
        const std::string& m = alert()->message();
        ASSERT_NE(m.find("\n" + documents.path + "\nas\n"), std::string::npos) << m;
        // Skips the 4 characters of the line with "as" and its line ends; the file's name then
        // runs to the next line end.
        auto at = m.find("\nas\n") + 4;
        paths.push_back(Files::join(documents.path, m.substr(at, m.find('\n', at) - at)));
        alert()->close();
        // Leaves the list and opens the scene anew, so the second round starts where the button
        // "Rename or Delete" is shown.
        h.rt.scenes().gotoScene("menu");
        openPlayers();
    }
    // The second export beside the first, which stays as it was.
    EXPECT_NE(paths[0], paths[1]);
    for (const auto& p : paths) {
        EXPECT_EQ(fs::path(p).parent_path(), fs::path(documents.path)) << p;
        std::string why;
        auto f = loadPlayerFile(p, &why);
        ASSERT_TRUE(f) << why;
        EXPECT_EQ(f->name, "Zoë/../Ann");
        EXPECT_EQ(f->score, 8);
        EXPECT_EQ(f->plays.size(), 1u);
    }
}

// " ann" and "Ann" are taken as the same name, though they differ in case and in a leading space.
// The stored spelling is the one that stays.
TEST_F(TransferScreen, AFileOfAStoredNameMergesIntoItAfterAConfirmationNamingBoth) {
    Device home;
    home.store.addPlayer("Ann");
    home.play("Ann", 5, 1);
    home.play("Ann", 4, 2);
    ASSERT_TRUE(Files::writeAll(Files::join(documents.path, "Ann 2026-12-24.quorvel-player"),
                                writePlayerFile(home.exported("Ann"))));
    h.store.addPlayer(" ann");
    play(" ann", 3, 7);

    openPlayers();
    tapText("Import a Player");
    ASSERT_EQ(scene()->state(), PlayerScene::State::Import);
    EXPECT_TRUE(test::showsText(h.rt, "Ann 2026-12-24.quorvel-player"));
    h.png("player-import-list");
    tapRow(0);
    ASSERT_TRUE(alert());
    // Never exchanged: the adult is asked whether they are one child, both names given.
    EXPECT_EQ(alert()->title(), "Same child?");
    EXPECT_NE(alert()->message().find("\u201C ann\u201D"), std::string::npos) << alert()->message();
    EXPECT_NE(alert()->message().find("\u201CAnn\u201D (2 plays, score 9)"), std::string::npos)
        << alert()->message();
    h.png("player-import-same-child");
    tapText("Merge");
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), "Imported");
    // Home's 5 + 4 = 9 points join the 3 already here, and 2 plays join 1.
    EXPECT_EQ(alert()->message(), "\u201C ann\u201D: 2 plays new, score now 12.");
    alert()->close();
    EXPECT_EQ(h.store.listPlayers(), (std::vector<std::string>{" ann"}));
    EXPECT_EQ(h.store.plays(" ann").size(), 3u);

    // The same file again: known now, and it adds nothing.
    tapText("Import a Player");
    // The first import has tied the file's record to " ann", so the question is now a plain merge
    // and no longer whether they are one child.
    tapRow(0);
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), "Merge Ann?");
    tapText("Merge");
    EXPECT_EQ(alert()->message(), "\u201C ann\u201D: 0 plays new, score now 12.");
}

TEST_F(TransferScreen, ARefusedFileOrABusySaveChangesNothingAndTheAdultIsTold) {
    Device home;
    home.store.addPlayer("Bo");
    home.play("Bo", 5, 1);
    const std::string text = writePlayerFile(home.exported("Bo"));
    // Takes 10 characters off the end line, which leaves 7 of the hash's 16 digits. The player and
    // the plays are still whole, so the broken last line alone has to be enough for a refusal.
    ASSERT_TRUE(Files::writeAll(Files::join(documents.path, "a.quorvel-player"),
                                text.substr(0, text.size() - 10)));
    ASSERT_TRUE(Files::writeAll(Files::join(documents.path, "b.quorvel-player"), text));
    // Puts b an hour behind a. The list shows the newest first, and two files written one right
    // after the other could have the same time and come in either order.
    fs::last_write_time(Files::join(documents.path, "b.quorvel-player"),
                        fs::last_write_time(Files::join(documents.path, "a.quorvel-player")) -
                            std::chrono::hours(1));
    openPlayers();
    tapText("Import a Player");
    ASSERT_EQ(scene()->importFiles().size(), 2u);
    tapRow(0);  // the newest: cut short
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->message(),
              "This file cannot be imported: the file is damaged or was changed after it was "
              "exported. Nothing was changed.");
    h.png("player-import-refused");
    alert()->close();

    sqlite3* other = nullptr;
    sqlite3_open(save().c_str(), &other);
    sqlite3_busy_timeout(other, 5000);  // past the game's own backup reading it
    // The lock is taken after the list is open and before the row is tapped. The question about
    // the file still has to appear; it is the import itself that meets the busy save.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    tapRow(1);
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), "Import Bo?");
    h.png("player-import-new");
    tapText("Import");
    ASSERT_TRUE(alert());
    EXPECT_NE(alert()->message().find("The save is busy just now, so nothing was changed"),
              std::string::npos);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    alert()->close();
    EXPECT_TRUE(h.store.listPlayers().empty());
    // The list is still open with the same rows after the failure, so the adult can try again
    // without starting over.
    tapRow(1);
    tapText("Import");
    EXPECT_EQ(h.store.readScore("Bo"), 5);
}

TEST_F(TransferScreen, WithNoExportFilesTheAdultIsToldWhereToPutOne) {
    openPlayers();
    tapText("Import a Player");
    ASSERT_TRUE(alert());
    EXPECT_NE(alert()->message().find("No exported players were found"), std::string::npos);
    EXPECT_NE(alert()->message().find(documents.path), std::string::npos);
    // With nothing to list, the scene stays at its start instead of opening an empty list.
    EXPECT_EQ(scene()->state(), PlayerScene::State::Start);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// Every line of text under a group, in order, joined by spaces.
void collect(const DisplayObject& o, std::string& out) {
    // Goes depth first, so the words come out in the order of the children. The space after each
    // text lets a phrase broken over two lines be found as one.
    if (auto* t = dynamic_cast<const TextObj*>(&o)) out += t->text() + " ";
    if (auto* g = dynamic_cast<const Group*>(&o))
        for (const auto& c : g->children()) collect(*c, out);
}

// The phrases looked for cover what is stored, the two buttons that act on it and the names of the
// side copies of the save. The folder is this run's own, so it shows that the text is filled in
// when the screen is built.
TEST(InformationScreen, SaysWhatIsKeptWhereAndHowToDeleteItWithThisDevicesFolder) {
    test::Harness h;
    h.startQuietly();
    h.rt.scenes().gotoScene("information");
    auto* scene = dynamic_cast<InformationScene*>(h.rt.scenes().get("information"));
    ASSERT_NE(scene, nullptr);
    std::string all;
    collect(scene->text(), all);
    for (const std::string& s :
         {std::string("Nothing is sent anywhere"), std::string("no analytics"),
          std::string("nickname"), std::string("Export"), std::string("Delete"),
          std::string("dottodot.sqlite.backup-"), std::string("dottodot.sqlite.damaged-"),
          std::string("dottodot.sqlite.held-"), h.g.files.documentsDir})
        EXPECT_NE(all.find(s), std::string::npos) << s;
    EXPECT_EQ(all.find('{'), std::string::npos) << "a place left unfilled";
    float bottom = 0;  // of the last line
    for (const auto& c : scene->text().children()) bottom = std::max(bottom, c->y());
    // Moves the text up until its last line stands 150 below the top: with that line at 900 the
    // offset is -750. The picture then shows the end of the text.
    scene->scrollView().scrollTo(0, -(bottom - 150), 0);
    h.advance(100);
    h.png("information-privacy");
}

}  // namespace
}  // namespace qv
