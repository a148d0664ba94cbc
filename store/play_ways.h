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

// How one play was made, short, for the report's "How" column: the way of drawing, then L for
// the left hand, 1.5x or 2x for larger or largest lines and points, HC for high contrast and LM
// for less motion ("tap L 2x HC LM"); a play made as ever is its way alone.
std::string howCell(const PlayRecord& r);

}  // namespace qv
