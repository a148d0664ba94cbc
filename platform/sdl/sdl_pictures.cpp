#include "platform/sdl/sdl_pictures.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "platform/files.h"

namespace qv {

namespace {

// Reads four bytes, lowest first, whatever the machine's byte order: 00 01 00 00 gives 256. It
// checks no bounds, so the caller must know that at + 3 lies inside b. The casts through unsigned
// char keep bytes above 127 from being sign-extended.
Uint32 le32(const std::string& b, size_t at) {
    return static_cast<Uint32>(static_cast<unsigned char>(b[at])) |
           static_cast<Uint32>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<Uint32>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<Uint32>(static_cast<unsigned char>(b[at + 3])) << 24;
}

// Unpacks a 16-byte header (the mark, then width, height and pixel format, four bytes each)
// followed by runs of six bytes: a two-byte count and a four-byte pixel. The bytes 05 00 and a
// pixel stand for five equal pixels. The caller owns the surface; on failure it gets null and the
// reason is in SDL's error.
SDL_Surface* rawPicture(const std::string& file, const std::string& b) {
    constexpr size_t kHead = 16, kRun = 6;
    constexpr Uint32 kMaxSide = 16384;
    if (b.size() < kHead || b.compare(0, 4, "QVPX") != 0) {
        SDL_SetError("%s: not a raw picture", file.c_str());
        return nullptr;
    }
    const Uint32 w = le32(b, 4), h = le32(b, 8), format = le32(b, 12);
    // The side limit also keeps the pixel total small enough to compute without overflow: 16384 x
    // 16384 is 268,435,456. Only 32-bit formats pass, because the runs are written straight in as
    // Uint32 pixels.
    if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide || SDL_BITSPERPIXEL(format) != 32 ||
        (b.size() - kHead) % kRun != 0) {
        SDL_SetError("%s: damaged raw picture", file.c_str());
        return nullptr;
    }
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(w), static_cast<int>(h), 32, format);
    if (s == nullptr) return nullptr;
    // The runs go on from row to row: the surface's rows are packed (4 bytes a pixel, always).
    auto* px = static_cast<Uint32*>(s->pixels);
    const size_t total = size_t{w} * h;
    size_t at = 0;
    for (size_t i = kHead; i < b.size(); i += kRun) {
        const size_t n = static_cast<unsigned char>(b[i]) |
                         static_cast<size_t>(static_cast<unsigned char>(b[i + 1])) << 8;
        Uint32 pixel;
        // Runs start at every sixth byte, so the pixel is often not aligned for a Uint32; memcpy
        // reads it regardless.
        std::memcpy(&pixel, b.data() + i + 2, 4);
        // Comparing with the room left, rather than adding n to at, means nothing is written past
        // the surface. With 6 pixels in all and 4 filled, a run of 3 is refused. Setting at beyond
        // total makes the check after the loop fail.
        if (n == 0 || n > total - at) {
            at = total + 1;
            break;
        }
        std::fill(px + at, px + at + n, pixel);
        at += n;
    }
    // Catches both a bad run and runs that stop too early, so a surface with unfilled pixels is
    // not handed out.
    if (at != total) {
        SDL_FreeSurface(s);
        SDL_SetError("%s: damaged raw picture", file.c_str());
        return nullptr;
    }
    return s;
}

}  // namespace

// For a .png, a .px file of the same name beside it is tried first and returned as it is when its
// header names the wanted format. A raw picture in another format is converted, and a missing or
// damaged one falls back to the PNG itself. The caller owns the result, which is null on failure.
SDL_Surface* loadPicture(const std::string& file, Uint32 format) {
    // A surface's format is SDL's shared record, read safely only inside SDL while a raster is
    // made on another thread: a raw picture's is known from its header, a PNG is converted.
    SDL_Surface* s = nullptr;
    if (file.ends_with(".png")) {
        const std::string raw = file.substr(0, file.size() - 4) + ".px";
        if (auto bytes = Files::readAll(raw)) {
            s = rawPicture(raw, *bytes);
            if (s != nullptr && le32(*bytes, 12) == format) return s;
        }
    }
    if (s == nullptr) s = IMG_Load(file.c_str());
    if (s == nullptr) return nullptr;
    // The conversion makes a new surface, so the source is freed whether or not it succeeded.
    SDL_Surface* px = SDL_ConvertSurfaceFormat(s, format, 0);
    SDL_FreeSurface(s);
    return px;
}

SdlPictures::SdlPictures(SDL_Renderer* r, std::string resourceDir)
    : r_(r), dir_(std::move(resourceDir)) {}

