// quorvel-report --worksheets: the game's puzzles as paper worksheets, drawn to size in
// millimetres, for a child to copy with a pencil.
#pragma once

#include <string>
#include <vector>

#include "puzzle/child_path.h"
#include "puzzle/puzzle_kind.h"

namespace qv::report {

enum class Paper { A4, Letter };

// One puzzle to print: the kind's label and the puzzle's number, 1 to 40.
struct SheetPuzzle {
    const PuzzleKind* kind;
    int number;
};

struct WorksheetInput {
    std::string player;  // printed on every page; empty leaves a line to write the name on
    std::vector<SheetPuzzle> puzzles;
    Paper paper = Paper::A4;
    bool memory = false;  // the pattern on one page, the empty grid on the next
    std::string madeOn;   // "2026-03-01"
};

// Sizes on paper, in millimetres: each dot and the width of each grid (outer edges of its dots).
inline constexpr double kSheetDotMm = 6, kSheetGridMm = 100;

// Write the worksheets with their answer key; false with a reason when the file cannot be made.
bool writeWorksheets(const WorksheetInput& in, const std::string& path, std::string& error);

// The folder of the game's puzzle kinds and sets as installed beside this program, or empty.
std::string findPuzzleDir();
// The game's kinds in the order of its puzzle select, without their sets, or none when the
// kinds cannot be read.
std::vector<PuzzleKind> shippedKinds();

// "3", "1-10", "1-5,9,12-14": the puzzle numbers in the order written, without repeats;
// empty when the text is not such a list of numbers from 1 to 40.
std::vector<int> parsePuzzleNumbers(const std::string& text);

// The command line after "--worksheets" was seen; the exit status (0, or 2 with one line on
// standard error).
int runWorksheets(const std::vector<std::string>& args);

// The child's next puzzles on the path, as many as count (fewer only when the ladder holds
// fewer): the one Next would open, then those after it were each sheet played with nothing
// yet to judge it by, so the sheets stay at the band the child's plays have reached.
std::vector<PuzzleRef> pathSheets(const std::vector<PuzzleKind>& kinds,
                                  const std::vector<PlayRecord>& plays, const ChildPath& path,
                                  int count);
constexpr int kPathSheets = 10;
// What --help adds about the worksheets.
const char* worksheetsUsage();

}  // namespace qv::report
