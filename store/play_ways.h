// How plays were made, counted for the adults: the ways of drawing, the hand and the seeing
// options in force.
#pragma once

#include <string>
#include <vector>

#include "store/game_store.h"

namespace qv {

// Over the plays given, two lines: how many were drawn each way and with the left hand, and how
// many with each seeing option ("Drawn: drag 12, tap 3; left hand 3", "Seeing: larger 4, high
// contrast 5, less motion 2"); the second says "as usual" when none was used.
std::vector<std::string> waysSummary(const std::vector<PlayRecord>& plays);

}  // namespace qv
