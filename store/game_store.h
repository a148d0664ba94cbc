// The settings and player store over "dottodot.sqlite".
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace qv {

struct StoredSettings {
    std::optional<long long> sound, memory, outline, timer;
};

struct ScoreRow {
    std::string name;
    std::string score;  // as stored
};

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
};

class GameStore {
  public:
    GameStore() = default;
    ~GameStore();
    GameStore(const GameStore&) = delete;
    GameStore& operator=(const GameStore&) = delete;

    // First-run copy of the resource database into the documents directory, then open it for
    // reading and writing. When that fails the session runs on a fresh in-memory database seeded
    // from seedSql, and the user's file is left as it is.
    bool openStore(const std::string& documentsDir, const std::string& resourceDb,
                   const std::string& seedSql);
    // Open an existing database file as it is (tests and tools).
    bool openFile(const std::string& path);
    // Open a save only to read it (a tool beside a running game): never written, never
    // migrated. An empty string when it is usable, else what is wrong with it.
    std::string openReadOnly(const std::string& path);
    // True when the session runs on the in-memory fallback.
    bool inMemory() const { return inMemory_; }

    StoredSettings loadSettings();
    // Writes that fail for a passing reason (the file busy with another reader, the disk full)
    // are kept, the newest value for each score or setting, and written again at the next write
    // and whenever retryKeptWrites is called, until they land; reads see the kept values.
    // column: sound, memory, outline, timer or visualtimer.
    void saveSetting(const std::string& column, long long value);
    std::vector<std::string> listPlayers();
    bool addPlayer(const std::string& name);
    std::optional<long long> readScore(const std::string& name);
    void writeScore(const std::string& name, long long score);
    std::vector<ScoreRow> listPlayersByScore();
    // A completed play and the player's new score, written together in one transaction: both
    // land or neither does.
    void recordCompletion(const PlayRecord& play, long long newScore);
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
    // A play left by the back button.
    void recordPlay(const PlayRecord& play);
    // Every recorded play of the player, oldest first.
    std::vector<PlayRecord> plays(const std::string& player);
    // The puzzle numbers of one kind the player has completed.
    std::vector<int> completedPuzzles(const std::string& player, const std::string& kind);

    // The schema this game writes; a save of a later one is left alone.
    static constexpr int kSchemaVersion = 2;
    // Bring a database of an earlier schema up to this one, in one transaction, adding only
    // (new tables); SQLite's result code. Used on open, and by the build for the shipped copy.
    static int migrate(sqlite3* db);
    // Try the kept writes again; quick: without waiting for a busy file (a timer's retry).
    void retryKeptWrites(bool quick);
    bool hasKeptWrites() const {
        return !keptScores_.empty() || !keptSettings_.empty() || !keptPlays_.empty() ||
               !keptPreferences_.empty();
    }
    // Called when a write has just been kept (the app then retries it on a short timer).
    std::function<void()> onWriteKept;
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
    bool openMemory(const std::string& seedSql);
    // A damaged save: the newest whole backup put in its place, else the session in memory
    // (store/save_guard.cpp).
    bool openDamaged(const std::string& path, const std::string& damage,
                     const std::string& seedSql);
    bool usable(const std::string& what);
    // Whether the save's schema is this game's, after migrating an older one.
    bool upToDate(const std::string& what);
    static int userVersion(sqlite3* db);
    // Run the kept writes; false while any is still kept.
    bool flushKept();
    // One write: 0 when it landed, else SQLite's result code (said on the console unless quiet).
    int updateScore(const std::string& name, long long score, bool quiet = false);
    int updateSetting(const char* column, long long value, bool quiet = false);
    int insertPlay(const PlayRecord& p, bool quiet);
    int upsertPreference(const std::string& name, const std::string& value, bool quiet);
    // Runs the statements, each with the given names bound in order, in one transaction.
    bool changeWhole(const std::vector<std::pair<const char*, std::vector<std::string>>>& steps);
    sqlite3* db_ = nullptr;
    bool inMemory_ = false;
    std::vector<PlayRecord> keptPlays_;
    int statements_ = 0;
    std::map<std::string, long long> keptScores_;
    std::map<std::string, long long> keptSettings_;
    std::map<std::string, std::string> keptPreferences_;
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

}  // namespace qv
