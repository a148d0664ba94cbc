// The pictures: for picture P drawn at W x H now, the best texture there is, and whether a
// sharper one is coming. It keeps the PNGs and the drawings (SVG) they were made from, the
// rasters asked of the queue (each request held by the entry that wants it), big pictures in
// tiles with their compact copies, the stand-ins drawn until a raster lands, and lets go of
// what is no longer drawn by the rules in DrawTuning.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/display.h"
#include "platform/sdl/raster_queue.h"
#include "platform/sdl/sdl_target.h"
#include "platform/sdl/svg_art.h"

namespace qv {

// A picture file's pixels in format (null when it cannot be read, with SDL's error set). For
// X.png a raw X.px beside it is read instead, which needs no decoding: the browser's first
// download ships its pictures so (tools/web/pixels.py).
SDL_Surface* loadPicture(const std::string& file, Uint32 format);

class SdlPictures {
  public:
    SdlPictures(SDL_Renderer* r, std::string resourceDir);
    ~SdlPictures();
    SdlPictures(const SdlPictures&) = delete;
    SdlPictures& operator=(const SdlPictures&) = delete;

    // The picture at path (relative to the resources) drawn to dst, or its part src (picture
    // units). A missing picture draws nothing.
    void draw(Target& t, const std::string& path, const Box* src, SDL_FRect dst, float alpha);
    // A texture of its own (a text) copied to dst: at another size it is scaled once and kept.
    void copy(Target& t, SDL_Texture* tex, int w, int h, SDL_FRect dst, float alpha);
    // Whether the picture at path is wholly opaque (what lies under it need not be drawn).
    bool opaque(const std::string& path, const Target& t);

    // Rasterise off the frame loop on q (a window): until a picture's raster is done it is
    // drawn scaled from its PNG. Null: each raster is made when first drawn (tests, files).
    void setProgressive(RasterQueue* q);
    // Whether rasters asked for are still being made.
    bool rasterising();
    // Keep the rasters made since the last look in place of their stand-ins; the keys of the
    // pictures now sharp go to `sharp`.
    void takeRasters(std::uint64_t frame, std::set<std::string>& sharp);
    // A new output size: the requests of pictures the last frame did not draw are let go.
    void cancelUnused(std::uint64_t frame);
    // A new output size is being drawn: no raster is asked for until it has held for
    // DrawTuning::kSettleMs.
    void holdForResize();
    // Whether rasters were held back and may now be asked for (once: the output is then to be
    // drawn whole, so that every picture asks).
    bool released();
    // Scaled copies and tiled pictures not drawn since frame `before` go; tiles not drawn since
    // `pixelsBefore` keep only their runs.
    void evict(std::uint64_t before, std::uint64_t pixelsBefore);
    // Texts going away: the copies scaled from them go too (a new texture at the same address
    // would be shown as the old).
    void forgetCopiesOf(const std::vector<SDL_Texture*>& gone);
    // The pixel format drawn into, before anything is drawn: pictures are kept in its byte
    // order (pictureFormatFor), opaque ones in the format itself when it has no alpha.
    void setOutputFormat(Uint32 format);
    // The format with alpha that pictures, texts and kept copies are made in.
    Uint32 pictureFormat() const { return pictureFormat_; }
    size_t cachedBytes() const;

  private:
    struct Png {
        SDL_Texture* tex = nullptr;
        int w = 0, h = 0;
        float density = 1;
        bool opaque = false;
        const SvgSource* svg = nullptr;  // the drawing it comes from, rasterised at any size
        // A big picture with soft edges: its wholly opaque part, and the picture in the output's
        // format to copy that part from without blending (while its raster is made; made the
        // first time it stands in, from its file).
        SDL_Rect interior{0, 0, 0, 0};
        SDL_Texture* flat = nullptr;
        bool flatMade = false;
        std::string file;
    };
    // A texture scaled once to the exact pixel size it is drawn at, so that every later frame
    // copies it 1:1 (SDL's software renderer scales slowly, and scales again every frame).
    struct Scaled {
        SDL_Texture* tex = nullptr;
        std::uint64_t used = 0;
        SDL_Rect interior{0, 0, 0, 0};  // a wholly opaque part, copied without blending
        int w = 0, h = 0;
    };
    // A raster asked of the queue for a whole picture. One that failed stays, so that it is not
    // asked for again (the picture is then scaled from its PNG, as before there were drawings).
    struct Pending {
        bool opaque = false, failed = false;
        std::uint64_t used = 0;
        RasterRequest request;
    };
    // A big picture kept in tiles, each also run-length encoded once rasterised: the art is
    // flat colour and gradients, so a 4K background that holds 33 MB as pixels holds a fraction
    // of a megabyte that way. Only tiles drawn lately keep their pixels; one needed again is
    // expanded from its runs, far faster than rasterising it again.
    struct Tile {
        SDL_Texture* tex = nullptr;
        std::uint64_t used = 0;
        std::vector<Uint32> runs;  // per row: count, pixel, ...; empty until rasterised
        RasterRequest request;
        bool failed = false;
        bool solid = false;             // no pixel short of opaque: copied without blending
        SDL_Rect interior{0, 0, 0, 0};  // otherwise its wholly opaque part, copied so
        bool keep = false;  // runs no smaller than a quarter of its pixels: it keeps the pixels
    };
    struct Tiled {
        int w = 0, h = 0, cols = 0, rows = 0, asked = 0;
        bool opaque = false;
        std::uint64_t used = 0;
        std::vector<Tile> tiles;
    };
    // What one picture is being drawn as: the PNG, its part, and the key of its sharp raster.
    struct Ask {
        SDL_Texture* tex;
        const SDL_Rect* src;
        bool opaque;
        SDL_Rect d;
        Uint8 alpha;
        Png* png;
        const std::string& sharpKey;
    };
    static constexpr int kTile = DrawTuning::kTile;

