// Draws the display tree with an SDL renderer at the window's real resolution: the walk says
// what changed, the pictures and the painter draw it, and groups that rarely change are kept as
// one picture each.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/display.h"
#include "platform/sdl/raster_queue.h"
#include "platform/sdl/sdl_fonts.h"
#include "platform/sdl/sdl_paint.h"
#include "platform/sdl/sdl_pictures.h"
#include "platform/sdl/sdl_target.h"
#include "platform/sdl/sdl_walk.h"

namespace qv {

class SdlDraw {
  public:
    SdlDraw(SDL_Renderer* r, SdlFonts& fonts, std::string resourceDir);
    ~SdlDraw();
    SdlDraw(const SdlDraw&) = delete;
    SdlDraw& operator=(const SdlDraw&) = delete;
    // Clear and draw the whole tree scaled to the output size (x and y stretched independently).
    // After a change of size, the copies made for the old size go at once.
    void draw(Group& stage, int outW, int outH);
    // Draw only what changed since the last drawing: each object's old and new place, merged
    // into a few window-pixel rectangles, is drawn again within them; those rectangles go to
    // `changed` (none when nothing changed). The first drawing, a new size, `everything` (an
    // expose) or changes over most of the output draw it all, and give the whole output. The
    // result is, pixel for pixel, what draw() gives.
    void drawChanged(Group& stage, int outW, int outH, bool everything,
                     std::vector<SDL_Rect>& changed);
    // Let go of every cached copy the last frame did not use, and of the pixels of big
    // pictures, which keep a compact form (the window loop calls this when it goes idle, so a
    // big window's copies do not stay in memory while nothing is drawn).
    void trimIdle();
    // Let go of every text drawn so far, and of the kept pictures holding them: the fonts changed.
    void forgetTexts();
    // Bytes held by the scaled and text copies (a memory check for tests).
    size_t cachedBytes() const;
    // How many times a kept group's picture has been drawn (a check for tests).
    std::uint64_t picturesMade() const { return picturesMade_; }
    // Rasterise pictures on q, off the frame loop (a window): until a picture's exact raster is
    // done, it is drawn scaled from its PNG, and the drawing after it lands is whole. Null (tests,
    // pictures saved to files): each raster is made when first drawn. q outlives this.
    void setProgressive(RasterQueue* q) { pictures_.setProgressive(q); }
    // Whether rasters asked for are still being made (the window keeps drawing until they land).
    bool rasterising() { return pictures_.rasterising(); }
    // The pixel format drawn into, set before anything is drawn: every picture, text and kept
    // copy is made in its byte order (pictureFormatFor).
    void setOutputFormat(Uint32 format) { pictures_.setOutputFormat(format); }

  private:
    struct GroupPicture {
        SDL_Texture* tex = nullptr;
        std::uint64_t used = 0;
        SDL_Rect at{0, 0, 0, 0};        // where it goes in the output
        SDL_Rect interior{0, 0, 0, 0};  // its wholly opaque part
        float sx = 0, sy = 0;
        int w = 0, h = 0;
        std::uint64_t version = 0;       // the group's tree version it shows
        std::set<std::string> standIns;  // the pictures it holds stand-ins for
    };
    // A frame's target over the whole output.
    Target begin(int outW, int outH);
    // Rasters that landed: kept pictures holding their stand-ins are made again. True when any
    // landed (they may lie under anything: all is drawn again).
    bool takeRasters();
    // A resize's size held: rasters held back may be asked for. True when so (all is then
    // drawn again, kept pictures holding stand-ins made afresh).
    bool release();
    void drawGroup(Target& t, const Group& g, const Xf& xf);
    // The first child to draw: whatever lies under an opaque picture that covers the whole
    // view cannot be seen.
    size_t firstVisible(Target& t, const Group& g, const Xf& xf);
    // A group kept as one picture: drawn again into it only when something in it changed.
    bool drawCachedGroup(Target& t, const Group& g, const Xf& xf);
    // Draws g into its kept picture pic, at `at` in the output.
    void makePicture(Target& t, GroupPicture& pic, const Group& g, const Xf& xf,
                     const SDL_Rect& at);
    // Whether g's kept picture is whole, solid and over all of view.
    bool coversView(const Target& t, const Group& g, const SDL_Rect& view) const;
    void drawObject(Target& t, const DisplayObject& o, const Xf& xf);
    // The copies not used in the last frames go, now and then.
    void evictOld();
    // Let go of what the last frame did not use, and of the pixels of tiles not drawn since
    // frame `tilePixelsBefore` (their runs stay).
    void trimUnused(std::uint64_t tilePixelsBefore);

    SDL_Renderer* r_;
    SdlFonts& fonts_;
    SdlPictures pictures_;
    SdlPainter painter_;
    TreeWalk walk_;
    std::unordered_map<const Group*, GroupPicture> groupPictures_;
    std::set<std::string> sharp_;  // pictures turned sharp since the last drawing
    std::uint64_t picturesMade_ = 0;
    std::uint64_t frame_ = 0;
    int lastW_ = 0, lastH_ = 0;
    std::vector<SDL_Rect> dirty_;
};

}  // namespace qv
