// The art's own drawings (SVG), rasterised at exactly the pixel size a picture is shown at, so
// that it stays sharp on any screen (raster_queue.h has them made off the frame loop).
#pragma once

#include <SDL.h>

#include <map>
#include <memory>
#include <string>

namespace qv {

// A drawing, read once per process: its text and its size in picture units (the root's width
// and height, which frame rectangles are given in).
struct SvgSource {
    std::shared_ptr<const std::string> text;
    std::string path;
    float w = 0, h = 0;
    float vx = 0, vy = 0, vw = 0, vh = 0;  // its viewBox (the picture units when it has none)
};

// What a drawing may cost. SDL_image's loader can be neither stopped nor told to hurry, and a
// path of millions of points holds a core for minutes: a drawing over these is not rasterised
// at all, and its PNG is drawn instead. The game's own are a few kilobytes and a few hundred
// numbers each.
constexpr size_t kSvgMaxBytes = 1u << 20;
constexpr size_t kSvgMaxNumbers = 20000;  // coordinates and other numbers, counted cheaply

// The drawings read so far, each once, by path; they go with this (a renderer keeps its own).
class SvgSources {
  public:
    // The drawing at path, or null when there is none, it is not one the game can read, or it
    // costs more than the limits above (said once on the console).
    const SvgSource* get(const std::string& path);

  private:
    std::map<std::string, std::unique_ptr<SvgSource>> sources_;
};

// The part `view` (picture units) of the drawing at exactly w x h pixels, x and y stretched
// independently; in `format` (ARGB8888 or ABGR8888), or null.
SDL_Surface* rasteriseSvg(const SvgSource& s, SDL_FRect view, int w, int h,
                          Uint32 format = SDL_PIXELFORMAT_ARGB8888);

}  // namespace qv
