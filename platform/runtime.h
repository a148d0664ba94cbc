// The frame loop and virtual clock, timers, tweens, sprites, touch input and scenes.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/display.h"

namespace qv {

class Runtime;

// Whether a stage point lies on the object, through its ancestors' transforms and clips.
bool containsOnStage(const DisplayObject& o, float x, float y);
// The object's position in stage coordinates.
Vec2 stagePosition(const DisplayObject& o);

// A timer, tween or frame listener; 0 is no handle.
using Handle = std::uint64_t;

// Tab moves the focus on and BackTab (Shift+Tab) back.
enum class Key { Backspace, Return, Escape, Space, Left, Right, Up, Down, Tab, BackTab };

// How a child points at what they mean: by pressing (a finger, a mouse button, keys), by resting
// the pointer on it (dwell: eye trackers, head pointers), or by switches picking what the game
// highlights in turn (scan).
enum class Pointing { Press, Dwell, Scan };
struct AccessMode {
    Pointing pointing = Pointing::Press;
    double dwellMs = 1500;  // resting this long presses
    double scanMs = 1500;   // the highlight's pace with one switch
    int switches = 1;  // scan: 1 (Space, Return or a tap picks) or 2 (Space moves, Return picks)
    bool operator==(const AccessMode&) const = default;
};
// Who made the press being delivered now: a touch, the keyboard's focus, a dwell or a scan.
enum class PressBy { Touch, Keys, Dwell, Scan };

struct AccessState;
struct AccessTarget;

// Receives typed text while it holds the keyboard (a text field being edited).
class TextInputSink {
  public:
    virtual ~TextInputSink() = default;
    virtual void onText(const std::string& utf8) = 0;
    virtual void onKey(Key k) = 0;
};

// A dialog that holds the screen and the keyboard while it is open (an alert). The runtime owns
// the open one; closing it or the runtime going away frees it.
class Modal {
  public:
    virtual ~Modal() = default;
    // A key pressed while the modal is open; nothing beneath it hears the keyboard.
    virtual void onKey(Key k) = 0;
};

// Handles made with a lifetime die when the lifetime's owner lets it go.
using Lifetime = std::shared_ptr<int>;

enum class ScenePhase { Will, Did };

// One screen. The manager calls create once, then show/hide around each visit, destroy on removal.
class Scene {
  public:
    virtual ~Scene() = default;
    virtual void create() {}
    virtual void show(ScenePhase) {}
    virtual void hide(ScenePhase) {}
    virtual void destroy() {}

    Group& view() { return *view_; }
    const GroupPtr& viewPtr() const { return view_; }
    const std::string& name() const { return name_; }

  protected:
    Runtime& rt() { return *rt_; }
    // One-shot timer that dies with the scene.
    Handle after(double ms, std::function<void()> fn);
    // Straight-line linear move that dies with the scene.
    Handle tween(const ObjPtr& obj, float toX, float toY, double ms,
                 std::function<void()> done = {});
    // Per-frame listener that dies with the scene.
    Handle onFrame(std::function<void()> fn);
    // Per-frame check that dies with the scene (see Runtime::onFrameCheck).
    Handle onFrameCheck(std::function<void()> fn);

  private:
    friend class SceneManager;
    Runtime* rt_ = nullptr;
    std::string name_;
    GroupPtr view_ = std::make_shared<Group>();
    Lifetime life_ = std::make_shared<int>(0);
};

class SceneManager {
  public:
    using Factory = std::function<std::unique_ptr<Scene>()>;
    explicit SceneManager(Runtime& rt) : rt_(rt) {}
    // Register a scene name.
    void add(const std::string& name, Factory f);
    bool has(const std::string& name) const { return factories_.count(name) > 0; }
    // Go to a scene; takes effect once the running handler returns.
    void gotoScene(const std::string& name);
    // Discard a scene so that its next entry creates it again; deferred like gotoScene.
    void removeScene(const std::string& name);
    const std::string& current() const { return current_; }
    // The live scene of that name, or null.
    Scene* get(const std::string& name) const;
    // Every scene entered, in order (for tests and diagnostics).
    const std::vector<std::string>& visited() const { return visited_; }
    // Apply the queued changes (called by the runtime when no handler is running).
    void flush();
    // Drop every scene without calling its handlers (the runtime is going away).
    void clear();
    // Called once each scene change has been made (the game applies the player's needs).
    std::function<void()> onEntered;
    // A scene whose files are not all there yet (a page still downloading them) is entered only
    // once ready(name) says so; the changes queued after it wait with it.
    void setReady(std::function<bool(const std::string&)> ready) { ready_ = std::move(ready); }
    // Whether a change waits for ready(); the runtime asks again each frame.
    bool waiting() const { return waiting_; }

