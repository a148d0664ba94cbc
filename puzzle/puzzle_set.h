// Puzzle-set files: one puzzle a line, segments written a-b, '#' comments.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "puzzle/puzzle_kind.h"

namespace qv {

struct PuzzleSetResult {
    std::vector<Puzzle> puzzles;  // empty when refused
    std::string error;            // "file:line: rule" when refused
    bool ok() const { return error.empty(); }
};

// Parse and check a whole set against the kind's grid; a set that breaks any rule is refused whole.
PuzzleSetResult parsePuzzleSet(const PuzzleKind& kind, const std::string& text,
                               const std::string& fileName);
// The rule one puzzle breaks, or nothing.
std::optional<std::string> puzzleFault(const PuzzleKind& kind, const Puzzle& p);
// Whether the straight line between the centres of a and b enters the hit square of another point.
bool passesThroughPoint(const PuzzleKind& kind, int a, int b);
// Load every kind's set from dir; a refused set prints one console line and stays empty.
void loadPuzzleSets(std::vector<PuzzleKind>& kinds, const std::string& dir);

}  // namespace qv
