// How plays were made, said for the adults: the way of drawing, the hand and the seeing options
// in force, for one play (a report's cell) or over many (a summary's lines).
#pragma once

#include <string>
#include <vector>

#include "store/game_store.h"

namespace qv {

// One play in a few words: "tap, left; larger, high contrast, less motion". What was usual
// (drag, right hand, the usual size, contrast and motion) is left out, so a play made as ever is
// "drag"; a play recorded before the seeing options were kept ends with "; seeing not kept".
std::string playWays(const PlayRecord& p);

// Over the plays given, two lines: how many were drawn each way and with the left hand, and how
// many with each seeing option ("Drawn: drag 12, tap 3; left hand 3", "Seeing: larger 4, high
// contrast 5, less motion 2"); the second says "as usual" when none was used.
std::vector<std::string> waysSummary(const std::vector<PlayRecord>& plays);

}  // namespace qv
