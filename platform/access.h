// What the keyboard's focus, dwell and scan keep between events (see Runtime's access calls).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/runtime.h"

namespace qv {

// One thing keys, dwell and scan can press: a control, or a spot of the screen's own.
struct AccessTarget {
    std::weak_ptr<DisplayObject> obj;  // empty for a spot
    Box box;                           // stage coordinates
    bool spot = false;
    bool same(const AccessTarget& o) const;
};

struct AccessState {
    AccessMode mode;
    const void* spotsOwner = nullptr;
    std::function<std::vector<Box>()> spots;

    // The keyboard's focus; keysUsed while the keyboard is what the child uses, so that a new
    // screen's first control takes the focus.
    std::optional<AccessTarget> focus;
    bool keysUsed = false;
    GroupPtr focusRing;
    // The stir and the tree's version the focus was last checked at.
    std::uint64_t checkedAt = ~std::uint64_t{0}, checkedTree = 0;

    // Dwell: what the pointer rests on, since when, and whether it pressed already.
    std::optional<AccessTarget> dwell;
    double dwellRested = 0, dwellSeen = 0;  // ms rested so far, and when last counted
    bool dwellFired = false;
    std::optional<Box> dwellGuard;  // where the last press was, until the pointer leaves it
    GroupPtr dwellMark;
    std::shared_ptr<RectShape> dwellFill;

    // Scan: rows, then the controls of the chosen row.
    bool scanItems = false;
    int scanRow = 0, scanItem = 0, scanPasses = 0;
    bool scanResting = false;
    Handle scanTimer = 0;
    std::optional<Box> scanBox;
    GroupPtr scanRing;
    std::string scanScreen;  // the scene and dialog the scan last started on
    const void* scanModal = nullptr;
    bool scanFresh = true;
};

}  // namespace qv
