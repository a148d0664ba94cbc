#include "platform/sdl/sdl_draw.h"

#include <SDL_image.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>

#include "platform/files.h"

namespace qv {

namespace {

// The largest centred rectangle of fully opaque pixels, grown from the centre row and column and
// then checked whole; empty when the picture is not opaque there.
SDL_Rect opaqueInterior(const Uint32* px, int w, int h, int pitchPx, Uint32 minAlpha = 0xFF) {
    auto solid = [&](int x, int y) { return (px[y * pitchPx + x] >> 24) >= minAlpha; };
    int cx = w / 2, cy = h / 2;
    if (w < 8 || h < 8 || !solid(cx, cy)) return {0, 0, 0, 0};
    int x0 = cx, x1 = cx, y0 = cy, y1 = cy;
    while (x0 > 0 && solid(x0 - 1, cy)) --x0;
    while (x1 + 1 < w && solid(x1 + 1, cy)) ++x1;
    while (y0 > 0 && solid(cx, y0 - 1)) --y0;
    while (y1 + 1 < h && solid(cx, y1 + 1)) ++y1;
    // Shrink each edge until it is solid (enough for the rounded, convex shapes of the art).
    for (bool changed = true; changed && x0 < x1 && y0 < y1;) {
        changed = false;
        for (int x = x0; x <= x1; ++x)
            if (!solid(x, y0) || !solid(x, y1)) {
                ++y0, --y1, changed = true;
                break;
            }
        for (int y = y0; y <= y1 && !changed; ++y)
            if (!solid(x0, y) || !solid(x1, y)) {
                ++x0, --x1, changed = true;
                break;
            }
    }
    if (x0 >= x1 || y0 >= y1) return {0, 0, 0, 0};
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (!solid(x, y)) return {0, 0, 0, 0};
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

SDL_Color toSdl(const Color& c, float alpha) {
    auto u = [](float f) { return static_cast<Uint8>(std::clamp(f, 0.f, 1.f) * 255.f + 0.5f); };
    return {u(c.r), u(c.g), u(c.b), u(c.a * alpha)};
}

constexpr float kPi = 3.14159265f;

}  // namespace

SdlDraw::SdlDraw(SDL_Renderer* r, SdlFonts& fonts, std::string resourceDir)
    : r_(r), fonts_(fonts), dir_(std::move(resourceDir)) {}

SdlDraw::~SdlDraw() {
    setProgressive(false);
    for (auto& [_, t] : discs_) SDL_DestroyTexture(t);
    for (auto* cache : {&textures_, &textures2x_})
        for (auto& [_, t] : *cache)
            if (t.flat != nullptr) SDL_DestroyTexture(t.flat);
    for (auto& [_, t] : textures2x_)
        if (t.tex != nullptr) SDL_DestroyTexture(t.tex);
    for (auto& [_, t] : scaled_)
        if (t.tex != nullptr) SDL_DestroyTexture(t.tex);
    for (auto& [_, t] : textures_)
        if (t.tex != nullptr) SDL_DestroyTexture(t.tex);
    for (auto& [_, t] : texts_)
        if (t.tex != nullptr) SDL_DestroyTexture(t.tex);
    for (auto& [_, t] : groupPictures_)
        if (t.tex != nullptr) SDL_DestroyTexture(t.tex);
    for (auto& [_, t] : tiled_)
        for (Tile& tile : t.tiles)
            if (tile.tex != nullptr) SDL_DestroyTexture(tile.tex);
}

SdlDraw::Tex* SdlDraw::texture(const std::string& path) {
    // Large windows use the double-density art where it exists.
    bool hi = std::max(scaleX_, scaleY_) > 1.5f;
    auto& cache = hi ? textures2x_ : textures_;  // keyed by the path as given: no key to build
    auto it = cache.find(path);
    if (it != cache.end()) return it->second.tex != nullptr ? &it->second : nullptr;
    Tex t;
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
        if (Files::exists(svg)) t.svg = svgSource(svg);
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

SdlDraw::Tex SdlDraw::load(const std::string& file, float density) {
    Tex t;
    SDL_Surface* s = IMG_Load(file.c_str());
    if (s == nullptr) return t;
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(s);
    if (argb == nullptr) return t;
    // Art without any transparent pixel is copied without blending, which is much cheaper.
    t.opaque = true;
    for (int y = 0; y < argb->h && t.opaque; ++y) {
        auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(argb->pixels) +
                                                    y * argb->pitch);
        for (int x = 0; x < argb->w; ++x)
            if ((row[x] >> 24) != 0xFF) {
                t.opaque = false;
                break;
            }
    }
    t.tex = pixelTexture(argb->pixels, argb->pitch, argb->w, argb->h, t.opaque);
    t.w = argb->w;
    t.h = argb->h;
    t.density = density;
    t.file = file;
    SDL_FreeSurface(argb);
    return t;
}

SDL_Texture* SdlDraw::pixelTexture(const void* argb, int pitch, int w, int h, bool solid) {
    // ARGB and the output's XRGB hold a pixel alike, and a copy in the output's own format is
    // a plain copy of memory (scaled, too): three times faster than one that converts.
    SDL_Texture* t =
        SDL_CreateTexture(r_, solid ? outFormat_ : static_cast<Uint32>(SDL_PIXELFORMAT_ARGB8888),
                          SDL_TEXTUREACCESS_STATIC, w, h);
    if (t == nullptr) return nullptr;
    SDL_UpdateTexture(t, nullptr, argb, pitch);
    SDL_SetTextureBlendMode(t, solid ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    return t;
}

void SdlDraw::setOutputFormat(Uint32 format) {
    outFormat_ =
        format == SDL_PIXELFORMAT_RGB888 ? format : static_cast<Uint32>(SDL_PIXELFORMAT_ARGB8888);
}

SdlDraw::Scaled SdlDraw::fromRaster(SDL_Surface* s, bool opaque) {
    Scaled sc;
    sc.w = s->w;
    sc.h = s->h;
    sc.used = frame_;
    sc.tex = pixelTexture(s->pixels, s->pitch, s->w, s->h, opaque);
    if (!opaque && static_cast<long>(s->w) * s->h >= DrawTuning::kInteriorArea)
        sc.interior =
            opaqueInterior(static_cast<const Uint32*>(s->pixels), s->w, s->h, s->pitch / 4);
    return sc;
}

void SdlDraw::setProgressive(bool on) {
    if (on == (client_ != 0)) return;
    if (on) {
        client_ = SvgQueue::shared().newClient();
    } else {
        SvgQueue::shared().forget(client_);
        client_ = 0;
        asked_.clear();
        for (auto& [_, t] : tiled_) {
            t.asked = 0;
            for (Tile& tile : t.tiles) tile.asked = false;
        }
    }
}

bool SdlDraw::rasterising() {
    return client_ != 0 && !asked_.empty() && SvgQueue::shared().busy(client_);
}

void SdlDraw::takeRasters() {
    if (client_ == 0 || asked_.empty()) return;
    rasters_.clear();
    SvgQueue::shared().take(client_, rasters_);
    for (auto& [key, s] : rasters_) {
        auto a = asked_.find(key);
        if (a != asked_.end() && a->second.tile >= 0) {
            auto p = tiled_.find(a->second.picture);
            if (p != tiled_.end()) {
                Tiled& t = p->second;
                Tile& tile = t.tiles[static_cast<size_t>(a->second.tile)];
                tile.asked = false;
                if (s != nullptr)
                    setTile(tile, s, t.opaque);
                else
                    tile.failed = true;  // its stand-in stays
                // The picture turns sharp once all of it is in.
                if (--t.asked == 0) {
                    landed_ = true;
                    landedKeys_.insert(a->second.picture);
                }
            }
            if (s != nullptr) SDL_FreeSurface(s);
            asked_.erase(a);
            continue;
        }
        if (a == asked_.end() || s == nullptr) {
            if (a != asked_.end()) a->second.failed = true;  // its stand-in stays
            if (s != nullptr) SDL_FreeSurface(s);
            continue;
        }
        auto old = scaled_.find(key);
        if (old != scaled_.end() && old->second.tex != nullptr) SDL_DestroyTexture(old->second.tex);
        scaled_[key] = fromRaster(s, a->second.opaque);
        SDL_FreeSurface(s);
        asked_.erase(a);
        landed_ = true;
        landedKeys_.insert(key);
    }
    rasters_.clear();
    if (landedKeys_.empty()) return;
    // The kept group pictures that hold a stand-in for a picture now sharp are drawn again;
    // the others stay.
    for (auto it = groupPictures_.begin(); it != groupPictures_.end();) {
        bool stale = false;
        for (const std::string& k : it->second.standIns) stale |= landedKeys_.count(k) != 0;
        if (stale) {
            if (it->second.tex != nullptr) SDL_DestroyTexture(it->second.tex);
            it = groupPictures_.erase(it);
        } else {
            ++it;
        }
    }
    landedKeys_.clear();
}

void SdlDraw::scaledKeyOf(SDL_Texture* tex, const SDL_Rect* src, int sw, int sh, const SDL_Rect& d,
                          std::string& key) {
    char buf[96];
    int n = std::snprintf(buf, sizeof buf, "%p|%d,%d,%d,%d|%d,%d", static_cast<void*>(tex),
                          src ? src->x : 0, src ? src->y : 0, sw, sh, d.w, d.h);
    key.assign(buf, static_cast<size_t>(n));
}

SdlDraw::Scaled* SdlDraw::scaledCopy(SDL_Texture* tex, const SDL_Rect* src, int sw, int sh,
                                     bool opaque, const SDL_Rect& d) {
    scaledKeyOf(tex, src, sw, sh, d, scaledKey_);
    auto it = scaled_.find(scaledKey_);
    if (it == scaled_.end()) {
        Scaled sc;
        sc.w = d.w;
        sc.h = d.h;
        sc.tex =
            SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, d.w, d.h);
        if (sc.tex != nullptr) {
            SDL_Texture* prev = SDL_GetRenderTarget(r_);
            SDL_BlendMode mode;
            SDL_GetTextureBlendMode(tex, &mode);
            Uint8 oldA = 255;
            SDL_GetTextureAlphaMod(tex, &oldA);
            SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
            SDL_SetTextureAlphaMod(tex, 255);
            SDL_SetRenderTarget(r_, sc.tex);
            SDL_RenderSetClipRect(r_, nullptr);
            SDL_SetRenderDrawColor(r_, 0, 0, 0, 0);
            SDL_RenderClear(r_);
            SDL_RenderCopy(r_, tex, src, nullptr);
            if (!opaque && static_cast<long>(d.w) * d.h >= DrawTuning::kInteriorArea) {
                std::vector<Uint32> px(static_cast<size_t>(d.w) * static_cast<size_t>(d.h));
                if (SDL_RenderReadPixels(r_, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(),
                                         d.w * 4) == 0)
                    sc.interior = opaqueInterior(px.data(), d.w, d.h, d.w);
            }
            SDL_SetRenderTarget(r_, prev);
            SDL_RenderSetClipRect(r_, clips_.empty() ? nullptr : &clips_.back());
            SDL_SetTextureBlendMode(tex, mode);
            SDL_SetTextureAlphaMod(tex, oldA);
            SDL_SetTextureBlendMode(sc.tex, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        }
        it = scaled_.emplace(scaledKey_, sc).first;
    }
    it->second.used = frame_;
    return it->second.tex != nullptr ? &it->second : nullptr;
}

void SdlDraw::blit(SDL_Texture* tex, const SDL_Rect* src, int texW, int texH, bool opaque,
                   SDL_FRect dst, float alpha, const SvgSource* svg, const SDL_FRect* view,
                   Tex* png) {
    SDL_Rect d{static_cast<int>(std::lround(dst.x)), static_cast<int>(std::lround(dst.y)),
               static_cast<int>(std::lround(dst.x + dst.w)) - static_cast<int>(std::lround(dst.x)),
               static_cast<int>(std::lround(dst.y + dst.h)) - static_cast<int>(std::lround(dst.y))};
    if (d.w <= 0 || d.h <= 0) return;
    Uint8 a = static_cast<Uint8>(std::clamp(alpha, 0.f, 1.f) * 255);
    int sw = src != nullptr ? src->w : texW, sh = src != nullptr ? src->h : texH;
    SDL_Texture* use = tex;
    const SDL_Rect* useSrc = src;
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
            if (static_cast<long>(d.w) * d.h > kTiledArea) {
                drawTiles(tex, src, opaque, d, a, *svg, v, png);
                return;
            }
            auto it = scaled_.find(sharpKey_);
            if (it == scaled_.end() && client_ != 0) {
                // Until it lands, the picture is scaled from its PNG.
                auto [pending, asking] = asked_.emplace(sharpKey_, Asked{opaque, false, {}, -1});
                if (asking) SvgQueue::shared().request(client_, sharpKey_, *svg, v, d.w, d.h);
                if (!pending->second.failed) {
                    const SDL_Rect clip =
                        clips_.empty() ? SDL_Rect{0, 0, outW_, outH_} : clips_.back();
                    standIn(tex, src, opaque, d, clip, a, png);
                    return;
                }
            } else if (it == scaled_.end()) {
                if (SDL_Surface* s = rasteriseSvg(*svg, v, d.w, d.h)) {
                    it = scaled_.emplace(sharpKey_, fromRaster(s, opaque)).first;
                    SDL_FreeSurface(s);
                }
            }
            if (it != scaled_.end()) {
                it->second.used = frame_;
                sc = it->second.tex != nullptr ? &it->second : nullptr;
                if (sc == nullptr) return;
            }
        }
        // The copy scaled from the PNG (its key made only now: a picture that has its raster
        // is found by the raster's key alone, every frame).
        if (sc == nullptr) sc = scaledCopy(tex, src, sw, sh, opaque, d);
        if (sc == nullptr) return;
        use = sc->tex;
        useSrc = nullptr;
        interior_ = sc->interior;
    }
    SDL_SetTextureAlphaMod(use, a);
    const SDL_Rect in = use != tex ? interior_ : SDL_Rect{0, 0, 0, 0};
    if (a == 255 && in.w > 0) {
        copyWithInterior(use, in, d);
        return;
    }
    if (opaque && a < 255) SDL_SetTextureBlendMode(use, SDL_BLENDMODE_BLEND);
    SDL_RenderCopy(r_, use, useSrc, &d);
    if (opaque && a < 255) SDL_SetTextureBlendMode(use, SDL_BLENDMODE_NONE);
}

void SdlDraw::setTile(Tile& t, SDL_Surface* s, bool opaque) {
    t.used = frame_;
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
    if (t.keep) std::vector<Uint32>().swap(t.runs);
    t.tex = pixelTexture(s->pixels, s->pitch, s->w, s->h, t.solid);
}

void SdlDraw::expandTile(Tile& t, int w, int h, bool opaque) {
    expanded_.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    size_t at = 0;
    for (size_t i = 0; i + 1 < t.runs.size() && at < expanded_.size(); i += 2) {
        size_t n = std::min<size_t>(t.runs[i], expanded_.size() - at);
        std::fill_n(expanded_.begin() + static_cast<long>(at), n, t.runs[i + 1]);
        at += n;
    }
    t.tex = pixelTexture(expanded_.data(), w * 4, w, h, t.solid || opaque);
}

void SdlDraw::drawTiles(SDL_Texture* tex, const SDL_Rect* src, bool opaque, const SDL_Rect& d,
                        Uint8 alpha, const SvgSource& svg, const SDL_FRect& view, Tex* png) {
    auto [it, fresh] = tiled_.try_emplace(sharpKey_);
    Tiled& t = it->second;
    if (fresh) {
        t.w = d.w;
        t.h = d.h;
        t.cols = (d.w + kTile - 1) / kTile;
        t.rows = (d.h + kTile - 1) / kTile;
        t.opaque = opaque;
        t.tiles.resize(static_cast<size_t>(t.cols) * static_cast<size_t>(t.rows));
    }
    t.used = frame_;
    const SDL_Rect clip = clips_.empty() ? SDL_Rect{0, 0, outW_, outH_} : clips_.back();
    SDL_Rect vis;
    if (!SDL_IntersectRect(&d, &clip, &vis)) return;
    const int r0 = (vis.y - d.y) / kTile, r1 = (vis.y + vis.h - 1 - d.y) / kTile,
              c0 = (vis.x - d.x) / kTile, c1 = (vis.x + vis.w - 1 - d.x) / kTile;
    auto part = [&](int r, int c) {
        return SDL_Rect{c * kTile, r * kTile, std::min(kTile, d.w - c * kTile),
                        std::min(kTile, d.h - r * kTile)};
    };
    // Until every tile asked for is in, the picture is its PNG scaled straight onto the output
    // in one copy (a kept copy of that size would cost more than the drawing, and a picture
    // part sharp, part not, would show its seams); then it is sharp all at once.
    bool whole = t.asked == 0;
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
            const int index = r * t.cols + c;
            Tile& tile = t.tiles[static_cast<size_t>(index)];
            const SDL_Rect p = part(r, c);
            if (tile.tex == nullptr && !tile.runs.empty()) {
                expandTile(tile, p.w, p.h, opaque);
            } else if (tile.tex == nullptr && !tile.asked && !tile.failed) {
                const float kx = view.w / static_cast<float>(d.w),
                            ky = view.h / static_cast<float>(d.h);
                const SDL_FRect tv{view.x + static_cast<float>(p.x) * kx,
                                   view.y + static_cast<float>(p.y) * ky,
                                   static_cast<float>(p.w) * kx, static_cast<float>(p.h) * ky};
                if (client_ != 0) {
                    key_ = sharpKey_ + "#" + std::to_string(index);
                    asked_[key_] = Asked{opaque, false, sharpKey_, index};
                    SvgQueue::shared().request(client_, key_, svg, tv, p.w, p.h);
                    tile.asked = true;
                    ++t.asked;
                } else if (SDL_Surface* s = rasteriseSvg(svg, tv, p.w, p.h)) {
                    setTile(tile, s, opaque);
                    SDL_FreeSurface(s);
                } else {
                    tile.failed = true;
                }
            }
            whole &= tile.tex != nullptr;
        }
    if (!whole) {
        standIn(tex, src, opaque, d, vis, alpha, png);
        return;
    }
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
            Tile& tile = t.tiles[static_cast<size_t>(r * t.cols + c)];
            const SDL_Rect p = part(r, c), to{d.x + p.x, d.y + p.y, p.w, p.h};
            tile.used = frame_;
            SDL_SetTextureAlphaMod(tile.tex, alpha);
            if (!tile.solid && !opaque && alpha == 255 && tile.interior.w > 0) {
                copyWithInterior(tile.tex, tile.interior, to);
                continue;
            }
            SDL_SetTextureBlendMode(tile.tex, (tile.solid || opaque) && alpha == 255
                                                  ? SDL_BLENDMODE_NONE
                                                  : SDL_BLENDMODE_BLEND);
            SDL_RenderCopy(r_, tile.tex, nullptr, &to);
        }
}

