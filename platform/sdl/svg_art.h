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
    float w = 0, h = 0;
    float vx = 0, vy = 0, vw = 0, vh = 0;  // its viewBox (the picture units when it has none)
};

// The drawing at path, or null when there is none (or it is not one the game can read).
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
    ~SvgQueue();

  private:
    SvgQueue() = default;
    struct Impl;
    Impl& impl();
    std::unique_ptr<Impl> impl_;
};

}  // namespace qv
