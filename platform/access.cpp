// The access layer of the runtime: a keyboard focus over every control (Tab, arrows, Return
// and Space), dwell (resting the pointer presses) and scan (switches pick what is highlighted).
// Every screen gets them from here; a screen adds only spots of its own that are no controls.
#include "platform/access.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/i18n.h"

namespace qv {

namespace {
// The touch id of the presses the layer makes, apart from any finger or mouse.
constexpr int kPressId = 0x5150;
// Controls whose middles lie this close in height read as one row.
constexpr float kRowSlack = 12;
// One switch: the highlight rests after this many passes over the rows with no press, so that
// a screen left alone costs nothing; the next press wakes it.
constexpr int kScanPasses = 3;
// The most of one gap between frames that counts towards a dwell.
constexpr double kMaxFrameGap = 100;
const Color kFocusColour{0.1f, 0.35f, 0.95f, 1};
// Apart from the pen's orange and the keyboard's blue.
const Color kScanColour{0.62f, 0.1f, 0.72f, 1};
const Color kHalo{1, 1, 1, 1};

Box stageBox(const DisplayObject& o) {
    Box b = o.bounds();
    for (const Group* g = o.parent(); g != nullptr && g->parent() != nullptr; g = g->parent()) {
        b.x = g->x() + b.x * g->xScale();
        b.y = g->y() + b.y * g->yScale();
        b.w *= g->xScale();
        b.h *= g->yScale();
    }
    return b;
}

Vec2 middle(const Box& b) {
    return {b.x + b.w / 2, b.y + b.h / 2};
}

bool isControl(const DisplayObject& o) {
    return o.tapListener() || (o.tag == DisplayObject::kRowTag && o.touchListener());
}

void collectControls(const Group& g, std::vector<ObjPtr>& out) {
    for (const auto& c : g.children()) {
        if (!c->visible()) continue;
        if (c->kind() == DisplayObject::Kind::Group)
            collectControls(static_cast<const Group&>(*c), out);
        else if (isControl(*c))
            out.push_back(c);
    }
}

// A frame around a box: a white halo under a coloured line, so it shows on light and dark,
// open in the middle so that what it frames shows.
GroupPtr ring(Group& overlay, GroupPtr r, const Box& b, Color colour, float width) {
    if (!r) {
        r = std::make_shared<Group>();
        for (int i = 0; i < 8; ++i) make<RectShape>(*r, 1.f, 1.f)->setAnchor(0, 0);
    }
    const float pad = 3;
    for (int layer = 0; layer < 2; ++layer) {
        const float t = layer == 0 ? width + 3 : width, o = (t - width) / 2;
        const float x0 = b.x - pad - width - o, y0 = b.y - pad - width - o;
        const float w = b.w + 2 * (pad + width + o), h = b.h + 2 * (pad + width + o);
        const float bars[4][4] = {
            {x0, y0, w, t}, {x0, y0 + h - t, w, t}, {x0, y0, t, h}, {x0 + w - t, y0, t, h}};
        for (int i = 0; i < 4; ++i) {
            auto& s = static_cast<RectShape&>(*r->children()[static_cast<size_t>(layer * 4 + i)]);
            s.setPosition(bars[i][0], bars[i][1]);
            s.setSize(bars[i][2], bars[i][3]);
            s.setFill(layer == 0 ? kHalo : colour);
        }
    }
    r->setVisible(true);
    // On top of everything, a dialog opened since included.
    const auto& kids = overlay.children();
    if (kids.empty() || kids.back() != r) overlay.insert(r);
    return r;
}

void hide(const GroupPtr& g) {
    if (g) g->setVisible(false);
}

// Rows of targets in reading order: by the height of their middles, then left to right, or right
// to left in a language written that way.
// A stable sort by key: a screen holds a few dozen controls, and this costs little code.
template <class Key>
void sortBy(std::vector<AccessTarget>& ts, Key key) {
    for (size_t i = 1; i < ts.size(); ++i)
        for (size_t j = i; j > 0 && key(ts[j]) < key(ts[j - 1]); --j) std::swap(ts[j], ts[j - 1]);
}

std::vector<std::vector<AccessTarget>> rowsOf(std::vector<AccessTarget> ts) {
    sortBy(ts, [](const AccessTarget& t) { return middle(t.box).y; });
    std::vector<std::vector<AccessTarget>> rows;
    float rowY = 0;
    for (auto& t : ts) {
        float y = middle(t.box).y;
        if (rows.empty() || y - rowY > kRowSlack) {
            rows.emplace_back();
            rowY = y;
        }
        rows.back().push_back(t);
    }
    const bool fromRight = rightToLeft();
    for (auto& r : rows)
        sortBy(r, [fromRight](const AccessTarget& t) {
            return fromRight ? -middle(t.box).x : middle(t.box).x;
        });
    return rows;
}

Box unionOf(const std::vector<AccessTarget>& ts) {
    float x0 = std::numeric_limits<float>::max(), y0 = x0, x1 = -x0, y1 = -x0;
    for (const auto& t : ts) {
        x0 = std::min(x0, t.box.x);
        y0 = std::min(y0, t.box.y);
        x1 = std::max(x1, t.box.x + t.box.w);
        y1 = std::max(y1, t.box.y + t.box.h);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}
}  // namespace

bool AccessTarget::same(const AccessTarget& o) const {
    if (spot != o.spot) return false;
    if (spot) return box.x == o.box.x && box.y == o.box.y && box.w == o.box.w && box.h == o.box.h;
    auto a = obj.lock();
    return a && a == o.obj.lock();  // a control gone is nothing any more
}

// The controls a press can reach now, and the screen's spots; the keyboard's focus leaves the
// spots to the screen's own keys.
std::vector<AccessTarget> Runtime::accessTargets(const AccessState& a, bool withSpots) {
    std::vector<ObjPtr> objs;
    collectControls(*stage_, objs);
    std::vector<Box> spots;
    if (withSpots && a.spots) spots = a.spots();
    std::vector<AccessTarget> out;
    for (const auto& o : objs) {
        Box b = stageBox(*o);
        if (b.w <= 0 || b.h <= 0) continue;
        // A layer over the whole screen (a dialog's dimming) is no control.
        if (b.w >= kContentWidth * 0.9f && b.h >= kContentHeight * 0.9f) continue;
        Vec2 m = middle(b);
        if (!containsOnStage(*o, m.x, m.y) || !reachable(m.x, m.y, o)) continue;
        // A control on a spot (a wrong line's close mark on its point) is reached by the spot.
        bool onSpot = false;
        for (const auto& s : spots) onSpot |= s.contains(m.x, m.y);
        if (onSpot) continue;
        out.push_back({o, b});
    }
    for (const auto& s : spots) out.push_back({{}, s, true});
    return out;
}

void Runtime::setAccessMode(const AccessMode& m) {
    AccessState& a = *access_;
    if (a.mode == m) return;
    a.mode = m;
    a.dwell.reset();
    a.dwellGuard.reset();
    hide(a.dwellMark);
    cancel(a.scanTimer);
    a.scanTimer = 0;
    a.scanBox.reset();
    hide(a.scanRing);
    a.scanFresh = true;  // the scan starts afresh on the next look
}

const AccessMode& Runtime::accessMode() const {
    return access_->mode;
}

void Runtime::setScreenSpots(const void* owner, std::function<std::vector<Box>()> spots) {
    access_->spotsOwner = owner;
    access_->spots = std::move(spots);
}

void Runtime::clearScreenSpots(const void* owner) {
    if (access_->spotsOwner != owner) return;
    access_->spotsOwner = nullptr;
    access_->spots = nullptr;
}

std::optional<Box> Runtime::keyFocusBox() const {
    if (!access_->focus) return std::nullopt;
    return access_->focus->box;
}

std::optional<Box> Runtime::scanBox() const {
    return access_->scanBox;
}

std::optional<Box> Runtime::dwellBox() const {
    if (!access_->dwell || access_->dwellFired) return std::nullopt;
    return access_->dwell->box;
}

double Runtime::dwellFraction() const {
    const AccessState& a = *access_;
    if (!a.dwell || a.dwellFired) return 0;
    return std::clamp(a.dwellRested / std::max(1.0, a.mode.dwellMs), 0.0, 1.0);
}

void Runtime::pressAt(float x, float y, PressBy by) {
    PressBy was = pressBy_;
    pressBy_ = by;
    touch(Phase::Began, x, y, kPressId);
    touch(Phase::Ended, x, y, kPressId);
    pressBy_ = was;
}

bool Runtime::reachable(float x, float y, const ObjPtr& o) {
    std::vector<ObjPtr> hits;
    hitTest(*stage_, x, y, o->tapListener() ? Listen::Tap : Listen::Touch, hits);
    return !hits.empty() && hits.front() == o;
}

bool Runtime::accessKey(Key k) {
    AccessState& a = *access_;
    // A focus on something gone or covered is dropped.
    if (a.focus) {
        auto o = a.focus->obj.lock();
        Box b = o ? stageBox(*o) : Box{};
        Vec2 m = middle(b);
        if (!o || !onScreen(o.get()) || !containsOnStage(*o, m.x, m.y) || !reachable(m.x, m.y, o))
            a.focus.reset();
        else
            a.focus->box = b;
    }
    const bool typing = textSink_ != nullptr && !modal_;
    const bool arrow = k == Key::Left || k == Key::Right || k == Key::Up || k == Key::Down;
    const bool pressKey = k == Key::Return || k == Key::Space;
    if (a.mode.pointing == Pointing::Scan && !a.focus && pressKey) {
        if (a.mode.switches == 2 && k == Key::Space)
            scanStep();
        else
            scanPick();
        return true;
    }
    auto all = [&] {
        std::vector<AccessTarget> flat;
        for (auto& r : rowsOf(accessTargets(a, false)))
            for (auto& t : r) flat.push_back(t);
        return flat;
    };
    auto focusOn = [&](std::optional<AccessTarget> t) {
        a.focus = std::move(t);
        if (a.focus)
            a.focusRing = ring(*overlay_, a.focusRing, a.focus->box, kFocusColour, 3);
        else
            hide(a.focusRing);
    };
    if (k == Key::Tab || k == Key::BackTab) {
        a.keysUsed = true;
        auto ts = all();
        if (ts.empty()) {
            focusOn(std::nullopt);
            return true;
        }
        // With keys of its own (a puzzle's points) the screen is one more stop, after the last.
        const int n = static_cast<int>(ts.size()), stops = n + (screenKeys_ ? 1 : 0);
        int at = -1;
        if (a.focus)
            for (int i = 0; i < n; ++i)
                if (ts[static_cast<size_t>(i)].same(*a.focus)) at = i;
        int from = at < 0 ? (screenKeys_ ? n : -1) : at;
        int next = ((from + (k == Key::Tab ? 1 : -1)) % stops + stops) % stops;
        if (at < 0 && !screenKeys_ && k == Key::BackTab) next = n - 1;
        focusOn(next < n ? std::optional<AccessTarget>(ts[static_cast<size_t>(next)])
                         : std::nullopt);
        return true;
    }
    if (a.focus) {
        if (arrow && !typing) {
            a.keysUsed = true;
            // The nearest control that way, a step sideways counting twice a step ahead.
            Vec2 f = middle(a.focus->box);
            std::optional<AccessTarget> best;
            float bestScore = std::numeric_limits<float>::max();
            for (auto& t : all()) {
                Vec2 m = middle(t.box);
                float ahead = k == Key::Right  ? m.x - f.x
                              : k == Key::Left ? f.x - m.x
                              : k == Key::Down ? m.y - f.y
                                               : f.y - m.y;
                float side = k == Key::Left || k == Key::Right ? m.y - f.y : m.x - f.x;
                if (ahead <= 4) continue;
                float score = ahead + 2 * std::abs(side);
                if (score < bestScore) {
                    bestScore = score;
                    best = t;
                }
            }
            if (best) {
                focusOn(best);
            } else if (k == Key::Up || k == Key::Down) {
                // Nothing that way: what scrolls there moves instead (a long message, a list
                // with more rows past its window), as the wheel would move it.
                scrollFor(f, k == Key::Down ? 48.f : -48.f);
            }
            return true;
        }
        if (k == Key::Return || (k == Key::Space && !typing)) {
            if (typing && k == Key::Return) return false;  // the field finishes its editing
            a.keysUsed = true;
            Vec2 m = middle(a.focus->box);
            pressAt(m.x, m.y, PressBy::Keys);
            return true;
        }
        return false;
    }
    // The first arrow shows the focus, on the first control, where nothing else takes arrows.
    if (arrow && !typing && !screenKeys_) {
        auto ts = all();
        if (ts.empty()) return false;
        a.keysUsed = true;
        focusOn(ts.front());
        return true;
    }
    return false;
}

void Runtime::scrollFor(Vec2 focus, float dy) {
    // Under the focus, else in the middle of the screen; never a layer the size of the screen
    // (a dialog's dimming takes the wheel to keep it from what lies beneath).
    for (Vec2 p : {focus, Vec2{kContentWidth / 2, kContentHeight / 2}}) {
        std::vector<ObjPtr> hits;
        hitTest(*stage_, p.x, p.y, Listen::Wheel, hits);
        if (hits.empty()) continue;
        Box b = stageBox(*hits.front());
        if (b.w >= kContentWidth * 0.9f && b.h >= kContentHeight * 0.9f) continue;
        wheel(p.x, p.y, 0, dy);
        return;
    }
}

bool Runtime::accessTouch(Phase phase, float, float, int id) {
    AccessState& a = *access_;
    if (pressBy_ != PressBy::Touch || id == kPressId) return false;
    if (a.mode.pointing == Pointing::Scan) {
        // Any touch is a switch: it picks what is highlighted, and reaches nothing itself.
        if (phase == Phase::Began) scanPick();
        return true;
    }
    if (phase == Phase::Began && a.focus) {
        // A finger or the mouse is in use: the keyboard's focus steps aside.
        a.keysUsed = false;
        a.focus.reset();
        hide(a.focusRing);
    }
    return false;
}

void Runtime::hover(float x, float y) {
    AccessState& a = *access_;
    if (a.mode.pointing != Pointing::Dwell) return;
    ++stir_;
    handler([&] {
        std::optional<AccessTarget> under;
        for (auto& t : accessTargets(a, true)) {
            if (!t.box.contains(x, y)) continue;
            // A control must be the one a tap at the pointer would reach; a spot lies under
            // every control.
            if (!t.spot) {
                auto o = t.obj.lock();
                if (!o || !reachable(x, y, o)) continue;
            } else if (under) {
                continue;
            }
            under = t;
            if (!t.spot) break;
        }
        // After a press, the pointer must first leave the place pressed: a new screen's control
        // lying under it is not pressed as a chain (the eyes are still on what they chose).
        if (a.dwellGuard && a.dwellGuard->contains(x, y)) return;
        a.dwellGuard.reset();
        if (!under) {
            a.dwell.reset();
            hide(a.dwellMark);
            return;
        }
        if (a.dwell && a.dwell->same(*under)) return;  // resting on: the fill goes on
        a.dwell = under;
        a.dwellRested = 0;
        a.dwellSeen = now_;
        a.dwellFired = false;
        a.dwellMark = ring(*overlay_, a.dwellMark, under->box, kScanColour, 2);
        if (!a.dwellFill) {
            // Inside the frame, rising from its foot as the rest goes on: seen from the corner
            // of an eye, and see-through, so that what is chosen still shows.
            a.dwellFill = make<RectShape>(*a.dwellMark, 1.f, 1.f);
            a.dwellFill->setAnchor(0, 1);
            a.dwellFill->setFill({kScanColour.r, kScanColour.g, kScanColour.b, 0.35f});
        }
        a.dwellFill->setPosition(under->box.x - 3, under->box.y + under->box.h + 3);
        a.dwellFill->setSize(under->box.w + 6, 0.01f);
    });
}

void Runtime::accessFrame() {
    AccessState& a = *access_;
    if (a.dwell && !a.dwellFired && !dwellStillThere()) {
        // What the pointer rested on went (a new screen came by itself): no press lands there.
        a.dwell.reset();
        hide(a.dwellMark);
    }
    if (a.dwell && !a.dwellFired) {
        // Rested time as the frames saw it: a stall of the loop (a busy machine, a page held up)
        // is not the pointer resting, and the moves queued behind it may leave the control.
        a.dwellRested += std::min(now_ - a.dwellSeen, kMaxFrameGap);
        a.dwellSeen = now_;
        double f = dwellFraction();
        a.dwellFill->setSize(a.dwell->box.w + 6,
                             std::max(0.01f, static_cast<float>(f) * (a.dwell->box.h + 6)));
        if (f >= 1) {
            a.dwellFired = true;  // once: the pointer must move to another control for more
            a.dwellGuard = a.dwell->box;
            hide(a.dwellMark);
            Vec2 m = middle(a.dwell->box);
            pressAt(m.x, m.y, PressBy::Dwell);
        }
    }
    accessAfterInput();
}

bool Runtime::dwellStillThere() {
    const AccessTarget& t = *access_->dwell;
    Vec2 m = middle(t.box);
    if (!t.spot) {
        auto o = t.obj.lock();
        return o && onScreen(o.get()) && reachable(m.x, m.y, o);
    }
    if (!access_->spots) return false;
    for (const auto& s : access_->spots())
        if (AccessTarget{{}, s, true}.same(t)) return true;
    return false;
}

void Runtime::accessAfterInput() {
    AccessState& a = *access_;
    if (a.mode.pointing == Pointing::Scan) {
        // Compared in place: a frame that changes nothing allocates nothing.
        if (a.scanFresh || scenes_.current() != a.scanScreen || modal_.get() != a.scanModal) {
            a.scanFresh = false;
            a.scanScreen = scenes_.current();
            a.scanModal = modal_.get();
            scanRestart();
        }
    }
    if (!a.focus && !a.keysUsed) return;
    // Looked at again only once something may have changed: input, timers, or the tree.
    if (a.checkedAt == stir_ && a.checkedTree == stage_->treeVersion()) return;
    a.checkedAt = stir_;
    if (a.focus) {
        // Where the control is now: it may have moved (a list scrolled), and the ring follows.
        auto o = a.focus->obj.lock();
        Box b = o ? stageBox(*o) : Box{};
        Vec2 m = middle(b);
        if (o && onScreen(o.get()) && containsOnStage(*o, m.x, m.y) && reachable(m.x, m.y, o)) {
            if (b.x != a.focus->box.x || b.y != a.focus->box.y || b.w != a.focus->box.w ||
                b.h != a.focus->box.h) {
                a.focus->box = b;
                a.focusRing = ring(*overlay_, a.focusRing, b, kFocusColour, 3);
            }
            a.checkedTree = stage_->treeVersion();
            return;
        }
        a.focus.reset();
        hide(a.focusRing);
    }
    a.checkedTree = stage_->treeVersion();
    // A new screen or dialog for a child on the keyboard: its first control has the focus,
    // unless the screen takes the arrows itself.
    if (!a.keysUsed || screenKeys_ || a.mode.pointing == Pointing::Scan) return;
    auto rows = rowsOf(accessTargets(a, false));
    if (rows.empty()) return;
    a.focus = rows.front().front();
    a.focusRing = ring(*overlay_, a.focusRing, a.focus->box, kFocusColour, 3);
    a.checkedTree = stage_->treeVersion();
}

double Runtime::accessWakeAt() const {
    const AccessState& a = *access_;
    if (a.dwell && !a.dwellFired) return now_;  // the fill grows
    return std::numeric_limits<double>::infinity();
}

std::vector<std::vector<AccessTarget>> Runtime::scanRows() {
    return rowsOf(accessTargets(*access_, true));
}

void Runtime::scanShow(const std::vector<std::vector<AccessTarget>>& rows) {
    AccessState& a = *access_;
    if (rows.empty()) {
        a.scanBox.reset();
        hide(a.scanRing);
        return;
    }
    a.scanRow = std::clamp(a.scanRow, 0, static_cast<int>(rows.size()) - 1);
    const auto& row = rows[static_cast<size_t>(a.scanRow)];
    if (a.scanItems) a.scanItem = std::clamp(a.scanItem, 0, static_cast<int>(row.size()) - 1);
    a.scanBox = a.scanItems ? row[static_cast<size_t>(a.scanItem)].box : unionOf(row);
    a.scanRing = ring(*overlay_, a.scanRing, *a.scanBox, kScanColour, a.scanItems ? 4 : 3);
}

void Runtime::scanArm() {
    AccessState& a = *access_;
    cancel(a.scanTimer);
    a.scanTimer = 0;
    if (a.mode.pointing != Pointing::Scan || a.mode.switches != 1 || a.scanResting) return;
    a.scanTimer = after(a.mode.scanMs, [this] {
        access_->scanTimer = 0;
        scanStep();
    });
}

void Runtime::scanRestart() {
    AccessState& a = *access_;
    a.scanItems = false;
    a.scanRow = a.scanItem = a.scanPasses = 0;
    a.scanResting = false;
    scanShow(scanRows());
    scanArm();
}

void Runtime::scanStep() {
    AccessState& a = *access_;
    auto rows = scanRows();
    if (a.scanResting) {
        a.scanResting = false;
        a.scanPasses = 0;
    } else if (!rows.empty()) {
        const int n = static_cast<int>(rows.size());
        if (!a.scanItems) {
            a.scanRow = std::min(a.scanRow, n - 1) + 1;
            if (a.scanRow >= n) {
                a.scanRow = 0;
                if (a.mode.switches == 1 && ++a.scanPasses >= kScanPasses) a.scanResting = true;
            }
        } else if (++a.scanItem >=
                   static_cast<int>(rows[static_cast<size_t>(std::min(a.scanRow, n - 1))].size())) {
            a.scanItems = false;  // past the row's end: back to the rows, on this one
        }
    }
    scanShow(rows);
    scanArm();
}

void Runtime::scanPick() {
    AccessState& a = *access_;
    auto rows = scanRows();
    a.scanPasses = 0;
    if (a.scanResting || rows.empty()) {
        a.scanResting = false;  // the press wakes the highlight where it was
        scanShow(rows);
        scanArm();
        return;
    }
    a.scanRow = std::clamp(a.scanRow, 0, static_cast<int>(rows.size()) - 1);
    const auto& row = rows[static_cast<size_t>(a.scanRow)];
    // A row of one is pressed at once, unless it is the way back: leaving a screen (a puzzle
    // being studied) asks for a second press, so that a switch pressed by chance does not.
    auto back = [](const AccessTarget& t) {
        auto o = t.obj.lock();
        return o && o->tag == DisplayObject::kBackTag;
    };
    if (!a.scanItems && (row.size() > 1 || back(row.front()))) {
        a.scanItems = true;
        a.scanItem = 0;
        scanShow(rows);
        scanArm();
        return;
    }
    Box b =
        a.scanItems
            ? row[static_cast<size_t>(std::clamp(a.scanItem, 0, static_cast<int>(row.size()) - 1))]
                  .box
            : row.front().box;
    // Once picked, the scan starts again from the top.
    a.scanItems = false;
    a.scanRow = a.scanItem = 0;
    Vec2 m = middle(b);
    pressAt(m.x, m.y, PressBy::Scan);
    scanShow(scanRows());
    scanArm();
}

}  // namespace qv
