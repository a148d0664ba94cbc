/*
 * Builds a message panel from display objects in the runtime's overlay and takes it down again.
 * The whole layout is worked out once, in show, from measured text, and the finished alert then
 * goes to openModal. Taps and keys both end in press, which closes the alert before it calls back,
 * so the callback may open another one.
 */
#include "platform/alert.h"

#include <algorithm>

#include "platform/widgets.h"

namespace qv {

namespace {
using namespace alert_colors;
constexpr float kCX = kContentWidth / 2, kCY = kContentHeight / 2;
}  // namespace

// The modal slot can hold other kinds of panel; the cast turns those, and an empty slot, into
// null.
std::shared_ptr<Alert> Alert::current(Runtime& rt) {
    auto a = std::dynamic_pointer_cast<Alert>(rt.modal());
    return a && a->open() ? a : nullptr;
}

// The scroll view was built inside group_, so it goes first, while that group still stands.
Alert::~Alert() {
    scroll_.reset();
    if (group_) group_->removeSelf();
}

std::shared_ptr<Alert> Alert::show(Runtime& rt, const std::string& title,
                                   const std::string& message,
                                   const std::vector<std::string>& buttons,
                                   std::function<void(int)> onButton) {
    // Only one alert shows at a time. close itself doesn't run the old alert's onButton.
    if (auto old = current(rt)) old->close();
    auto a = std::make_shared<Alert>(rt);
    a->onButton_ = std::move(onButton);
    a->title_ = title;
    a->message_ = message;
    a->buttons_ = static_cast<int>(buttons.size());
    a->group_ = make<Group>(rt.overlay());
    Group& g = *a->group_;

    auto dim = make<RectShape>(g, kContentWidth, kContentHeight);
    dim->setAnchor(0, 0);
    dim->setFill({0, 0, 0, 0.45f});
    // Nothing beneath the alert hears touches, taps or the wheel.
    dim->setTouchListener([](TouchEvent&) { return true; });
    dim->setTapListener([](TapEvent&) { return true; });
    dim->setWheelListener([](WheelEvent&) { return true; });

    // Long messages get a wider panel, a slightly smaller type and, past the screen, a scroll.
    const bool longText = message.size() > 300;
    // Buttons whose words (another language's) would not fit their share widen it too.
    const float count = static_cast<float>(std::max<size_t>(1, buttons.size()));
    // An equal share of the panel after margins and gaps, at most 120: on a 300 panel two buttons
    // get 120 (131 capped), three get 84.
    auto buttonWidth = [count](float panel) {
        return std::min(120.f, (panel - 2 * 14 - 10 * (count - 1)) / count);
    };
    bool wideButtons = false;
    for (const auto& b : buttons)
        wideButtons |= rt.text().measure(Font::bold(), 14, b).w > buttonWidth(300) - 8;
    const float w = longText || wideButtons ? 420 : 300, pad = 14, size = longText ? 12 : 13,
                lineH = longText ? 15 : 17;
    const float maxTextH = 300 - (pad + 22 + 12 + 34 + pad);
    auto lines = wrapToWidth(rt.text(), Font::regular(), size, message, w - 2 * pad);
    // A message that scrolls leaves room at its right for the scroll bar.
    if (static_cast<float>(lines.size()) * lineH > maxTextH)
        lines = wrapToWidth(rt.text(), Font::regular(), size, message, w - 2 * pad - 12);
    const float textH = static_cast<float>(lines.size()) * lineH;
    const float shownH = std::min(textH, maxTextH);
    float h = pad + 22 + shownH + 12 + 34 + pad;
    float top = kCY - h / 2;
    auto panel = make<RectShape>(g, w, h);
    panel->setPosition(kCX, kCY);
    panel->setFill(kPanel);
    panel->setCornerRadius(14);
    panel->setStroke(kBorder, 4);

    auto t = rt.newText(g, title, kCX, top + pad + 8, Font::bold(), 16);
    t->setColor(kInk);
    Group* textParent = &g;
    float y = top + pad + 22 + lineH / 2, x = kCX;
    if (textH > maxTextH) {
        ScrollView::Options so{false, true, 0, 0};
        so.scrollBar = true;  // so that a child sees there is more to read
        a->scroll_ = std::make_unique<ScrollView>(
            rt, g, Box{kCX - w / 2 + pad, top + pad + 22, w - 2 * pad, shownH}, so);
        textParent = &a->scroll_->content();
        // Lines now sit in the scroll content's own coordinates. x is the middle of the narrower
        // wrap: 190 for a 420 panel, half of 380.
        y = lineH / 2;
        x = w / 2 - pad - 6;
    }
    for (auto& l : lines) {
        auto m = rt.newText(*textParent, l, x, y, Font::regular(), size);
        m->setColor(kInk);
        y += lineH;
    }
    // The lines were added after the view was made, so it must be told of them.
    if (a->scroll_) a->scroll_->contentChanged();
    float bw = buttonWidth(w);
    // Centre of the first button, with the row centred: two of 120 make 250, so they sit 65 either
    // side of kCX.
    float bx =
        kCX -
        (bw * static_cast<float>(buttons.size()) + 10 * static_cast<float>(buttons.size() - 1)) /
            2 +
        bw / 2;
    float by = top + h - pad - 17;
    // A shared pointer in the listeners would form a ring (alert, group, button, listener, alert)
    // that never frees.
    std::weak_ptr<Alert> weak = a;
    for (size_t i = 0; i < buttons.size(); ++i) {
        auto b = make<RectShape>(g, bw, 32.f);
        b->setPosition(bx + static_cast<float>(i) * (bw + 10), by);
        b->setFill(kButton);
        b->setCornerRadius(10);
        b->setStroke(kButtonEdge, 2);
        int index = static_cast<int>(i);
        b->setTapListener([weak, index](TapEvent&) {
            if (auto self = weak.lock()) self->press(index);
            return true;
        });
        auto l = rt.newText(g, buttons[i], b->x(), by, Font::bold(), 14);
        l->setColor(kInk);
    }
    rt.openModal(a);
    return a;
}

void Alert::press(int index) {
    // Copied to a local because close may free this alert; no member is touched after it.
    auto cb = onButton_;
    close();
    if (cb) cb(index);
}

void Alert::onKey(Key k) {
    if (buttons_ == 1 && (k == Key::Return || k == Key::Space || k == Key::Escape)) press(0);
}

void Alert::close() {
    // group_ stays set after closing; the destructor's removeSelf then finds no parent and does
    // nothing.
    if (!group_) return;
    group_->removeSelf();
    rt_.closeModal(this);  // may free this alert: nothing after it
}

}  // namespace qv