  private:
    void applyGoto(const std::string& name);
    void applyRemove(const std::string& name);
    Runtime& rt_;
    std::map<std::string, Factory> factories_;
    std::map<std::string, std::unique_ptr<Scene>> live_;
    std::vector<std::pair<bool, std::string>> pending_;  // (goto?, name)
    std::string current_;
    std::vector<std::string> visited_;
    std::function<bool(const std::string&)> ready_;
    bool flushing_ = false;
    bool waiting_ = false;
};

class Runtime {
  public:
    static constexpr double kFrameMs = 1000.0 / 30.0;

    Runtime(TextMeasurer& text, Audio& audio);
    ~Runtime();

    // Root of the display: the scene layer, then the overlay layer above it.
    Group& stage() { return *stage_; }
    Group& scenesLayer() { return *scenesLayer_; }
    // Dialogs and choosers lie here, above every scene.
    Group& overlay() { return *overlay_; }

    TextMeasurer& text() { return text_; }
    Audio& audio() { return audio_; }
    SceneManager& scenes() { return scenes_; }

    // Virtual time in ms; only the runtime advances it.
    double now() const { return now_; }
    // One frame at time t (>= now): timers, tweens, sprites, frame listeners.
    void frame(double t);
    // Tests: run every frame due within the next ms.
    void advance(double ms);
    std::uint64_t frameCount() const { return frames_; }
    // Whether anything is pending: a live timer, a running tween, a sprite, a frame listener, or
    // a frame check with something new to look at. When nothing is, the backend can sleep until
    // input arrives.
    bool busy() const;
    // The virtual time of the next frame with work to do: now while a tween runs, a sprite plays,
    // a frame listener is live or a frame check has not yet seen the latest change; else the
    // earliest live timer's due time; infinity when nothing is pending. The backend may sleep
    // until then (or until input arrives): the frames in between would do nothing.
    double wakeAt() const;

    // One-shot timer.
    Handle after(double ms, std::function<void()> fn, Lifetime owner = {});
    // Move obj in a straight line from where it is now, linear easing.
    Handle tween(const ObjPtr& obj, float toX, float toY, double ms,
                 std::function<void()> done = {}, Lifetime owner = {});
    Handle onFrame(std::function<void()> fn, Lifetime owner = {});
    // A per-frame check of state that only input, timers, tweens, sprites and other frame
    // listeners change (a puzzle's completion test). It runs in every frame, as onFrame does, but
    // wants no frame by itself: once it has run after the last such change, the backend may
    // sleep.
    Handle onFrameCheck(std::function<void()> fn, Lifetime owner = {});
    // Cancel a timer, tween or frame listener; unknown handles are ignored.
    void cancel(Handle h);
    void pause(Handle tweenHandle);
    void resume(Handle tweenHandle);
    // Whether a timer or tween is still pending.
    bool pending(Handle h) const;

    // Whether what only decorates should stand still: slides jump and bursts do not fly. The
    // system's own ask (a browser's reduced-motion setting) and the game's (who is playing).
    bool lessMotion() const {
        return (systemLessMotion && systemLessMotion()) || (lessMotionAsked && lessMotionAsked());
    }
    std::function<bool()> systemLessMotion, lessMotionAsked;

    // Start a sprite's sequence (it animates on the frame clock).
    void play(const std::shared_ptr<Sprite>& s);

    // Deliver one touch event now (backends and tests call this).
    void touch(Phase phase, float x, float y, int id = 0);
    // Send later events of touch id to obj; null releases it.
    void setFocus(DisplayObject* obj, int id = 0);
    bool hasFocus(int id = 0) const;

    // Give the keyboard to a sink, or take it away (null). The backend shows or hides its
    // text input (the on-screen keyboard on touch devices) through onTextInputChanged.
    void setTextInput(TextInputSink* sink);
    TextInputSink* textInputSink() const { return textSink_; }
    std::function<void(bool)> onTextInputChanged;
    // Deliver typed text or a key now (backends and tests call these). An open modal takes the
    // keys and typed text goes nowhere; otherwise Escape presses the screen's back control (an
    // object tagged DisplayObject::kBackTag that a tap there would reach) and other keys go to
    // the text sink.
    void textInput(const std::string& utf8);
    void keyInput(Key k);
    // The screen's own keys (a focus it moves itself): those no modal, back or text sink takes.
    // The owner takes them away again; a later owner replaces an earlier one.
    void setScreenKeys(const void* owner, std::function<void(Key)> onKey);
    void clearScreenKeys(const void* owner);
    // Deliver a wheel or two-finger scroll at (x, y) now.
    void wheel(float x, float y, float dx, float dy);
    // The pointer moved to (x, y) with nothing pressed (a mouse, an eye tracker); dwell listens.
    void hover(float x, float y);

