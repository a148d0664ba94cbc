/*
 * Describes the radio sheet, with frame numbers that follow the order of its two rectangles; an
 * unknown name gives 0.
 */
#include "assets/frames/frame_list.h"

namespace qv::frames::radio {

const ImageSheet& getSheet() {
    static const ImageSheet sheet{"radio.png", {{2, 2, 19, 19}, {2, 23, 17, 18}}};
    return sheet;
}

int getFrameIndex(const std::string& name) {
    if (name == "closed") return 1;
    if (name == "open") return 2;
    return 0;
}

}  // namespace qv::frames::radio
