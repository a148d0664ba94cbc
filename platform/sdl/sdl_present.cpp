#include "platform/sdl/sdl_present.h"

#include <cstdint>

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace qv {

namespace {

class DesktopPresenter : public Presenter {
  public:
    explicit DesktopPresenter(SDL_Window* window) : window_(window) {}

    Change follow() override {
        SDL_Surface* s = SDL_GetWindowSurface(window_);
        if (s == nullptr) return Change::Lost;
        if (s == surface_ && s->w == w_ && s->h == h_) return Change::Same;
        // The window's software renderer follows its surface to a new size, so what it holds
        // (pictures, texts, fonts) lasts: only what depends on the size is made again.
        const Change c = surface_ == nullptr ? Change::Replaced : Change::Resized;
        surface_ = s;
        w_ = s->w;
        h_ = s->h;
        return c;
    }

    void prepare() override { populate(surface_); }

    SDL_Surface* surface() const override { return surface_; }

    SDL_Renderer* makeRenderer() override {
        return SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }

    void present(const std::vector<SDL_Rect>& changed) override {
        SDL_UpdateWindowSurfaceRects(window_, changed.data(), static_cast<int>(changed.size()));
    }

  private:
    // A new surface's pages are the X server's shared memory, each first written in a fault of
    // its own: at 3840 x 2160 the first frame spent 100 ms on them. Mapped in one call, 25 ms.
    // (Older kernels refuse it; the drawing then faults them in as before.)
    static void populate([[maybe_unused]] SDL_Surface* s) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
        if (s->pixels == nullptr) return;
        const auto start = reinterpret_cast<std::uintptr_t>(s->pixels);
        const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
        const std::uintptr_t from = start & ~(page - 1);
        madvise(reinterpret_cast<void*>(from),
                start + static_cast<std::uintptr_t>(s->pitch) * static_cast<std::uintptr_t>(s->h) -
                    from,
                MADV_POPULATE_WRITE);
#endif
    }

    SDL_Window* window_;
    SDL_Surface* surface_ = nullptr;  // the window's
    int w_ = 0, h_ = 0;
};

}  // namespace

std::unique_ptr<Presenter> desktopPresenter(SDL_Window* window) {
    return std::make_unique<DesktopPresenter>(window);
}

}  // namespace qv