namespace {
// One axis of a scaled copy cropped to [lo, hi): the whole source pixels whose place lies
// within it, then a strip at each cut edge from the pixel beyond.
struct Span {
    int s0, s1, d0, d1;
};
int cropAxis(int sPos, int sLen, int dPos, int dLen, int lo, int hi, Span* out) {
    const int v0 = std::max(dPos, lo), v1 = std::min(dPos + dLen, hi);
    if (v1 <= v0 || sLen <= 0) return 0;
    const double k = static_cast<double>(dLen) / sLen;
    const int s0 = static_cast<int>(std::ceil((v0 - dPos) / k - 1e-9)),
              s1 = static_cast<int>(std::floor((v1 - dPos) / k + 1e-9));
    const int d0 = std::clamp(dPos + static_cast<int>(std::lround(s0 * k)), v0, v1),
              d1 = std::clamp(dPos + static_cast<int>(std::lround(s1 * k)), v0, v1);
    if (s1 <= s0 || d1 <= d0) {
        const int f0 = std::max(0, s0 - 1), f1 = std::min(sLen, std::max(s1 + 1, f0 + 1));
        out[0] = {sPos + f0, sPos + f1, v0, v1};
        return 1;
    }
    int n = 0;
    if (d0 > v0 && s0 > 0) out[n++] = {sPos + s0 - 1, sPos + s0, v0, d0};
    out[n++] = {sPos + s0, sPos + s1, d0, d1};
    if (d1 < v1 && s1 < sLen) out[n++] = {sPos + s1, sPos + s1 + 1, d1, v1};
    return n;
}
}  // namespace

