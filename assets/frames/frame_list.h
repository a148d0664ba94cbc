// The frame lists that describe the switch and radio sheets by frame name.
#pragma once

#include <string>

#include "platform/display.h"

namespace qv::frames {

namespace onoffswitch {
// The sheet "onoffswitch.png": frames "Untitled-2", "button3", "overlay".
const ImageSheet& getSheet();
// Frame number of a name, or 0.
int getFrameIndex(const std::string& name);
}  // namespace onoffswitch

namespace radio {
// The sheet "radio.png": frames "closed" (chosen) and "open".
const ImageSheet& getSheet();
int getFrameIndex(const std::string& name);
}  // namespace radio

}  // namespace qv::frames
