/*
 * Describes the switch sheet and numbers its frames from 1, in the order of the rectangles, so
 * names and rectangles must be reordered together.
 */
#include "assets/frames/frame_list.h"

namespace qv::frames::onoffswitch {

const ImageSheet& getSheet() {
    static const ImageSheet sheet{"onoffswitch.png",
                                  {{2, 2, 454, 164}, {458, 2, 30, 18}, {2, 168, 96, 42}}};
    return sheet;
}

int getFrameIndex(const std::string& name) {
    if (name == "Untitled-2") return 1;
    if (name == "button3") return 2;
    if (name == "overlay") return 3;
    return 0;
}

}  // namespace qv::frames::onoffswitch
