// quorvel-report: a player's play history from the game's save, as a printable PDF and as CSV.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/game_store.h"
#include "store/progress.h"

namespace qv::report {

// The CSV columns, in this order.
inline constexpr const char* kCsvHeader =
    "player,kind,puzzle,started,seconds,correct_lines,wrong_lines,memory_seconds,outline,result";

// One field as RFC 4180 wants it: quoted, with quotes doubled, when it holds a comma, a quote
// or a line break.
std::string csvField(const std::string& s);
// The whole CSV: the header and a row a play, lines ended by CRLF.
std::string csv(const std::vector<PlayRecord>& plays);

struct PdfInput {
    std::string player;
    std::vector<PlayRecord> plays;
    ProgressSummary summary;
    std::string madeOn;  // the report's date, "2026-03-01"
};
// Write the A4 report; false with a reason when the file cannot be made.
bool writePdf(const PdfInput& in, const std::string& path, std::string& error);

// The command line; the exit status (0, or 2 with one line on standard error).
int run(const std::vector<std::string>& args);

}  // namespace qv::report
