#include "platform/sdl/sdl_window.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <limits>

#ifdef __EMSCRIPTEN__
#include "platform/sdl/sdl_web.h"
#endif

namespace qv {

namespace {
std::string videoError;  // why the video part did not start, if it did not
}  // namespace

void initSdl(bool video) {
    static bool base = false, vid = false;
    if (!base) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");  // a finger arrives once, as a finger
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
#ifdef __EMSCRIPTEN__
        // Keys only from the canvas: typing goes through the page's own text field, which
        // would otherwise be heard twice.
        SDL_SetHint(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, "#canvas");
#endif
        SDL_Init(0);
        IMG_Init(IMG_INIT_PNG);
        base = true;
    }
    if (video && !vid) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            videoError = SDL_GetError();
#ifdef __EMSCRIPTEN__
            std::cerr << "no display: " << videoError << "\n";
#endif
        }
        vid = true;
    }
}

std::string missingDisplay() {
#ifdef __EMSCRIPTEN__
    return {};  // a page always has its canvas
#else
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (asked != nullptr && *asked != '\0')
        return videoError.empty() ? std::string()
                                  : "SDL_VIDEODRIVER=" + std::string(asked) + ": " + videoError;
    const char* driver = SDL_WasInit(SDL_INIT_VIDEO) != 0 ? SDL_GetCurrentVideoDriver() : nullptr;
    if (driver != nullptr && std::strcmp(driver, "offscreen") != 0 &&
        std::strcmp(driver, "dummy") != 0)
        return {};
    const char* x = SDL_getenv("DISPLAY");
    const char* wl = SDL_getenv("WAYLAND_DISPLAY");
    std::string why;
    if ((x == nullptr || *x == '\0') && (wl == nullptr || *wl == '\0'))
        why = "neither DISPLAY nor WAYLAND_DISPLAY is set";
    else if (x != nullptr && *x != '\0')
        why = std::string("cannot open DISPLAY ") + x;
    else
        why = std::string("cannot open WAYLAND_DISPLAY ") + wl;
    if (!videoError.empty()) why += " (" + videoError + ")";
    return why + "; SDL_VIDEODRIVER=dummy runs the game without one";
#endif
}

SdlWindow::SdlWindow(const std::string& title, int w, int h, SdlFonts& fonts,
                     const std::string& resourceDir, RasterQueue& art)
    : fonts_(fonts), resourceDir_(resourceDir), queue_(art) {
    initSdl(true);
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window_ == nullptr) {
        std::cerr << "cannot open the window: " << SDL_GetError() << "\n";
        return;
    }
    SDL_SetWindowMinimumSize(window_, 240, 160);
    events_ = std::make_unique<SdlEvents>(window_);
#ifdef __EMSCRIPTEN__
    presenter_ = webPresenter();
#else
    presenter_ = desktopPresenter(window_);
#endif
    // SDL's software renderer on the window's own surface: the game draws little and only what
    // changed, presents only those rectangles, and keeps the whole GL stack (about 100 MB where
    // no GPU helps) out of the process.
    if (attachSurface()) return;
    presenter_.reset();
    renderer_.reset(SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE));
    if (renderer_ == nullptr) renderer_.reset(SDL_CreateRenderer(window_, -1, 0));
    if (renderer_ == nullptr) {
        std::cerr << "cannot create a renderer: " << SDL_GetError() << "\n";
        return;
    }
    draw_ = std::make_unique<SdlDraw>(renderer_.get(), fonts_, resourceDir_);
    draw_->setProgressive(&queue_);
}

bool SdlWindow::attachSurface() {
    const Presenter::Change change = presenter_->follow();
    if (change == Presenter::Change::Lost) return false;
    if (change == Presenter::Change::Same && draw_ != nullptr) return true;
    SDL_Surface* s = presenter_->surface();
    if (onSurface_ && (s->w != surfaceW_ || s->h != surfaceH_) && !sizing_) {
        sizing_ = true;
        if (hooks.newSize) hooks.newSize();
    }
    presenter_->prepare();
    if (change != Presenter::Change::Resized || draw_ == nullptr) {
        draw_.reset();
        renderer_.reset();
        renderer_.reset(presenter_->makeRenderer());
        if (renderer_ == nullptr) return false;
        draw_ = std::make_unique<SdlDraw>(renderer_.get(), fonts_, resourceDir_);
        draw_->setProgressive(&queue_);  // big pictures are rasterised without holding up a frame
    }
    onSurface_ = true;
    surfaceW_ = s->w;
    surfaceH_ = s->h;
    draw_->setOutputFormat(s->format->format);
    redraw_ = true;
    return true;
}

