// The art's own drawings (SVG), rasterised at exactly the pixel size a picture is shown at, so
// that it stays sharp on any screen. Rasterising a big picture takes a while (a 4K background,
// a third of a second), so a window has it done off the frame loop: on a worker thread, or a
// piece each frame where there are no threads (a browser page).
#pragma once

#include <SDL.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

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
// A raster still going after this long is given up (its PNG drawn in its place) and the drawing
// is not asked of again; the worker making it is left to finish on its own.
constexpr int kSvgMaxRasterMs = 3000;

// The drawing at path, or null when there is none, it is not one the game can read, or it
// costs more than the limits above (said once on the console).
const SvgSource* svgSource(const std::string& path);

// The part `view` (picture units) of the drawing at exactly w x h pixels, x and y stretched
// independently; ARGB8888, or null.
SDL_Surface* rasteriseSvg(const SvgSource& s, SDL_FRect view, int w, int h);

// Rasterising off the frame loop, shared by every renderer of the process. Each renderer is a
// client: it asks for pictures under keys of its own and takes them when they are done.
class SvgQueue {
  public:
    static SvgQueue& shared();
    int newClient();
    void request(int client, const std::string& key, const SvgSource& s, SDL_FRect view, int w,
                 int h);
    // Whether any of the client's pictures is still being made or waits to be taken.
    bool busy(int client);
    // The client's finished pictures (the taker frees them).
    void take(int client, std::vector<std::pair<std::string, SDL_Surface*>>& out);
    // Drop the client's unfinished and untaken pictures (a renderer that goes away).
    void forget(int client);
    // Drop the client's pictures not yet begun whose keys start with `prefix`.
    void cancel(int client, const std::string& prefix);
    // Where there are no threads: make one picture now (the window calls it between frames);
    // false when there was none to make.
    bool pump();
    // How long a raster may take before it is given up (tests make it short).
    void setTimeLimit(int ms);
    // Rasters being made now, given up on or not (a check for tests).
    int making();
    ~SvgQueue();

  private:
    SvgQueue() = default;
    struct Impl;
    Impl& impl();
    // Shared with the worker threads: one given up on may still be rasterising when the queue
    // goes (at exit), and finds its state still there when it is done.
    std::shared_ptr<Impl> impl_;
};

}  // namespace qv
