/*
 * Keeps a tree of drawable objects, their boxes and the marks that say something changed. Groups
 * own their children through shared pointers, while a child points back with a bare parent_, so
 * that pointer is cleared whenever the two part. Setters end in markDirty, which climbs to the
 * root. bounds and contentBounds call each other down the tree, and sprites pick their frame from
 * the clock they are given, not from the number of updates.
 */
#include "platform/display.h"

#include <algorithm>
#include <cmath>

namespace qv {

void DisplayObject::markDirty() {
    ++version_;  // this object changed; its ancestors only hold a changed object
    // Up to the root: only the root's flag is read and cleared, once per drawn frame.
    for (DisplayObject* o = this; o != nullptr; o = o->parent_)
        if (o->kind_ == Kind::Group) {
            auto* g = static_cast<Group*>(o);
            g->dirty_ = true;
            // One counter serves every group, so each stamp is a new number; a remembered stamp
            // that still matches means nothing beneath has been marked since.
            g->treeVersion_ = ++Group::versions_;
        }
}

void DisplayObject::setPosition(float x, float y) {
    // Setting the same place again marks nothing, so code may call this each frame without forcing
    // a redraw.
    if (x == x_ && y == y_) return;
    x_ = x;
    y_ = y;
    markDirty();
}

void DisplayObject::setAnchor(float ax, float ay) {
    ax_ = ax;
    ay_ = ay;
    markDirty();
}

void DisplayObject::setScale(float sx, float sy) {
    sx_ = sx;
    sy_ = sy;
    markDirty();
}

void DisplayObject::setAlpha(float a) {
    if (a == alpha_) return;
    alpha_ = a;
    markDirty();
}

void DisplayObject::setVisible(bool v) {
    if (v == visible_) return;
    visible_ = v;
    markDirty();
}

// The box is in the parent's coordinates, with this object's scale applied.
Box DisplayObject::bounds() const {
    if (kind_ == Kind::Group) {
        Box c = static_cast<const Group*>(this)->contentBounds();
        // A group's anchor plays no part: content from -10, 20 wide, at x 100 and scale 2 gives
        // 80, 40 wide.
        return {x_ + c.x * sx_, y_ + c.y * sy_, c.w * sx_, c.h * sy_};
    }
    if (kind_ == Kind::Line) {
        // A polyline lies where its points are, relative to its position.
        const auto& pts = static_cast<const LineShape*>(this)->points();
        // Starts from the first point, so a line must have at least one.
        float lx = pts[0].x, ly = pts[0].y;
        for (const auto& p : pts) lx = std::min(lx, p.x), ly = std::min(ly, p.y);
        return {x_ + lx * sx_, y_ + ly * sy_, width() * sx_, height() * sy_};
    }
    float w = width() * sx_, h = height() * sy_;
    // The anchor is a fraction of the scaled size: 40 wide at scale 2, anchor 0.5 and x 100 starts
    // at 60.
    return {x_ - ax_ * w, y_ - ay_ * h, w, h};
}

// The parent may hold the last reference, so the object can be gone when this returns.
void DisplayObject::removeSelf() {
    if (parent_ != nullptr) parent_->detach(this);
}

Group::~Group() {
    // Children held elsewhere outlive the group; a stale parent_ would send their next markDirty
    // into freed memory.
    for (auto& c : children_) c->parent_ = nullptr;
}

void Group::insert(const ObjPtr& child) {
    insertAt(children_.size(), child);
}

void Group::insertAt(size_t index, const ObjPtr& child) {
    ObjPtr keep = child;  // the old parent may hold the only reference
    if (child->parent_ != nullptr) child->parent_->detach(child.get());
    child->parent_ = this;
    // Clamped after the detach, which may have shortened this very list: insert passes 3 for a
    // child already among three, but only 2 remain. An index therefore counts places with the
    // child already taken out.
    index = std::min(index, children_.size());
    children_.insert(children_.begin() + static_cast<long>(index), keep);
    markDirty();
}

void Group::detach(DisplayObject* child) {
    auto it = std::find_if(children_.begin(), children_.end(),
                           [child](const ObjPtr& p) { return p.get() == child; });
    if (it == children_.end()) return;
    ObjPtr keep = *it;  // keep alive until the parent pointer is cleared
    children_.erase(it);
    keep->parent_ = nullptr;
    markDirty();
}

void Group::clear() {
    // The local list lets the children go only at the end, when the group is already empty and
    // marked.
    auto old = std::move(children_);
    children_.clear();
    for (auto& c : old) c->parent_ = nullptr;
    markDirty();
}

void Group::setClip(std::optional<Box> clip) {
    clip_ = clip;
    markDirty();
}

// Joins the boxes of visible children; the clip isn't considered. With none visible it is an empty
// box at the origin.
Box Group::contentBounds() const {
    bool any = false;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (const auto& c : children_) {
        if (!c->visible()) continue;
        Box b = c->bounds();
        // The first box sets the edges, or the origin would always be included: a lone child from
        // 50 to 80 must give 30 wide, not 80.
        if (!any) {
            x0 = b.x, y0 = b.y, x1 = b.x + b.w, y1 = b.y + b.h;
            any = true;
        } else {
            x0 = std::min(x0, b.x), y0 = std::min(y0, b.y);
            x1 = std::max(x1, b.x + b.w), y1 = std::max(y1, b.y + b.h);
        }
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

void RectShape::setSize(float w, float h) {
    w_ = w;
    h_ = h;
    markDirty();
}

void RectShape::setFill(Color c) {
    fill_ = c;
    markDirty();
}

void RectShape::setCornerRadius(float r) {
    radius_ = r;
    markDirty();
}

void RectShape::setStroke(Color c, float width) {
    stroke_ = c;
    strokeWidth_ = width;
    markDirty();
}

void CircleShape::setFill(Color c) {
    fill_ = c;
    markDirty();
}

void LineShape::append(Vec2 p) {
    points_.push_back(p);
    markDirty();
}

void LineShape::setStroke(Color c, float width) {
    stroke_ = c;
    strokeWidth_ = width;
    markDirty();
}

// The unscaled spread of the points, without the stroke's thickness; bounds applies the scale.
float LineShape::width() const {
    float lo = points_[0].x, hi = lo;
    for (auto& p : points_) lo = std::min(lo, p.x), hi = std::max(hi, p.x);
    return hi - lo;
}

float LineShape::height() const {
    float lo = points_[0].y, hi = lo;
    for (auto& p : points_) lo = std::min(lo, p.y), hi = std::max(hi, p.y);
    return hi - lo;
}

void ImageObj::setSize(float w, float h) {
    w_ = w;
    h_ = h;
    markDirty();
}

void ImageObj::setSource(std::optional<Box> src) {
    source_ = src;
    markDirty();
}

TextObj::TextObj(TextMeasurer& m, std::string text, Font font, float size)
    : DisplayObject(Kind::Text),
      measurer_(m),
      text_(std::move(text)),
      font_(std::move(font)),
      size_(size),
      measured_(measurer_.measure(font_, size_, text_)) {}

void TextObj::setText(std::string t) {
    if (t == text_) return;
    text_ = std::move(t);
    measured_ = measurer_.measure(font_, size_, text_);
    markDirty();
}

// For when the measurer would answer differently for the same words, which setText would skip.
void TextObj::remeasure() {
    measured_ = measurer_.measure(font_, size_, text_);
    markDirty();
}

void TextObj::setColor(Color c) {
    color_ = c;
    markDirty();
}

Sprite::Sprite(std::shared_ptr<const ImageSheet> sheet, Sequence seq)
    : DisplayObject(Kind::Sprite),
      sheet_(std::move(sheet)),
      seq_(std::move(seq)),
      frame_(seq_.start) {}

void Sprite::setFrame(int f) {
    if (f == frame_) return;
    frame_ = f;
    markDirty();
}

void Sprite::play(double now) {
    double per = seq_.time / seq_.count;
    int total = seq_.loopCount > 0 ? seq_.count * seq_.loopCount : 0;
    if (total > 0 && index_ >= total - 1) index_ = 0;  // a finished one-pass sequence plays again
    // Dates the start back so play resumes at the current frame: at 100 ms a frame, index 3 at
    // 1000 gives 700, and index 4 follows at 1100.
    origin_ = now - index_ * per;
    playing_ = true;
    setFrame(seq_.start + index_ % seq_.count);
}

void Sprite::update(double now) {
    if (!playing_) return;
    double per = seq_.time / seq_.count;
    // The tiny addition keeps a quotient that rounding left just under a whole number from showing
    // the earlier frame.
    int idx = static_cast<int>(std::floor((now - origin_) / per + 1e-9));
    int total = seq_.loopCount > 0 ? seq_.count * seq_.loopCount : 0;
    // Playing ends as the last frame appears, not when its time is up; a late update that lands
    // past the end is pulled back to it. A total of 0 loops without end.
    if (total > 0 && idx >= total - 1) {
        idx = total - 1;
        playing_ = false;  // stays on the last frame
    }
    // A clock earlier than origin_ gives a negative index, which would pick a frame before the
    // start.
    index_ = std::max(idx, 0);
    setFrame(seq_.start + index_ % seq_.count);
}

float Sprite::width() const {
    // Frames count from 1. A trimmed frame reports its untrimmed size, so the box doesn't change
    // with how much was cut away.
    const SheetFrame& f = sheet_->frames.at(static_cast<size_t>(frame_ - 1));
    return static_cast<float>(f.trimmed() ? f.sourceWidth : f.width);
}

float Sprite::height() const {
    const SheetFrame& f = sheet_->frames.at(static_cast<size_t>(frame_ - 1));
    return static_cast<float>(f.trimmed() ? f.sourceHeight : f.height);
}

}  // namespace qv
