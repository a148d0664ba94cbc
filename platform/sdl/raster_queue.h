// The art's rasters made off the frame loop. Rasterising a big picture takes a while (a 4K
// background, a third of a second), so a window has it done on a worker thread, or a piece
// each frame where there are no threads (a browser page). Made once in main, it outlives every
// renderer that asks of it, and is stopped in the program's teardown.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/sdl/svg_art.h"

namespace qv {

// A raster still going after this long is given up (its PNG drawn in its place) and the drawing
// is not asked of again; the worker making it is left to finish on its own.
constexpr int kSvgMaxRasterMs = 3000;

class RasterQueue;

// A raster asked of the queue, held by whatever wants it. Letting go of it cancels it: one not
// begun is never made, one being made or made already is thrown away, so pictures at a size no
// longer drawn cost nothing more.
class RasterRequest {
  public:
    RasterRequest() = default;
    RasterRequest(RasterQueue& q, int client, std::string key)
        : queue_(&q), client_(client), key_(std::move(key)) {}
    ~RasterRequest() { cancel(); }
    RasterRequest(RasterRequest&& o) noexcept { *this = std::move(o); }
    RasterRequest& operator=(RasterRequest&& o) noexcept;
    RasterRequest(const RasterRequest&) = delete;
    RasterRequest& operator=(const RasterRequest&) = delete;
    // Whether it is still wanted and not yet taken.
    bool pending() const { return queue_ != nullptr; }
    void cancel();
    // Its raster was taken: nothing is left to cancel.
    void landed() { queue_ = nullptr; }

  private:
    RasterQueue* queue_ = nullptr;
    int client_ = 0;
    std::string key_;
};

// Shared by every renderer of the program. Each renderer is a client: it asks for pictures
// under keys of its own and takes them when they are done.
class RasterQueue {
  public:
    // Without a worker thread (a browser page has none; a test may want none) pictures are
    // made only by pump().
    explicit RasterQueue(bool worker = true);
    ~RasterQueue();  // stops it, if stop() was not called
    RasterQueue(const RasterQueue&) = delete;
    RasterQueue& operator=(const RasterQueue&) = delete;
    int newClient();
    // Ask for the part `view` (picture units) of the drawing at w x h, in `format`; the request
    // is the asker's to hold.
    [[nodiscard]] RasterRequest ask(int client, const std::string& key, const SvgSource& s,
                                    SDL_FRect view, int w, int h,
                                    Uint32 format = SDL_PIXELFORMAT_ARGB8888);
    // Whether any of the client's pictures is still being made or waits to be taken.
    bool busy(int client);
    // The client's finished pictures (the taker frees them; null for one that failed).
    void take(int client, std::vector<std::pair<std::string, SDL_Surface*>>& out);
    // Drop the client's unfinished and untaken pictures (a renderer that goes away).
    void forget(int client);
    // Where there are no threads: make one picture now (the window calls it between frames);
    // false when there was none to make.
    bool pump();
    // How long a raster may take before it is given up (tests make it short).
    void setTimeLimit(int ms);
    // Rasters being made now, given up on or not, and rasters made so far (checks for tests).
    int making();
    long made();
    // Ends the worker without waiting for a raster in the middle (it is left to end alone) and
    // lets go of what was not taken.
    void stop();

  private:
    friend class RasterRequest;
    // One request let go of: see RasterRequest.
    void drop(int client, const std::string& key);
    struct Impl;
    // Shared with the worker threads: one given up on may still be rasterising when the queue
    // goes, and finds its state still there when it is done.
    std::shared_ptr<Impl> impl_;
};

}  // namespace qv
