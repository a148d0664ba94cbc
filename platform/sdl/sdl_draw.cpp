#include "platform/sdl/sdl_draw.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <iostream>

#include "platform/files.h"

namespace qv {

namespace {

SDL_Color toSdl(const Color& c, float alpha) {
    auto u = [](float f) { return static_cast<Uint8>(std::clamp(f, 0.f, 1.f) * 255.f + 0.5f); };
    return {u(c.r), u(c.g), u(c.b), u(c.a * alpha)};
}

constexpr float kPi = 3.14159265f;

}  // namespace

SdlFonts::SdlFonts(std::string resourceDir) : dir_(std::move(resourceDir)) {
    if (TTF_WasInit() == 0) TTF_Init();
}

SdlFonts::~SdlFonts() {
    for (auto& [_, f] : open_)
        if (f != nullptr) TTF_CloseFont(f);
}

std::string SdlFonts::file(const Font& font) const {
    if (font.face == FontFace::Bold) return "fonts/LiberationSans-Bold.ttf";
    if (font.face == FontFace::Named) {
        if (font.name == "appleberry") return "fonts/ComicNeue-Bold.otf";
        if (font.name == "Helvetica-Bold") return "fonts/LiberationSans-Bold.ttf";
    }
    return "fonts/LiberationSans-Regular.ttf";  // the regular face and "Helvetica"
}

TTF_Font* SdlFonts::get(const Font& font, int px) {
    px = std::max(px, 1);
    std::string f = file(font);
    auto key = std::make_pair(f, px);
    auto it = open_.find(key);
    if (it != open_.end()) return it->second;
    TTF_Font* tf = TTF_OpenFont(Files::join(dir_, f).c_str(), px);
    if (tf == nullptr && reported_.insert(f).second)
        std::cerr << "font missing: " << Files::join(dir_, f) << " (" << TTF_GetError() << ")\n";
    open_[key] = tf;
    return tf;
}

TextSize SdlFonts::measure(const Font& font, float size, const std::string& text) {
    // Measured at a large pixel size and scaled down, so widths do not depend on hinting at
    // small sizes.
    constexpr int kRef = 64;
    TTF_Font* f = get(font, kRef);
    if (f == nullptr) return {0, size * 1.2f};
    int w = 0, h = 0;
    if (!text.empty()) TTF_SizeUTF8(f, text.c_str(), &w, &h);
    h = TTF_FontHeight(f);
    float k = size / kRef;
    return {w * k, h * k};
}

SdlDraw::SdlDraw(SDL_Renderer* r, SdlFonts& fonts, std::string resourceDir)
    : r_(r), fonts_(fonts), dir_(std::move(resourceDir)) {}

SdlDraw::~SdlDraw() {
    for (auto& [_, t] : textures_)
        if (t.tex != nullptr) SDL_DestroyTexture(t.tex);
    for (auto& [_, t] : texts_)
        if (t.tex != nullptr) SDL_DestroyTexture(t.tex);
}

SdlDraw::Tex* SdlDraw::texture(const std::string& path) {
    // Large windows use the double-density art where it exists.
    bool hi = std::max(scaleX_, scaleY_) > 1.5f;
    std::string key = hi ? path + "@2x" : path;
    auto it = textures_.find(key);
    if (it != textures_.end()) return it->second.tex != nullptr ? &it->second : nullptr;
    Tex t;
    if (hi) {
        std::string p2 = path;
        auto dot = p2.rfind('.');
        if (dot != std::string::npos) p2.insert(dot, "@2x");
        if (Files::exists(Files::join(dir_, p2))) {
            t.tex = IMG_LoadTexture(r_, Files::join(dir_, p2).c_str());
            t.density = 2;
        }
    }
    if (t.tex == nullptr) {
        t.tex = IMG_LoadTexture(r_, Files::join(dir_, path).c_str());
        t.density = 1;
    }
    if (t.tex == nullptr) {
        static std::set<std::string> reported;  // once per process, however many renderers
        if (reported.insert(path).second)
            std::cerr << "image missing: " << Files::join(dir_, path) << " (" << IMG_GetError()
                      << ")\n";
    } else {
        SDL_QueryTexture(t.tex, nullptr, nullptr, &t.w, &t.h);
        SDL_SetTextureBlendMode(t.tex, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t.tex, SDL_ScaleModeLinear);
    }
    auto& slot = textures_[key];
    slot = t;
    return slot.tex != nullptr ? &slot : nullptr;
}

void SdlDraw::draw(Group& stage, int outW, int outH) {
    ++frame_;
    scaleX_ = outW / 480.f;
    scaleY_ = outH / 320.f;
    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
    SDL_RenderSetClipRect(r_, nullptr);
    SDL_RenderClear(r_);
    clips_.clear();
    Xf root;
    root.sx = scaleX_;
    root.sy = scaleY_;
    drawGroup(stage, root);
    stage.clearDirty();
    trimTextCache();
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

void SdlDraw::drawGroup(const Group& g, const Xf& xf) {
    if (g.clip()) {
        const Box& c = *g.clip();
        float x0 = xf.tx + c.x * xf.sx, y0 = xf.ty + c.y * xf.sy;
        SDL_Rect r{static_cast<int>(std::floor(x0)), static_cast<int>(std::floor(y0)),
                   static_cast<int>(std::ceil(c.w * xf.sx)),
                   static_cast<int>(std::ceil(c.h * xf.sy))};
        pushClip(r);
    }
    for (const auto& c : g.children()) {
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

void SdlDraw::drawObject(const DisplayObject& o, const Xf& xf) {
    float alpha = xf.alpha * o.alpha();
    Box b = o.bounds();
    SDL_FRect dst{xf.tx + b.x * xf.sx, xf.ty + b.y * xf.sy, b.w * xf.sx, b.h * xf.sy};
    switch (o.kind()) {
        case DisplayObject::Kind::Rect: {
            const auto& r = static_cast<const RectShape&>(o);
            float rad = r.cornerRadius();
            auto poly = [&](float inset) {
                std::vector<SDL_FPoint> pts;
                float rx = std::max(0.f, rad - inset) * xf.sx * o.xScale();
                float ry = std::max(0.f, rad - inset) * xf.sy * o.yScale();
                float ix = inset * xf.sx * o.xScale(), iy = inset * xf.sy * o.yScale();
                float x0 = dst.x + ix, y0 = dst.y + iy, x1 = dst.x + dst.w - ix,
                      y1 = dst.y + dst.h - iy;
                if (rx <= 0.5f && ry <= 0.5f)
                    return std::vector<SDL_FPoint>{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
                const int n = 8;
                struct C {
                    float cx, cy, a0;
                } cs[4] = {{x1 - rx, y0 + ry, -kPi / 2},
                           {x1 - rx, y1 - ry, 0},
                           {x0 + rx, y1 - ry, kPi / 2},
                           {x0 + rx, y0 + ry, kPi}};
                for (auto& c : cs)
                    for (int i = 0; i <= n; ++i) {
                        float a = c.a0 + (kPi / 2) * i / n;
                        pts.push_back({c.cx + rx * std::cos(a), c.cy + ry * std::sin(a)});
                    }
                return pts;
            };
            if (r.strokeWidth() > 0) {
                fillPolygon(poly(0), toSdl(r.stroke(), alpha));
                fillPolygon(poly(r.strokeWidth()), toSdl(r.fill(), alpha));
            } else {
                fillPolygon(poly(0), toSdl(r.fill(), alpha));
            }
            break;
        }
        case DisplayObject::Kind::Circle: {
            const auto& c = static_cast<const CircleShape&>(o);
            fillEllipse(dst.x + dst.w / 2, dst.y + dst.h / 2, dst.w / 2, dst.h / 2,
                        toSdl(c.fill(), alpha));
            break;
        }
        case DisplayObject::Kind::Line: {
            const auto& l = static_cast<const LineShape&>(o);
            std::vector<SDL_FPoint> pts;
            pts.reserve(l.points().size());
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
    SDL_SetTextureAlphaMod(t->tex, static_cast<Uint8>(std::clamp(alpha, 0.f, 1.f) * 255));
    if (src != nullptr) {
        SDL_Rect s{static_cast<int>(src->x * t->density), static_cast<int>(src->y * t->density),
                   static_cast<int>(src->w * t->density), static_cast<int>(src->h * t->density)};
        SDL_RenderCopyF(r_, t->tex, &s, &dst);
    } else {
        SDL_RenderCopyF(r_, t->tex, nullptr, &dst);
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
        if (TTF_Font* font = fonts_.get(f, px)) {
            SDL_Surface* s = TTF_RenderUTF8_Blended(font, t.text().c_str(), c);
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
    SDL_SetTextureAlphaMod(it->second.tex, static_cast<Uint8>(std::clamp(alpha, 0.f, 1.f) * 255));
    SDL_RenderCopyF(r_, it->second.tex, nullptr, &dst);
}

void SdlDraw::trimTextCache() {
    if (texts_.size() < 600) return;
    for (auto it = texts_.begin(); it != texts_.end();) {
        if (it->second.used + 2 < frame_) {
            if (it->second.tex != nullptr) SDL_DestroyTexture(it->second.tex);
            it = texts_.erase(it);
        } else {
            ++it;
        }
    }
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
    SDL_RenderGeometry(r_, nullptr, verts_.data(), static_cast<int>(verts_.size()), indices_.data(),
                       static_cast<int>(indices_.size()));
}

void SdlDraw::fillEllipse(float cx, float cy, float rx, float ry, SDL_Color c) {
    int n = std::clamp(static_cast<int>(std::max(rx, ry) * 1.5f), 12, 96);
    std::vector<SDL_FPoint> pts;
    pts.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        float a = 2 * kPi * i / n;
        pts.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
    }
    fillPolygon(pts, c);
}

void SdlDraw::thickPolyline(const std::vector<SDL_FPoint>& pts, float w, SDL_Color c) {
    if (pts.size() < 2 || c.a == 0) return;
    float h = w / 2;
    verts_.clear();
    indices_.clear();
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
    };
    auto addDisc = [&](SDL_FPoint p) {
        int n = std::clamp(static_cast<int>(h * 2), 8, 32);
        int centre = static_cast<int>(verts_.size());
        verts_.push_back({p, c, {0, 0}});
        for (int i = 0; i < n; ++i) {
            float a = 2 * kPi * i / n;
            verts_.push_back({{p.x + h * std::cos(a), p.y + h * std::sin(a)}, c, {0, 0}});
        }
        for (int i = 0; i < n; ++i) {
            indices_.push_back(centre);
            indices_.push_back(centre + 1 + i);
            indices_.push_back(centre + 1 + (i + 1) % n);
        }
    };
    for (size_t i = 0; i + 1 < pts.size(); ++i) addQuad(pts[i], pts[i + 1]);
    // Round joins and caps; opaque lines make the overlap invisible.
    for (auto& p : pts) addDisc(p);
    SDL_RenderGeometry(r_, nullptr, verts_.data(), static_cast<int>(verts_.size()), indices_.data(),
                       static_cast<int>(indices_.size()));
}

}  // namespace qv
