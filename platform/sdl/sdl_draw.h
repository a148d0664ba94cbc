// Draws the display tree with an SDL renderer at the window's real resolution.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/display.h"
#include "platform/sdl/sdl_fonts.h"
#include "platform/sdl/svg_art.h"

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
    // Past this many kept texts, those not drawn in the last kTextAge frames go.
    static constexpr size_t kMaxTexts = 600;
    static constexpr std::uint64_t kTextAge = 2;
};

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
    // Bytes held by the scaled and text copies (a memory check for tests).
    size_t cachedBytes() const;
    // How many times a kept group's picture has been drawn (a check for tests).
    std::uint64_t picturesMade() const { return picturesMade_; }
    // Rasterise pictures off the frame loop (a window): until a picture's exact raster is done,
    // it is drawn scaled from its PNG, and the drawing after it lands is whole. Otherwise (tests,
    // pictures saved to files) each raster is made when first drawn.
    void setProgressive(bool on);
    // Whether rasters asked for are still being made (the window keeps drawing until they land).
    bool rasterising();
    // The pixel format drawn into: opaque pictures are kept in it when it is XRGB.
    void setOutputFormat(Uint32 format);

  private:
    struct Xf {
        float tx = 0, ty = 0, sx = 1, sy = 1, alpha = 1;
    };
    struct Tex {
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
    struct TextTex {
        SDL_Texture* tex = nullptr;
        int w = 0, h = 0;
        std::uint64_t used = 0;
    };
    void drawGroup(const Group& g, const Xf& xf);
    // Where every drawn object lies this frame, and what it is now.
    struct Drawn {
        const DisplayObject* o;
        std::uint64_t sig;  // the object's version with those of all its ancestors
        SDL_Rect r;         // its pixels, within its clips and the output
    };
    void collect(const Group& g, const Xf& xf, std::uint64_t sig, SDL_Rect clip);
    // A clipped group's clip in output pixels: the one place drawing and collecting agree on.
    static SDL_Rect clipRect(const Group& g, const Xf& xf);
    void beginFrame(int outW, int outH);
    // A group kept as one picture: drawn again into it only when something in it changed.
    bool drawCachedGroup(const Group& g, const Xf& xf);
    // Whether g's kept picture is whole, solid and over all of view.
    bool coversView(const Group& g, const SDL_Rect& view) const;
    // A 1:1 copy to d whose wholly opaque part `in` goes without blending.
    void copyWithInterior(SDL_Texture* tex, const SDL_Rect& in, const SDL_Rect& d);
    void drawObject(const DisplayObject& o, const Xf& xf);
    void drawImage(const std::string& path, const Box* src, SDL_FRect dst, float alpha);
    void drawText(const TextObj& t, SDL_FRect dst, float alpha);
    void fillPolygon(const std::vector<SDL_FPoint>& pts, SDL_Color c);
    void solidGeometry(SDL_Color c);  // verts_ and indices_, in one colour
    void roundedRect(const SDL_FRect& r, float rx, float ry, float ix, float iy);
    void clearIfPending();
    void thickPolyline(const std::vector<SDL_FPoint>& pts, float w, SDL_Color c);
    Tex* texture(const std::string& path);
    void pushClip(SDL_Rect r);
    void popClip();
    void trimTextCache();
    // Drop the text textures not drawn since frame `before`, with the copies made of them.
    void evictTexts(std::uint64_t before);
    // Copies tex (or its part src) to dst. Drawn at another size, it is scaled once and kept;
    // when it comes from a drawing (svg, its part `view` in picture units), the kept copy is
    // rasterised from it at that size instead.
    void blit(SDL_Texture* tex, const SDL_Rect* src, int texW, int texH, bool opaque, SDL_FRect dst,
              float alpha, const SvgSource* svg = nullptr, const SDL_FRect* view = nullptr,
              Tex* png = nullptr);
    // tex (its part src) scaled to d, cropped to the output.
    void copyInside(SDL_Texture* tex, const SDL_Rect* src, const SDL_Rect& d);
    // A picture whose raster is not made yet, scaled from its PNG straight onto the output
    // within `under` (a kept copy of that size would cost more than the drawing).
    void standIn(SDL_Texture* tex, const SDL_Rect* src, bool opaque, const SDL_Rect& d,
                 const SDL_Rect& under, Uint8 alpha, Tex* png);
    // A texture of ARGB pixels: a solid one in the output's format, copied without blending;
    // otherwise ARGB, blended.
    SDL_Texture* pixelTexture(const void* argb, int pitch, int w, int h, bool solid);
    // The PNG's solid middle and its copy in the output's format, made the first time it
    // stands in (nothing for an opaque or small one).
    void makeFlat(Tex& png);
    Uint32 outFormat_ = SDL_PIXELFORMAT_ARGB8888;
    // A kept copy from a raster of exactly its size.
    Scaled fromRaster(SDL_Surface* s, bool opaque);
    // Rasters made off the frame loop that are done: kept, in place of their stand-ins.
    void takeRasters();
    Tex load(const std::string& file, float density);
    // A smooth-edged ellipse of radii rx, ry pixels in one colour, made once and then copied.
    SDL_Texture* disc(int rx, int ry, SDL_Color c);
    void drawDisc(float cx, float cy, float rx, float ry, SDL_Color c);

    bool pendingClear_ = false;
    SDL_Renderer* r_;
    SdlFonts& fonts_;
    std::string dir_;
    float scaleX_ = 1, scaleY_ = 1;
    int outW_ = 0, outH_ = 0;
    std::unordered_map<std::string, Tex> textures_, textures2x_;
    std::unordered_map<std::string, TextTex> texts_;
    std::unordered_map<std::string, Scaled> scaled_;
    // Rasters asked of the queue, each with whether the picture is opaque; one that failed
    // stays, so it is not asked for again (the picture is then scaled from its PNG, as before
    // there were drawings). A tile names its picture in tiled_ and its place there.
    struct Asked {
        bool opaque = false, failed = false;
        std::string picture;
        int tile = -1;
    };
    std::unordered_map<std::string, Asked> asked_;
    // A big picture kept in tiles, each also run-length encoded once rasterised: the art is
    // flat colour and gradients, so a 4K background that holds 33 MB as pixels holds a fraction
    // of a megabyte that way. Only tiles drawn lately keep their pixels; one needed again is
    // expanded from its runs, far faster than rasterising it again.
    struct Tile {
        SDL_Texture* tex = nullptr;
        std::uint64_t used = 0;
        std::vector<Uint32> runs;  // per row: count, pixel, ...; empty until rasterised
        bool asked = false, failed = false;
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
    static constexpr int kTile = DrawTuning::kTile;
    static constexpr long kTiledArea = DrawTuning::kTiledArea;
    std::unordered_map<std::string, Tiled> tiled_;
    std::vector<Uint32> expanded_;  // reused
    // Draws the part of a big picture within the clip, tile by tile (sharpKey_ names it).
    void drawTiles(SDL_Texture* tex, const SDL_Rect* src, bool opaque, const SDL_Rect& d,
                   Uint8 alpha, const SvgSource& svg, const SDL_FRect& view, Tex* png);
    // Keeps a tile's raster: its texture, its runs.
    void setTile(Tile& t, SDL_Surface* s, bool opaque);
    // The tile's pixels from its runs, as a texture.
    void expandTile(Tile& t, int w, int h, bool opaque);
    // Pictures not drawn since frame `before` go whole; tiles not drawn since `pixelsBefore`
    // keep only their runs.
    void evictTiles(std::uint64_t before, std::uint64_t pixelsBefore);
    // Stop asking for the tiles of pictures the last frame did not draw.
    void cancelUnused();
    // Let go of what the last frame did not use, and of the pixels of tiles not drawn since
    // frame `tilePixelsBefore` (their runs stay).
    void trimUnused(std::uint64_t tilePixelsBefore);
    // The key of the copy of tex (its part src, sw x sh) scaled to d's size, in key.
    static void scaledKeyOf(SDL_Texture* tex, const SDL_Rect* src, int sw, int sh,
                            const SDL_Rect& d, std::string& key);
    // That copy, made if there is none yet (null when it cannot be made).
    Scaled* scaledCopy(SDL_Texture* tex, const SDL_Rect* src, int sw, int sh, bool opaque,
                       const SDL_Rect& d);
    std::vector<std::pair<std::string, SDL_Surface*>> rasters_;  // reused
    std::string sharpKey_;
    int client_ = 0;  // as the queue knows this renderer; 0: rasterise at once
    bool landed_ = false;
    std::unordered_map<std::uint64_t, SDL_Texture*> discs_;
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
    std::unordered_map<const Group*, GroupPicture> groupPictures_;
    const Group* picture_ = nullptr;    // the kept group being drawn into its picture
    std::set<std::string> landedKeys_;  // pictures turned sharp since the last drawing
    std::uint64_t picturesMade_ = 0;
    bool inPicture_ = false;
    std::string scaledKey_;
    SDL_Rect interior_{0, 0, 0, 0};
    std::vector<SDL_Rect> clips_;
    std::vector<SDL_Vertex> verts_;  // reused so steady frames allocate nothing
    std::vector<int> indices_;
    std::vector<SDL_FPoint> pts_, poly_;
    std::string key_;
    std::uint64_t frame_ = 0;
    int lastW_ = 0, lastH_ = 0;
    std::vector<Drawn> drawn_, lastDrawn_;
    std::vector<SDL_Rect> dirty_;
    bool haveLast_ = false;
    int lastDrawnW_ = 0, lastDrawnH_ = 0;
    bool clearInClip_ = false;  // clear only the rectangle being redrawn
};

}  // namespace qv
