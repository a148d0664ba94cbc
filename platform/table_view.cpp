#include "platform/table_view.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {
constexpr int kSpareRows = 4;  // made beyond each edge of the window, so a drag finds them ready
}

TableView::TableView(Runtime& rt, Group& parent, Box window, Options opt)
    : rt_(rt),
      window_(window),
      opt_(opt),
      scroll_(rt, parent, window, ScrollView::Options{false, true, 0, 0}) {
    scroll_.onScroll = [this] { layOut(); };
}

void TableView::insertRow(RenderRow render) {
    renders_.push_back(std::move(render));
    rows_.emplace_back();
    scroll_.setScrollSize(0, opt_.rowHeight * static_cast<float>(renders_.size()));
    layOut();
}

Group& TableView::row(int index) {
    auto& r = rows_.at(static_cast<size_t>(index));
    if (!r) r = makeRow(index);
    return *r;
}

void TableView::layOut() {
    const int n = rowCount();
    const float top = -scroll_.offsetY();
    int first = std::max(0, static_cast<int>(std::floor(top / opt_.rowHeight)) - kSpareRows);
    int last = std::min(
        n - 1, static_cast<int>(std::floor((top + window_.h) / opt_.rowHeight)) + kSpareRows);
    // Rows that left the range go (unless a touch holds one: it keeps its own reference).
    for (int i = first_; i <= last_ && i < n; ++i)
        if ((i < first || i > last) && rows_[static_cast<size_t>(i)]) {
            rows_[static_cast<size_t>(i)]->removeSelf();
            rows_[static_cast<size_t>(i)].reset();
        }
    for (int i = first; i <= last; ++i)
        if (!rows_[static_cast<size_t>(i)]) rows_[static_cast<size_t>(i)] = makeRow(i);
    first_ = first;
    last_ = last;
}

GroupPtr TableView::makeRow(int index) {
    auto row = make<Group>(scroll_.content());
    row->setPosition(0, opt_.rowHeight * static_cast<float>(index));
    row->setClip(Box{0, 0, window_.w, opt_.rowHeight});  // a row draws within itself
    auto bg = make<RectShape>(*row, window_.w, opt_.rowHeight);
    bg->setAnchor(0, 0);
    bg->setFill({0, 0, 0, 0});
    bg->tag = DisplayObject::kRowTag;
    renders_[static_cast<size_t>(index)](*row, index, window_.w, opt_.rowHeight);
    if (opt_.separators) {
        auto sep = make<RectShape>(*row, window_.w, 1.f);
        sep->setAnchor(0, 0);
        sep->setPosition(0, opt_.rowHeight - 1);
        sep->setFill(opt_.separatorColor);
    }
    RectShape* raw = bg.get();
    bg->setTouchListener([this, raw, index](TouchEvent& e) {
        switch (e.phase) {
            case Phase::Began:
                if (opt_.pressedColor.a > 0) raw->setFill(opt_.pressedColor);
                rt_.setFocus(raw, e.id);
                break;
            case Phase::Moved:
                // A drag gives the touch to the list, which scrolls.
                if (std::abs(e.y - e.yStart) > 6) {
                    raw->setFill({0, 0, 0, 0});
                    scroll_.takeOver(e);
                }
                break;
            case Phase::Ended:
                raw->setFill({0, 0, 0, 0});
                rt_.setFocus(nullptr, e.id);
                // Only a touch let go over the row chooses it: sliding off is changing one's mind.
                if (onRowTouch && containsOnStage(*raw, e.x, e.y)) onRowTouch(index);
                break;
            case Phase::Cancelled:
                raw->setFill({0, 0, 0, 0});
                rt_.setFocus(nullptr, e.id);
                break;
        }
        return true;
    });
    return row;
}

}  // namespace qv