void SdlDraw::copyInside(SDL_Texture* tex, const SDL_Rect* src, const SDL_Rect& d) {
    // SDL's software renderer makes a copy that reaches past the output's edge through a
    // picture of its full size: a board that runs off the bottom of a 4K screen took 20 ms,
    // however little of it was drawn. Cropped here, it goes the direct way.
    if (d.x >= 0 && d.y >= 0 && d.x + d.w <= outW_ && d.y + d.h <= outH_) {
        SDL_RenderCopy(r_, tex, src, &d);
        return;
    }
    SDL_Rect s{0, 0, 0, 0};
    if (src != nullptr)
        s = *src;
    else
        SDL_QueryTexture(tex, nullptr, nullptr, &s.w, &s.h);
    Span xs[3], ys[3];
    const int nx = cropAxis(s.x, s.w, d.x, d.w, 0, outW_, xs),
              ny = cropAxis(s.y, s.h, d.y, d.h, 0, outH_, ys);
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const SDL_Rect from{xs[i].s0, ys[j].s0, xs[i].s1 - xs[i].s0, ys[j].s1 - ys[j].s0},
                to{xs[i].d0, ys[j].d0, xs[i].d1 - xs[i].d0, ys[j].d1 - ys[j].d0};
            SDL_RenderCopy(r_, tex, &from, &to);
        }
}

void SdlDraw::makeFlat(Tex& png) {
    if (png.flatMade || png.opaque || static_cast<long>(png.w) * png.h < DrawTuning::kFlatArea)
        return;
    png.flatMade = true;
    SDL_Surface* s = IMG_Load(png.file.c_str());
    SDL_Surface* argb =
        s != nullptr ? SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
    SDL_FreeSurface(s);
    if (argb != nullptr && argb->w == png.w && argb->h == png.h) {
        png.interior = opaqueInterior(static_cast<const Uint32*>(argb->pixels), argb->w, argb->h,
                                      argb->pitch / 4);
        if (png.interior.w > 0)
            png.flat = pixelTexture(argb->pixels, argb->pitch, argb->w, argb->h, true);
        if (png.flat != nullptr) SDL_SetTextureScaleMode(png.flat, SDL_ScaleModeLinear);
    }
    SDL_FreeSurface(argb);
}

