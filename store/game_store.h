// The settings and player store over "dottodot.sqlite".
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace qv {

struct PlayerFile;

struct StoredSettings {
    std::optional<long long> sound, memory, outline, timer;
};

struct ScoreRow {
    std::string name;
    std::string score;  // as stored
};

// The kinds of mistake a wrong line is told apart as, in this order (puzzle/error_pattern.h).
constexpr int kMistakeKinds = 6;

// What went wrong in one play: its wrong lines by kind of mistake, and the pattern lines never
// drawn.
struct PlayMistakes {
    std::array<int, kMistakeKinds> wrong{};
    std::array<int, kMistakeKinds> slanted{};  // of those, the lines drawn on a slant
    int missing = 0;
    bool operator==(const PlayMistakes& o) const {
        return wrong == o.wrong && slanted == o.slanted && missing == o.missing;
    }
};

// The play table's columns of mistakes, in PlayMistakes' order: the wrong lines by kind, the
// slanted ones by kind, the missing lines.
constexpr int kMistakeColumns = 2 * kMistakeKinds + 1;
extern const char* const kMistakeColumnNames[kMistakeColumns];
// The columns as a select list, "wrong_length, ..., missing_lines".
std::string mistakeColumnList();
// The mistakes of a row from its column `first` on: nothing when they were never counted (a play
// recorded by an earlier version, NULL there).
std::optional<PlayMistakes> mistakesFrom(sqlite3_stmt* s, int first);

// One puzzle a named player finished or left, as the play history keeps it.
struct PlayRecord {
    std::string player;
    std::string kind;                      // the kind's label, "DOT 3x3"
    int puzzle = 0;                        // 1..40
    std::string started, ended;            // UTC, ISO 8601 ("2026-12-23T13:30:05Z")
    double seconds = 0;                    // from the puzzle's appearing to its end
    int correctLines = 0, wrongLines = 0;  // wrong lines count also those removed again
    int memorySeconds = 0;                 // the study time in visual-memory mode, else 0
    bool outline = true;                   // whether the pattern's dots or outline were shown
    std::string result;                    // "completed" or "left"
    // Nothing for a play recorded before the mistakes were counted.
    std::optional<PlayMistakes> mistakes = std::nullopt;
    // How most of its lines were made: drag, tap, keyboard, dwell or scan.
    std::string drawnBy = "drag";
    std::string hand = "right";  // the boards' layout: right, or left (mirrored)
    // The seeing options in force; empty for a play recorded before they were kept.
    std::string size = "";      // "normal", "larger" or "largest"
    std::string contrast = "";  // "normal" or "high"
    std::string motion = "";    // "normal" or "less"
};

// The longest visual-memory study time a player's needs may ask for, in seconds.
constexpr int kLongestStudy = 120;
// The little of a play the practice path looks at.
struct PlayLines {
    std::string kind;
    int puzzle = 0;
    int correctLines = 0, wrongLines = 0;
};

// What one named player needs to play; the guest always has these defaults.
struct PlayerNeeds {
    // "drag" (a drag only), "tap" (taps as well), "dwell" (resting the pointer presses) or "scan"
    // (switches pick what the game highlights).
    std::string drawing = "drag";
    std::string hand = "right";       // "right", or "left": the pattern on the right
    std::string size = "normal";      // lines and points: "normal", "larger" or "largest"
    double dwellSeconds = 1.5;        // dwell: how long the pointer rests to press, 0.5 to 3
    double scanSeconds = 1.5;         // scan with one switch: the highlight's pace, 0.5 to 3
    int switches = 1;                 // scan: 1, or 2 (one moves the highlight, one picks)
    std::string contrast = "normal";  // "normal", or "high": black on white, bigger marks
    std::string motion = "normal";    // "normal", or "less": nothing flies or slides
    int study = 0;                    // visual-memory study seconds; 0: as the settings say
    bool ready = false;               // a "ready" button ends the study time early
    std::string rewards = "all";      // bird games: "all", "untimed" (no time limit) or "none"
    bool operator==(const PlayerNeeds& o) const {
        return drawing == o.drawing && hand == o.hand && size == o.size &&
               dwellSeconds == o.dwellSeconds && scanSeconds == o.scanSeconds &&
               switches == o.switches && contrast == o.contrast && motion == o.motion &&
               study == o.study && ready == o.ready && rewards == o.rewards;
    }
};
// The way of drawing as the save keeps it in one field: "drag", "tap", "dwell time=1.5" or
// "scan switches=2 pace=1.5"; and back into needs (anything not known leaves the defaults, so
// a save from a later version still opens).
std::string drawingText(const PlayerNeeds& n);
void readDrawing(const std::string& text, PlayerNeeds& n);

// An adult's goal for one child: `times` puzzles of one kind completed with at least `accuracy`
// percent of their lines right, counting the plays from `since` on (store/goals.h says how).
struct Goal {
    std::string id;  // 32 hexadecimal digits, made when the goal is first set
    std::string player;
    std::string kind;   // the kind's label, "BOX 4x4"
    int accuracy = 80;  // percent
    int times = 3;
    std::string since;  // UTC, ISO 8601: when the goal was first set
    bool operator==(const Goal& o) const {
        return id == o.id && player == o.player && kind == o.kind && accuracy == o.accuracy &&
               times == o.times && since == o.since;
    }
};

class GameStore {
  public:
    GameStore() = default;
    ~GameStore();
    GameStore(const GameStore&) = delete;
    GameStore& operator=(const GameStore&) = delete;

    // First-run copy of the resource database into the documents directory, then open it for
    // reading and writing. A file that cannot be a save (not a database, a newer schema,
    // read-only, not a regular file) is left as it is and the session runs on a fresh in-memory
    // database seeded from seedSql. A file busy with another program is not given up: the
    // session keeps its changes until the file can be opened (see retryKeptWrites).
    bool openStore(const std::string& documentsDir, const std::string& resourceDb,
                   const std::string& seedSql);
    // Open an existing database file as it is (tests and tools).
    bool openFile(const std::string& path);
    // Open a save only to read it (a tool beside a running game): never written, never
    // migrated. An empty string when it is usable, else what is wrong with it.
    std::string openReadOnly(const std::string& path);
    // True when the session runs on the in-memory fallback.
    bool inMemory() const { return inMemory_; }
    // True while the save was busy at opening and is still to be checked and brought up to date.
    bool waitingForFile() const { return !pendingPath_.empty(); }

    // Reads see the kept writes (below) over what the file holds.
    StoredSettings loadSettings();
    // Writes that fail for a passing reason (the file busy with another program, the disk full)
    // are kept and written again at the next write and whenever retryKeptWrites is called, until
    // they land. What is kept is also written to a held-writes file beside the save (soon after
    // it is kept, and at the end of the run), which the next start applies once.
    // column: sound, memory, outline, timer or visualtimer.
    void saveSetting(const std::string& column, long long value);
    std::vector<std::string> listPlayers();
    // False only when the name cannot be stored at all; a busy file keeps it.
    bool addPlayer(const std::string& name);
    std::optional<long long> readScore(const std::string& name);
    // Sets the score outright (a tool's write); completions add their points instead.
    void writeScore(const std::string& name, long long score);
    std::vector<ScoreRow> listPlayersByScore();
    // A completed play and the points it earned, written together in one transaction: both
    // land or neither does. The points are added to the score the file holds when they land,
    // so that two games writing to one file never undo each other's points.
    void addCompletion(const PlayRecord& play, long long points);
    // Choices of the adults that are not one of the settings row's columns ("last player",
    // whether to start with them, the grown-up lock): text by name, none when never set. Kept
    // and written again like a setting when the file is busy.
    std::optional<std::string> preference(const std::string& name);
    void setPreference(const std::string& name, const std::string& value);
    // An adult's changes to the player list, each in one transaction with everything the
    // player owns (score, play history, the remembered last player): done whole or not at all.
    // False when nothing was changed (the file busy, or a write kept from earlier still waiting,
    // which must land under the name it was made for).
    bool renamePlayer(const std::string& from, const std::string& to);
    bool deletePlayer(const std::string& name);
    // Moving one player between devices (store/player_transfer.h). This device's id, made once
    // and kept in the save.
    std::string deviceId();
    // The stored player's record as a file; nothing, and why, when it cannot be read whole.
    std::optional<PlayerFile> exportPlayer(const std::string& name, std::string* why);
    struct ImportResult {
        bool done = false;  // false: nothing was changed (the file busy, or kept writes waiting)
        bool created = false;
        size_t newPlays = 0;
        long long pointsAdded = 0;
        long long score = 0;  // the stored player's score afterwards
    };
    // The file merged into the stored player `into` (added when there is none), in one
    // transaction: each play once by its uid, the score raised by what the file's devices
    // earned since their last exchange with this one.
    ImportResult importPlayer(const PlayerFile& file, const std::string& into);
    // Whether the stored player already holds a play of the file or took a file from its device.
    bool sharesHistory(const PlayerFile& file, const std::string& stored);
    // The player's needs: the defaults when none are stored, or what is stored is not known.
    // Kept and written again like a setting when the file is busy.
    PlayerNeeds needs(const std::string& player);
    void setNeeds(const std::string& player, const PlayerNeeds& needs);
    // The player's goals, in the order they were first set. A goal is set anew or changed by its id
    // and removed by it; kept and written again like a setting when the file is busy.
    std::vector<Goal> goals(const std::string& player);
    void setGoal(const Goal& goal);
    void removeGoal(const std::string& id);
    // A play left by the back button, or by the end of the run.
    void recordPlay(const PlayRecord& play);
    // Every recorded play of the player, oldest first.
    std::vector<PlayRecord> plays(const std::string& player);
    // The completed plays of one kind that started at `since` or later (ISO 8601 UTC) with at
    // least `percent` of their lines right (correct among all drawn, in whole numbers, some line
    // drawn), oldest first, at most `limit` of them: what counts toward a goal, read without
    // going through the whole history.
    std::vector<PlayRecord> completedPlays(const std::string& player, const std::string& kind,
                                           const std::string& since, int percent, size_t limit);
    // The same plays, only what the practice path looks at: read in a fraction of the time.
    std::vector<PlayLines> playLines(const std::string& player);
    // A number that changes whenever the stored plays may have changed other than by this
    // store's own addCompletion and recordPlay (a rename, a delete, an import, another program
    // writing to the file): whoever keeps a view of the plays reads them again when it moves.
    long long historyVersion();
    // Called with each play this store records (addCompletion, recordPlay), as it is recorded.
    std::function<void(const PlayRecord&)> onPlayRecorded;
    // The puzzle numbers of one kind the player has completed.
    std::vector<int> completedPuzzles(const std::string& player, const std::string& kind);

    // The schema this game writes; a save of a later one is left alone.
    static constexpr int kSchemaVersion = 8;
    // The first schema whose plays have their mistakes' columns.
    static constexpr int kMistakesVersion = 5;
    // The first whose plays say how they were drawn and with which hand, with the needs table.
    static constexpr int kWaysVersion = 6;
    // The first whose plays keep the seeing options in force, and whose needs have them.
    static constexpr int kSeeingVersion = 7;
    // The first with the goal table.
    static constexpr int kGoalsVersion = 8;
    // Bring a database of an earlier schema up to this one, in one transaction, adding only
    // (new tables and columns); SQLite's result code. Used on open, and by the build for the
    // shipped copy.
    static int migrate(sqlite3* db);
    // Finish an opening the busy file held up, then try the kept writes again; quick: without
    // waiting for a busy file (a timer's retry). Writes the held-writes file when what is kept
    // changed since it was last written.
    void retryKeptWrites(bool quick);
    bool hasKeptWrites() const {
        return !keptScores_.empty() || !keptSettings_.empty() || !keptPlays_.empty() ||
               !keptPlayers_.empty() || !keptPreferences_.empty() || !keptNeeds_.empty() ||
               !keptGoals_.empty();
    }
    // Called when a write has just been kept (the app then retries it on a short timer).
    std::function<void()> onWriteKept;
    // Called once the file held up at opening has been opened (the app reads the settings again).
    std::function<void()> onOpened;
    // The end of the run: one more try with a longer wait, and what still cannot be written goes
    // to the held-writes file, said on the console. The destructor does it too.
    void close();
    // The held-writes file of this session (beside the save), for tests and messages.
    const std::string& heldPath() const { return heldPath_; }
    // Rows written since opening; a host that must copy the file elsewhere after each write (a
    // browser's storage) watches it.
    long long changeCount() const;
    // The connection itself, for tests that arrange odd stored values.
    sqlite3* handleForTests() const { return db_; }
    // Every statement run since opening, counted (tests check that guests touch nothing).
    int statementsRun() const { return statements_; }

    static constexpr const char* kFileName = "dottodot.sqlite";
    // The wall clock (ms since 1970, UTC) that dates a damaged save set aside and the age of
    // the backup put in its place; the system's when empty (tests fix it).
    std::function<std::int64_t()> wallClockMs;

  private:
    // A play waiting to be written, with the points it adds to its player's score.
    struct KeptPlay {
        PlayRecord play;
        std::string uid;  // the play's id on every device, given when it is made
        long long points = 0;
    };
    bool openMemory(const std::string& seedSql);
    // A damaged save: the newest whole backup put in its place and opened as the save (true),
    // else the session in memory from the best copy there is (store/save_guard.cpp).
    bool openDamaged(const std::string& path, const std::string& damage,
                     const std::string& seedSql);
    // 0 when the file is a usable save, else SQLite's result code (a busy file gives
    // SQLITE_BUSY and no message; anything else is said on the console).
    int usable(const std::string& what);
    // Whether the save's schema is this game's, after migrating an older one; as usable().
    int upToDate(const std::string& what);
    // The checks of an opened file; true when it is ready, false when it went to memory or is
    // still busy (pendingPath_ kept).
    bool finishOpen(bool quiet);
    static int userVersion(sqlite3* db);
    // Run the kept writes in one transaction; SQLite's result code, SQLITE_OK once all landed.
    int flushKept();
    // Take the held-writes files earlier runs left beside the save into what is kept.
    void takeHeldFiles();
    // Write what is kept to heldPath_ (whole or not at all), or remove it when nothing is kept.
    void saveHeld(bool atExit);
    void kept();
    // Writes what is kept; what the file will not take just now (busy, or the disk full) stays
    // kept for the timer's retry, and the console says so: "<reason>; <what> kept and written
    // again shortly" (what: "the setting is").
    void writeKept(const char* what);
    // The player list from the file into lastPlayers_, in the order they were added.
    void readPlayers();
    // A connection opened anew on the save, for a file whose name was moved under the old one.
    void reopen();
    // Learns from a result whether another program holds the file just now.
    void noteBusy(int rc);
    // One write: 0 when it landed, else SQLite's result code (said on the console unless quiet).
    int updateSetting(const char* column, long long value, bool quiet = false);
    int insertPlay(const PlayRecord& p, const std::string& uid, bool quiet, bool* inserted);
    int addPoints(const std::string& name, long long points);
    int setScore(const std::string& name, long long score);
    int insertPlayer(const std::string& name, bool onlyIfMissing);
    int upsertPreference(const std::string& name, const std::string& value);
    int upsertNeeds(const std::string& player, const PlayerNeeds& needs);
    int writeGoal(const std::string& id, const std::optional<Goal>& goal);
    std::vector<PlayRecord> readPlays(const std::string& where,
                                      const std::vector<std::string>& values);
    // Runs the statements, each with the given names bound in order, in one transaction.
    bool changeWhole(const std::vector<std::pair<const char*, std::vector<std::string>>>& steps);
    sqlite3* db_ = nullptr;
    bool inMemory_ = false;
    bool held_ = false;
    bool moved_ = false;  // the last write found the save's name moved under the connection // the
                          // last read or write found the file held by another program
    std::string pendingPath_;  // the save, while it was busy at opening
    std::string seedSql_;
    std::string dir_, heldPath_;
    bool heldDirty_ = false, heldWritten_ = false, heldFailSaid_ = false, memoryOk_ = false;
    long long dropped_ = 0;  // kept writes let go because the file refused them for good
    std::vector<std::string> takenHeld_;  // earlier runs' held files, removed once written
    int statements_ = 0;
    std::vector<KeptPlay> keptPlays_;
    struct KeptPlayer {
        std::string name;
        // Added only when the name is not stored yet: a player that had to wait may meanwhile
        // have been written from a held-writes file by another run.
        bool onlyIfMissing = false;
    };
    std::vector<KeptPlayer> keptPlayers_;
    std::map<std::string, long long> keptScores_;  // set outright, before the kept plays' points
    std::map<std::string, long long> keptSettings_;
    std::map<std::string, std::string> keptPreferences_;
    std::map<std::string, PlayerNeeds> keptNeeds_;
    // By id: the goal as last set, or nothing for one removed.
    std::map<std::string, std::optional<Goal>> keptGoals_;
    long long historyVersion_ = 0, dataVersion_ = -1;
    // The last player list the file gave, shown while it is busy.
    std::vector<ScoreRow> lastPlayers_;
};

// A score as stored, as a whole number: "false" and text that is no number read as 0; whole
// numbers beyond the 64-bit range, and other numbers ("1e308", "12.5"), read as the nearest
// whole number toward zero within that range, so that a stored number never turns into a
// different one by accident.
long long scoreValue(const std::string& stored);
// A moment (ms since 1970) as UTC ISO 8601 to the second: "2026-12-23T13:30:05Z".
std::string isoUtc(std::int64_t ms);
// a + b, held at the 64-bit limits instead of wrapping around.
long long saturatingAdd(long long a, long long b);
// A fresh random id for a play: 32 hexadecimal digits (128 bits).
std::string newPlayId();

// The play table's columns that make a PlayRecord, as a select list to follow the columns a
// query puts first, for a save of schema `version` read as it is: what an earlier schema lacks
// stands as its plays were (dragged, right-handed) or as never counted or kept (NULL).
std::string playColumns(int version = GameStore::kSchemaVersion);
// A play read from a row selected with playColumns, from its column `first` on (its player is
// the caller's to fill).
PlayRecord playFrom(sqlite3_stmt* s, int first);

}  // namespace qv
