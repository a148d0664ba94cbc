#include "platform/sdl/sdl_target.h"

#include <algorithm>
#include <cmath>

namespace qv {

// The largest centred rectangle of fully opaque pixels, grown from the centre row and column and
// then checked whole; empty when the picture is not opaque there.
SDL_Rect opaqueInterior(const Uint32* px, int w, int h, int pitchPx, Uint32 minAlpha) {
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

SDL_Rect clipRect(const Group& g, const Xf& xf) {
    const Box& c = *g.clip();
    float x0 = xf.tx + c.x * xf.sx, y0 = xf.ty + c.y * xf.sy;
    return {static_cast<int>(std::floor(x0)), static_cast<int>(std::floor(y0)),
            static_cast<int>(std::ceil(c.w * xf.sx)), static_cast<int>(std::ceil(c.h * xf.sy))};
}

void Target::pushClip(SDL_Rect c) {
    if (!clips.empty()) {
        SDL_Rect out;
        if (!SDL_IntersectRect(&clips.back(), &c, &out)) out = {c.x, c.y, 0, 0};
        c = out;
    }
    clips.push_back(c);
    SDL_RenderSetClipRect(r, &c);
}

void Target::popClip() {
    clips.pop_back();
    SDL_RenderSetClipRect(r, clips.empty() ? nullptr : &clips.back());
}

void Target::clearIfPending() {
    if (!pendingClear) return;
    pendingClear = false;
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    if (clearInClip && !clips.empty()) {
        // SDL's clear ignores the clip: a redrawn rectangle is cleared by a fill.
        SDL_BlendMode mode;
        SDL_GetRenderDrawBlendMode(r, &mode);
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
        SDL_RenderFillRect(r, &clips.front());
        SDL_SetRenderDrawBlendMode(r, mode);
    } else {
        SDL_RenderClear(r);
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

Uint32 pictureFormatFor(Uint32 outputFormat) {
    return outputFormat == SDL_PIXELFORMAT_ABGR8888 || outputFormat == SDL_PIXELFORMAT_XBGR8888
               ? static_cast<Uint32>(SDL_PIXELFORMAT_ABGR8888)
               : static_cast<Uint32>(SDL_PIXELFORMAT_ARGB8888);
}

Uint32 packPixel(Uint32 format, Uint8 r, Uint8 g, Uint8 b, Uint8 a) {
    const Uint32 rb = pictureFormatFor(format) == SDL_PIXELFORMAT_ABGR8888
                          ? (static_cast<Uint32>(b) << 16) | r
                          : (static_cast<Uint32>(r) << 16) | b;
    return (static_cast<Uint32>(a) << 24) | rb | (static_cast<Uint32>(g) << 8);
}

void copyInside(const Target& t, SDL_Texture* tex, const SDL_Rect* src, const SDL_Rect& d) {
    // SDL's software renderer makes a copy that reaches past the output's edge through a
    // picture of its full size: a board that runs off the bottom of a 4K screen took 20 ms,
    // however little of it was drawn. Cropped here, it goes the direct way.
    if (d.x >= 0 && d.y >= 0 && d.x + d.w <= t.w && d.y + d.h <= t.h) {
        SDL_RenderCopy(t.r, tex, src, &d);
        return;
    }
    SDL_Rect s{0, 0, 0, 0};
    if (src != nullptr)
        s = *src;
    else
        SDL_QueryTexture(tex, nullptr, nullptr, &s.w, &s.h);
    Span xs[3], ys[3];
    const int nx = cropAxis(s.x, s.w, d.x, d.w, 0, t.w, xs),
              ny = cropAxis(s.y, s.h, d.y, d.h, 0, t.h, ys);
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const SDL_Rect from{xs[i].s0, ys[j].s0, xs[i].s1 - xs[i].s0, ys[j].s1 - ys[j].s0},
                to{xs[i].d0, ys[j].d0, xs[i].d1 - xs[i].d0, ys[j].d1 - ys[j].d0};
            SDL_RenderCopy(t.r, tex, &from, &to);
        }
}

void copyWithInterior(const Target& t, SDL_Texture* tex, const SDL_Rect& in, const SDL_Rect& d) {
    // Big pictures with soft edges: the solid middle is a plain copy, only the rim blends.
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
    SDL_Rect mid{d.x + in.x, d.y + in.y, in.w, in.h};
    SDL_RenderCopy(t.r, tex, &in, &mid);
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    const SDL_Rect rims[4] = {{0, 0, d.w, in.y},
                              {0, in.y + in.h, d.w, d.h - in.y - in.h},
                              {0, in.y, in.x, in.h},
                              {in.x + in.w, in.y, d.w - in.x - in.w, in.h}};
    for (const auto& r : rims) {
        if (r.w <= 0 || r.h <= 0) continue;
        SDL_Rect to{d.x + r.x, d.y + r.y, r.w, r.h};
        SDL_RenderCopy(t.r, tex, &r, &to);
    }
}

}  // namespace qv