void SdlDraw::standIn(SDL_Texture* tex, const SDL_Rect* src, bool opaque, const SDL_Rect& d,
                      const SDL_Rect& under, Uint8 alpha, Tex* png) {
    if (picture_ != nullptr) {  // that picture is drawn again when this one is sharp
        auto kept = groupPictures_.find(picture_);
        if (kept != groupPictures_.end()) kept->second.standIns.insert(sharpKey_);
    }
    auto copy = [&](SDL_Texture* from, const SDL_Rect& within) {
        pushClip(within);
        copyInside(from, src, d);
        popClip();
    };
    SDL_SetTextureAlphaMod(tex, alpha);
    if (opaque && alpha < 255) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    // A picture with soft edges: its solid middle goes without blending, only the rim blends
    // (a little inside the middle's edge, where the filter reaches the rim's pixels).
    SDL_Rect in{0, 0, 0, 0};
    if (png != nullptr && src == nullptr) makeFlat(*png);
    if (png != nullptr && png->flat != nullptr && src == nullptr && alpha == 255) {
        const float kx = static_cast<float>(d.w) / static_cast<float>(png->w),
                    ky = static_cast<float>(d.h) / static_cast<float>(png->h);
        const SDL_Rect& p = png->interior;
        in.x = d.x + static_cast<int>(std::ceil(static_cast<float>(p.x) * kx + kx));
        in.y = d.y + static_cast<int>(std::ceil(static_cast<float>(p.y) * ky + ky));
        in.w = d.x + static_cast<int>(std::floor(static_cast<float>(p.x + p.w) * kx - kx)) - in.x;
        in.h = d.y + static_cast<int>(std::floor(static_cast<float>(p.y + p.h) * ky - ky)) - in.y;
    }
    if (in.w > 0 && in.h > 0) {
        copy(png->flat, in);
        const SDL_Rect rims[4] = {{d.x, d.y, d.w, in.y - d.y},
                                  {d.x, in.y + in.h, d.w, d.y + d.h - in.y - in.h},
                                  {d.x, in.y, in.x - d.x, in.h},
                                  {in.x + in.w, in.y, d.x + d.w - in.x - in.w, in.h}};
        for (const SDL_Rect& r : rims)
            if (r.w > 0 && r.h > 0) copy(tex, r);
    } else {
        copy(tex, under);
    }
    if (opaque && alpha < 255) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
}

void SdlDraw::cancelUnused() {
    // The window keeps its renderer through resizes: tiles asked for at sizes no longer drawn
    // would otherwise be made first, one size after another while a window edge is dragged.
    if (client_ == 0) return;
    for (auto& [key, t] : tiled_) {
        if (t.used >= frame_ || t.asked == 0) continue;
        SvgQueue::shared().cancel(client_, key);
        for (Tile& tile : t.tiles) tile.asked = false;
        t.asked = 0;
    }
    // Those being made or made already arrive with no one asking, and are let go.
    for (auto it = asked_.begin(); it != asked_.end();) {
        auto p = it->second.tile >= 0 ? tiled_.find(it->second.picture) : tiled_.end();
        it = p != tiled_.end() && p->second.used < frame_ ? asked_.erase(it) : std::next(it);
    }
}

void SdlDraw::evictTiles(std::uint64_t before, std::uint64_t pixelsBefore) {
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
}

void SdlDraw::beginFrame(int outW, int outH) {
    outW_ = outW;
    outH_ = outH;
    ++frame_;
    scaleX_ = outW / kContentWidth;
    scaleY_ = outH / kContentHeight;
    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
    SDL_RenderSetClipRect(r_, nullptr);
}

namespace {
std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
    h ^= v + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2);
    return h;
}

bool sameRect(const SDL_Rect& a, const SDL_Rect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

void addRect(std::vector<SDL_Rect>& out, const SDL_Rect& r) {
    if (r.w > 0 && r.h > 0) out.push_back(r);
}
}  // namespace

SDL_Rect SdlDraw::clipRect(const Group& g, const Xf& xf) {
    const Box& c = *g.clip();
    float x0 = xf.tx + c.x * xf.sx, y0 = xf.ty + c.y * xf.sy;
    return {static_cast<int>(std::floor(x0)), static_cast<int>(std::floor(y0)),
            static_cast<int>(std::ceil(c.w * xf.sx)), static_cast<int>(std::ceil(c.h * xf.sy))};
}

void SdlDraw::collect(const Group& g, const Xf& xf, std::uint64_t sig, SDL_Rect clip) {
    if (g.clip()) {
        const SDL_Rect r = clipRect(g, xf);
        SDL_Rect out;
        if (!SDL_IntersectRect(&clip, &r, &out)) return;
        clip = out;
    }
    for (const auto& c : g.children()) {
        if (!c->visible() || c->alpha() <= 0) continue;
        std::uint64_t s = mix(mix(sig, reinterpret_cast<std::uintptr_t>(c.get())), c->version());
        if (c->kind() == DisplayObject::Kind::Group) {
            Xf child{xf.tx + c->x() * xf.sx, xf.ty + c->y() * xf.sy, xf.sx * c->xScale(),
                     xf.sy * c->yScale(), xf.alpha * c->alpha()};
            collect(static_cast<const Group&>(*c), child, s, clip);
            continue;
        }
        Box b = c->bounds();
        float pad = 2;  // smooth edges and rounding
        if (c->kind() == DisplayObject::Kind::Line)
            pad += static_cast<const LineShape&>(*c).strokeWidth() * std::max(xf.sx, xf.sy);
        float x0 = xf.tx + b.x * xf.sx - pad, y0 = xf.ty + b.y * xf.sy - pad;
        float x1 = xf.tx + (b.x + b.w) * xf.sx + pad, y1 = xf.ty + (b.y + b.h) * xf.sy + pad;
        SDL_Rect r{static_cast<int>(std::floor(x0)), static_cast<int>(std::floor(y0)), 0, 0};
        r.w = static_cast<int>(std::ceil(x1)) - r.x;
        r.h = static_cast<int>(std::ceil(y1)) - r.y;
        SDL_Rect in;
        if (!SDL_IntersectRect(&clip, &r, &in)) continue;
        drawn_.push_back({c.get(), s, in});
    }
}