// The queue is let go first, while the tiles holding requests still exist. The cache entries hold
// bare texture pointers, so they are destroyed by hand, and this must happen before the renderer
// goes, since SDL destroys a renderer's textures along with it.
SdlPictures::~SdlPictures() {
    setProgressive(nullptr);
    for (auto* cache : {&pngs_, &pngs2x_})
        for (auto& [_, t] : *cache) {
            if (t.flat != nullptr) SDL_DestroyTexture(t.flat);
            if (t.tex != nullptr) SDL_DestroyTexture(t.tex);
        }
    for (auto& [_, t] : scaled_)
        if (t.tex != nullptr) SDL_DestroyTexture(t.tex);
    for (auto& [_, t] : tiled_)
        for (Tile& tile : t.tiles)
            if (tile.tex != nullptr) SDL_DestroyTexture(tile.tex);
}

// Looks up the picture in the cache for the target's scale, loading it on first use. A failed load
// is cached too, with a null texture, so later draws return null without touching the disk again.
SdlPictures::Png* SdlPictures::png(const std::string& path, const Target& tg) {
    // Large windows use the double-density art where it exists.
    bool hi = std::max(tg.sx, tg.sy) > 1.5f;
    auto& cache = hi ? pngs2x_ : pngs_;  // keyed by the path as given: no key to build
    auto it = cache.find(path);
    if (it != cache.end()) return it->second.tex != nullptr ? &it->second : nullptr;
    Png t;
    if (hi) {
        std::string p2 = path;
        auto dot = p2.rfind('.');
        if (dot != std::string::npos) p2.insert(dot, "@2x");
        if (Files::exists(Files::join(dir_, p2))) t = load(Files::join(dir_, p2), 2);
    }
    if (t.tex == nullptr) t = load(Files::join(dir_, path), 1);
    // The drawing it was made from, when it ships: other sizes are rasterised from it.
    if (std::string svg = Files::join(dir_, path); svg.ends_with(".png")) {
        svg.replace(svg.size() - 4, 4, ".svg");
        if (Files::exists(svg)) t.svg = svgs_.get(svg);
    }
    if (t.tex == nullptr) {
        static std::set<std::string> reported;  // once per process, however many renderers
        if (reported.insert(path).second)
            std::cerr << "image missing: " << Files::join(dir_, path) << " (" << IMG_GetError()
                      << ")\n";
    } else {
        SDL_SetTextureScaleMode(t.tex, SDL_ScaleModeLinear);
    }
    auto& slot = cache[path];
    slot = t;
    return slot.tex != nullptr ? &slot : nullptr;
}

// Makes a texture from the file and notes whether every pixel is fully opaque. The width and
// height kept are those of the file's own pixels, so at density 2 they are twice the picture's
// nominal size. On a failed load the entry comes back with a null texture.
SdlPictures::Png SdlPictures::load(const std::string& file, float density) {
    Png t;
    SDL_Surface* px = loadPicture(file, pictureFormat_);
    if (px == nullptr) return t;
    // Art without any transparent pixel is copied without blending, which is much cheaper.
    t.opaque = true;
    for (int y = 0; y < px->h && t.opaque; ++y) {
        auto* row =
            reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(px->pixels) + y * px->pitch);
        // Alpha is read from the top byte, so this relies on pictureFormat_ keeping it there. The
        // first pixel that is not fully opaque ends the scan.
        for (int x = 0; x < px->w; ++x)
            if ((row[x] >> 24) != 0xFF) {
                t.opaque = false;
                break;
            }
    }
    t.tex = pixelTexture(px->pixels, px->pitch, px->w, px->h, t.opaque);
    t.w = px->w;
    t.h = px->h;
    t.density = density;
    t.file = file;
    SDL_FreeSurface(px);
    return t;
}

