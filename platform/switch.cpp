/*
 * Builds two tappable controls from image cuts: a switch whose strip slides behind a clipped
 * window under a fixed frame, and a radio button that swaps pictures. A tap sets the new state
 * before running onPress, so the callback already reads it; calling setState or setChosen directly
 * runs no callback. The tap listeners capture this, so each destructor clears them before removing
 * the objects.
 */
#include "platform/switch.h"

namespace qv {

namespace {
// Cuts of "onoffswitch.png" and "radio.png".
const Box kStrip{2, 2, 453, 163}, kHandle{457, 2, 30, 17}, kOverlay{2, 167, 96, 42};
const Box kChosen{2, 2, 19, 19}, kOpen{2, 23, 17, 18};
constexpr float kW = 50, kH = 17, kHandleW = 22;
constexpr double kSlideMs = 150;

float stripX(bool atLeft) {
    return atLeft ? -39.f : -11.f;
}  // handle 11 units from the left or the right end
}  // namespace

OnOffSwitch::OnOffSwitch(Runtime& rt, Group& parent, float left, float top, bool on,
                         std::function<void()> onPress, bool mirrored)
    : rt_(rt), left_(left), top_(top), on_(on), mirrored_(mirrored) {
    root_ = make<Group>(parent);
    root_->setPosition(left, top);
    // The mask's window: only the switch's own 50 x 17 shows of the wider strip.
    root_->setClip(Box{0, 0, kW, kH});
    strip_ = make<Group>(*root_);
    // on != mirrored means handle at the left. Plain and on gives -39, so the handle, at 50 in the
    // strip, shows at 11; mirrored and on gives -11 and shows it at 39.
    strip_->setPosition(stripX(on != mirrored), 0);
    if (mirrored) {
        // The strip's two halves swapped: the on colour beside the handle's on end, at the right.
        const float half = kStrip.w / 2;
        for (auto [from, at] : {std::pair{kStrip.x + half, 0.f}, std::pair{kStrip.x, 50.f}}) {
            auto part = make<ImageObj>(*strip_, "onoffswitch.png", 50.f, 15.f);
            part->setSource(Box{from, kStrip.y, half, kStrip.h});
            part->setAnchor(0, 0);
            part->setPosition(at, 1);
        }
    } else {
        auto bg = make<ImageObj>(*strip_, "onoffswitch.png", 100.f, 15.f);
        bg->setSource(kStrip);
        bg->setAnchor(0, 0);
        bg->setPosition(0, 1);
    }
    auto handle = make<ImageObj>(*strip_, "onoffswitch.png", kHandleW, kH);
    handle->setSource(kHandle);
    handle->setPosition(50, kH / 2);
    overlay_ = make<ImageObj>(*root_, "onoffswitch.png", kW, kH);
    overlay_->setSource(kOverlay);
    overlay_->setAnchor(0, 0);
    overlay_->setTapListener([this, onPress = std::move(onPress)](TapEvent&) {
        setState(!on_);
        if (onPress) onPress();
        return true;
    });
}

OnOffSwitch::~OnOffSwitch() {
    rt_.cancel(tween_);
    overlay_->clearListeners();
    root_->removeSelf();
}

void OnOffSwitch::setState(bool on, bool animated) {
    on_ = on;
    // A slide still running must stop first, or two would move the same strip. isOn() already
    // gives the target while the strip is on its way.
    rt_.cancel(tween_);
    if (animated && !rt_.lessMotion())
        tween_ = rt_.tween(strip_, stripX(on != mirrored_), 0, kSlideMs);
    else
        strip_->setPosition(stripX(on != mirrored_), 0);
}

float OnOffSwitch::handleX() const {
    return left_ + strip_->x() + 50;
}

RadioButton::RadioButton(Runtime&, Group& parent, float left, float top,
                         std::function<void()> onPress) {
    image_ = make<ImageObj>(parent, "radio.png", kOpen.w, kOpen.h);
    image_->setSource(kOpen);
    image_->setAnchor(0, 0);
    image_->setPosition(left, top);
    image_->setTapListener([this, onPress = std::move(onPress)](TapEvent&) {
        // A tap only chooses; unchoosing takes a call of setChosen(false).
        setChosen(true);
        if (onPress) onPress();
        return true;
    });
}

RadioButton::~RadioButton() {
    image_->clearListeners();
    image_->removeSelf();
}

void RadioButton::setChosen(bool chosen) {
    chosen_ = chosen;
    const Box& f = chosen ? kChosen : kOpen;
    image_->setSource(f);
    // The cuts differ in size (19 x 19 and 17 x 18), so the object is resized with its source to
    // keep the picture unstretched.
    image_->setSize(f.w, f.h);
}

}  // namespace qv