SdlWindow::~SdlWindow() {
    draw_.reset();  // before the renderer it draws with
    renderer_.reset();
    presenter_.reset();
    if (window_ != nullptr) SDL_DestroyWindow(window_);
}

void SdlWindow::pumpEvents(Runtime& rt) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        WindowAsks asks;
        events_->handle(e, rt, asks, surfaceW_, surfaceH_);
        quit_ |= asks.quit;
        redraw_ |= asks.redraw;
        if (asks.newSize && onSurface_ && !sizing_) {
            sizing_ = true;
            if (hooks.newSize) hooks.newSize();
        }
        if (asks.fullScreen) toggleFullScreen();
    }
}

void SdlWindow::begin(Runtime& rt) {
    // Typing only while a text field is being edited (this also shows a touch device's keyboard).
    SDL_StopTextInput();
#ifdef __EMSCRIPTEN__
    rt.onTextInputChanged = [](bool on) { web::textInput(on); };
    rt.systemLessMotion = [] { return web::reducedMotion(); };
#else
    rt.onTextInputChanged = [](bool on) { on ? SDL_StartTextInput() : SDL_StopTextInput(); };
#endif
    start_ = SDL_GetPerformanceCounter();
    heldSince_ = start_;  // a hold from before the start counts from here
    heldMs_ = 0;
    origin_ = rt.now();
    next_ = rt.now() + Runtime::kFrameMs;
}

bool SdlWindow::step(Runtime& rt) {
    // The clock first, so that input after a long sleep meets the current time.
    const double now = clock();
    if (now - next_ > 10 * Runtime::kFrameMs)
        next_ = now;  // after a stall or a sleep, do not race to catch up
    // Frames before the next one with work to do would do nothing (the loop slept through them):
    // the next frame is the one at the due time, or now if that has passed, when a timer fires as
    // it would have in the first frame after its time.
    if (const double due = rt.wakeAt(); next_ <= now && next_ + 1e-6 < due)
        next_ = due <= now ? now : std::min(due, now + Runtime::kFrameMs);
    while (next_ <= now) {
        rt.frame(next_);
        next_ += Runtime::kFrameMs;
    }
    pumpEvents(rt);
    if (onSurface_ && !attachSurface()) return false;  // the window lost its surface
    // While pictures are being rasterised, each frame looks for those done.
    bool art = draw_->rasterising();
#ifdef __EMSCRIPTEN__
    // A page has no threads: a picture is made between frames, when nothing moves (or now and
    // then, if something always does), so that a touch is not kept waiting.
    if (art && (!rt.busy() || ++artFrames_ % 15 == 0)) {
        // Big pictures come in tiles of a few milliseconds each: as many as fit in 8 ms.
        const Uint64 until = SDL_GetTicks64() + 8;
        while (queue_.pump() && SDL_GetTicks64() < until) {
        }
    }
#endif
    // The tree's version, not its flag: the window keeps its own record of what it drew.
    const std::uint64_t version = rt.stage().treeVersion();
    if (version != drawnVersion_ || redraw_ || art) {
        drawnVersion_ = version;
        drawFrame(rt);
    }
    // Looked at again after drawing: the frame of a new screen is the one that asks for its
    // rasters, and the loop must not sleep its idle wait while they are made.
    art = draw_->rasterising();
    if (art_ && !art && hooks.artLanded) hooks.artLanded();
    art_ = art;
    bool idle = !rt.busy() && !art;
    if (idle && !idle_) draw_->trimIdle();  // once as the screen settles
    idle_ = idle;
    return !quit_;
}

void SdlWindow::drawFrame(Runtime& rt) {
    if (onSurface_) {
        SDL_Surface* s = presenter_->surface();
        draw_->drawChanged(rt.stage(), s->w, s->h, redraw_, changed_);
        SDL_RenderFlush(renderer_.get());  // the drawing reaches the surface before it is shown
        if (!changed_.empty()) presenter_->present(changed_);
    } else {
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer_.get(), &w, &h);
        draw_->draw(rt.stage(), w, h);
        SDL_RenderPresent(renderer_.get());
    }
    redraw_ = false;
    if (sizing_ && onSurface_) {
        sizing_ = false;
        if (hooks.presented) hooks.presented(surfaceW_, surfaceH_);
    }
    if (hooks.firstFrame) {
        hooks.firstFrame();
        hooks.firstFrame = nullptr;
    }
}

