#include "platform/sdl/sdl_paint.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qv {

namespace {
constexpr float kPi = 3.14159265f;
}  // namespace

SDL_Color toSdl(const Color& c, float alpha) {
    auto u = [](float f) { return static_cast<Uint8>(std::clamp(f, 0.f, 1.f) * 255.f + 0.5f); };
    return {u(c.r), u(c.g), u(c.b), u(c.a * alpha)};
}

SdlPainter::SdlPainter(SDL_Renderer* r, SdlFonts& fonts, SdlPictures& pictures)
    : r_(r), fonts_(fonts), pictures_(pictures) {}

SdlPainter::~SdlPainter() {
    for (auto& [_, t] : discs_) SDL_DestroyTexture(t);
    for (auto& [_, t] : texts_)
        if (t.tex != nullptr) SDL_DestroyTexture(t.tex);
}

void SdlPainter::fillPolygon(const std::vector<SDL_FPoint>& pts, SDL_Color c) {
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
void SdlPainter::solidGeometry(SDL_Color c) {
    SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
    if (c.a == 255) {
        SDL_GetRenderDrawBlendMode(r_, &mode);
        SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
    }
    SDL_RenderGeometry(r_, nullptr, verts_.data(), static_cast<int>(verts_.size()), indices_.data(),
                       static_cast<int>(indices_.size()));
    if (c.a == 255) SDL_SetRenderDrawBlendMode(r_, mode);
}

SDL_Texture* SdlPainter::disc(int rx, int ry, SDL_Color c) {
    rx = std::clamp(rx, 1, 1024);
    ry = std::clamp(ry, 1, 1024);
    std::uint64_t key = (static_cast<std::uint64_t>(rx) << 48) |
                        (static_cast<std::uint64_t>(ry) << 32) |
                        (static_cast<std::uint64_t>(c.r) << 24) | (c.g << 16) | (c.b << 8) | c.a;
    auto it = discs_.find(key);
    if (it != discs_.end()) return it->second;
    int w = 2 * rx + 2, h = 2 * ry + 2;
    const Uint32 format = pictures_.pictureFormat();
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format);
    SDL_Texture* t = nullptr;
    if (s != nullptr) {
        float cx = w / 2.f, cy = h / 2.f, edge = static_cast<float>(std::min(rx, ry));
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
            for (int x = 0; x < w; ++x) {
                float dx = (x + 0.5f - cx) / rx, dy = (y + 0.5f - cy) / ry;
                float cover =
                    std::clamp((1 - std::sqrt(dx * dx + dy * dy)) * edge + 0.5f, 0.f, 1.f);
                auto a = static_cast<Uint8>(cover * c.a + 0.5f);
                row[x] = packPixel(format, c.r, c.g, c.b, a);
            }
        }
        t = SDL_CreateTextureFromSurface(r_, s);
        SDL_FreeSurface(s);
        if (t != nullptr) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    }
    discs_[key] = t;
    return t;
}

void SdlPainter::drawDisc(float cx, float cy, float rx, float ry, SDL_Color c) {
    if (c.a == 0) return;
    int irx = static_cast<int>(std::lround(rx)), iry = static_cast<int>(std::lround(ry));
    SDL_Texture* t = disc(irx, iry, c);
    if (t == nullptr) return;
    SDL_Rect d{static_cast<int>(std::lround(cx)) - irx - 1,
               static_cast<int>(std::lround(cy)) - iry - 1, 2 * irx + 2, 2 * iry + 2};
    SDL_RenderCopy(r_, t, nullptr, &d);
}

void SdlPainter::roundedRect(const SDL_FRect& r, float rx, float ry, float ix, float iy) {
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

void SdlPainter::thickPolyline(Target& t, const std::vector<SDL_FPoint>& pts, float w,
                               SDL_Color c) {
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
                t.pushClip(r);
                solidGeometry(c);
                t.popClip();
            }
        }
    }
    // Round joins and caps; opaque lines make the overlap invisible.
    if (h >= 1)
        for (auto& p : pts) drawDisc(p.x, p.y, h, h, c);
}

// An opaque colour is filled in without blending: the pixels are the same, and SDL blends a fill
// into the browser's byte order through its slow general path, pixel by pixel.
void SdlPainter::fill(const SDL_FRect* rects, int count, SDL_Color c) {
    SDL_SetRenderDrawColor(r_, c.r, c.g, c.b, c.a);
    SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
    if (c.a == 255) {
        SDL_GetRenderDrawBlendMode(r_, &mode);
        SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
    }
    SDL_RenderFillRectsF(r_, rects, count);
    if (c.a == 255) SDL_SetRenderDrawBlendMode(r_, mode);
}