// Uploads the pixels into a new texture that the caller must destroy; null means it could not be
// created. Solid pixels are labelled with the output's format and copied without blending, so
// solid must only be true where alpha can be ignored.
SDL_Texture* SdlPictures::pixelTexture(const void* px, int pitch, int w, int h, bool solid) {
    // The pictures' format and the output's hold a pixel alike, and a copy in the output's own
    // format is a plain copy of memory (scaled, too): three times faster than one that converts.
    SDL_Texture* t =
        SDL_CreateTexture(r_, solid ? outFormat_ : pictureFormat_, SDL_TEXTUREACCESS_STATIC, w, h);
    if (t == nullptr) return nullptr;
    SDL_UpdateTexture(t, nullptr, px, pitch);
    SDL_SetTextureBlendMode(t, solid ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    return t;
}

// Sets the formats for textures made from now on; those already cached are not remade. Only the
// two formats without alpha listed here are used as they are for solid art; for any other output,
// solid art stays in pictureFormat_.
void SdlPictures::setOutputFormat(Uint32 format) {
    pictureFormat_ = pictureFormatFor(format);
    outFormat_ = format == SDL_PIXELFORMAT_XRGB8888 || format == SDL_PIXELFORMAT_XBGR8888
                     ? format
                     : pictureFormat_;
}

// May load the picture, since it goes through the same cache as drawing. A missing picture counts
// as not opaque.
bool SdlPictures::opaque(const std::string& path, const Target& t) {
    const Png* p = png(path, t);
    return p != nullptr && p->opaque;
}

void SdlPictures::draw(Target& t, const std::string& path, const Box* src, SDL_FRect dst,
                       float alpha) {
    Png* p = png(path, t);
    if (p == nullptr) return;  // a missing image draws empty
    if (src != nullptr) {
        // src is in the picture's nominal units while the texture may be denser: 10, 20, 30, 40 at
        // density 2 reads the pixels 20, 40, 60, 80. The unscaled box goes along as the view,
        // because the SVG is cut in nominal units.
        SDL_Rect s{static_cast<int>(src->x * p->density), static_cast<int>(src->y * p->density),
                   static_cast<int>(src->w * p->density), static_cast<int>(src->h * p->density)};
        SDL_FRect view{src->x, src->y, src->w, src->h};
        blit(t, p->tex, &s, p->w, p->h, p->opaque, dst, alpha, p->svg, &view, p);
    } else {
        blit(t, p->tex, nullptr, p->w, p->h, p->opaque, dst, alpha, p->svg, nullptr, p);
    }
}

// Passes no drawing and no PNG entry, so another size always comes from scaledCopy. The texture is
// treated as having transparency.
void SdlPictures::copy(Target& t, SDL_Texture* tex, int w, int h, SDL_FRect dst, float alpha) {
    blit(t, tex, nullptr, w, h, false, dst, alpha);
}

// Builds a cache entry from a surface but leaves freeing the surface to the caller. The solid
// middle is looked for only in large pictures with transparency. The pitch is in bytes and is
// divided by 4 to count pixels.
SdlPictures::Scaled SdlPictures::fromRaster(SDL_Surface* s, bool opaque, std::uint64_t frame) {
    Scaled sc;
    sc.w = s->w;
    sc.h = s->h;
    sc.used = frame;
    sc.tex = pixelTexture(s->pixels, s->pitch, s->w, s->h, opaque);
    if (!opaque && static_cast<long>(s->w) * s->h >= DrawTuning::kInteriorArea)
        sc.interior =
            opaqueInterior(static_cast<const Uint32*>(s->pixels), s->w, s->h, s->pitch / 4);
    return sc;
}

// Changes where rasters are made; null means they are made on the spot. Setting the same queue
// again does nothing, so its requests go on. Tiles already in keep their textures, and cancelled
// ones are asked for again when next drawn.
void SdlPictures::setProgressive(RasterQueue* q) {
    if (q == queue_) return;
    // Every request goes before the client it was made for.
    pending_.clear();
    for (auto& [_, t] : tiled_) {
        t.asked = 0;
        for (Tile& tile : t.tiles) tile.request.cancel();
    }
    if (queue_ != nullptr) queue_->forget(client_);
    queue_ = q;
    client_ = q != nullptr ? q->newClient() : 0;
}

// Each call moves the deadline on, so new sizes are not asked for until kSettleMs has passed
// without another call. Without a queue there is nothing to hold back.
void SdlPictures::holdForResize() {
    if (queue_ != nullptr) settleAt_ = SDL_GetTicks64() + DrawTuning::kSettleMs;
}

bool SdlPictures::holding() {
    return settleAt_ != 0 && SDL_GetTicks64() < settleAt_;
}

// Answers true once after a hold has ended, and only if some raster was really skipped during it.
// The caller can then draw again, which is what asks for the skipped rasters.
bool SdlPictures::released() {
    if (!held_ || holding()) return false;
    held_ = false;
    return true;
}

bool SdlPictures::rasterising() {
    if (queue_ == nullptr) return false;
    if (held_) return true;  // asked for once the size holds
    // Failed requests stay in pending_, so its being non-empty does not prove that work is under
    // way; the queue has to be busy for this client as well.
    bool asking = !pending_.empty();
    for (const auto& [_, t] : tiled_) asking |= t.asked > 0;
    return asking && queue_->busy(client_);
}

// Puts one finished tile in its place and says whether it was the last one its picture waited for.
// The key ends in the tile's index: with #12 the part before the # finds the picture and 12 the
// tile. A result whose picture has gone, or whose request was cancelled, is dropped. The caller
// still frees the surface.
bool SdlPictures::landTile(const std::string& key, SDL_Surface* s, std::uint64_t frame) {
    const size_t hash = key.rfind('#');
    auto p = tiled_.find(key.substr(0, hash));
    if (p == tiled_.end()) return false;
    Tiled& t = p->second;
    const size_t index = std::stoul(key.substr(hash + 1));
    if (index >= t.tiles.size() || !t.tiles[index].request.pending()) return false;
    Tile& tile = t.tiles[index];
    // A failed tile is marked as landed and counted down too, otherwise asked would never reach
    // zero.
    tile.request.landed();
    if (s != nullptr)
        setTile(tile, s, t.opaque, frame);
    else
        tile.failed = true;  // its stand-in stays
    // The picture turns sharp once all of it is in.
    return --t.asked == 0;
}

// Collects what the queue has finished and adds to sharp the keys of pictures now ready, the same
// keys standIn recorded. It makes textures, so it belongs on the thread that renders. Surfaces are
// freed at the foot of the loop whether they were used or not.
void SdlPictures::takeRasters(std::uint64_t frame, std::set<std::string>& sharp) {
    if (queue_ == nullptr) return;
    rasters_.clear();
    queue_->take(client_, rasters_);
    for (auto& [key, s] : rasters_) {
        if (key.find('#') != std::string::npos) {  // a tile: its picture's key, '#', its place
            if (landTile(key, s, frame)) sharp.insert(key.substr(0, key.rfind('#')));
        } else if (auto a = pending_.find(key); a != pending_.end() && !a->second.failed) {
            a->second.request.landed();
            if (s == nullptr) {
                a->second.failed = true;  // its stand-in stays
            } else {
                auto old = scaled_.find(key);
                if (old != scaled_.end() && old->second.tex != nullptr)
                    SDL_DestroyTexture(old->second.tex);
                // The opaque flag comes from the pending entry, so that entry may be erased only
                // after this line.
                scaled_[key] = fromRaster(s, a->second.opaque, frame);
                pending_.erase(a);
                sharp.insert(key);
            }
        }
        if (s != nullptr) SDL_FreeSurface(s);
    }
    rasters_.clear();
}

// The key holds the source texture, the part read and the size drawn, but not the position, so a
// moving picture keeps its copy. The address comes first because forgetCopiesOf matches on it.
void SdlPictures::scaledKeyOf(SDL_Texture* tex, const SDL_Rect* src, int sw, int sh,
                              const SDL_Rect& d, std::string& key) {
    // Room for the longest key: 18 characters for a 64-bit address with 0x, six numbers of up to
    // 11 and six separators make 90.
    char buf[96];
    int n = std::snprintf(buf, sizeof buf, "%p|%d,%d,%d,%d|%d,%d", static_cast<void*>(tex),
                          src ? src->x : 0, src ? src->y : 0, sw, sh, d.w, d.h);
    key.assign(buf, static_cast<size_t>(n));
}

// Renders the source once into a texture of the drawn size and reuses that on later frames. A
// failed texture is cached as null as well, so it is not tried again while its entry lives.
SdlPictures::Scaled* SdlPictures::scaledCopy(Target& t, SDL_Texture* tex, const SDL_Rect* src,
                                             int sw, int sh, bool opaque, const SDL_Rect& d) {
    scaledKeyOf(tex, src, sw, sh, d, key_);
    auto it = scaled_.find(key_);
    if (it == scaled_.end()) {
        Scaled sc;
        sc.w = d.w;
        sc.h = d.h;
        sc.tex = SDL_CreateTexture(r_, pictureFormat_, SDL_TEXTUREACCESS_TARGET, d.w, d.h);
        if (sc.tex != nullptr) {
            SDL_Texture* prev = SDL_GetRenderTarget(r_);
            SDL_BlendMode mode;
            SDL_GetTextureBlendMode(tex, &mode);
            Uint8 oldA = 255;
            SDL_GetTextureAlphaMod(tex, &oldA);
            // Blending off and full alpha make the copy hold the source's own pixels, transparency
            // included; fading is applied when the copy is drawn. The old settings are put back
            // below because the source texture is shared.
            SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
            SDL_SetTextureAlphaMod(tex, 255);
            SDL_SetRenderTarget(r_, sc.tex);
            SDL_RenderSetClipRect(r_, nullptr);
            SDL_SetRenderDrawColor(r_, 0, 0, 0, 0);
            SDL_RenderClear(r_);
            SDL_RenderCopy(r_, tex, src, nullptr);
            if (!opaque && static_cast<long>(d.w) * d.h >= DrawTuning::kInteriorArea) {
                std::vector<Uint32> px(static_cast<size_t>(d.w) * static_cast<size_t>(d.h));
                // The read takes from the current render target, so it has to come before the
                // previous target is restored.
                if (SDL_RenderReadPixels(r_, nullptr, pictureFormat_, px.data(), d.w * 4) == 0)
                    sc.interior = opaqueInterior(px.data(), d.w, d.h, d.w);
            }
            SDL_SetRenderTarget(r_, prev);
            SDL_RenderSetClipRect(r_, t.clips.empty() ? nullptr : &t.clips.back());
            SDL_SetTextureBlendMode(tex, mode);
            SDL_SetTextureAlphaMod(tex, oldA);
            SDL_SetTextureBlendMode(sc.tex, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        }
        it = scaled_.emplace(key_, sc).first;
    }
    it->second.used = t.frame;
    return it->second.tex != nullptr ? &it->second : nullptr;
}

SdlPictures::Scaled* SdlPictures::sharp(Target& t, const Ask& a, const SvgSource& svg,
                                        const SDL_FRect& v, bool& failed) {
    auto it = scaled_.find(a.sharpKey);
    // Only a size not yet asked for is held back; one already in pending_ goes on waiting for its
    // raster.
    if (it == scaled_.end() && queue_ != nullptr && holding() && !pending_.count(a.sharpKey)) {
        held_ = true;  // a size being dragged through: its stand-in will do
        standIn(t, a, t.view());
        return nullptr;
    }
    if (it == scaled_.end() && queue_ != nullptr) {
        // Until it lands, the picture is scaled from its PNG.
        auto [pending, fresh] = pending_.try_emplace(a.sharpKey);
        Pending& p = pending->second;
        if (fresh) {
            p.opaque = a.opaque;
            p.request = queue_->ask(client_, a.sharpKey, svg, v, a.d.w, a.d.h, pictureFormat_);
        }
        // Marking the request as used each frame is what keeps cancelUnused from dropping it.
        p.used = t.frame;
        if (!p.failed) {
            standIn(t, a, t.view());
            return nullptr;
        }
    } else if (it == scaled_.end()) {
        if (SDL_Surface* s = rasteriseSvg(svg, v, a.d.w, a.d.h, pictureFormat_)) {
            it = scaled_.emplace(a.sharpKey, fromRaster(s, a.opaque, t.frame)).first;
            SDL_FreeSurface(s);
        }
    }
    if (it == scaled_.end()) {
        failed = true;  // scaled from its PNG, as before there were drawings
        return nullptr;
    }
    it->second.used = t.frame;
    return &it->second;
}

void SdlPictures::blit(Target& t, SDL_Texture* tex, const SDL_Rect* src, int texW, int texH,
                       bool opaque, SDL_FRect dst, float alpha, const SvgSource* svg,
                       const SDL_FRect* view, Png* png) {
    // Both edges are rounded and the size is their difference, so neighbours meet without gap or
    // overlap. With x 10.4 and width 20.3 the edges are 10 and 31, giving a width of 21, and a
    // neighbour starting at 30.7 also begins at 31.
    SDL_Rect d{static_cast<int>(std::lround(dst.x)), static_cast<int>(std::lround(dst.y)),
               static_cast<int>(std::lround(dst.x + dst.w)) - static_cast<int>(std::lround(dst.x)),
               static_cast<int>(std::lround(dst.y + dst.h)) - static_cast<int>(std::lround(dst.y))};
    if (d.w <= 0 || d.h <= 0) return;
    Uint8 a = static_cast<Uint8>(std::clamp(alpha, 0.f, 1.f) * 255);
    int sw = src != nullptr ? src->w : texW, sh = src != nullptr ? src->h : texH;
    SDL_Texture* use = tex;
    const SDL_Rect* useSrc = src;
    SDL_Rect in{0, 0, 0, 0};
    // At its own size the picture is copied straight from its texture, with no cached copy.
    if (sw != d.w || sh != d.h) {
        Scaled* sc = nullptr;
        if (svg != nullptr) {
            // Rasterised from the drawing at the size it is drawn at: as sharp as it can be.
            SDL_FRect v = view != nullptr ? *view : SDL_FRect{0, 0, svg->w, svg->h};
            char sb[160];
            int m = std::snprintf(sb, sizeof sb, "%p|%g,%g,%g,%g|%d,%d|svg",
                                  static_cast<const void*>(svg), static_cast<double>(v.x),
                                  static_cast<double>(v.y), static_cast<double>(v.w),
                                  static_cast<double>(v.h), d.w, d.h);
            sharpKey_.assign(sb, static_cast<size_t>(m));
            const Ask ask{tex, src, opaque, d, a, png, sharpKey_};
            if (static_cast<long>(d.w) * d.h > DrawTuning::kTiledArea) {
                drawTiles(t, ask, *svg, v);
                return;
            }
            bool failed = false;
            sc = sharp(t, ask, *svg, v, failed);
            if (sc == nullptr && !failed) return;  // its stand-in is drawn
            if (sc != nullptr && sc->tex == nullptr) return;
        }
        // The copy scaled from the PNG (its key made only now: a picture that has its raster
        // is found by the raster's key alone, every frame).
        if (sc == nullptr) sc = scaledCopy(t, tex, src, sw, sh, opaque, d);
        if (sc == nullptr) return;
        use = sc->tex;
        // The scaled texture holds just the part that was asked for, so all of it is copied.
        useSrc = nullptr;
        in = sc->interior;
    }
    SDL_SetTextureAlphaMod(use, a);
    // The shortcut needs full alpha: once the picture is faded, its solid middle has to blend too.
    if (a == 255 && in.w > 0) {
        copyWithInterior(t, use, in, d);
        return;
    }
    // Opaque textures rest in no-blend mode, which would ignore the fade. The mode is switched for
    // this one copy and then restored for later draws at full alpha.
    if (opaque && a < 255) SDL_SetTextureBlendMode(use, SDL_BLENDMODE_BLEND);
    SDL_RenderCopy(r_, use, useSrc, &d);
    if (opaque && a < 255) SDL_SetTextureBlendMode(use, SDL_BLENDMODE_NONE);
}

// Makes the tile's texture and also keeps its pixels as pairs of count and colour, from which
// expandTile can rebuild it without the rasteriser. Runs end at each row's end. A tile of a
// soft-edged picture still counts as solid when all its own pixels are opaque.
void SdlPictures::setTile(Tile& t, SDL_Surface* s, bool opaque, std::uint64_t frame) {
    t.used = frame;
    t.solid = opaque;
    t.runs.clear();
    bool anyClear = false;
    for (int y = 0; y < s->h; ++y) {
        const auto* row =
            reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w;) {
            int n = 1;
            while (x + n < s->w && row[x + n] == row[x]) ++n;
            anyClear |= (row[x] >> 24) != 0xFF;
            t.runs.push_back(static_cast<Uint32>(n));
            t.runs.push_back(row[x]);
            x += n;
        }
    }
    if (!opaque) t.solid = !anyClear;
    // A tile on a soft edge (most of a board's are) blends only outside its solid part.
    t.interior =
        t.solid ? SDL_Rect{0, 0, 0, 0}
                : opaqueInterior(static_cast<const Uint32*>(s->pixels), s->w, s->h, s->pitch / 4);
    // Art that does not compress (a photograph) keeps its pixels instead.
    t.keep = t.runs.size() * 4 > static_cast<size_t>(s->w) * s->h;
    // Runs are dropped once they take more than a quarter of the plain pixels' memory: for 100 x
    // 100 pixels, 40,000 bytes, that is beyond 1250 runs of 8 bytes. Such a tile cannot be
    // rebuilt, so evict spares its texture until the whole picture goes. The swap releases the
    // memory, which clear() would hold on to.
    if (t.keep) std::vector<Uint32>().swap(t.runs);
    t.tex = pixelTexture(s->pixels, s->pitch, s->w, s->h, t.solid);
}

// Rebuilds a texture that evict dropped. The size must be the one the runs were made at; counts
// are clipped to the buffer. The solid flag and interior set by setTile still hold and are not
// worked out again.
void SdlPictures::expandTile(Tile& t, int w, int h, bool opaque) {
    expanded_.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    size_t at = 0;
    for (size_t i = 0; i + 1 < t.runs.size() && at < expanded_.size(); i += 2) {
        size_t n = std::min<size_t>(t.runs[i], expanded_.size() - at);
        std::fill_n(expanded_.begin() + static_cast<long>(at), n, t.runs[i + 1]);
        at += n;
    }
    t.tex = pixelTexture(expanded_.data(), w * 4, w, h, t.solid || opaque);
}

void SdlPictures::fillTile(Tiled& pic, Tile& tile, int index, const SDL_Rect& p, const Ask& a,
                           const SvgSource& svg, const SDL_FRect& view) {
    // Turns the tile's pixels back into the drawing's units. A view 100 wide drawn 1000 wide gives
    // kx 0.1, so a tile at x 300, 200 wide, covers 30 to 50.
    const float kx = view.w / static_cast<float>(a.d.w), ky = view.h / static_cast<float>(a.d.h);
    const SDL_FRect tv{view.x + static_cast<float>(p.x) * kx, view.y + static_cast<float>(p.y) * ky,
                       static_cast<float>(p.w) * kx, static_cast<float>(p.h) * ky};
    if (queue_ != nullptr && holding()) {
        held_ = true;  // a size being dragged through: the stand-in will do
    } else if (queue_ != nullptr) {
        // landTile takes this key apart at the last #, so the two must change together.
        key_ = a.sharpKey + "#" + std::to_string(index);
        tile.request = queue_->ask(client_, key_, svg, tv, p.w, p.h, pictureFormat_);
        ++pic.asked;
    } else if (SDL_Surface* s = rasteriseSvg(svg, tv, p.w, p.h, pictureFormat_)) {
        setTile(tile, s, a.opaque, pic.used);
        SDL_FreeSurface(s);
    } else {
        tile.failed = true;
    }
}

void SdlPictures::drawTiles(Target& t, const Ask& a, const SvgSource& svg, const SDL_FRect& view) {
    const SDL_Rect& d = a.d;
    auto [it, fresh] = tiled_.try_emplace(a.sharpKey);
    Tiled& pic = it->second;
    if (fresh) {
        pic.w = d.w;
        pic.h = d.h;
        // Rounds up, so a width one pixel over two tiles gets three columns; the last column and
        // row are cut to what is left.
        pic.cols = (d.w + kTile - 1) / kTile;
        pic.rows = (d.h + kTile - 1) / kTile;
        pic.opaque = a.opaque;
        pic.tiles.resize(static_cast<size_t>(pic.cols) * static_cast<size_t>(pic.rows));
    }
    // Set before the visibility test, so a picture drawn wholly outside the clip still counts as
    // in use.
    pic.used = t.frame;
    const SDL_Rect clip = t.view();
    SDL_Rect vis;
    if (!SDL_IntersectRect(&d, &clip, &vis)) return;
    // The last row and column come from the last visible pixel, hence the - 1: a tile that merely
    // touches the visible edge is not made.
    const int r0 = (vis.y - d.y) / kTile, r1 = (vis.y + vis.h - 1 - d.y) / kTile,
              c0 = (vis.x - d.x) / kTile, c1 = (vis.x + vis.w - 1 - d.x) / kTile;
    auto part = [&](int r, int c) {
        return SDL_Rect{c * kTile, r * kTile, std::min(kTile, d.w - c * kTile),
                        std::min(kTile, d.h - r * kTile)};
    };
    // Until every tile asked for is in, the picture is its PNG scaled straight onto the output
    // in one copy (a kept copy of that size would cost more than the drawing, and a picture
    // part sharp, part not, would show its seams); then it is sharp all at once.
    bool whole = pic.asked == 0;
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
            const int index = r * pic.cols + c;
            Tile& tile = pic.tiles[static_cast<size_t>(index)];
            const SDL_Rect p = part(r, c);
            // A tile whose texture was evicted comes back from its runs at once, and one not yet
            // made is rasterised or asked for. One that is waiting or has failed is left alone, so
            // it is not asked for twice.
            if (tile.tex == nullptr && !tile.runs.empty())
                expandTile(tile, p.w, p.h, a.opaque);
            else if (tile.tex == nullptr && !tile.request.pending() && !tile.failed)
                fillTile(pic, tile, index, p, a, svg, view);
            whole &= tile.tex != nullptr;
        }
    if (!whole) {
        standIn(t, a, vis);
        return;
    }
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
            Tile& tile = pic.tiles[static_cast<size_t>(r * pic.cols + c)];
            const SDL_Rect p = part(r, c), to{d.x + p.x, d.y + p.y, p.w, p.h};
            tile.used = t.frame;
            SDL_SetTextureAlphaMod(tile.tex, a.alpha);
            if (!tile.solid && !a.opaque && a.alpha == 255 && tile.interior.w > 0) {
                copyWithInterior(t, tile.tex, tile.interior, to);
                continue;
            }
            // Set on every draw, because the same tile may be drawn faded one time and at full
            // alpha the next.
            SDL_SetTextureBlendMode(tile.tex, (tile.solid || a.opaque) && a.alpha == 255
                                                  ? SDL_BLENDMODE_NONE
                                                  : SDL_BLENDMODE_BLEND);
            SDL_RenderCopy(r_, tile.tex, nullptr, &to);
        }
}

