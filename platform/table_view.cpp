#include "platform/table_view.h"

#include <cmath>

namespace qv {

TableView::TableView(Runtime& rt, Group& parent, Box window, Options opt)
    : rt_(rt),
      window_(window),
      opt_(opt),
      scroll_(rt, parent, window, ScrollView::Options{false, true, 0, 0}) {}

void TableView::insertRow(const RenderRow& render) {
    int index = static_cast<int>(rows_.size());
    auto row = make<Group>(scroll_.content());
    row->setPosition(0, opt_.rowHeight * static_cast<float>(index));
    row->setClip(Box{0, 0, window_.w, opt_.rowHeight});  // a row draws within itself
    auto bg = make<RectShape>(*row, window_.w, opt_.rowHeight);
    bg->setAnchor(0, 0);
    bg->setFill({0, 0, 0, 0});
    render(*row, index, window_.w, opt_.rowHeight);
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
                if (onRowTouch) onRowTouch(index);
                break;
            case Phase::Cancelled:
                raw->setFill({0, 0, 0, 0});
                rt_.setFocus(nullptr, e.id);
                break;
        }
        return true;
    });
    rows_.push_back(row);
}

}  // namespace qv