void SdlPainter::rect(Target&, const RectShape& r, const Xf& xf, const SDL_FRect& dst,
                      float alpha) {
    float kx = xf.sx * r.xScale(), ky = xf.sy * r.yScale(), rad = r.cornerRadius();
    if (rad <= 0 && r.strokeWidth() <= 0) {  // a plain rectangle: a fast fill
        SDL_Color col = toSdl(r.fill(), alpha);
        if (col.a == 0) return;
        fill(&dst, 1, col);
        return;
    }
    if (r.strokeWidth() <= 0 && toSdl(r.fill(), alpha).a == 255) {
        // Opaque and without an edge: two plain fills and a cached smooth disc in each corner,
        // far cheaper than a triangle fan (a chart has dozens of these).
        float rx = std::min(rad * kx, dst.w / 2), ry = std::min(rad * ky, dst.h / 2);
        SDL_Color col = toSdl(r.fill(), alpha);
        const SDL_FRect both[2] = {{dst.x, dst.y + ry, dst.w, dst.h - 2 * ry},
                                   {dst.x + rx, dst.y, dst.w - 2 * rx, dst.h}};
        fill(both, 2, col);
        for (float cx : {dst.x + rx, dst.x + dst.w - rx})
            for (float cy : {dst.y + ry, dst.y + dst.h - ry}) drawDisc(cx, cy, rx, ry, col);
        return;
    }
    if (r.strokeWidth() > 0) {
        roundedRect(dst, rad * kx, rad * ky, 0, 0);
        fillPolygon(poly_, toSdl(r.stroke(), alpha));
        float in = r.strokeWidth();
        roundedRect(dst, std::max(0.f, rad - in) * kx, std::max(0.f, rad - in) * ky, in * kx,
                    in * ky);
    } else {
        roundedRect(dst, rad * kx, rad * ky, 0, 0);
    }
    fillPolygon(poly_, toSdl(r.fill(), alpha));
}

void SdlPainter::circle(Target&, const CircleShape& c, const SDL_FRect& dst, float alpha) {
    drawDisc(dst.x + dst.w / 2, dst.y + dst.h / 2, dst.w / 2, dst.h / 2, toSdl(c.fill(), alpha));
}

void SdlPainter::line(Target& t, const LineShape& l, const Xf& xf, float alpha) {
    pts_.clear();
    for (auto& p : l.points())
        pts_.push_back({xf.tx + (l.x() + p.x * l.xScale()) * xf.sx,
                        xf.ty + (l.y() + p.y * l.yScale()) * xf.sy});
    thickPolyline(t, pts_, l.strokeWidth() * (xf.sx + xf.sy) / 2, toSdl(l.stroke(), alpha));
}

void SdlPainter::text(Target& t, const TextObj& text, SDL_FRect dst, float alpha) {
    if (text.text().empty()) return;
    int px = static_cast<int>(std::lround(text.size() * text.yScale() * t.sy));
    const Font& f = text.font();
    SDL_Color c = toSdl(text.color(), 1);
    std::string key = std::to_string(static_cast<int>(f.face)) + f.name + "|" + std::to_string(px) +
                      "|" + std::to_string(c.r) + "," + std::to_string(c.g) + "," +
                      std::to_string(c.b) + "," + std::to_string(c.a) + "|" + text.text();
    auto it = texts_.find(key);
    if (it == texts_.end()) {
        TextTex tt;
        SDL_Surface* s = fonts_.render(f, px, text.text(), c, &tt.line);
        // Kept in the pictures' format (converted once, here), so that each copy is a plain
        // blend. The surface's own format is not read: SDL shares that record with the
        // rasters being made on another thread, and guards it where only SDL can see.
        if (s != nullptr && SdlFonts::kFormat != pictures_.pictureFormat()) {
            SDL_Surface* in = SDL_ConvertSurfaceFormat(s, pictures_.pictureFormat(), 0);
            SDL_FreeSurface(s);
            s = in;
        }
        if (s != nullptr) {
            tt.tex = SDL_CreateTextureFromSurface(r_, s);
            tt.w = s->w;
            tt.h = s->h;
            SDL_FreeSurface(s);
            SDL_SetTextureBlendMode(tt.tex, SDL_BLENDMODE_BLEND);
        }
        it = texts_.emplace(key, tt).first;
    }
    it->second.used = t.frame;
    const TextTex& tt = it->second;
    if (tt.tex == nullptr) return;
    // A picture taller than the measured line (a fallback font's, reaching above and below it)
    // keeps its shape: its line on the box, the rest above and below.
    if (tt.line.height > 0 && tt.h != tt.line.height) {
        const float k = dst.h / static_cast<float>(tt.line.height);
        dst.y -= static_cast<float>(tt.line.top) * k;
        dst.h = static_cast<float>(tt.h) * k;
    }
    pictures_.copy(t, tt.tex, tt.w, tt.h, dst, alpha);
}

void SdlPainter::evictTexts(std::uint64_t before) {
    // A text texture that goes takes its scaled copies along, or a new texture made at the same
    // address would be shown as the old.
    std::vector<SDL_Texture*> gone;
    for (auto it = texts_.begin(); it != texts_.end();) {
        if (it->second.used >= before) {
            ++it;
            continue;
        }
        if (it->second.tex != nullptr) gone.push_back(it->second.tex);
        it = texts_.erase(it);
    }
    pictures_.forgetCopiesOf(gone);
    for (SDL_Texture* t : gone) SDL_DestroyTexture(t);
}

void SdlPainter::trimTexts(std::uint64_t frame) {
    using T = DrawTuning;
    if (texts_.size() >= T::kMaxTexts && frame > T::kTextAge) evictTexts(frame - T::kTextAge);
}

size_t SdlPainter::cachedBytes() const {
    size_t n = 0;
    for (const auto& [_, t] : texts_) n += static_cast<size_t>(t.w) * static_cast<size_t>(t.h) * 4;
    return n;
}

}  // namespace qv
