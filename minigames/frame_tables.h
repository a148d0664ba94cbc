// The sprite sheets of the bird games: frame tables and sequences.
#pragma once

#include <memory>

#include "platform/display.h"

namespace qv::frameTables {

// "bird1.png": 8 trimmed frames of 100 x 100, a flapping bird.
std::shared_ptr<const ImageSheet> bird1();
// "warmfeed.png": 7 trimmed frames of 100 x 100, a bird eating.
std::shared_ptr<const ImageSheet> warmfeed();
// "warm.png": 4 untrimmed frames, 50 high, a crawling worm.
std::shared_ptr<const ImageSheet> warm();

Sequence bird1Sequence();
Sequence warmfeedSequence();
Sequence warmSequence();

}  // namespace qv::frameTables
