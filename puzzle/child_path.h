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
    bool operator==(const ChildPath& o) const {
        return rule.upAt == o.rule.upAt && rule.downAt == o.rule.downAt &&
               memorySeconds == o.memorySeconds;
    }
};

// The preference a child's path is kept under: named by a digest of the player's name, as a
// name may be longer than a preference's name can be. "path 0123456789abcdef".
std::string childPathKey(const std::string& player);
// What is stored, or the defaults for a child never set up (or a value that cannot be read:
// thresholds are whole percents, down below up; a study time one of the game's).
ChildPath loadChildPath(GameStore& db, const std::string& player);
void saveChildPath(GameStore& db, const std::string& player, const ChildPath& p);
// The value as stored, "up=85 down=40 memory=0", and back; nothing when it is not one.
std::string childPathText(const ChildPath& p);
std::optional<ChildPath> parseChildPath(const std::string& text);

// The puzzle the path opens next for this child, from their plays; nothing when no kind holds a
// playable puzzle.
std::optional<NextPuzzle> nextForChild(const std::vector<PuzzleKind>& kinds,
                                       const std::vector<PlayRecord>& plays, const ChildPath& path);

}  // namespace qv
