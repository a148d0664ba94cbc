// A clipped window onto a larger content group, dragged by touch (or moved by the wheel) where
// allowed and scrolled by code.
#pragma once

#include <functional>

#include "platform/runtime.h"

namespace qv {

class ScrollView {
  public:
    struct Options {
        bool dragX = false, dragY = false;
        float scrollWidth = 0,
              scrollHeight = 0;  // declared area; content larger than it extends it
        bool scrollBar = false;  // a thin bar at the right edge while there is more to see
    };
    // The window's top left corner and size in the parent's coordinates.
    ScrollView(Runtime& rt, Group& parent, Box window, Options opt);
    // Takes its objects, and with them every listener that refers to it, off the screen.
    ~ScrollView();
    ScrollView(const ScrollView&) = delete;
    ScrollView& operator=(const ScrollView&) = delete;

    // Insert objects here, in content coordinates (origin at the window's top left when
    // unscrolled).
    Group& content() { return *content_; }
    const GroupPtr& root() const { return root_; }
    // Move the content to offset (x, y) (both <= 0) over ms; a new call sends it on from where it
    // is.
    void scrollTo(float x, float y, double ms);
    float offsetX() const { return content_->x(); }
    float offsetY() const { return content_->y(); }
    const Box& window() const { return window_; }
    // Start dragging from a touch that began on a child (a table row giving up its press).
    void takeOver(const TouchEvent& e);
    // Set the declared scroll area (a table knows its height before its rows exist).
    void setScrollSize(float w, float h);
    // Call after filling or changing the content: the scroll bar follows.
    void contentChanged();
    // Called whenever a drag or the wheel moved the content.
    std::function<void()> onScroll;

  private:
    bool onTouch(TouchEvent& e);
    bool onWheel(WheelEvent& e);
    void clampAndMove(float x, float y);
    Box scrollArea() const;
    Runtime& rt_;
    Box window_;
    Options opt_;
    GroupPtr root_, content_;
    std::shared_ptr<RectShape> catcher_, bar_;
    Handle tween_ = 0;
    float dragX0_ = 0, dragY0_ = 0, offX0_ = 0, offY0_ = 0;
    bool dragging_ = false;
};

}  // namespace qv