// Makes a second, unblended texture of a large soft-edged PNG for standIn to use on its solid
// middle. The file is read again because load keeps no pixels. flatMade is set before trying, so a
// failure is not repeated.
void SdlPictures::makeFlat(Png& png) {
    if (png.flatMade || png.opaque || static_cast<long>(png.w) * png.h < DrawTuning::kFlatArea)
        return;
    png.flatMade = true;
    SDL_Surface* px = loadPicture(png.file, pictureFormat_);
    if (px != nullptr && px->w == png.w && px->h == png.h) {
        png.interior =
            opaqueInterior(static_cast<const Uint32*>(px->pixels), px->w, px->h, px->pitch / 4);
        if (png.interior.w > 0) png.flat = pixelTexture(px->pixels, px->pitch, px->w, px->h, true);
        if (png.flat != nullptr) SDL_SetTextureScaleMode(png.flat, SDL_ScaleModeLinear);
    }
    SDL_FreeSurface(px);
}

void SdlPictures::standIn(Target& t, const Ask& a, const SDL_Rect& under) {
    // The kept picture drawn now is drawn again when this one is sharp.
    if (t.standIns != nullptr) t.standIns->insert(a.sharpKey);
    // Every part copies the whole picture to the same place and only the clip differs, so the
    // parts line up at one scale.
    auto copy = [&](SDL_Texture* from, const SDL_Rect& within) {
        t.pushClip(within);
        copyInside(t, from, a.src, a.d);
        t.popClip();
    };
    const SDL_Rect& d = a.d;
    Png* png = a.png;
    SDL_SetTextureAlphaMod(a.tex, a.alpha);
    if (a.opaque && a.alpha < 255) SDL_SetTextureBlendMode(a.tex, SDL_BLENDMODE_BLEND);
    // A picture with soft edges: its solid middle goes without blending, only the rim blends
    // (a little inside the middle's edge, where the filter reaches the rim's pixels).
    SDL_Rect in{0, 0, 0, 0};
    if (png != nullptr && a.src == nullptr) makeFlat(*png);
    if (png != nullptr && png->flat != nullptr && a.src == nullptr && a.alpha == 255) {
        const float kx = static_cast<float>(d.w) / static_cast<float>(png->w),
                    ky = static_cast<float>(d.h) / static_cast<float>(png->h);
        const SDL_Rect& p = png->interior;
        // The middle shrinks by one source pixel on each side. At scale 2 with d.x 0, an interior
        // from 10 to 90 gives ceil(20 + 2) = 22 and floor(180 - 2) = 178, a width of 156. If
        // nothing is left, the picture is copied whole with blending.
        in.x = d.x + static_cast<int>(std::ceil(static_cast<float>(p.x) * kx + kx));
        in.y = d.y + static_cast<int>(std::ceil(static_cast<float>(p.y) * ky + ky));
        in.w = d.x + static_cast<int>(std::floor(static_cast<float>(p.x + p.w) * kx - kx)) - in.x;
        in.h = d.y + static_cast<int>(std::floor(static_cast<float>(p.y + p.h) * ky - ky)) - in.y;
    }
    if (in.w > 0 && in.h > 0) {
        copy(png->flat, in);
        // Top and bottom strips span the full width, and left and right fill only the height
        // between, so no pixel is blended twice.
        const SDL_Rect rims[4] = {{d.x, d.y, d.w, in.y - d.y},
                                  {d.x, in.y + in.h, d.w, d.y + d.h - in.y - in.h},
                                  {d.x, in.y, in.x - d.x, in.h},
                                  {in.x + in.w, in.y, d.x + d.w - in.x - in.w, in.h}};
        for (const SDL_Rect& r : rims)
            if (r.w > 0 && r.h > 0) copy(a.tex, r);
    } else {
        copy(a.tex, under);
    }
    if (a.opaque && a.alpha < 255) SDL_SetTextureBlendMode(a.tex, SDL_BLENDMODE_NONE);
}