void SdlDraw::drawChanged(Group& stage, int outW, int outH, bool everything,
                          std::vector<SDL_Rect>& changed) {
    changed.clear();
    drawn_.clear();
    takeRasters();
    // Sharper pictures landed: they may lie under anything, so all is drawn again.
    everything |= landed_;
    landed_ = false;
    Xf root;
    root.sx = outW / kContentWidth;
    root.sy = outH / kContentHeight;
    collect(stage, root, 0, SDL_Rect{0, 0, outW, outH});
    std::sort(drawn_.begin(), drawn_.end(),
              [](const Drawn& a, const Drawn& b) { return a.o < b.o; });
    bool full = everything || !haveLast_ || outW != lastDrawnW_ || outH != lastDrawnH_;
    dirty_.clear();
    if (!full) {
        // What appeared, went, moved or changed: its old place and its new one.
        size_t i = 0, j = 0;
        while (i < lastDrawn_.size() || j < drawn_.size()) {
            if (j == drawn_.size() || (i < lastDrawn_.size() && lastDrawn_[i].o < drawn_[j].o)) {
                addRect(dirty_, lastDrawn_[i++].r);
            } else if (i == lastDrawn_.size() || drawn_[j].o < lastDrawn_[i].o) {
                addRect(dirty_, drawn_[j++].r);
            } else {
                if (lastDrawn_[i].sig != drawn_[j].sig || !sameRect(lastDrawn_[i].r, drawn_[j].r)) {
                    addRect(dirty_, lastDrawn_[i].r);
                    addRect(dirty_, drawn_[j].r);
                }
                ++i, ++j;
            }
        }
        // Overlapping or touching rectangles become one; many become their union.
        for (bool merged = true; merged;) {
            merged = false;
            for (size_t a = 0; a < dirty_.size() && !merged; ++a)
                for (size_t b = a + 1; b < dirty_.size(); ++b) {
                    SDL_Rect grown{dirty_[a].x - 4, dirty_[a].y - 4, dirty_[a].w + 8,
                                   dirty_[a].h + 8};
                    if (!SDL_HasIntersection(&grown, &dirty_[b])) continue;
                    SDL_UnionRect(&dirty_[a], &dirty_[b], &dirty_[a]);
                    dirty_[b] = dirty_.back();
                    dirty_.pop_back();
                    merged = true;
                    break;
                }
        }
        long area = 0;
        for (const auto& r : dirty_) area += static_cast<long>(r.w) * r.h;
        if (dirty_.size() > DrawTuning::kMaxChanged ||
            area * 10 > static_cast<long>(outW) * outH * DrawTuning::kFullTenths)
            full = true;
    }
    std::swap(drawn_, lastDrawn_);
    haveLast_ = true;
    lastDrawnW_ = outW;
    lastDrawnH_ = outH;
    if (full) {
        draw(stage, outW, outH);
        changed.push_back({0, 0, outW, outH});
        return;
    }
    if (dirty_.empty()) return;
    beginFrame(outW, outH);
    const SDL_Rect whole{0, 0, outW, outH};
    for (const SDL_Rect& d : dirty_) {
        SDL_Rect r;
        if (!SDL_IntersectRect(&d, &whole, &r)) continue;
        clips_.assign(1, r);
        SDL_RenderSetClipRect(r_, &r);
        pendingClear_ = true;
        clearInClip_ = true;
        drawGroup(stage, root);
        clearIfPending();
        clearInClip_ = false;
        changed.push_back(r);
    }
    clips_.clear();
    SDL_RenderSetClipRect(r_, nullptr);
    trimTextCache();
}

void SdlDraw::draw(Group& stage, int outW, int outH) {
    takeRasters();
    landed_ = false;
    beginFrame(outW, outH);
    pendingClear_ = true;  // done before the first drawing, unless an opaque picture covers all
    clips_.clear();
    Xf root;
    root.sx = scaleX_;
    root.sy = scaleY_;
    drawGroup(stage, root);
    clearIfPending();  // nothing was drawn at all
    trimTextCache();
    if (outW != lastW_ || outH != lastH_) {
        // A new size: nothing made for the old one will be drawn again.
        if (lastW_ != 0) {
            cancelUnused();
            trimUnused(frame_);
        }
        lastW_ = outW;
        lastH_ = outH;
    }
}

void SdlDraw::pushClip(SDL_Rect r) {
    if (!clips_.empty()) {
        SDL_Rect out;
        if (!SDL_IntersectRect(&clips_.back(), &r, &out)) out = {r.x, r.y, 0, 0};
        r = out;
    }
    clips_.push_back(r);
    SDL_RenderSetClipRect(r_, &r);
}

void SdlDraw::popClip() {
    clips_.pop_back();
    SDL_RenderSetClipRect(r_, clips_.empty() ? nullptr : &clips_.back());
}

bool SdlDraw::coversView(const Group& g, const SDL_Rect& view) const {
    // A kept picture that is solid from edge to edge hides everything beneath it, as long as
    // it is still what the group shows.
    if (!g.cacheAsPicture() || g.alpha() < 1) return false;
    auto it = groupPictures_.find(&g);
    if (it == groupPictures_.end() || it->second.tex == nullptr) return false;
    const GroupPicture& p = it->second;
    if (p.version != g.treeVersion()) return false;
    const SDL_Rect& in = p.interior;
    return in.x == 0 && in.y == 0 && in.w == p.w && in.h == p.h && p.at.x <= view.x &&
           p.at.y <= view.y && p.at.x + p.at.w >= view.x + view.w &&
           p.at.y + p.at.h >= view.y + view.h && p.sx == scaleX_ && p.sy == scaleY_;
}

bool SdlDraw::drawCachedGroup(const Group& g, const Xf& xf) {
    Box b = g.contentBounds();
    SDL_Rect at{static_cast<int>(std::floor(xf.tx + b.x * xf.sx)),
                static_cast<int>(std::floor(xf.ty + b.y * xf.sy)), 0, 0};
    at.w = static_cast<int>(std::ceil(xf.tx + (b.x + b.w) * xf.sx)) - at.x;
    at.h = static_cast<int>(std::ceil(xf.ty + (b.y + b.h) * xf.sy)) - at.y;
    if (at.w <= 0 || at.h <= 0 || xf.alpha < 1) return false;
    GroupPicture& pic = groupPictures_[&g];
    const bool same = pic.tex != nullptr && pic.version == g.treeVersion() && pic.sx == xf.sx &&
                      pic.sy == xf.sy && pic.at.x == at.x && pic.at.y == at.y && pic.at.w == at.w &&
                      pic.at.h == at.h;
    clearIfPending();
    if (!same) {
        if (pic.tex == nullptr || pic.w != at.w || pic.h != at.h) {
            if (pic.tex != nullptr) SDL_DestroyTexture(pic.tex);
            pic.tex = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                        at.w, at.h);
            pic.w = at.w;
            pic.h = at.h;
            if (pic.tex == nullptr) return false;
        }
        SDL_Texture* prev = SDL_GetRenderTarget(r_);
        auto savedClips = std::move(clips_);
        clips_.clear();
        const int savedW = outW_, savedH = outH_;
        SDL_SetRenderTarget(r_, pic.tex);
        SDL_RenderSetClipRect(r_, nullptr);
        SDL_SetRenderDrawColor(r_, 0, 0, 0, 0);
        SDL_RenderClear(r_);
        outW_ = at.w;
        outH_ = at.h;
        inPicture_ = true;
        picture_ = &g;
        pic.standIns.clear();
        ++picturesMade_;
        Xf inside = xf;
        inside.tx -= static_cast<float>(at.x);
        inside.ty -= static_cast<float>(at.y);
        drawGroup(g, inside);
        inPicture_ = false;
        picture_ = nullptr;
        std::vector<Uint32> px(static_cast<size_t>(at.w) * static_cast<size_t>(at.h));
        pic.interior =
            SDL_RenderReadPixels(r_, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), at.w * 4) == 0
                // SDL's blending on a target texture leaves some pixels drawn over
                // an opaque board short of full alpha: they are solid all the same.
                ? opaqueInterior(px.data(), at.w, at.h, at.w, 0x80)
                : SDL_Rect{0, 0, 0, 0};
        SDL_SetRenderTarget(r_, prev);
        outW_ = savedW;
        outH_ = savedH;
        clips_ = std::move(savedClips);
        SDL_RenderSetClipRect(r_, clips_.empty() ? nullptr : &clips_.back());
        SDL_SetTextureBlendMode(pic.tex, SDL_BLENDMODE_BLEND);
        pic.sx = xf.sx;
        pic.sy = xf.sy;
        pic.at = at;
        pic.version = g.treeVersion();
    }
    pic.used = frame_;
    if (pic.interior.w > 0)
        copyWithInterior(pic.tex, pic.interior, at);
    else
        SDL_RenderCopy(r_, pic.tex, nullptr, &at);
    return true;
}

