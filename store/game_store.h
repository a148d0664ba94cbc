// The settings and player store over "dottodot.sqlite".
#pragma once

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
    // True when the session runs on the in-memory fallback.
    bool inMemory() const { return inMemory_; }

    StoredSettings loadSettings();
    // column: sound, memory, outline, timer or visualtimer.
    void saveSetting(const std::string& column, long long value);
    std::vector<std::string> listPlayers();
    bool addPlayer(const std::string& name);
    std::optional<long long> readScore(const std::string& name);
    void writeScore(const std::string& name, long long score);
    std::vector<ScoreRow> listPlayersByScore();
    // Every statement run since opening, counted (tests check that guests touch nothing).
    int statementsRun() const { return statements_; }

    static constexpr const char* kFileName = "dottodot.sqlite";

  private:
    bool openMemory(const std::string& seedSql);
    bool usable(const std::string& what);
    sqlite3* db_ = nullptr;
    bool inMemory_ = false;
    int statements_ = 0;
};

// A score as stored ("false" and other non-numbers read as 0).
long long scoreValue(const std::string& stored);

}  // namespace qv
