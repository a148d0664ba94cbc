#include "platform/text_field.h"

#include <cmath>

#include "platform/i18n.h"
#include "platform/widgets.h"

namespace qv {

namespace {
const Color kInk{0.1f, 0.1f, 0.1f, 1};
const Color kPlaceholder{0.55f, 0.5f, 0.45f, 1};
constexpr float kSize = 16;

// Whether the text's first letter with a direction is Arabic or Hebrew (two-byte UTF-8 lead
// bytes 0xD6..0xDF cover U+0590..U+07FF): its typing end is then its left.
bool startsRightToLeft(const std::string& s) {
    for (unsigned char c : s) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return false;
        if (c >= 0xD6 && c <= 0xDF) return true;
    }
    return false;
}
}  // namespace

TextField::TextField(Runtime& rt, Group& parent, float x, float y, float w, float h,
                     const std::string& placeholder)
    : rt_(rt), w_(w), h_(h), placeholder_(placeholder) {
    root_ = make<Group>(parent);
    root_->setPosition(x - w / 2, y - h / 2);
    root_->setClip(Box{0, 0, w, h});
    auto hit = make<RectShape>(*root_, w, h);
    hit->setAnchor(0, 0);
    hit->setFill({0, 0, 0, 0});
    hit->setTapListener([this](TapEvent&) {
        beginEditing();
        return true;
    });
    shown_ = rt.newText(*root_, placeholder, 6, h / 2, Font::regular(), kSize);
    shown_->setAnchor(0, 0.5f);
    caret_ = make<RectShape>(*root_, 1.5f, kSize);
    caret_->setFill(kInk);
    caret_->setVisible(false);
    refresh();
}

TextField::~TextField() {
    if (editing()) rt_.setTextInput(nullptr);
    rt_.cancel(blink_);
    for (auto& c : root_->children()) c->clearListeners();
    root_->removeSelf();
}

void TextField::beginEditing() {
    if (editing()) return;
    rt_.setTextInput(this);
    blink();
    refresh();
}

void TextField::blink() {
    // On for the first half of each second of the clock, off for the second, while the field
    // has the keyboard: one timer a change, so an open field wakes the loop only to blink.
    constexpr double kHalf = 500;
    if (!editing()) {  // the keyboard went elsewhere
        caret_->setVisible(false);
        blink_ = 0;
        return;
    }
    const double now = rt_.now();
    const auto half = static_cast<long long>(std::floor((now + 1e-6) / kHalf));
    caret_->setVisible(half % 2 == 0);
    blink_ = rt_.after(static_cast<double>(half + 1) * kHalf - now, [this] { blink(); });
}

void TextField::endEditing() {
    if (!editing()) return;
    rt_.setTextInput(nullptr);
    rt_.cancel(blink_);
    blink_ = 0;
    caret_->setVisible(false);
    if (onEditingEnded) onEditingEnded();
}

void TextField::removeSelf() {
    endEditing();
    root_->removeSelf();
}

void TextField::onText(const std::string& utf8) {
    text_ += utf8;
    refresh();
    if (onEdit) onEdit(text_);
}

void TextField::onKey(Key k) {
    if (k == Key::Return) {
        endEditing();
        return;
    }
    if (k != Key::Backspace || text_.empty()) return;  // a space arrives as typed text
    text_.erase(lastCharStart(text_));                 // back over one whole UTF-8 character
    refresh();
    if (onEdit) onEdit(text_);
}

void TextField::refresh() {
    if (text_.empty()) {
        shown_->setText(placeholder_);
        shown_->setColor(kPlaceholder);
    } else {
        // Show the end of a long name, where the typing happens.
        shown_->setText(ellipsizeFront(rt_.text(), Font::regular(), kSize, text_, w_ - 14));
        shown_->setColor(kInk);
    }
    // In a language written right to left the field fills from the right.
    const bool rtl = rightToLeft();
    shown_->setAnchor(rtl ? 1.f : 0.f, 0.5f);
    shown_->setX(rtl ? w_ - 6 : 6);
    const float width = text_.empty() ? 0 : shown_->width();
    const float left = rtl ? w_ - 6 - width : 6, right = left + width;
    // The caret where the next letter goes: after the last one as the text is read.
    const bool atLeft = text_.empty() ? rtl : startsRightToLeft(text_);
    caret_->setPosition(atLeft ? left - 2.5f : right + 1, h_ / 2);
}

}  // namespace qv
