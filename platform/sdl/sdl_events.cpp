#include "platform/sdl/sdl_events.h"

namespace qv {

void SdlEvents::toContent(int wx, int wy, float& x, float& y) const {
    int w = 1, h = 1;
    SDL_GetWindowSize(window_, &w, &h);
    x = static_cast<float>(wx) * kContentWidth / static_cast<float>(w);
    y = static_cast<float>(wy) * kContentHeight / static_cast<float>(h);
}

void SdlEvents::handle(const SDL_Event& e, Runtime& rt, WindowAsks& asks, int drawnW, int drawnH) {
    switch (e.type) {
        case SDL_QUIT:
            asks.quit = true;
            break;
        case SDL_TEXTINPUT:
            rt.textInput(e.text.text);
            break;
        case SDL_KEYDOWN:
            key(e.key, rt, asks);
            break;
        case SDL_MOUSEWHEEL:
            wheel(e.wheel, rt);
            break;
        case SDL_MULTIGESTURE:
            gesture(e.mgesture, rt);
            break;
        case SDL_WINDOWEVENT:
            windowEvent(e.window, rt, asks, drawnW, drawnH);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONUP:
            mouse(e, rt);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            finger(e.tfinger, e.type, rt);
            break;
        default:
            break;
    }
}

void SdlEvents::key(const SDL_KeyboardEvent& k, Runtime& rt, WindowAsks& asks) {
    static constexpr struct {
        SDL_Keycode sym;
        Key key;
    } kKeys[] = {
        {SDLK_BACKSPACE, Key::Backspace}, {SDLK_RETURN, Key::Return}, {SDLK_KP_ENTER, Key::Return},
        {SDLK_ESCAPE, Key::Escape},       {SDLK_SPACE, Key::Space},   {SDLK_LEFT, Key::Left},
        {SDLK_RIGHT, Key::Right},         {SDLK_UP, Key::Up},         {SDLK_DOWN, Key::Down}};
    for (const auto& m : kKeys)
        if (k.keysym.sym == m.sym) rt.keyInput(m.key);
    if (k.keysym.sym == SDLK_TAB)
        rt.keyInput((k.keysym.mod & KMOD_SHIFT) != 0 ? Key::BackTab : Key::Tab);
#ifndef __EMSCRIPTEN__
    if (k.keysym.sym == SDLK_F11) asks.fullScreen = true;  // a browser has its own
#else
    (void)asks;
#endif
}

void SdlEvents::wheel(const SDL_MouseWheelEvent& w, Runtime& rt) {
    // Content units per notch; a trackpad's two-finger scroll gives fractions of one.
    constexpr float kNotch = 24;
    float dx = w.preciseX, dy = w.preciseY;
    if (w.direction == SDL_MOUSEWHEEL_FLIPPED) dx = -dx, dy = -dy;
    int mx = 0, my = 0;
    SDL_GetMouseState(&mx, &my);
    float x = 0, y = 0;
    toContent(mx, my, x, y);
    rt.wheel(x, y, dx * kNotch, -dy * kNotch);  // wheel up scrolls towards the top
}

void SdlEvents::gesture(const SDL_MultiGestureEvent& g, Runtime& rt) {
    // Two fingers sliding on a touch screen scroll what lies under them.
    if (g.numFingers != 2) return;
    if (gesture_) {
        float dx = (gestureX_ - g.x) * kContentWidth, dy = (gestureY_ - g.y) * kContentHeight;
        rt.wheel(g.x * kContentWidth, g.y * kContentHeight, dx, dy);
    }
    gesture_ = true;
    gestureX_ = g.x;
    gestureY_ = g.y;
}

void SdlEvents::windowEvent(const SDL_WindowEvent& w, Runtime& rt, WindowAsks& asks, int drawnW,
                            int drawnH) {
    asks.redraw = true;
    // The game first learns of a new size from this event, or from the window's surface found
    // at that size (which can come first).
    if (w.event == SDL_WINDOWEVENT_SIZE_CHANGED && (w.data1 != drawnW || w.data2 != drawnH))
        asks.newSize = true;
    // Losing the window in the middle of a stroke cancels it cleanly.
    if (w.event == SDL_WINDOWEVENT_FOCUS_LOST || w.event == SDL_WINDOWEVENT_MINIMIZED ||
        w.event == SDL_WINDOWEVENT_HIDDEN) {
        if (mouseDown_ || fingerDown_) rt.touch(Phase::Cancelled, -1, -1);
        mouseDown_ = fingerDown_ = false;
    }
}

void SdlEvents::mouse(const SDL_Event& e, Runtime& rt) {
    float x = 0, y = 0;
    if (e.type == SDL_MOUSEMOTION) {
        if (e.motion.which == SDL_TOUCH_MOUSEID) return;
        toContent(e.motion.x, e.motion.y, x, y);
        // With no button down the pointer only hovers (an eye tracker's, for dwell).
        if (mouseDown_)
            rt.touch(Phase::Moved, x, y);
        else if (!fingerDown_)
            rt.hover(x, y);
        return;
    }
    const bool down = e.type == SDL_MOUSEBUTTONDOWN;
    // The left button only, and not while a finger is down (one touch at a time).
    if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT ||
        (down ? fingerDown_ : !mouseDown_))
        return;
    toContent(e.button.x, e.button.y, x, y);
    mouseDown_ = down;
    rt.touch(down ? Phase::Began : Phase::Ended, x, y);
}

void SdlEvents::finger(const SDL_TouchFingerEvent& f, Uint32 type, Runtime& rt) {
    const float x = f.x * kContentWidth, y = f.y * kContentHeight;
    if (type == SDL_FINGERDOWN) {
        if (fingerDown_ || mouseDown_) return;  // one touch at a time
        fingerDown_ = true;
        finger_ = f.fingerId;
        rt.touch(Phase::Began, x, y);
    } else if (type == SDL_FINGERMOTION) {
        if (fingerDown_ && f.fingerId == finger_) rt.touch(Phase::Moved, x, y);
    } else {
        gesture_ = false;
        if (fingerDown_ && f.fingerId == finger_) {
            fingerDown_ = false;
            rt.touch(Phase::Ended, x, y);
        }
    }
}

}  // namespace qv
