#include "platform/alert.h"

#include <algorithm>

#include "platform/widgets.h"

namespace qv {

namespace {
std::weak_ptr<Alert> g_current;  // at most one alert is open; it belongs to the overlay
const Color kPanel{1.0f, 0.973f, 0.902f, 1};
const Color kBorder{0.949f, 0.62f, 0.298f, 1};
const Color kInk{0.114f, 0.208f, 0.341f, 1};
const Color kButton{1.0f, 0.82f, 0.4f, 1};
const Color kButtonEdge{0.851f, 0.541f, 0.11f, 1};
}  // namespace

std::shared_ptr<Alert> Alert::current() {
    auto a = g_current.lock();
    return a && a->open() ? a : nullptr;
}

std::shared_ptr<Alert> Alert::show(Runtime& rt, const std::string& title, const std::string& message,
                                   const std::vector<std::string>& buttons, std::function<void(int)> onButton) {
    if (auto old = current()) old->close();
    auto a = std::make_shared<Alert>();
    a->onButton_ = std::move(onButton);
    a->title_ = title;
    a->message_ = message;
    a->group_ = make<Group>(rt.overlay());
    Group& g = *a->group_;

    auto dim = make<RectShape>(g, 480.f, 320.f);
    dim->setAnchor(0, 0);
    dim->setFill({0, 0, 0, 0.45f});
    // The dim layer holds the alert alive while it is open.
    dim->setTouchListener([a](TouchEvent&) { return true; });
    dim->setTapListener([](TapEvent&) { return true; });

    const float w = 300, pad = 14;
    auto lines = wrapToWidth(rt.text(), Font::regular(), 13, message, w - 2 * pad);
    float lineH = 17;
    float h = pad + 22 + static_cast<float>(lines.size()) * lineH + 12 + 34 + pad;
    h = std::min(h, 300.f);
    float top = 160 - h / 2;
    auto panel = make<RectShape>(g, w, h);
    panel->setPosition(240, 160);
    panel->setFill(kPanel);
    panel->setCornerRadius(14);
    panel->setStroke(kBorder, 4);

    auto t = rt.newText(g, title, 240, top + pad + 8, Font::bold(), 16);
    t->setColor(kInk);
    float y = top + pad + 22 + lineH / 2;
    for (auto& l : lines) {
        auto m = rt.newText(g, l, 240, y, Font::regular(), 13);
        m->setColor(kInk);
        y += lineH;
    }
    float bw = std::min(120.f, (w - 2 * pad - 10 * static_cast<float>(buttons.size() - 1)) / static_cast<float>(buttons.size()));
    float bx = 240 - (bw * static_cast<float>(buttons.size()) + 10 * static_cast<float>(buttons.size() - 1)) / 2 + bw / 2;
    float by = top + h - pad - 17;
    std::weak_ptr<Alert> weak = a;
    for (size_t i = 0; i < buttons.size(); ++i) {
        auto b = make<RectShape>(g, bw, 32.f);
        b->setPosition(bx + static_cast<float>(i) * (bw + 10), by);
        b->setFill(kButton);
        b->setCornerRadius(10);
        b->setStroke(kButtonEdge, 2);
        int index = static_cast<int>(i);
        b->setTapListener([weak, index](TapEvent&) {
            if (auto self = weak.lock()) {
                auto cb = self->onButton_;
                self->close();
                if (cb) cb(index);
            }
            return true;
        });
        auto l = rt.newText(g, buttons[i], b->x(), by, Font::bold(), 14);
        l->setColor(kInk);
    }
    g_current = a;
    return a;
}

void Alert::close() {
    if (!group_) return;
    if (!group_->children().empty()) group_->children().front()->setTouchListener(nullptr);
    group_->removeSelf();
}

}  // namespace qv