void SdlDraw::copyWithInterior(SDL_Texture* tex, const SDL_Rect& in, const SDL_Rect& d) {
    // Big pictures with soft edges: the solid middle is a plain copy, only the rim blends.
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
    SDL_Rect mid{d.x + in.x, d.y + in.y, in.w, in.h};
    SDL_RenderCopy(r_, tex, &in, &mid);
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    const SDL_Rect rims[4] = {{0, 0, d.w, in.y},
                              {0, in.y + in.h, d.w, d.h - in.y - in.h},
                              {0, in.y, in.x, in.h},
                              {in.x + in.w, in.y, d.w - in.x - in.w, in.h}};
    for (const auto& r : rims) {
        if (r.w <= 0 || r.h <= 0) continue;
        SDL_Rect to{d.x + r.x, d.y + r.y, r.w, r.h};
        SDL_RenderCopy(r_, tex, &r, &to);
    }
}

void SdlDraw::drawGroup(const Group& g, const Xf& xf) {
    if (g.cacheAsPicture() && !inPicture_ && !g.clip() && drawCachedGroup(g, xf)) return;
    if (g.clip()) {
        const SDL_Rect r = clipRect(g, xf);
        // A clipped group wholly outside the view draws nothing: skip all of it.
        SDL_Rect view = clips_.empty() ? SDL_Rect{0, 0, outW_, outH_} : clips_.back();
        if (!SDL_HasIntersection(&r, &view)) return;
        pushClip(r);
    }
    // Whatever lies under an opaque image that covers the whole view cannot be seen: start there.
    const auto& kids = g.children();
    size_t first = 0;
    SDL_Rect view = clips_.empty() ? SDL_Rect{0, 0, outW_, outH_} : clips_.back();
    for (size_t i = kids.size(); i-- > 0;) {
        const auto& c = *kids[i];
        if (c.kind() == DisplayObject::Kind::Group && c.visible() && !inPicture_ &&
            coversView(static_cast<const Group&>(c), view)) {
            first = i;
            if (clips_.empty() || (clearInClip_ && clips_.size() == 1)) pendingClear_ = false;
            break;
        }
        if (c.kind() != DisplayObject::Kind::Image || !c.visible() || c.alpha() * xf.alpha < 1)
            continue;
        const auto& im = static_cast<const ImageObj&>(c);
        if (im.source()) continue;
        Box b = c.bounds();
        float x0 = xf.tx + b.x * xf.sx, y0 = xf.ty + b.y * xf.sy;
        if (x0 > view.x + 0.5f || y0 > view.y + 0.5f || x0 + b.w * xf.sx < view.x + view.w - 0.5f ||
            y0 + b.h * xf.sy < view.y + view.h - 0.5f)
            continue;
        Tex* t = texture(im.path());
        if (t != nullptr && t->opaque) {
            first = i;
            if (clips_.empty() || (clearInClip_ && clips_.size() == 1)) pendingClear_ = false;
            break;
        }
    }
    for (size_t i = first; i < kids.size(); ++i) {
        const auto& c = kids[i];
        if (!c->visible() || c->alpha() <= 0) continue;
        if (c->kind() == DisplayObject::Kind::Group) {
            Xf child{xf.tx + c->x() * xf.sx, xf.ty + c->y() * xf.sy, xf.sx * c->xScale(),
                     xf.sy * c->yScale(), xf.alpha * c->alpha()};
            drawGroup(static_cast<const Group&>(*c), child);
        } else {
            drawObject(*c, xf);
        }
    }
    if (g.clip()) popClip();
}

void SdlDraw::clearIfPending() {
    if (!pendingClear_) return;
    pendingClear_ = false;
    SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
    if (clearInClip_ && !clips_.empty()) {
        // SDL's clear ignores the clip: a redrawn rectangle is cleared by a fill.
        SDL_BlendMode mode;
        SDL_GetRenderDrawBlendMode(r_, &mode);
        SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
        SDL_RenderFillRect(r_, &clips_.front());
        SDL_SetRenderDrawBlendMode(r_, mode);
    } else {
        SDL_RenderClear(r_);
    }
}

void SdlDraw::drawObject(const DisplayObject& o, const Xf& xf) {
    clearIfPending();
    float alpha = xf.alpha * o.alpha();
    Box b = o.bounds();
    SDL_FRect dst{xf.tx + b.x * xf.sx, xf.ty + b.y * xf.sy, b.w * xf.sx, b.h * xf.sy};
    {
        // Skip what lies wholly outside the view (a long list scrolled out of its window).
        const SDL_Rect v = clips_.empty() ? SDL_Rect{0, 0, outW_, outH_} : clips_.back();
        const float pad = 8 * std::max(xf.sx, xf.sy);  // line caps reach past the points
        if (dst.x > v.x + v.w + pad || dst.y > v.y + v.h + pad || dst.x + dst.w < v.x - pad ||
            dst.y + dst.h < v.y - pad)
            return;
    }
    switch (o.kind()) {
        case DisplayObject::Kind::Rect: {
            const auto& r = static_cast<const RectShape&>(o);
            float kx = xf.sx * o.xScale(), ky = xf.sy * o.yScale(), rad = r.cornerRadius();
            if (rad <= 0 && r.strokeWidth() <= 0) {  // a plain rectangle: a fast fill
                SDL_Color col = toSdl(r.fill(), alpha);
                if (col.a == 0) break;
                SDL_SetRenderDrawColor(r_, col.r, col.g, col.b, col.a);
                SDL_RenderFillRectF(r_, &dst);
                break;
            }
            if (r.strokeWidth() <= 0 && toSdl(r.fill(), alpha).a == 255) {
                // Opaque and without an edge: two plain fills and a cached smooth disc in each
                // corner, far cheaper than a triangle fan (a chart has dozens of these).
                float rx = std::min(rad * kx, dst.w / 2), ry = std::min(rad * ky, dst.h / 2);
                SDL_Color col = toSdl(r.fill(), alpha);
                SDL_SetRenderDrawColor(r_, col.r, col.g, col.b, col.a);
                const SDL_FRect across{dst.x, dst.y + ry, dst.w, dst.h - 2 * ry},
                    down{dst.x + rx, dst.y, dst.w - 2 * rx, dst.h};
                SDL_RenderFillRectF(r_, &across);
                SDL_RenderFillRectF(r_, &down);
                for (float cx : {dst.x + rx, dst.x + dst.w - rx})
                    for (float cy : {dst.y + ry, dst.y + dst.h - ry}) drawDisc(cx, cy, rx, ry, col);
                break;
            }
            if (r.strokeWidth() > 0) {
                roundedRect(dst, rad * kx, rad * ky, 0, 0);
                fillPolygon(poly_, toSdl(r.stroke(), alpha));
                float in = r.strokeWidth();
                roundedRect(dst, std::max(0.f, rad - in) * kx, std::max(0.f, rad - in) * ky,
                            in * kx, in * ky);
            } else {
                roundedRect(dst, rad * kx, rad * ky, 0, 0);
            }
            fillPolygon(poly_, toSdl(r.fill(), alpha));
            break;
        }
        case DisplayObject::Kind::Circle: {
            const auto& c = static_cast<const CircleShape&>(o);
            drawDisc(dst.x + dst.w / 2, dst.y + dst.h / 2, dst.w / 2, dst.h / 2,
                     toSdl(c.fill(), alpha));
            break;
        }
        case DisplayObject::Kind::Line: {
            const auto& l = static_cast<const LineShape&>(o);
            auto& pts = pts_;
            pts.clear();
            for (auto& p : l.points())
                pts.push_back({xf.tx + (o.x() + p.x * o.xScale()) * xf.sx,
                               xf.ty + (o.y() + p.y * o.yScale()) * xf.sy});
            thickPolyline(pts, l.strokeWidth() * (xf.sx + xf.sy) / 2, toSdl(l.stroke(), alpha));
            break;
        }
        case DisplayObject::Kind::Image: {
            const auto& im = static_cast<const ImageObj&>(o);
            drawImage(im.path(), im.source() ? &*im.source() : nullptr, dst, alpha);
            break;
        }
        case DisplayObject::Kind::Text:
            drawText(static_cast<const TextObj&>(o), dst, alpha);
            break;
        case DisplayObject::Kind::Sprite: {
            const auto& s = static_cast<const Sprite&>(o);
            const SheetFrame& f = s.sheet().frames.at(static_cast<size_t>(s.frame() - 1));
            Box src{static_cast<float>(f.x), static_cast<float>(f.y), static_cast<float>(f.width),
                    static_cast<float>(f.height)};
            SDL_FRect d = dst;
            if (f.trimmed()) {
                float kx = dst.w / f.sourceWidth, ky = dst.h / f.sourceHeight;
                d = {dst.x + f.sourceX * kx, dst.y + f.sourceY * ky, f.width * kx, f.height * ky};
            }
            drawImage(s.sheet().path, &src, d, alpha);
            break;
        }
        case DisplayObject::Kind::Group:
            break;
    }
}

