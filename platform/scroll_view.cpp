/*
 * Slides a content group under a clipped root group, by finger, wheel or tween. Touch and wheel
 * input both end in clampAndMove, which limits the offset, refreshes the bar and then calls
 * onScroll; scrollTo bypasses it and uses its offset as given. Each of these ways cancels the
 * running tween first, so that two movers never compete for the content's position.
 */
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
    if (opt_.dragX || opt_.dragY) {
        catcher_->setTouchListener([this](TouchEvent& e) { return onTouch(e); });
        catcher_->setWheelListener([this](WheelEvent& e) { return onWheel(e); });
    }
    if (opt_.scrollBar) {
        bar_ = make<RectShape>(*root_, 4.f, window.h);
        bar_->setAnchor(1, 0);
        bar_->setFill({0.114f, 0.208f, 0.341f, 0.45f});
        bar_->setCornerRadius(2);
        bar_->setVisible(false);
    }
}

ScrollView::~ScrollView() {
    rt_.cancel(tween_);
    catcher_->clearListeners();
    root_->removeSelf();
}

void ScrollView::scrollTo(float x, float y, double ms) {
    rt_.cancel(tween_);
    tween_ = 0;
    if (ms <= 0 || rt_.lessMotion())
        content_->setPosition(x, y);  // a jump, not a slide
    else
        tween_ = rt_.tween(content_, x, y, ms);
}

void ScrollView::setScrollSize(float w, float h) {
    opt_.scrollWidth = w;
    opt_.scrollHeight = h;
    contentChanged();
}

Box ScrollView::scrollArea() const {
    Box b = content_->contentBounds();
    return {0, 0, std::max(opt_.scrollWidth, b.x + b.w), std::max(opt_.scrollHeight, b.y + b.h)};
}

void ScrollView::contentChanged() {
    if (!bar_) return;
    float h = scrollArea().h;
    // The half unit hides the bar for rounding differences and keeps the divisor h - window_.h
    // below above zero.
    bool more = h > window_.h + 0.5f;
    bar_->setVisible(more);
    if (!more) return;
    // With a window 200 high and content 800, the bar is 50 long and travels 150; at offset -300
    // it sits at 75.
    float len = std::max(16.f, window_.h * window_.h / h);
    float travel = window_.h - len, at = std::clamp(-content_->y() / (h - window_.h), 0.f, 1.f);
    bar_->setSize(4, len);
    bar_->setPosition(window_.w - 1, travel * at);
}

void ScrollView::clampAndMove(float x, float y) {
    Box a = scrollArea();
    // An area smaller than the window gives 0, which pins the content and keeps the clamp bounds
    // in order.
    float minX = std::min(0.f, window_.w - a.w), minY = std::min(0.f, window_.h - a.h);
    content_->setPosition(opt_.dragX ? std::clamp(x, minX, 0.f) : content_->x(),
                          opt_.dragY ? std::clamp(y, minY, 0.f) : content_->y());
    contentChanged();
    if (onScroll) onScroll();
}

void ScrollView::takeOver(const TouchEvent& e) {
    if (!opt_.dragX && !opt_.dragY) return;
    rt_.cancel(tween_);
    dragging_ = true;
    // Measured from where the touch began, so movement made before a child gave it up is applied
    // at once.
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
            // Worked out from the drag's start, not added up, so overshoot past an edge must be
            // dragged back before the content moves.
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

bool ScrollView::onWheel(WheelEvent& e) {
    // The next drag move would overwrite a wheel step, so it is swallowed.
    if (dragging_) return true;
    rt_.cancel(tween_);
    clampAndMove(content_->x() - e.dx, content_->y() - e.dy);
    return true;
}

}  // namespace qv
