// Rows drawn by a callback inside a vertically dragged scroll view. Only the rows in and near
// the window exist as display objects, so a list of any length costs what its window shows.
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
    // Draws one row in row coordinates (0,0 at its top left). It may run again whenever the row
    // comes back into view, so it must capture what it draws by value.
    using RenderRow = std::function<void(Group& row, int index, float width, float height)>;

    TableView(Runtime& rt, Group& parent, Box window, Options opt);
    // Add a row at the bottom.
    void insertRow(RenderRow render);
    int rowCount() const { return static_cast<int>(renders_.size()); }
    // The row's objects (made now if it was out of view).
    Group& row(int index);
    // Called with the row's index when a touch that began on it ends over it without having
    // dragged.
    std::function<void(int)> onRowTouch;
    ScrollView& scroll() { return scroll_; }
    void removeSelf() { scroll_.root()->removeSelf(); }

  private:
    GroupPtr makeRow(int index);
    // Make the rows in and near the window, and let go of those far from it.
    void layOut();
    Runtime& rt_;
    Box window_;
    Options opt_;
    ScrollView scroll_;
    std::vector<RenderRow> renders_;
    std::vector<GroupPtr> rows_;  // null where a row is not made
    int first_ = 0, last_ = -1;   // the made range
};

}  // namespace qv