double SdlWindow::elapsed() const {
    const Uint64 to = held_ ? heldSince_ : SDL_GetPerformanceCounter();
    return static_cast<double>(to - start_) * 1000.0 /
               static_cast<double>(SDL_GetPerformanceFrequency()) -
           heldMs_;
}

void SdlWindow::hold(bool on) {
    if (on == held_) return;
    const Uint64 now = SDL_GetPerformanceCounter();
    if (on) {
        heldSince_ = now;
    } else {
        heldMs_ += static_cast<double>(now - heldSince_) * 1000.0 /
                   static_cast<double>(SDL_GetPerformanceFrequency());
    }
    held_ = on;
}

double SdlWindow::clock() const {
    return origin_ + elapsed();
}

void SdlWindow::run(Runtime& rt, double quitAfterMs) {
    if (!ok()) return;
    begin(rt);
    while (step(rt)) {
        if (hooks.woke) hooks.woke();
        if (quitAfterMs > 0 && elapsed() >= quitAfterMs) break;
        // Sleep until the next frame with work to do, unless an event arrives first: while only a
        // timer is pending (a caret's blink), until it is due; with nothing pending, until input
        // comes (an untouched screen then costs next to nothing). Pictures being rasterised are
        // looked for at every frame.
        const double due = art_ ? next_ : std::max(next_, rt.wakeAt());
        const double wait = due == std::numeric_limits<double>::infinity()
                                ? (quitAfterMs > 0 ? 100 : 1000)
                                : due - clock();
        // Rounded up: waking a fraction of a millisecond early would only spin until it is time.
        if (wait > 0) {  // the event stays queued for pumpEvents
            const Uint64 from = SDL_GetTicks64();
            SDL_WaitEventTimeout(nullptr, static_cast<int>(std::ceil(std::min(wait, 1000.0))));
            if (hooks.slept) hooks.slept(SDL_GetTicks64() - from);
        }
    }
}

// With a window manager (it decorates the window, so its frame has a size) full screen is asked
// of the manager. Without one, as on a kiosk, SDL's full-screen state would leave the picture
// cropped and the window stuck: there it is a borderless window over the whole display.
void SdlWindow::toggleFullScreen() {
    if (full_ == Full::Managed) {
        SDL_SetWindowFullscreen(window_, 0);
        full_ = Full::None;
    } else if (full_ == Full::Borderless) {
        SDL_SetWindowBordered(window_, SDL_TRUE);
        SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
        SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
        full_ = Full::None;
    } else {
        int top = 0, left = 0, bottom = 0, right = 0;
        bool managed = SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) == 0 &&
                       (top | left | bottom | right) != 0;
        SDL_Rect b{0, 0, 0, 0};
        if (managed) {
            SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
            full_ = Full::Managed;
        } else if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &b) == 0) {
            SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
            SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
            SDL_SetWindowBordered(window_, SDL_FALSE);
            SDL_SetWindowPosition(window_, b.x, b.y);
            SDL_SetWindowSize(window_, b.w, b.h);
            SDL_RaiseWindow(window_);
            full_ = Full::Borderless;
        }
    }
    redraw_ = true;
}

namespace {
void remeasureTexts(DisplayObject& o) {
    if (o.kind() == DisplayObject::Kind::Text) static_cast<TextObj&>(o).remeasure();
    if (o.kind() == DisplayObject::Kind::Group)
        for (const auto& child : static_cast<Group&>(o).children()) remeasureTexts(*child);
}
}  // namespace

void SdlWindow::fontsChanged(Runtime& rt) {
    remeasureTexts(rt.stage());
    if (draw_) draw_->forgetTexts();
    redraw_ = true;
}

bool renderToPng(Group& stage, int w, int h, SdlFonts& fonts, const std::string& resourceDir,
                 const std::string& pngPath) {
    initSdl(false);
    SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (surf == nullptr) return false;
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(surf);
    bool ok = false;
    if (r != nullptr) {
        {
            SdlDraw d(r, fonts, resourceDir);
            d.draw(stage, w, h);
            SDL_RenderPresent(r);
        }
        ok = IMG_SavePNG(surf, pngPath.c_str()) == 0;
        SDL_DestroyRenderer(r);
    }
    SDL_FreeSurface(surf);
    return ok;
}

}  // namespace qv
