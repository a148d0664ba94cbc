// The browser's presenter: the picture is drawn on a surface of the canvas's size in device
// pixels, in the canvas's byte order, and what changed is handed to the canvas (sdl_web.cpp puts
// it there).
#include "platform/sdl/sdl_present.h"
#include "platform/sdl/sdl_web.h"

namespace qv {

namespace {

class WebPresenter : public Presenter {
  public:
    ~WebPresenter() override {
        if (old_ != nullptr) SDL_FreeSurface(old_);
        if (surface_ != nullptr) SDL_FreeSurface(surface_);  // the page's surface is the game's own
    }

    Change follow() override {
        int w = 0, h = 0;
        web::canvasSize(w, h);
        if (w <= 0 || h <= 0) return Change::Lost;
        if (surface_ != nullptr && w == surface_->w && h == surface_->h) return Change::Same;
        // In the canvas's own byte order (R, G, B, A): its rectangles go to the canvas as they
        // are, with no copy.
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ABGR8888);
        if (s == nullptr) return Change::Lost;
        // The old one goes once the renderer drawing on it has.
        old_ = surface_;
        surface_ = s;
        return Change::Replaced;
    }

    SDL_Surface* surface() const override { return surface_; }

    SDL_Renderer* makeRenderer() override {
        if (old_ != nullptr) SDL_FreeSurface(old_);
        old_ = nullptr;
        SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface_);
        if (r == nullptr) {
            SDL_FreeSurface(surface_);
            surface_ = nullptr;
        }
        return r;
    }

    void present(const std::vector<SDL_Rect>& changed) override {
        web::present(surface_, changed.data(), static_cast<int>(changed.size()));
    }

  private:
    SDL_Surface* surface_ = nullptr;
    SDL_Surface* old_ = nullptr;
};

}  // namespace

std::unique_ptr<Presenter> webPresenter() {
    return std::make_unique<WebPresenter>();
}

}  // namespace qv
