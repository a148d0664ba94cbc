// The platform's events turned into the runtime's input: keys, text, the mouse and fingers as
// one touch at a time, the wheel and two-finger scrolls; and what they ask of the window itself.
#pragma once

#include <SDL.h>

#include "platform/runtime.h"

namespace qv {

// What the events of a frame ask of the window, beyond the game's input.
struct WindowAsks {
    bool quit = false;
    bool redraw = false;      // shown again, exposed, resized
    bool fullScreen = false;  // F11: full screen on or off
    bool newSize = false;     // a size other than the one drawn at
};

class SdlEvents {
  public:
    explicit SdlEvents(SDL_Window* window) : window_(window) {}
    // Gives rt the input e holds; what it asks of the window goes into asks. drawnW x drawnH is
    // the size the window was last drawn at.
    void handle(const SDL_Event& e, Runtime& rt, WindowAsks& asks, int drawnW, int drawnH);

  private:
    void key(const SDL_KeyboardEvent& k, Runtime& rt, WindowAsks& asks);
    void wheel(const SDL_MouseWheelEvent& w, Runtime& rt);
    void gesture(const SDL_MultiGestureEvent& g, Runtime& rt);
    void windowEvent(const SDL_WindowEvent& w, Runtime& rt, WindowAsks& asks, int drawnW,
                     int drawnH);
    void mouse(const SDL_Event& e, Runtime& rt);
    void finger(const SDL_TouchFingerEvent& f, Uint32 type, Runtime& rt);
    // Window pixels to content units.
    void toContent(int wx, int wy, float& x, float& y) const;

    SDL_Window* window_;
    bool mouseDown_ = false, fingerDown_ = false;
    SDL_FingerID finger_ = 0;
    bool gesture_ = false;
    float gestureX_ = 0, gestureY_ = 0;
};

}  // namespace qv
