// The real window and its 30 fps loop.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime.h"
#include "platform/sdl/sdl_draw.h"
#include "platform/sdl/sdl_events.h"
#include "platform/sdl/sdl_present.h"

namespace qv {

// What a benchmark or a test may hear from the loop: hooks it installs, none by default.
struct WindowHooks {
    // Once, right after the first frame is presented.
    std::function<void()> firstFrame;
    // Each time a frame is presented with every raster it asked for landed, after frames that
    // were waiting on some (how soon sharp art follows a change of screen).
    std::function<void()> artLanded;
    // When the game first learns of a new size, then when the first frame at it is presented
    // (how long a resize takes to show).
    std::function<void()> newSize;
    std::function<void(int w, int h)> presented;
    // Each time run's loop comes round (each a wake from its sleep).
    std::function<void()> woke;
    // After each of its sleeps between frames, how long it slept (ms).
    std::function<void(Uint64 ms)> slept;
};

// The window and its loop: it owns the presenter, the renderer and the drawing made for it, and
// gives the runtime the platform's events.
class SdlWindow {
  public:
    // Opens a resizable window; false from ok() when no video is available. Pictures are
    // rasterised on `art`, which outlives the window.
    SdlWindow(const std::string& title, int w, int h, SdlFonts& fonts,
              const std::string& resourceDir, RasterQueue& art);
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;
    bool ok() const { return renderer_ != nullptr; }
    // Runs frames until the window is closed; quitAfterMs > 0 ends the loop then (for tests).
    void run(Runtime& rt, double quitAfterMs = 0);
    // The loop in pieces, for a host that calls back once per display frame (a browser): begin
    // once, then step each time; step never waits, and is false once the window is closed.
    void begin(Runtime& rt);
    bool step(Runtime& rt);
    // Translate every queued SDL event into runtime input (run does this each frame).
    void pumpEvents(Runtime& rt);
    bool quitRequested() const { return quit_; }
    // Whether the last frame left rasters being made, which the loop then looks for each frame.
    bool waitingForArt() const { return art_; }
    WindowHooks hooks;
    // Hold the game's clock while the child cannot see the board (a page under its turn-the-
    // tablet picture, or hidden): no frame or timer runs, and the time held is left out of the
    // runtime's time, so a play's recorded time does not include it.
    void hold(bool on);
    // The fonts changed under the texts on screen (a page's later fonts landed): every text is
    // measured and drawn again with them.
    void fontsChanged(Runtime& rt);

  private:
    struct RendererGone {
        void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
    };
    void toggleFullScreen();
    // Follow the presenter's surface (made again after a resize); false when it has none.
    bool attachSurface();
    // Draw what changed and present it.
    void drawFrame(Runtime& rt);
    double elapsed() const;  // ms since begin
    double clock() const;    // the runtime's time that the real clock has reached
    SdlFonts& fonts_;
    std::string resourceDir_;
    RasterQueue& queue_;
    SDL_Window* window_ = nullptr;
    std::unique_ptr<Presenter> presenter_;
    // Declared in this order so that the drawing goes before the renderer it draws with.
    std::unique_ptr<SDL_Renderer, RendererGone> renderer_;
    std::unique_ptr<SdlDraw> draw_;
    std::unique_ptr<SdlEvents> events_;
    bool onSurface_ = false;  // drawing on the presenter's surface, not through the renderer
    int surfaceW_ = 0, surfaceH_ = 0;
    std::vector<SDL_Rect> changed_;
    bool quit_ = false, redraw_ = true, sizing_ = false;
    enum class Full { None, Managed, Borderless } full_ = Full::None;
    bool idle_ = false, art_ = false;
    SDL_Rect windowed_{0, 0, 0, 0};
    Uint64 start_ = 0;
    Uint64 heldSince_ = 0;  // while held, when the hold began
    double heldMs_ = 0;     // the time held before, left out of elapsed()
    bool held_ = false;
    double origin_ = 0;               // the runtime's time at begin
    double next_ = 0;                 // when the next runtime frame is due
    std::uint64_t drawnVersion_ = 0;  // the stage's tree version last drawn
    int artFrames_ = 0;
};

// Draws the tree with SDL's software renderer onto a w x h surface and saves it as PNG.
bool renderToPng(Group& stage, int w, int h, SdlFonts& fonts, const std::string& resourceDir,
                 const std::string& pngPath);

// SDL and its image library, once per process; the video part only when a window is wanted.
void initSdl(bool video);

// Why the game would have no window anyone can see, or "" when it has a display. SDL falls back
// to a driver that draws off screen when no display answers; that counts as none unless
// SDL_VIDEODRIVER asked for a driver by name (as tests do with "dummy"). Call after initSdl(true).
std::string missingDisplay();

}  // namespace qv
