// Rows drawn by a callback inside a vertically dragged scroll view.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/scroll_view.h"

namespace qv {

class TableView {
  public:
    struct Options {
        float rowHeight = 30;
        bool separators = false;
        Color separatorColor{0.5f, 0.5f, 0.5f, 1};
        Color pressedColor{0, 0, 0, 0};  // alpha 0: rows do not change while touched
    };
    using RenderRow = std::function<void(Group& row, int index, float width, float height)>;

    TableView(Runtime& rt, Group& parent, Box window, Options opt);
    // Add a row at the bottom; render draws it in row coordinates (0,0 at its top left).
    void insertRow(const RenderRow& render);
    int rowCount() const { return static_cast<int>(rows_.size()); }
    Group& row(int index) { return *rows_.at(static_cast<size_t>(index)); }
    // Called with the row's index when a touch on it is released without having dragged.
    std::function<void(int)> onRowTouch;
    ScrollView& scroll() { return scroll_; }
    void removeSelf() { scroll_.root()->removeSelf(); }

  private:
    Runtime& rt_;
    Box window_;
    Options opt_;
    ScrollView scroll_;
    std::vector<GroupPtr> rows_;
};

}  // namespace qv
