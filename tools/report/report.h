// quorvel-report: players' play histories from the game's save, as a printable PDF and as CSV.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/game_store.h"
#include "store/goals.h"
#include "store/progress.h"

namespace qv::report {

// The CSV columns, in this order; columns added later go at the end, so that sheets built on
// the earlier ones keep working.
inline constexpr const char* kCsvHeader =
    "player,kind,puzzle,started,seconds,correct_lines,wrong_lines,memory_seconds,outline,result,"
    "drawing_seconds,wrong_length,missed_diagonal,shifted,mirrored,rotated,other_wrong,"
    "wrong_length_slanted,missed_diagonal_slanted,shifted_slanted,mirrored_slanted,"
    "rotated_slanted,other_wrong_slanted,missing_lines,drawn_by,hand,size,contrast,motion";

// One text field for a spreadsheet: a leading apostrophe when it begins as a formula would
// (=, +, -, @, tab, carriage return), then quoted as RFC 4180 wants when it holds a comma, a
// quote or a line break.
std::string csvField(const std::string& s);
// The whole CSV: a UTF-8 byte-order mark, the header and a row a play, lines ended by CRLF.
std::string csv(const std::vector<PlayRecord>& plays);

struct GoalLine {
    Goal goal;
    GoalProgress progress;  // by the plays up to the period's end
};

struct PlayerReport {
    std::string player;
    std::vector<PlayRecord> plays;  // those of the period
    ProgressSummary summary;
    std::vector<GoalLine> goals;  // a page of them follows the summary
};

struct PdfInput {
    std::vector<PlayerReport> players;
    bool caseload = false;  // a summary page with a line a player comes first
    std::string period;     // "2026-02-01 to 2026-03-01", or empty for every play
    std::string zone;       // the time zone days and times are given in, "UTC+01:00 (CET)"
    std::string madeOn;     // the day the report was made, "2026-03-01"
};
// Write the A4 report; false with a reason when the file cannot be made.
bool writePdf(const PdfInput& in, const std::string& path, std::string& error);

// The command line; the exit status (0, or 2 with one line on standard error).
int run(const std::vector<std::string>& args);

}  // namespace qv::report
