// The display tree: groups, shapes, images, text and sprites, in content units.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qv {

// The content area every scene is laid out in; backends stretch it to the window.
inline constexpr float kContentWidth = 480, kContentHeight = 320;

// Colour as fractions 0..1.
struct Color {
    float r = 0, g = 0, b = 0, a = 1;
    bool operator==(const Color&) const = default;
};

// Colour from 0..255 components, as art tools give them.
inline Color rgb255(int r, int g, int b, float a = 1) {
    return {r / 255.f, g / 255.f, b / 255.f, a};
}

struct Vec2 {
    float x = 0, y = 0;
};

struct Box {
    float x = 0, y = 0, w = 0, h = 0;
    bool contains(float px, float py) const {
        return px >= x && px < x + w && py >= y && py < y + h;
    }
};

enum class Phase { Began, Moved, Ended, Cancelled };

class DisplayObject;
class Group;

struct TouchEvent {
    Phase phase;
    float x, y;            // content coordinates
    float xStart, yStart;  // where the touch began
    int id = 0;
    DisplayObject* target = nullptr;
};

struct TapEvent {
    float x, y;
    DisplayObject* target = nullptr;
};

// A mouse wheel or two-finger scroll over (x, y); dx, dy in content units, positive is
// right and down (content moves the other way).
struct WheelEvent {
    float x, y;
    float dx, dy;
    DisplayObject* target = nullptr;
};

using TouchListener = std::function<bool(TouchEvent&)>;
using TapListener = std::function<bool(TapEvent&)>;
using WheelListener = std::function<bool(WheelEvent&)>;

enum class FontFace { Regular, Bold, Named };

struct Font {
    FontFace face = FontFace::Regular;
    std::string name;  // for FontFace::Named
    static Font regular() { return {}; }
    static Font bold() { return {FontFace::Bold, {}}; }
    static Font named(std::string n) { return {FontFace::Named, std::move(n)}; }
};

// Every object: position (its anchor point, the centre by default), anchor, scale, alpha,
// visibility and listeners. Setters mark the tree dirty so an unchanged frame draws nothing.
class DisplayObject : public std::enable_shared_from_this<DisplayObject> {
  public:
    enum class Kind { Group, Rect, Circle, Line, Image, Text, Sprite };
    explicit DisplayObject(Kind k) : kind_(k) { ++live_; }
    virtual ~DisplayObject() { --live_; }
    // Objects alive in the process (a leak check for long runs).
    static long liveCount() { return live_; }
    DisplayObject(const DisplayObject&) = delete;
    DisplayObject& operator=(const DisplayObject&) = delete;

    Kind kind() const { return kind_; }
    float x() const { return x_; }
    float y() const { return y_; }
    void setPosition(float x, float y);
    void setX(float x) { setPosition(x, y_); }
    void setY(float y) { setPosition(x_, y); }
    float anchorX() const { return ax_; }
    float anchorY() const { return ay_; }
    // Anchor as a fraction of the object's size: 0,0 top left; 0.5,0.5 the centre.
    void setAnchor(float ax, float ay);
    float xScale() const { return sx_; }
    float yScale() const { return sy_; }
    void setScale(float sx, float sy);
    float alpha() const { return alpha_; }
    void setAlpha(float a);
    bool visible() const { return visible_; }
    void setVisible(bool v);

    // Unscaled size in content units.
    virtual float width() const { return 0; }
    virtual float height() const { return 0; }
    // The object's box in its parent's coordinates.
    Box bounds() const;

    Group* parent() const { return parent_; }
    // Detach from the parent. Safe to call twice or on an object never inserted.
    void removeSelf();
    bool removed() const { return parent_ == nullptr; }

    void setTouchListener(TouchListener l) { touch_ = std::move(l); }
    void setTapListener(TapListener l) { tap_ = std::move(l); }
    void setWheelListener(WheelListener l) { wheel_ = std::move(l); }
    const TouchListener& touchListener() const { return touch_; }
    const TapListener& tapListener() const { return tap_; }
    const WheelListener& wheelListener() const { return wheel_; }
    // Drop every listener (a widget going away takes its handlers with it).
    void clearListeners() {
        touch_ = nullptr;
        tap_ = nullptr;
        wheel_ = nullptr;
    }

