// Walking the display tree: where each drawn object lies this frame and what it is now, against
// its own record of the last walk, gives the rectangles of the output that changed. The record
// is its own (objects' versions, never the tree's flags), so two renderers of one tree each
// stay right.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "platform/display.h"
#include "platform/sdl/sdl_target.h"

namespace qv {

class TreeWalk {
  public:
    // The rectangles of a w x h output that changed since the last walk, merged into a few,
    // into dirty; false when the whole output is to be drawn instead (the first walk, a new
    // size, `everything`, or changes over most of it).
    bool changes(const Group& stage, int w, int h, bool everything, std::vector<SDL_Rect>& dirty);

  private:
    // Where one drawn object lies, and what it is now.
    struct Drawn {
        const DisplayObject* o;
        std::uint64_t sig;  // the object's version with those of all its ancestors
        SDL_Rect r;         // its pixels, within its clips and the output
    };
    void collect(const Group& g, const Xf& xf, std::uint64_t sig, SDL_Rect clip);
    // What appeared, went, moved or changed since the last walk: its old place and its new one.
    void diff(std::vector<SDL_Rect>& dirty) const;
    // Overlapping or touching rectangles become one.
    static void merge(std::vector<SDL_Rect>& dirty);

    std::vector<Drawn> drawn_, lastDrawn_;
    bool haveLast_ = false;
    int lastW_ = 0, lastH_ = 0;
};

}  // namespace qv