void SdlDraw::drawImage(const std::string& path, const Box* src, SDL_FRect dst, float alpha) {
    Tex* t = texture(path);
    if (t == nullptr) return;  // a missing image draws empty
    if (src != nullptr) {
        SDL_Rect s{static_cast<int>(src->x * t->density), static_cast<int>(src->y * t->density),
                   static_cast<int>(src->w * t->density), static_cast<int>(src->h * t->density)};
        SDL_FRect view{src->x, src->y, src->w, src->h};
        blit(t->tex, &s, t->w, t->h, t->opaque, dst, alpha, t->svg, &view, t);
    } else {
        blit(t->tex, nullptr, t->w, t->h, t->opaque, dst, alpha, t->svg, nullptr, t);
    }
}

void SdlDraw::drawText(const TextObj& t, SDL_FRect dst, float alpha) {
    if (t.text().empty()) return;
    int px = static_cast<int>(std::lround(t.size() * t.yScale() * scaleY_));
    const Font& f = t.font();
    SDL_Color c = toSdl(t.color(), 1);
    std::string key = std::to_string(static_cast<int>(f.face)) + f.name + "|" + std::to_string(px) +
                      "|" + std::to_string(c.r) + "," + std::to_string(c.g) + "," +
                      std::to_string(c.b) + "," + std::to_string(c.a) + "|" + t.text();
    auto it = texts_.find(key);
    if (it == texts_.end()) {
        TextTex tt;
        {
            SDL_Surface* s = fonts_.render(f, px, t.text(), c);
            if (s != nullptr) {
                tt.tex = SDL_CreateTextureFromSurface(r_, s);
                tt.w = s->w;
                tt.h = s->h;
                SDL_FreeSurface(s);
                SDL_SetTextureBlendMode(tt.tex, SDL_BLENDMODE_BLEND);
            }
        }
        it = texts_.emplace(key, tt).first;
    }
    it->second.used = frame_;
    if (it->second.tex == nullptr) return;
    blit(it->second.tex, nullptr, it->second.w, it->second.h, false, dst, alpha);
}

namespace {
// Drop the entries not drawn since frame `before`, destroying their textures.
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
}  // namespace

void SdlDraw::trimIdle() {
    // Tiles keep only their runs: the screen holds the picture, and a change redraws the few
    // tiles under it from them.
    trimUnused(frame_ + 1);
}

void SdlDraw::trimUnused(std::uint64_t tilePixelsBefore) {
    evictTiles(frame_, tilePixelsBefore);
    evictUnused(scaled_, frame_);
    evictTexts(frame_);
    evictUnused(groupPictures_, frame_);
    fonts_.trim();  // sizes of a window size left behind
#ifdef __GLIBC__
    malloc_trim(0);  // hand the freed pixels back to the system
#endif
}

size_t SdlDraw::cachedBytes() const {
    size_t n = 0;
    for (const auto& [_, s] : scaled_) n += static_cast<size_t>(s.w) * static_cast<size_t>(s.h) * 4;
    for (const auto& [_, t] : texts_) n += static_cast<size_t>(t.w) * static_cast<size_t>(t.h) * 4;
    for (const auto& [_, t] : groupPictures_)
        n += static_cast<size_t>(t.w) * static_cast<size_t>(t.h) * 4;
    for (const auto& [_, t] : tiled_)
        for (size_t i = 0; i < t.tiles.size(); ++i) {
            const int c = static_cast<int>(i) % t.cols, r = static_cast<int>(i) / t.cols;
            if (t.tiles[i].tex != nullptr)
                n += static_cast<size_t>(std::min(kTile, t.w - c * kTile)) *
                     static_cast<size_t>(std::min(kTile, t.h - r * kTile)) * 4;
            n += t.tiles[i].runs.size() * 4;
        }
    return n;
}

void SdlDraw::trimTextCache() {
    // Scaled copies of what has not been drawn for a few seconds go (a screen that was left).
    using T = DrawTuning;
    if (frame_ % T::kEvictEvery == 0 && frame_ > T::kUnusedAge) {
        evictUnused(scaled_, frame_ - T::kUnusedAge);
        evictUnused(groupPictures_, frame_ - T::kUnusedAge);
        evictTiles(frame_ - T::kUnusedAge, frame_ - T::kUnusedAge);
    }
    if (texts_.size() >= T::kMaxTexts && frame_ > T::kTextAge) evictTexts(frame_ - T::kTextAge);
}

void SdlDraw::evictTexts(std::uint64_t before) {
    // A scaled copy is known by its source texture's address: a text texture that goes takes
    // its copies along, or a new texture made at the same address would be shown as the old.
    std::vector<std::string> gone;
    for (const auto& [_, t] : texts_) {
        if (t.used >= before || t.tex == nullptr) continue;
        char buf[32];
        std::snprintf(buf, sizeof buf, "%p|", static_cast<void*>(t.tex));
        gone.emplace_back(buf);
    }
    if (!gone.empty())
        for (auto it = scaled_.begin(); it != scaled_.end();) {
            bool stale = false;
            for (const auto& g : gone) stale |= it->first.compare(0, g.size(), g) == 0;
            if (stale) {
                if (it->second.tex != nullptr) SDL_DestroyTexture(it->second.tex);
                it = scaled_.erase(it);
            } else {
                ++it;
            }
        }
    evictUnused(texts_, before);
}

void SdlDraw::fillPolygon(const std::vector<SDL_FPoint>& pts, SDL_Color c) {
    if (pts.size() < 3 || c.a == 0) return;
    verts_.clear();
    indices_.clear();
    for (auto& p : pts) verts_.push_back({p, c, {0, 0}});
    // Convex shapes only: a fan from the first vertex.
    for (int i = 1; i + 1 < static_cast<int>(pts.size()); ++i) {
        indices_.push_back(0);
        indices_.push_back(i);
        indices_.push_back(i + 1);
    }
    solidGeometry(c);
}

