#include "platform/sdl/sdl_draw.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <cmath>
#include <limits>

namespace qv {

SdlDraw::SdlDraw(SDL_Renderer* r, SdlFonts& fonts, std::string resourceDir)
    : r_(r), fonts_(fonts), pictures_(r, std::move(resourceDir)), painter_(r, fonts, pictures_) {}

SdlDraw::~SdlDraw() {
    for (auto& [_, t] : groupPictures_)
        if (t.tex != nullptr) SDL_DestroyTexture(t.tex);
}

Target SdlDraw::begin(int outW, int outH) {
    ++frame_;
    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
    SDL_RenderSetClipRect(r_, nullptr);
    Target t;
    t.r = r_;
    t.w = outW;
    t.h = outH;
    t.sx = outW / kContentWidth;
    t.sy = outH / kContentHeight;
    t.frame = frame_;
    return t;
}

bool SdlDraw::takeRasters() {
    pictures_.takeRasters(frame_, sharp_);
    if (sharp_.empty()) return false;
    // The kept group pictures that hold a stand-in for a picture now sharp are drawn again;
    // the others stay.
    for (auto it = groupPictures_.begin(); it != groupPictures_.end();) {
        bool stale = false;
        for (const std::string& k : it->second.standIns) stale |= sharp_.count(k) != 0;
        if (stale) {
            if (it->second.tex != nullptr) SDL_DestroyTexture(it->second.tex);
            it = groupPictures_.erase(it);
        } else {
            ++it;
        }
    }
    sharp_.clear();
    return true;
}

bool SdlDraw::release() {
    if (!pictures_.released()) return false;
    // Kept pictures drawn with stand-ins while rasters were held are made again, so that the
    // pictures in them ask for theirs.
    for (auto it = groupPictures_.begin(); it != groupPictures_.end();) {
        if (it->second.standIns.empty()) {
            ++it;
            continue;
        }
        if (it->second.tex != nullptr) SDL_DestroyTexture(it->second.tex);
        it = groupPictures_.erase(it);
    }
    return true;
}

void SdlDraw::drawChanged(Group& stage, int outW, int outH, bool everything,
                          std::vector<SDL_Rect>& changed) {
    changed.clear();
    // Sharper pictures landed, or a resize's size held and its pictures may ask for theirs:
    // they may lie under anything, so all is drawn again.
    everything |= takeRasters();
    everything |= release();
    if (!walk_.changes(stage, outW, outH, everything, dirty_)) {
        draw(stage, outW, outH);
        changed.push_back({0, 0, outW, outH});
        return;
    }
    if (dirty_.empty()) return;
    Target t = begin(outW, outH);
    Xf root;
    root.sx = t.sx;
    root.sy = t.sy;
    const SDL_Rect whole{0, 0, outW, outH};
    for (const SDL_Rect& d : dirty_) {
        SDL_Rect r;
        if (!SDL_IntersectRect(&d, &whole, &r)) continue;
        t.clips.assign(1, r);
        SDL_RenderSetClipRect(r_, &r);
        t.pendingClear = true;
        t.clearInClip = true;
        drawGroup(t, stage, root);
        t.clearIfPending();
        changed.push_back(r);
    }
    SDL_RenderSetClipRect(r_, nullptr);
    evictOld();
}

void SdlDraw::draw(Group& stage, int outW, int outH) {
    takeRasters();
    release();
    const bool resized = lastW_ != 0 && (outW != lastW_ || outH != lastH_);
    if (resized) pictures_.holdForResize();
    Target t = begin(outW, outH);
    t.pendingClear = true;  // done before the first drawing, unless an opaque picture covers all
    Xf root;
    root.sx = t.sx;
    root.sy = t.sy;
    drawGroup(t, stage, root);
    t.clearIfPending();  // nothing was drawn at all
    evictOld();
    if (outW != lastW_ || outH != lastH_) {
        // A new size: nothing made for the old one will be drawn again.
        if (lastW_ != 0) {
            pictures_.cancelUnused(frame_);
            trimUnused(frame_);
        }
        lastW_ = outW;
        lastH_ = outH;
    }
}

bool SdlDraw::coversView(const Target& t, const Group& g, const SDL_Rect& view) const {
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
           p.at.y + p.at.h >= view.y + view.h && p.sx == t.sx && p.sy == t.sy;
}

bool SdlDraw::drawCachedGroup(Target& t, const Group& g, const Xf& xf) {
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
    t.clearIfPending();
    if (!same) {
        if (pic.tex == nullptr || pic.w != at.w || pic.h != at.h) {
            if (pic.tex != nullptr) SDL_DestroyTexture(pic.tex);
            pic.tex = SDL_CreateTexture(r_, pictures_.pictureFormat(), SDL_TEXTUREACCESS_TARGET,
                                        at.w, at.h);
            pic.w = at.w;
            pic.h = at.h;
            if (pic.tex == nullptr) return false;
        }
        makePicture(t, pic, g, xf, at);
    }
    pic.used = frame_;
    if (pic.interior.w > 0)
        copyWithInterior(t, pic.tex, pic.interior, at);
    else
        SDL_RenderCopy(r_, pic.tex, nullptr, &at);
    return true;
}

void SdlDraw::makePicture(Target& t, GroupPicture& pic, const Group& g, const Xf& xf,
                          const SDL_Rect& at) {
    SDL_Texture* prev = SDL_GetRenderTarget(r_);
    SDL_SetRenderTarget(r_, pic.tex);
    SDL_RenderSetClipRect(r_, nullptr);
    SDL_SetRenderDrawColor(r_, 0, 0, 0, 0);
    SDL_RenderClear(r_);
    // The picture's own target: its size, no clips, and the stand-ins it holds noted in it.
    Target inner;
    inner.r = r_;
    inner.w = at.w;
    inner.h = at.h;
    inner.sx = t.sx;
    inner.sy = t.sy;
    inner.frame = t.frame;
    inner.inPicture = true;
    pic.standIns.clear();
    inner.standIns = &pic.standIns;
    ++picturesMade_;
    Xf inside = xf;
    inside.tx -= static_cast<float>(at.x);
    inside.ty -= static_cast<float>(at.y);
    drawGroup(inner, g, inside);
    std::vector<Uint32> px(static_cast<size_t>(at.w) * static_cast<size_t>(at.h));
    pic.interior =
        SDL_RenderReadPixels(r_, nullptr, pictures_.pictureFormat(), px.data(), at.w * 4) == 0
            // SDL's blending on a target texture leaves some pixels drawn over an opaque board
            // short of full alpha: they are solid all the same.
            ? opaqueInterior(px.data(), at.w, at.h, at.w, 0x80)
            : SDL_Rect{0, 0, 0, 0};
    SDL_SetRenderTarget(r_, prev);
    SDL_RenderSetClipRect(r_, t.clips.empty() ? nullptr : &t.clips.back());
    // The middle is copied as it is: its pixels short of full alpha are made opaque once, here,
    // so that an output that keeps alpha (the browser's canvas) stays opaque where they go.
    const SDL_Rect& in = pic.interior;
    bool short_ = false;
    for (int y = in.y; y < in.y + in.h; ++y)
        for (int x = in.x; x < in.x + in.w; ++x) {
            Uint32& p =
                px[static_cast<size_t>(y) * static_cast<size_t>(at.w) + static_cast<size_t>(x)];
            short_ |= (p >> 24) != 0xff;
            p |= 0xff000000u;
        }
    if (short_)
        SDL_UpdateTexture(pic.tex, &in,
                          px.data() + static_cast<size_t>(in.y) * static_cast<size_t>(at.w) +
                              static_cast<size_t>(in.x),
                          at.w * 4);
    SDL_SetTextureBlendMode(pic.tex, SDL_BLENDMODE_BLEND);
    pic.sx = xf.sx;
    pic.sy = xf.sy;
    pic.at = at;
    pic.version = g.treeVersion();
}

size_t SdlDraw::firstVisible(Target& t, const Group& g, const Xf& xf) {
    const auto& kids = g.children();
    const SDL_Rect view = t.view();
    // Only the clear of the whole output, or of the one rectangle drawn again, is saved.
    auto covered = [&](size_t i) {
        if (t.clips.empty() || (t.clearInClip && t.clips.size() == 1)) t.pendingClear = false;
        return i;
    };
    for (size_t i = kids.size(); i-- > 0;) {
        const auto& c = *kids[i];
        if (c.kind() == DisplayObject::Kind::Group && c.visible() && !t.inPicture &&
            coversView(t, static_cast<const Group&>(c), view))
            return covered(i);
        if (c.kind() != DisplayObject::Kind::Image || !c.visible() || c.alpha() * xf.alpha < 1)
            continue;
        const auto& im = static_cast<const ImageObj&>(c);
        if (im.source()) continue;
        Box b = c.bounds();
        float x0 = xf.tx + b.x * xf.sx, y0 = xf.ty + b.y * xf.sy;
        if (x0 > view.x + 0.5f || y0 > view.y + 0.5f || x0 + b.w * xf.sx < view.x + view.w - 0.5f ||
            y0 + b.h * xf.sy < view.y + view.h - 0.5f)
            continue;
        if (pictures_.opaque(im.path(), t)) return covered(i);
    }
    return 0;
}

void SdlDraw::drawGroup(Target& t, const Group& g, const Xf& xf) {
    if (g.cacheAsPicture() && !t.inPicture && !g.clip() && drawCachedGroup(t, g, xf)) return;
    if (g.clip()) {
        const SDL_Rect r = clipRect(g, xf);
        // A clipped group wholly outside the view draws nothing: skip all of it.
        const SDL_Rect view = t.view();
        if (!SDL_HasIntersection(&r, &view)) return;
        t.pushClip(r);
    }
    const auto& kids = g.children();
    for (size_t i = firstVisible(t, g, xf); i < kids.size(); ++i) {
        const auto& c = kids[i];
        if (!c->visible() || c->alpha() <= 0) continue;
        if (c->kind() == DisplayObject::Kind::Group)
            drawGroup(t, static_cast<const Group&>(*c), childXf(xf, *c));
        else
            drawObject(t, *c, xf);
    }
    if (g.clip()) t.popClip();
}

void SdlDraw::drawObject(Target& t, const DisplayObject& o, const Xf& xf) {
    t.clearIfPending();
    float alpha = xf.alpha * o.alpha();
    Box b = o.bounds();
    SDL_FRect dst{xf.tx + b.x * xf.sx, xf.ty + b.y * xf.sy, b.w * xf.sx, b.h * xf.sy};
    {
        // Skip what lies wholly outside the view (a long list scrolled out of its window).
        const SDL_Rect v = t.view();
        const float pad = 8 * std::max(xf.sx, xf.sy);  // line caps reach past the points
        if (dst.x > v.x + v.w + pad || dst.y > v.y + v.h + pad || dst.x + dst.w < v.x - pad ||
            dst.y + dst.h < v.y - pad)
            return;
    }
    switch (o.kind()) {
        case DisplayObject::Kind::Rect:
            painter_.rect(t, static_cast<const RectShape&>(o), xf, dst, alpha);
            break;
        case DisplayObject::Kind::Circle:
            painter_.circle(t, static_cast<const CircleShape&>(o), dst, alpha);
            break;
        case DisplayObject::Kind::Line:
            painter_.line(t, static_cast<const LineShape&>(o), xf, alpha);
            break;
        case DisplayObject::Kind::Image: {
            const auto& im = static_cast<const ImageObj&>(o);
            pictures_.draw(t, im.path(), im.source() ? &*im.source() : nullptr, dst, alpha);
            break;
        }
        case DisplayObject::Kind::Text:
            painter_.text(t, static_cast<const TextObj&>(o), dst, alpha);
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
            pictures_.draw(t, s.sheet().path, &src, d, alpha);
            break;
        }
        case DisplayObject::Kind::Group:
            break;
    }
}

