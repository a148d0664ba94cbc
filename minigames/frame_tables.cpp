/*
 * Supplies the bird games with their sprite sheets and the sequences that play them. Each sheet is
 * built on the first call and then shared by every sprite that uses it, while a sequence is
 * returned by value for the caller to keep. A sheet and its sequence belong together: the
 * sequence's frame count has to follow the number of rows in the table.
 */
#include "minigames/frame_tables.h"

namespace qv::frameTables {

// A row gives the rectangle in the image, then where that piece sits in the full 100 x 100 frame.
// Top offset plus height is 86 in every row (14 + 72 or 16 + 70), which keeps the bird's lower
// edge still as it flaps. The last row repeats the first, so the flap ends on the picture it began
// with.
std::shared_ptr<const ImageSheet> bird1() {
    static auto sheet =
        std::make_shared<const ImageSheet>(ImageSheet{"bird1.png",
                                                      {
                                                          {92, 146, 82, 72, 8, 14, 100, 100},
                                                          {2, 150, 88, 72, 5, 14, 100, 100},
                                                          {2, 2, 92, 72, 3, 14, 100, 100},
                                                          {176, 146, 70, 72, 14, 14, 100, 100},
                                                          {96, 74, 90, 70, 4, 16, 100, 100},
                                                          {96, 2, 92, 70, 3, 16, 100, 100},
                                                          {2, 76, 88, 72, 5, 14, 100, 100},
                                                          {92, 146, 82, 72, 8, 14, 100, 100},
                                                      }});
    return sheet;
}

// Here top offset plus height is 91 in every row (5 + 86 or 7 + 84), so the bird does not bob
// while it eats.
std::shared_ptr<const ImageSheet> warmfeed() {
    static auto sheet =
        std::make_shared<const ImageSheet>(ImageSheet{"warmfeed.png",
                                                      {
                                                          {2, 2, 60, 86, 19, 5, 100, 100},
                                                          {64, 2, 60, 86, 19, 5, 100, 100},
                                                          {126, 2, 60, 86, 19, 5, 100, 100},
                                                          {188, 2, 60, 84, 19, 7, 100, 100},
                                                          {2, 90, 60, 84, 19, 7, 100, 100},
                                                          {64, 90, 60, 86, 19, 5, 100, 100},
                                                          {126, 90, 62, 86, 18, 5, 100, 100},
                                                      }});
    return sheet;
}

// With no trimming data, the frame's size is the rectangle's own: the width runs from 82 to 235
// while the height stays 50.
std::shared_ptr<const ImageSheet> warm() {
    static auto sheet = std::make_shared<const ImageSheet>(ImageSheet{"warm.png",
                                                                      {
                                                                          {135, 54, 82, 50},
                                                                          {2, 54, 131, 50},
                                                                          {2, 2, 235, 50},
                                                                          {2, 106, 121, 50},
                                                                      }});
    return sheet;
}

// Frames count from 1, so 1 and 8 cover all eight rows of bird1().
Sequence bird1Sequence() {
    return {"bird1", 1, 8, 500, 0};
}
Sequence warmfeedSequence() {
    return {"warmfeed", 1, 7, 2000, 1};
}
Sequence warmSequence() {
    return {"warm", 1, 4, 1000, 0};
}

}  // namespace qv::frameTables
