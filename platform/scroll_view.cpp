#include "platform/scroll_view.h"

#include <algorithm>

namespace qv {

ScrollView::ScrollView(Runtime& rt, Group& parent, Box window, Options opt)
    : rt_(rt), window_(window), opt_(opt) {
    root_ = make<Group>(parent);
    root_->setPosition(window.x, window.y);
    root_->setClip(Box{0, 0, window.w, window.h});
    // Invisible, but it catches the drags that no child takes.
    catcher_ = make<RectShape>(*root_, window.w, window.h);
    catcher_->setAnchor(0, 0);
    catcher_->setFill({0, 0, 0, 0});
    content_ = make<Group>(*root_);
    if (opt_.dragX || opt_.dragY)
        catcher_->setTouchListener([this](TouchEvent& e) { return onTouch(e); });
}

ScrollView::~ScrollView() {
    rt_.cancel(tween_);
}

void ScrollView::scrollTo(float x, float y, double ms) {
    rt_.cancel(tween_);
    tween_ = rt_.tween(content_, x, y, ms);
}

void ScrollView::clampAndMove(float x, float y) {
    Box b = content_->contentBounds();
    float w = std::max(opt_.scrollWidth, b.x + b.w), h = std::max(opt_.scrollHeight, b.y + b.h);
    float minX = std::min(0.f, window_.w - w), minY = std::min(0.f, window_.h - h);
    content_->setPosition(opt_.dragX ? std::clamp(x, minX, 0.f) : content_->x(),
                          opt_.dragY ? std::clamp(y, minY, 0.f) : content_->y());
}

void ScrollView::takeOver(const TouchEvent& e) {
    if (!opt_.dragX && !opt_.dragY) return;
    rt_.cancel(tween_);
    dragging_ = true;
    dragX0_ = e.xStart;
    dragY0_ = e.yStart;
    offX0_ = content_->x();
    offY0_ = content_->y();
    rt_.setFocus(catcher_.get(), e.id);
    clampAndMove(offX0_ + e.x - dragX0_, offY0_ + e.y - dragY0_);
}

bool ScrollView::onTouch(TouchEvent& e) {
    switch (e.phase) {
        case Phase::Began:
            takeOver(e);
            break;
        case Phase::Moved:
            if (dragging_) clampAndMove(offX0_ + e.x - dragX0_, offY0_ + e.y - dragY0_);
            break;
        case Phase::Ended:
        case Phase::Cancelled:
            dragging_ = false;
            rt_.setFocus(nullptr, e.id);
            break;
    }
    return true;
}

}  // namespace qv
