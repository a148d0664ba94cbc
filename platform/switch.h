// The on/off switch and the radio button, drawn from image sheets.
#pragma once

#include <functional>

#include "platform/runtime.h"

namespace qv {

// A 50 x 17 switch: a two-coloured strip slides under a window with the handle on it, and the
// overlay frame is drawn on top. On puts the handle at the left end, off at the right end; a
// mirrored one (for a row read from the right) the other way round, its colours swapped too.
class OnOffSwitch {
  public:
    OnOffSwitch(Runtime& rt, Group& parent, float left, float top, bool on,
                std::function<void()> onPress, bool mirrored = false);
    // Takes its objects and their listeners off the screen.
    ~OnOffSwitch();
    OnOffSwitch(const OnOffSwitch&) = delete;
    OnOffSwitch& operator=(const OnOffSwitch&) = delete;
    // Move to a position, with the handle's short slide; this is no press.
    void setState(bool on, bool animated = true);
    bool isOn() const { return on_; }
    float centreX() const { return left_ + 25; }
    float centreY() const { return top_ + 8.5f; }
    float handleX() const;  // where the handle is drawn, in the parent's coordinates

  private:
    Runtime& rt_;
    float left_, top_;
    bool on_;
    bool mirrored_;
    GroupPtr root_, strip_;
    std::shared_ptr<ImageObj> overlay_;
    Handle tween_ = 0;
};

// A radio button whose top left corner is at (left, top); chosen and unchosen looks from radio.png.
class RadioButton {
  public:
    RadioButton(Runtime& rt, Group& parent, float left, float top, std::function<void()> onPress);
    ~RadioButton();
    RadioButton(const RadioButton&) = delete;
    RadioButton& operator=(const RadioButton&) = delete;
    void setChosen(bool chosen);
    bool chosen() const { return chosen_; }

  private:
    std::shared_ptr<ImageObj> image_;
    bool chosen_ = false;
};

}  // namespace qv