    // Free-form tags game code hangs on objects (a button's target scene, a bird's id).
    // kBackTag marks a screen's back control, which the Escape key presses.
    std::string tag;
    static constexpr const char* kBackTag = "back";
    // kRowTag marks a control that listens to touches only (a table's row): keys, dwell and scan
    // press it as they do an object with a tap listener.
    static constexpr const char* kRowTag = "row";
    int id = 0;

    // Mark this object's tree as needing a redraw.
    void markDirty();
    // Raised by every change of this object itself (for a group: its own place, look, clip or
    // children), so a renderer can tell what changed since it last drew.
    std::uint64_t version() const { return version_; }

  protected:
    friend class Group;
    static inline long live_ = 0;
    Kind kind_;
    Group* parent_ = nullptr;
    float x_ = 0, y_ = 0, ax_ = 0.5f, ay_ = 0.5f, sx_ = 1, sy_ = 1, alpha_ = 1;
    bool visible_ = true;
    std::uint64_t version_ = 0;
    TouchListener touch_;
    TapListener tap_;
    WheelListener wheel_;
};

using ObjPtr = std::shared_ptr<DisplayObject>;

// A group draws its children in insertion order, later ones on top. Its position and scale
// transform its children; an optional clip box (in its own coordinates) hides what lies outside.
class Group : public DisplayObject {
  public:
    Group() : DisplayObject(Kind::Group) {}
    ~Group() override;
    // Insert on top (moving it from any other parent).
    void insert(const ObjPtr& child);
    void insertAt(size_t index, const ObjPtr& child);
    const std::vector<ObjPtr>& children() const { return children_; }
    size_t numChildren() const { return children_.size(); }
    void clear();
    void setClip(std::optional<Box> clip);
    const std::optional<Box>& clip() const { return clip_; }
    bool dirty() const { return dirty_; }
    void clearDirty() { dirty_ = false; }
    // Raised by every change of this group or of anything in it: a renderer keeps the value it
    // drew and compares, leaving the tree's flags to their owner. Drawn from one count for every
    // group, so a new group (even at a freed one's address) never matches an old value.
    std::uint64_t treeVersion() const { return treeVersion_; }
    // A hint for a group that rarely changes (a panel of charts and labels): the renderer may
    // keep it as one picture and draw that, until something in it changes.
    void setCacheAsPicture(bool on) {
        cacheAsPicture_ = on;
        markDirty();
    }
    bool cacheAsPicture() const { return cacheAsPicture_; }
    // Bounds of all visible content, in this group's coordinates.
    Box contentBounds() const;

  private:
    friend class DisplayObject;
    void detach(DisplayObject* child);
    std::vector<ObjPtr> children_;
    std::optional<Box> clip_;
    bool dirty_ = true;
    static inline std::uint64_t versions_ = 0;
    std::uint64_t treeVersion_ = ++versions_;
    bool cacheAsPicture_ = false;
};

using GroupPtr = std::shared_ptr<Group>;

class RectShape : public DisplayObject {
  public:
    RectShape(float w, float h) : DisplayObject(Kind::Rect), w_(w), h_(h) {}
    float width() const override { return w_; }
    float height() const override { return h_; }
    void setSize(float w, float h);
    const Color& fill() const { return fill_; }
    void setFill(Color c);
    float cornerRadius() const { return radius_; }
    void setCornerRadius(float r);
    const Color& stroke() const { return stroke_; }
    float strokeWidth() const { return strokeWidth_; }
    void setStroke(Color c, float width);

  private:
    float w_, h_, radius_ = 0, strokeWidth_ = 0;
    Color fill_{1, 1, 1, 1}, stroke_{0, 0, 0, 1};
};

class CircleShape : public DisplayObject {
  public:
    explicit CircleShape(float r) : DisplayObject(Kind::Circle), r_(r) {}
    float radius() const { return r_; }
    float width() const override { return 2 * r_; }
    float height() const override { return 2 * r_; }
    const Color& fill() const { return fill_; }
    void setFill(Color c);