// An opaque colour is written straight into the picture: blended, the software renderer fills
// each triangle into a scratch surface the size of its bounds and blends all of that back,
// which for a long slanted line is most of a frame's work on a weak tablet. The pixels are the
// same either way.
void SdlDraw::solidGeometry(SDL_Color c) {
    SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
    if (c.a == 255) {
        SDL_GetRenderDrawBlendMode(r_, &mode);
        SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
    }
    SDL_RenderGeometry(r_, nullptr, verts_.data(), static_cast<int>(verts_.size()), indices_.data(),
                       static_cast<int>(indices_.size()));
    if (c.a == 255) SDL_SetRenderDrawBlendMode(r_, mode);
}

SDL_Texture* SdlDraw::disc(int rx, int ry, SDL_Color c) {
    rx = std::clamp(rx, 1, 1024);
    ry = std::clamp(ry, 1, 1024);
    std::uint64_t key = (static_cast<std::uint64_t>(rx) << 48) |
                        (static_cast<std::uint64_t>(ry) << 32) |
                        (static_cast<std::uint64_t>(c.r) << 24) | (c.g << 16) | (c.b << 8) | c.a;
    auto it = discs_.find(key);
    if (it != discs_.end()) return it->second;
    int w = 2 * rx + 2, h = 2 * ry + 2;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Texture* t = nullptr;
    if (s != nullptr) {
        float cx = w / 2.f, cy = h / 2.f, edge = static_cast<float>(std::min(rx, ry));
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
            for (int x = 0; x < w; ++x) {
                float dx = (x + 0.5f - cx) / rx, dy = (y + 0.5f - cy) / ry;
                float cover =
                    std::clamp((1 - std::sqrt(dx * dx + dy * dy)) * edge + 0.5f, 0.f, 1.f);
                auto a = static_cast<Uint32>(cover * c.a + 0.5f);
                row[x] = (a << 24) | (static_cast<Uint32>(c.r) << 16) |
                         (static_cast<Uint32>(c.g) << 8) | c.b;
            }
        }
        t = SDL_CreateTextureFromSurface(r_, s);
        SDL_FreeSurface(s);
        if (t != nullptr) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    }
    discs_[key] = t;
    return t;
}

void SdlDraw::drawDisc(float cx, float cy, float rx, float ry, SDL_Color c) {
    if (c.a == 0) return;
    int irx = static_cast<int>(std::lround(rx)), iry = static_cast<int>(std::lround(ry));
    SDL_Texture* t = disc(irx, iry, c);
    if (t == nullptr) return;
    SDL_Rect d{static_cast<int>(std::lround(cx)) - irx - 1,
               static_cast<int>(std::lround(cy)) - iry - 1, 2 * irx + 2, 2 * iry + 2};
    SDL_RenderCopy(r_, t, nullptr, &d);
}

// The outline of a rectangle with elliptic corners (rx, ry in pixels), inset by (ix, iy), into
// poly_.
void SdlDraw::roundedRect(const SDL_FRect& r, float rx, float ry, float ix, float iy) {
    poly_.clear();
    float x0 = r.x + ix, y0 = r.y + iy, x1 = r.x + r.w - ix, y1 = r.y + r.h - iy;
    if (rx <= 0.5f && ry <= 0.5f) {
        poly_.insert(poly_.end(), {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
        return;
    }
    const int n = 8;
    const float cs[4][3] = {{x1 - rx, y0 + ry, -kPi / 2},
                            {x1 - rx, y1 - ry, 0},
                            {x0 + rx, y1 - ry, kPi / 2},
                            {x0 + rx, y0 + ry, kPi}};
    for (auto& c : cs)
        for (int i = 0; i <= n; ++i) {
            float a = c[2] + (kPi / 2) * static_cast<float>(i) / n;
            poly_.push_back({c[0] + rx * std::cos(a), c[1] + ry * std::sin(a)});
        }
}

void SdlDraw::thickPolyline(const std::vector<SDL_FPoint>& pts, float w, SDL_Color c) {
    if (pts.size() < 2 || c.a == 0) return;
    float h = w / 2;
    verts_.clear();
    indices_.clear();
    // The software renderer visits every pixel of a triangle's bounds: a long slanted segment
    // of an opaque line is drawn piece by piece, each time clipped to the bounds of a length
    // about twice the width, which together are a small part of the whole segment's bounds.
    // The triangles stay whole, so the pixels are those of one drawing.
    int sliced = 0;
    auto addQuad = [&](SDL_FPoint a, SDL_FPoint b) {
        float dx = b.x - a.x, dy = b.y - a.y, len = std::sqrt(dx * dx + dy * dy);
        if (len < 1e-4f) return;
        float nx = -dy / len * h, ny = dx / len * h;
        int base = static_cast<int>(verts_.size());
        verts_.push_back({{a.x + nx, a.y + ny}, c, {0, 0}});
        verts_.push_back({{b.x + nx, b.y + ny}, c, {0, 0}});
        verts_.push_back({{b.x - nx, b.y - ny}, c, {0, 0}});
        verts_.push_back({{a.x - nx, a.y - ny}, c, {0, 0}});
        for (int i : {0, 1, 2, 0, 2, 3}) indices_.push_back(base + i);
        if (c.a == 255 && std::min(std::fabs(dx), std::fabs(dy)) >= 2 * std::max(2 * w, 16.f))
            ++sliced;
    };
    for (size_t i = 0; i + 1 < pts.size(); ++i) addQuad(pts[i], pts[i + 1]);
    if (sliced == 0) {
        solidGeometry(c);
    } else {
        const auto allVerts = verts_;
        for (size_t q = 0; q * 4 < allVerts.size(); ++q) {
            verts_.assign(allVerts.begin() + static_cast<long>(4 * q),
                          allVerts.begin() + static_cast<long>(4 * q + 4));
            indices_.assign({0, 1, 2, 0, 2, 3});
            const SDL_FPoint a0 = verts_[0].position, b0 = verts_[1].position,
                             a1 = verts_[3].position;
            const float dx = b0.x - a0.x, dy = b0.y - a0.y;
            const int pieces = std::clamp(
                static_cast<int>(std::min(std::fabs(dx), std::fabs(dy)) / std::max(2 * w, 16.f)), 1,
                64);
            if (c.a != 255 || pieces == 1) {
                solidGeometry(c);
                continue;
            }
            for (int k = 0; k < pieces; ++k) {
                const float t0 = static_cast<float>(k) / pieces,
                            t1 = static_cast<float>(k + 1) / pieces;
                const float xs[] = {a0.x + dx * t0, a0.x + dx * t1, a1.x + dx * t0, a1.x + dx * t1};
                const float ys[] = {a0.y + dy * t0, a0.y + dy * t1, a1.y + dy * t0, a1.y + dy * t1};
                // A pixel more each way: the renderer rounds the corners down.
                const float x0 = *std::min_element(xs, xs + 4) - 1,
                            x1 = *std::max_element(xs, xs + 4) + 1,
                            y0 = *std::min_element(ys, ys + 4) - 1,
                            y1 = *std::max_element(ys, ys + 4) + 1;
                SDL_Rect r{static_cast<int>(std::floor(x0)), static_cast<int>(std::floor(y0)), 0,
                           0};
                r.w = static_cast<int>(std::ceil(x1)) - r.x;
                r.h = static_cast<int>(std::ceil(y1)) - r.y;
                pushClip(r);
                solidGeometry(c);
                popClip();
            }
        }
    }
    // Round joins and caps; opaque lines make the overlap invisible.
    if (h >= 1)
        for (auto& p : pts) drawDisc(p.x, p.y, h, h, c);
}

}  // namespace qv