void SdlPictures::cancelUnused(std::uint64_t frame) {
    // The window keeps its renderer through resizes: rasters asked for at sizes no longer drawn
    // would otherwise be made first, one size after another while a window edge is dragged.
    // Letting go of a request cancels it; one that failed stays, so it is not asked again.
    for (auto& [_, t] : tiled_) {
        // Tiles that have already landed keep their textures; those cancelled are asked for again
        // if the picture is drawn once more.
        if (t.used >= frame || t.asked == 0) continue;
        for (Tile& tile : t.tiles) tile.request.cancel();
        t.asked = 0;
    }
    for (auto it = pending_.begin(); it != pending_.end();)
        it = it->second.used < frame && !it->second.failed ? pending_.erase(it) : std::next(it);
}

// Works with two ages. With before 100 and pixelsBefore 400, a picture last used in frame 90 goes
// entirely, while a tile last drawn in frame 250 loses only its texture and keeps its runs. A
// picture with requests outstanding is not removed.
void SdlPictures::evict(std::uint64_t before, std::uint64_t pixelsBefore) {
    for (auto it = tiled_.begin(); it != tiled_.end();) {
        Tiled& t = it->second;
        const bool gone = t.used < before && t.asked == 0;
        for (Tile& tile : t.tiles)
            if (tile.tex != nullptr && (gone || (tile.used < pixelsBefore && !tile.keep))) {
                SDL_DestroyTexture(tile.tex);
                tile.tex = nullptr;
            }
        it = gone ? tiled_.erase(it) : std::next(it);
    }
    evictUnused(scaled_, before);
}