  private:
    float r_;
    Color fill_{1, 1, 1, 1};
};

// A polyline; points are relative to the object's position. Drawn with round joins and caps.
class LineShape : public DisplayObject {
  public:
    LineShape(Vec2 a, Vec2 b) : DisplayObject(Kind::Line), points_{a, b} { ax_ = ay_ = 0; }
    const std::vector<Vec2>& points() const { return points_; }
    void append(Vec2 p);
    const Color& stroke() const { return stroke_; }
    float strokeWidth() const { return strokeWidth_; }
    void setStroke(Color c, float width);
    float width() const override;
    float height() const override;

  private:
    std::vector<Vec2> points_;
    Color stroke_{1, 1, 1, 1};
    float strokeWidth_ = 1;
};

// A rectangle of a source image (whole image when source is empty) drawn at a given size.
class ImageObj : public DisplayObject {
  public:
    ImageObj(std::string path, float w, float h)
        : DisplayObject(Kind::Image), path_(std::move(path)), w_(w), h_(h) {}
    const std::string& path() const { return path_; }
    float width() const override { return w_; }
    float height() const override { return h_; }
    void setSize(float w, float h);
    const std::optional<Box>& source() const { return source_; }
    void setSource(std::optional<Box> src);

  private:
    std::string path_;
    float w_, h_;
    std::optional<Box> source_;
};

struct TextSize {
    float w = 0, h = 0;
};

// Measures text in content units; the backend answers from the real font.
class TextMeasurer {
  public:
    virtual ~TextMeasurer() = default;
    virtual TextSize measure(const Font& font, float size, const std::string& text) = 0;
};

class TextObj : public DisplayObject {
  public:
    TextObj(TextMeasurer& m, std::string text, Font font, float size);
    const std::string& text() const { return text_; }
    void setText(std::string t);
    // Measured again: the fonts it is set in have changed (a page's later fonts landed).
    void remeasure();
    const Font& font() const { return font_; }
    float size() const { return size_; }
    const Color& color() const { return color_; }
    void setColor(Color c);
    float width() const override { return measured_.w; }
    float height() const override { return measured_.h; }

  private:
    TextMeasurer& measurer_;
    std::string text_;
    Font font_;
    float size_;
    Color color_{1, 1, 1, 1};
    TextSize measured_;
};

// One frame of an image sheet. A trimmed frame is a source-size picture whose visible part is
// the cut rectangle placed at (sourceX, sourceY).
struct SheetFrame {
    int x, y, width, height;
    int sourceX = 0, sourceY = 0, sourceWidth = 0, sourceHeight = 0;
    bool trimmed() const { return sourceWidth > 0; }
};

struct ImageSheet {
    std::string path;
    std::vector<SheetFrame> frames;  // frame n is frames[n - 1]
};

struct Sequence {
    std::string name;
    int start = 1, count = 1;
    double time = 1000;  // one pass over all frames, ms
    int loopCount = 0;   // passes; 0 repeats without end
};

class Sprite : public DisplayObject {
  public:
    Sprite(std::shared_ptr<const ImageSheet> sheet, Sequence seq);
    const ImageSheet& sheet() const { return *sheet_; }
    const Sequence& sequence() const { return seq_; }
    // Current frame number within the sheet (1-based).
    int frame() const { return frame_; }
    bool playing() const { return playing_; }
    void play(double now);
    void pause() { playing_ = false; }
    // Advance the animation to time now (called by the runtime every frame).
    void update(double now);
    float width() const override;
    float height() const override;

  private:
    void setFrame(int f);
    std::shared_ptr<const ImageSheet> sheet_;
    Sequence seq_;
    int frame_;
    int index_ = 0;      // frames shown of the sequence so far, since play began
    double origin_ = 0;  // virtual time at which index 0 would have begun
    bool playing_ = false;
};

// Convenience constructors that insert into a parent.
template <class T, class... A>
std::shared_ptr<T> make(Group& parent, A&&... args) {
    auto o = std::make_shared<T>(std::forward<A>(args)...);
    parent.insert(o);
    return o;
}

}  // namespace qv