    Png* png(const std::string& path, const Target& t);
    Png load(const std::string& file, float density);
    // Copies tex (or its part src) to dst. Drawn at another size, it is scaled once and kept;
    // when it comes from a drawing (svg, its part `view` in picture units), the kept copy is
    // rasterised from it at that size instead.
    void blit(Target& t, SDL_Texture* tex, const SDL_Rect* src, int texW, int texH, bool opaque,
              SDL_FRect dst, float alpha, const SvgSource* svg = nullptr,
              const SDL_FRect* view = nullptr, Png* png = nullptr);
    // The raster of a drawing at d's size, asked for or made now; null while its stand-in is
    // drawn instead (or when it cannot be made at all: failed is then set).
    Scaled* sharp(Target& t, const Ask& a, const SvgSource& svg, const SDL_FRect& v, bool& failed);
    // A picture whose raster is not made yet, scaled from its PNG straight onto the output
    // within `under` (a kept copy of that size would cost more than the drawing).
    void standIn(Target& t, const Ask& a, const SDL_Rect& under);
    // A texture of pixels in the pictures' format: a solid one in the output's format, copied
    // without blending; otherwise in the pictures' format, blended.
    SDL_Texture* pixelTexture(const void* px, int pitch, int w, int h, bool solid);
    // The PNG's solid middle and its copy in the output's format, made the first time it
    // stands in (nothing for an opaque or small one).
    void makeFlat(Png& png);
    // A kept copy from a raster of exactly its size.
    Scaled fromRaster(SDL_Surface* s, bool opaque, std::uint64_t frame);
    // Draws the part of a big picture within the clip, tile by tile.
    void drawTiles(Target& t, const Ask& a, const SvgSource& svg, const SDL_FRect& view);
    // Asks for, or makes, the raster of one tile (its part p of the picture).
    void fillTile(Tiled& pic, Tile& tile, int index, const SDL_Rect& p, const Ask& a,
                  const SvgSource& svg, const SDL_FRect& view);
    // Keeps a tile's raster: its texture, its runs.
    void setTile(Tile& t, SDL_Surface* s, bool opaque, std::uint64_t frame);
    // The tile's pixels from its runs, as a texture.
    void expandTile(Tile& t, int w, int h, bool opaque);
    // A tile's raster landed (or failed); true once its whole picture is in.
    bool landTile(const std::string& key, SDL_Surface* s, std::uint64_t frame);
    // The key of the copy of tex (its part src, sw x sh) scaled to d's size, in key.
    static void scaledKeyOf(SDL_Texture* tex, const SDL_Rect* src, int sw, int sh,
                            const SDL_Rect& d, std::string& key);
    // That copy, made if there is none yet (null when it cannot be made).
    Scaled* scaledCopy(Target& t, SDL_Texture* tex, const SDL_Rect* src, int sw, int sh,
                       bool opaque, const SDL_Rect& d);

    SDL_Renderer* r_;
    std::string dir_;
    Uint32 outFormat_ = SDL_PIXELFORMAT_ARGB8888;
    Uint32 pictureFormat_ = SDL_PIXELFORMAT_ARGB8888;
    SvgSources svgs_;
    std::unordered_map<std::string, Png> pngs_, pngs2x_;
    std::unordered_map<std::string, Scaled> scaled_;
    std::unordered_map<std::string, Pending> pending_;
    std::unordered_map<std::string, Tiled> tiled_;
    RasterQueue* queue_ = nullptr;
    int client_ = 0;  // as the queue knows this renderer; 0: rasterise at once
    // Rasters are held back until then (SDL ticks), while a window is being resized; held_ says
    // some were.
    Uint64 settleAt_ = 0;
    bool held_ = false;
    bool holding();
    // Scratch, reused so that steady frames allocate nothing.
    std::vector<Uint32> expanded_;
    std::vector<std::pair<std::string, SDL_Surface*>> rasters_;
    std::string key_, sharpKey_;
};

}  // namespace qv
