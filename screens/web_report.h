// The report and the worksheets as the browser prints them: everything the print module lays out
// (figures, rows, every label already in the reader's language) as one JSON document, so that
// the page's script does no arithmetic and no translating of its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "puzzle/child_path.h"
#include "puzzle/difficulty.h"
#include "puzzle/puzzle_kind.h"
#include "store/game_store.h"

namespace qv {

// The report of players (one, or every player with a caseload page first) over the plays
// started on or after the local day from (empty: every play), as of nowMs. kinds: the labels of
// the game's kinds in the order of its puzzle select.
std::string reportDocument(GameStore& db, const std::vector<std::string>& players,
                           const std::vector<std::string>& kinds, const std::string& from,
                           std::int64_t nowMs);

// The CSV quorvel-report writes, of these plays.
std::string reportCsv(const std::vector<PlayRecord>& plays);
// The child's next puzzles on the path, as the worksheets print them.
inline constexpr int kSheetsAtOnce = 10;
std::vector<PuzzleRef> nextSheets(const std::vector<PuzzleKind>& kinds,
                                  const std::vector<PlayRecord>& plays, const ChildPath& path,
                                  int count);

// Worksheets of the puzzles given, each pattern beside an empty grid (or, memory, on pages of
// their own) with an answer key; sizes in millimetres.
std::string worksheetDocument(const std::vector<PuzzleKind>& kinds, const std::string& player,
                              const std::vector<PuzzleRef>& puzzles, bool letter, bool memory,
                              const std::string& madeOn);

}  // namespace qv