// Must be called when source textures are destroyed: a new texture may be given the same address
// and would otherwise find the old one's copies.
void SdlPictures::forgetCopiesOf(const std::vector<SDL_Texture*>& gone) {
    // A scaled copy is known by its source texture's address.
    if (gone.empty()) return;
    std::vector<std::string> prefixes;
    for (SDL_Texture* t : gone) {
        char buf[32];
        // The closing bar is part of the prefix, so 0x12 does not match a key that starts with
        // 0x123.
        std::snprintf(buf, sizeof buf, "%p|", static_cast<void*>(t));
        prefixes.emplace_back(buf);
    }
    for (auto it = scaled_.begin(); it != scaled_.end();) {
        bool stale = false;
        for (const auto& g : prefixes) stale |= it->first.compare(0, g.size(), g) == 0;
        if (stale) {
            if (it->second.tex != nullptr) SDL_DestroyTexture(it->second.tex);
            it = scaled_.erase(it);
        } else {
            ++it;
        }
    }
}

// Counts four bytes a pixel for scaled copies and tile textures, plus the tiles' runs. The loaded
// PNGs and their flat copies are not included.
size_t SdlPictures::cachedBytes() const {
    size_t n = 0;
    for (const auto& [_, s] : scaled_) n += static_cast<size_t>(s.w) * static_cast<size_t>(s.h) * 4;
    for (const auto& [_, t] : tiled_)
        for (size_t i = 0; i < t.tiles.size(); ++i) {
            // Undoes the row * cols + column numbering of drawTiles, to find the smaller size of
            // tiles in the last column and row.
            const int c = static_cast<int>(i) % t.cols, r = static_cast<int>(i) / t.cols;
            if (t.tiles[i].tex != nullptr)
                n += static_cast<size_t>(std::min(kTile, t.w - c * kTile)) *
                     static_cast<size_t>(std::min(kTile, t.h - r * kTile)) * 4;
            n += t.tiles[i].runs.size() * 4;
        }
    return n;
}

}  // namespace qv