void SdlDraw::trimIdle() {
    // Tiles keep only their runs: the screen holds the picture, and a change redraws the few
    // tiles under it from them.
    trimUnused(frame_ + 1);
}

void SdlDraw::trimUnused(std::uint64_t tilePixelsBefore) {
    pictures_.evict(frame_, tilePixelsBefore);
    painter_.evictTexts(frame_);
    evictUnused(groupPictures_, frame_);
    fonts_.trim();  // sizes of a window size left behind
#ifdef __GLIBC__
    malloc_trim(0);  // hand the freed pixels back to the system
#endif
}

void SdlDraw::forgetTexts() {
    painter_.evictTexts(std::numeric_limits<std::uint64_t>::max());
    evictUnused(groupPictures_, std::numeric_limits<std::uint64_t>::max());
}

void SdlDraw::evictOld() {
    // Copies of what has not been drawn for a few seconds go (a screen that was left).
    using T = DrawTuning;
    if (frame_ % T::kEvictEvery == 0 && frame_ > T::kUnusedAge) {
        pictures_.evict(frame_ - T::kUnusedAge, frame_ - T::kUnusedAge);
        evictUnused(groupPictures_, frame_ - T::kUnusedAge);
    }
    painter_.trimTexts(frame_);
}

size_t SdlDraw::cachedBytes() const {
    size_t n = pictures_.cachedBytes() + painter_.cachedBytes();
    for (const auto& [_, t] : groupPictures_)
        n += static_cast<size_t>(t.w) * static_cast<size_t>(t.h) * 4;
    return n;
}

}  // namespace qv