    // Keys, dwell and scan reach every control of the screen: each visible object with a tap
    // listener that a tap at its middle would reach (not a layer the size of the screen), and
    // each table row. Pressing one is a touch begun and ended at its middle.
    void setAccessMode(const AccessMode& m);
    const AccessMode& accessMode() const;
    // Who made the press being delivered (Touch outside any press the runtime makes).
    PressBy pressBy() const { return pressBy_; }
    // Places of the screen's own that dwell and scan reach as they do controls (a puzzle's
    // points), in stage coordinates; the owner takes them away again.
    void setScreenSpots(const void* owner, std::function<std::vector<Box>()> spots);
    void clearScreenSpots(const void* owner);
    // The stage box of what the keyboard focus is on, of the scan highlight (a row or a
    // control) and of the control being dwelt on, with how far the dwell is (0..1); none when
    // nothing is.
    std::optional<Box> keyFocusBox() const;
    std::optional<Box> scanBox() const;
    std::optional<Box> dwellBox() const;
    double dwellFraction() const;

    // The modal slot: opening one closes whatever was open; the keyboard goes to it, and back to
    // the text sink when it closes.
    void openModal(std::shared_ptr<Modal> m);
    // Close m if it is the open one.
    void closeModal(const Modal* m);
    const std::shared_ptr<Modal>& modal() const { return modal_; }

    // Text factory (text needs the backend's measurer).
    std::shared_ptr<TextObj> newText(Group& parent, const std::string& s, float x, float y,
                                     Font font, float size);

    // Whether the object is in the stage tree and it and all its ancestors are visible.
    bool onScreen(const DisplayObject* o) const;

    // Run fn as a handler: scene changes it asks for apply when it returns.
    template <class F>
    auto handler(F&& fn) {
        ++depth_;
        struct Guard {
            Runtime& r;
            ~Guard() {
                if (--r.depth_ == 0) r.scenes_.flush();
            }
        } g{*this};
        return fn();
    }

  private:
    friend class SceneManager;
    struct Timer {
        double due;
        std::function<void()> fn;
        std::weak_ptr<int> owner;
        bool owned;
    };
    struct Tween {
        std::weak_ptr<DisplayObject> obj;
        float x0, y0, x1, y1;
        double start, ms, pausedAt = -1;
        std::function<void()> done;
        std::weak_ptr<int> owner;
        bool owned;
    };
    struct FrameFn {
        std::shared_ptr<std::function<void()>> fn;
        std::weak_ptr<int> owner;
        bool owned;
        bool check = false;
        std::uint64_t seen = 0;  // a check: the stir_ it last ran after
    };
    struct TouchState {
        std::weak_ptr<DisplayObject> focus;
        std::vector<std::weak_ptr<DisplayObject>> tapCandidates;
        float xStart = 0, yStart = 0;
    };
    static bool alive(const std::weak_ptr<int>& owner, bool owned) {
        return !owned || !owner.expired();
    }
    enum class Listen { Touch, Tap, Wheel };
    // Objects with a listener of the kind under (x, y), topmost first.
    void hitTest(Group& g, float x, float y, Listen kind, std::vector<ObjPtr>& out);
    void pressBack();
    // Tell the backend whether typing is wanted now (a sink and no modal over it).
    void updateTextInput();
    bool inStage(const DisplayObject* o) const;
    // The access layer (platform/access.cpp).
    bool accessKey(Key k);
    bool accessTouch(Phase phase, float x, float y, int id);
    void accessFrame();
    void accessAfterInput();
    double accessWakeAt() const;
    void pressAt(float x, float y, PressBy by);
    // Whether a press at (x, y) reaches o first.
    bool reachable(float x, float y, const ObjPtr& o);
    // Whether what dwell rests on is still on screen where it was.
    bool dwellStillThere();
    // Scroll what lies under the focus (or mid-screen) by dy, as the wheel does.
    void scrollFor(Vec2 focus, float dy);
    // The controls a press can reach now, and with spots the screen's spots.
    std::vector<AccessTarget> accessTargets(const AccessState& a, bool withSpots);
    std::vector<std::vector<AccessTarget>> scanRows();
    void scanShow(const std::vector<std::vector<AccessTarget>>& rows);
    void scanArm();
    void scanRestart();
    void scanStep();
    void scanPick();

    TextMeasurer& text_;
    Audio& audio_;
    SceneManager scenes_;
    GroupPtr stage_, scenesLayer_, overlay_;
    double now_ = 0;
    std::uint64_t frames_ = 0;
    // Counts what may change state a frame check looks at: input, timers, tweens, sprites and
    // frame listeners run.
    std::uint64_t stir_ = 0;
    Handle next_ = 1;
    int depth_ = 0;
    std::map<Handle, Timer> timers_;
    std::map<Handle, Tween> tweens_;
    std::map<Handle, FrameFn> frameFns_;
    std::vector<std::weak_ptr<Sprite>> sprites_;
    std::map<int, TouchState> touches_;
    TextInputSink* textSink_ = nullptr;
    const void* screenKeysOwner_ = nullptr;
    std::function<void(Key)> screenKeys_;
    std::shared_ptr<Modal> modal_;
    std::unique_ptr<AccessState> access_;
    PressBy pressBy_ = PressBy::Touch;
    bool typing_ = false;  // what the backend was last told
    // Reused every frame, so a frame that changes nothing allocates nothing.
    std::vector<std::pair<double, Handle>> dueScratch_;
    std::vector<Handle> idScratch_;
};

}  // namespace qv
