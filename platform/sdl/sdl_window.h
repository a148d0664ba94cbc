// The real window: SDL renderer, event translation to touches, and the 30 fps loop.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime.h"
#include "platform/sdl/sdl_draw.h"

namespace qv {

class SdlWindow {
  public:
    // Opens a resizable window; false from ok() when no video is available.
    SdlWindow(const std::string& title, int w, int h, SdlFonts& fonts,
              const std::string& resourceDir);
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
    // How many times run's loop has come round (each a wake from its sleep): an untouched
    // screen should cost a few a second, not one a frame or more.
    std::uint64_t passes() const { return passes_; }
    // Called once, right after the first frame is presented.
    std::function<void()> onFirstFrame;
    // Called each time a frame is presented with every raster it asked for landed, after
    // frames that were waiting on some (how soon sharp art follows a change of screen).
    std::function<void()> onArtLanded;
    // Say on stderr how long the first frame after each change of size took (a benchmark's).
    bool reportResize = false;
    // Hold the game's clock while the child cannot see the board (a page under its turn-the-
    // tablet picture, or hidden): no frame or timer runs, and the time held is left out of the
    // runtime's time, so a play's recorded time does not include it.
    void hold(bool on);

  private:
    void handle(const SDL_Event& e, Runtime& rt);
    void toContent(int wx, int wy, float& x, float& y) const;
    void toggleFullScreen();
    // Draw on the window's own surface (made again after a resize); false when it has none.
    bool attachSurface();
    double elapsed() const;  // ms since begin
    double clock() const;    // the runtime's time that the real clock has reached
    SdlFonts& fonts_;
    std::string resourceDir_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Surface* surface_ = nullptr;  // the window's, when drawing on it
    int surfaceW_ = 0, surfaceH_ = 0;
    std::vector<SDL_Rect> changed_;
    std::unique_ptr<SdlDraw> draw_;  // made for each renderer, gone before it
    bool quit_ = false, mouseDown_ = false, fingerDown_ = false, redraw_ = true;
    SDL_FingerID finger_ = 0;
    enum class Full { None, Managed, Borderless } full_ = Full::None;
    bool gesture_ = false, idle_ = false, art_ = false;
    float gestureX_ = 0, gestureY_ = 0;
    SDL_Rect windowed_{0, 0, 0, 0};
    Uint64 start_ = 0, resizedAt_ = 0;
    Uint64 heldSince_ = 0;  // while held, when the hold began
    double heldMs_ = 0;     // the time held before, left out of elapsed()
    bool held_ = false;
    double origin_ = 0;  // the runtime's time at begin
    double next_ = 0;    // when the next runtime frame is due
    std::uint64_t passes_ = 0;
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
