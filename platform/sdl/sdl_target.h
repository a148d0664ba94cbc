// One drawing's context, handed to every part that draws: where it goes, its size, the clips
// it is drawn within and the kept picture it is drawn into, if any. Nothing a part does hangs
// on state another part left in a member.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/display.h"

namespace qv {

// Every threshold the renderer's caches and its drawing of changes go by, in one place. Sizes
// are in output pixels, ages in frames (30 a second).
struct DrawTuning {
    // Big pictures are rasterised and kept in tiles of this side, once over this area.
    static constexpr int kTile = 256;
    static constexpr long kTiledArea = 512L * 512;
    // A picture with see-through parts at least this big has its opaque middle found, so that
    // what lies under it is not drawn.
    static constexpr long kInteriorArea = 40000;
    // A PNG at least this big keeps a compact copy to scale from when it stands in for its art.
    static constexpr long kFlatArea = 128L * 128;
    // More changed rectangles than this, or changes over this share of the output (in tenths),
    // and the whole output is drawn instead.
    static constexpr size_t kMaxChanged = 16;
    static constexpr long kFullTenths = 6;
    // Scaled copies, kept pictures and tiles unused for this long go, looked for this often.
    static constexpr std::uint64_t kUnusedAge = 90;
    static constexpr std::uint64_t kEvictEvery = 30;
    // A window being resized asks for its rasters once its size has held this long (ms), not
    // at every size an edge is dragged through; its stand-ins are drawn meanwhile.
    static constexpr Uint64 kSettleMs = 150;
    // Past this many kept texts, those not drawn in the last kTextAge frames go.
    static constexpr size_t kMaxTexts = 600;
    static constexpr std::uint64_t kTextAge = 2;
};

// The format with alpha that pictures drawn into an output of `outputFormat` are kept in: the
// output's own byte order, so that a copy onto it is a copy of memory and the output's pixels are
// what was drawn. ARGB8888 for the desktop's XRGB window; ABGR8888 for the browser's canvas,
// whose bytes are R, G, B, A (little-endian), so that it takes the drawing as it is.
Uint32 pictureFormatFor(Uint32 outputFormat);
// A pixel of `format` (one of the two above, with or without alpha).
Uint32 packPixel(Uint32 format, Uint8 r, Uint8 g, Uint8 b, Uint8 a);

// Content units to output pixels at a place in the tree.
struct Xf {
    float tx = 0, ty = 0, sx = 1, sy = 1, alpha = 1;
};

// The child's transform inside its parent's.
inline Xf childXf(const Xf& xf, const DisplayObject& c) {
    return {xf.tx + c.x() * xf.sx, xf.ty + c.y() * xf.sy, xf.sx * c.xScale(), xf.sy * c.yScale(),
            xf.alpha * c.alpha()};
}

// A clipped group's clip in output pixels: the one place drawing and walking agree on.
SDL_Rect clipRect(const Group& g, const Xf& xf);

struct Target {
    SDL_Renderer* r = nullptr;
    int w = 0, h = 0;  // the output's pixels (a kept picture's, while one is drawn)
    // The screen's scale, content units to pixels: the same inside a kept picture.
    float sx = 1, sy = 1;
    std::uint64_t frame = 0;
    std::vector<SDL_Rect> clips;
    // The kept group picture being drawn, if any: the pictures it holds stand-ins for, so that
    // it is made again when one turns sharp.
    std::set<std::string>* standIns = nullptr;
    bool inPicture = false;
    // A clear is owed before the first drawing (none if an opaque picture covers the view);
    // within the clip when one rectangle of the output is drawn again.
    bool pendingClear = false, clearInClip = false;

    SDL_Rect view() const { return clips.empty() ? SDL_Rect{0, 0, w, h} : clips.back(); }
    void pushClip(SDL_Rect c);
    void popClip();
    // The owed clear, if it is still owed.
    void clearIfPending();
};

// A 1:1 copy to d whose wholly opaque part `in` goes without blending.
void copyWithInterior(const Target& t, SDL_Texture* tex, const SDL_Rect& in, const SDL_Rect& d);
// tex (its part src) scaled to d, cropped to the output.
void copyInside(const Target& t, SDL_Texture* tex, const SDL_Rect* src, const SDL_Rect& d);

// The largest centred rectangle of pixels at least minAlpha opaque; empty when the picture is
// not opaque there.
SDL_Rect opaqueInterior(const Uint32* px, int w, int h, int pitchPx, Uint32 minAlpha = 0xFF);

// Drop a cache's entries not drawn since frame `before`, destroying their textures.
template <class Map>
void evictUnused(Map& cache, std::uint64_t before) {
    for (auto it = cache.begin(); it != cache.end();) {
        if (it->second.used < before) {
            if (it->second.tex != nullptr) SDL_DestroyTexture(it->second.tex);
            it = cache.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace qv
