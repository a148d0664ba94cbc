// Where a drawn frame goes. The game draws with SDL's software renderer on a surface the
// presenter keeps, and the presenter shows the rectangles that changed: on the desktop the
// window's own surface, in a browser a surface of the canvas's size handed to the canvas.
#pragma once

#include <SDL.h>

#include <memory>
#include <vector>

namespace qv {

class Presenter {
  public:
    virtual ~Presenter() = default;
    // How the surface to draw on follows the output since the last look.
    enum class Change {
        Same,      // the one drawn on last
        Resized,   // a new size that a renderer made for it follows
        Replaced,  // a surface a renderer must be made for (the first one too)
        Lost,      // none to draw on
    };
    virtual Change follow() = 0;
    // Readies a surface follow() found new before it is drawn on.
    virtual void prepare() {}
    virtual SDL_Surface* surface() const = 0;
    // A renderer that draws on the surface, called once the one made for the surface before is
    // gone; null when none can be made.
    virtual SDL_Renderer* makeRenderer() = 0;
    // Show the rectangles of the surface that were drawn.
    virtual void present(const std::vector<SDL_Rect>& changed) = 0;
};

// The desktop window's own surface, its changed rectangles handed to the window system.
std::unique_ptr<Presenter> desktopPresenter(SDL_Window* window);
// The page's canvas (built for the browser only).
std::unique_ptr<Presenter> webPresenter();

}  // namespace qv
