// The practice path for one child: the thresholds an adult set for them, kept in the save, and
// the puzzle the path opens next from their history.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "puzzle/practice_path.h"
#include "store/game_store.h"

namespace qv {

struct ChildPath {
    StepRule rule;          // 85 % up, 40 % down unless the adult set others
    int memorySeconds = 0;  // the path's puzzles in visual memory with this study time; 0: off
    // The level (a band of the ladder, 1 at the bottom) from which they are: below it the path's
    // puzzles are shown plainly. Only while memorySeconds is set.
    int memoryFromLevel = 1;
    bool operator==(const ChildPath& o) const {
        return rule.upAt == o.rule.upAt && rule.downAt == o.rule.downAt &&
               memorySeconds == o.memorySeconds && memoryFromLevel == o.memoryFromLevel;
    }
};

// The study times an adult may choose for the path's visual memory (those the settings offer).
const std::vector<int>& pathStudyTimes();

// The study time of a puzzle Next opens at this band (0 at the bottom): the path's, from its
// level on, else 0. Nothing while the path leaves visual memory to the settings.
std::optional<int> pathStudySeconds(const ChildPath& path, int band);

// The preference a child's path is kept under: named by a digest of the player's name, as a
// name may be longer than a preference's name can be. "path 0123456789abcdef".
std::string childPathKey(const std::string& player);
// What is stored, or the defaults for a child never set up (or a value that cannot be read:
// thresholds are whole percents, down below up; a study time one of the game's).
ChildPath loadChildPath(GameStore& db, const std::string& player);
void saveChildPath(GameStore& db, const std::string& player, const ChildPath& p);
// The value as stored, "up=85 down=40 memory=0", with " from=5" after it for a level above the
// first, and back; nothing when it is not one.
std::string childPathText(const ChildPath& p);
std::optional<ChildPath> parseChildPath(const std::string& text);

// The puzzle the path opens next for this child, from their plays; nothing when no kind holds a
// playable puzzle.
std::optional<NextPuzzle> nextForChild(const std::vector<PuzzleKind>& kinds,
                                       const std::vector<PlayRecord>& plays, const ChildPath& path);

// The path's view of one child's plays, kept between choices so that Next need not read a long
// history from the save at each tap. Read at the first choice for a child, then brought up to
// date with each play the store records (recorded, from GameStore::onPlayRecorded); read again
// whenever the save's history moved otherwise (GameStore::historyVersion: a rename, a delete, an
// import, another program), or another child is asked about. The ladder is made once.
class PathMemo {
  public:
    explicit PathMemo(const std::vector<PuzzleKind>& kinds) : kinds_(kinds) {}
    std::optional<NextPuzzle> next(GameStore& db, const std::string& player, const ChildPath& path);
    void recorded(const PlayRecord& play);
    const Ladder& ladder();
    // How many times the plays were read from the save (tests).
    int reads() const { return reads_; }

  private:
    const std::vector<PuzzleKind>& kinds_;
    Ladder ladder_;
    bool ladderMade_ = false, loaded_ = false;
    std::string player_;
    long long version_ = 0;
    std::vector<PathPlay> plays_;
    int reads_ = 0;
};

}  // namespace qv
