/*
 * Works out which rectangles of the output must be drawn again by comparing this frame's visible
 * leaves with those of the last call. The tree is flattened into a list of leaf, signature and
 * clipped pixel rectangle, which is sorted by address, compared with the kept list and reduced to
 * a few merged rectangles. The list then becomes the one the next call compares with.
 */
#include "platform/sdl/sdl_walk.h"

#include <algorithm>
#include <cmath>

namespace qv {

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

void TreeWalk::collect(const Group& g, const Xf& xf, std::uint64_t sig, SDL_Rect clip) {
    if (g.clip()) {
        const SDL_Rect r = clipRect(g, xf);
        SDL_Rect out;
        if (!SDL_IntersectRect(&clip, &r, &out)) return;
        clip = out;
    }
    for (const auto& c : g.children()) {
        // Something hidden or fully transparent is left out of the list, so the comparison sees it
        // as gone and dirties the place it last had.
        if (!c->visible() || c->alpha() <= 0) continue;
        // A group's signature is the seed for its children's, so a new version on a group changes
        // the signature of every leaf below it.
        std::uint64_t s = mix(mix(sig, reinterpret_cast<std::uintptr_t>(c.get())), c->version());
        if (c->kind() == DisplayObject::Kind::Group) {
            collect(static_cast<const Group&>(*c), childXf(xf, *c), s, clip);
            continue;
        }
        Box b = c->bounds();
        float pad = 2;  // smooth edges and rounding
        if (c->kind() == DisplayObject::Kind::Line)
            pad += static_cast<const LineShape&>(*c).strokeWidth() * std::max(xf.sx, xf.sy);
        // A text in another script may be drawn reaching above and below its measured line
        // (Arabic's font is taller than the game's own).
        float padY = pad;
        if (c->kind() == DisplayObject::Kind::Text) padY += b.h * xf.sy / 2;
        float x0 = xf.tx + b.x * xf.sx - pad, y0 = xf.ty + b.y * xf.sy - padY;
        float x1 = xf.tx + (b.x + b.w) * xf.sx + pad, y1 = xf.ty + (b.y + b.h) * xf.sy + padY;
        // Rounded outwards so that partly covered pixels count: edges at 10.3 and 20.2 give x 10
        // and width 11.
        SDL_Rect r{static_cast<int>(std::floor(x0)), static_cast<int>(std::floor(y0)), 0, 0};
        r.w = static_cast<int>(std::ceil(x1)) - r.x;
        r.h = static_cast<int>(std::ceil(y1)) - r.y;
        SDL_Rect in;
        if (!SDL_IntersectRect(&clip, &r, &in)) continue;
        drawn_.push_back({c.get(), s, in});
    }
}

// Walks both lists in step, so both must be sorted by address. Old pointers are only compared,
// never followed, so their objects may already be gone.
void TreeWalk::diff(std::vector<SDL_Rect>& dirty) const {
    size_t i = 0, j = 0;
    while (i < lastDrawn_.size() || j < drawn_.size()) {
        if (j == drawn_.size() || (i < lastDrawn_.size() && lastDrawn_[i].o < drawn_[j].o)) {
            addRect(dirty, lastDrawn_[i++].r);
        } else if (i == lastDrawn_.size() || drawn_[j].o < lastDrawn_[i].o) {
            addRect(dirty, drawn_[j++].r);
        } else {
            if (lastDrawn_[i].sig != drawn_[j].sig || !sameRect(lastDrawn_[i].r, drawn_[j].r)) {
                // The old place must be redrawn to uncover what lay beneath, the new one to show
                // the leaf.
                addRect(dirty, lastDrawn_[i].r);
                addRect(dirty, drawn_[j].r);
            }
            ++i, ++j;
        }
    }
}

void TreeWalk::merge(std::vector<SDL_Rect>& dirty) {
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t a = 0; a < dirty.size() && !merged; ++a)
            for (size_t b = a + 1; b < dirty.size(); ++b) {
                SDL_Rect grown{dirty[a].x - 4, dirty[a].y - 4, dirty[a].w + 8, dirty[a].h + 8};
                if (!SDL_HasIntersection(&grown, &dirty[b])) continue;
                SDL_UnionRect(&dirty[a], &dirty[b], &dirty[a]);
                // Order doesn't matter, so the last entry fills the gap. The search then restarts,
                // as the grown union may now reach rectangles already passed over.
                dirty[b] = dirty.back();
                dirty.pop_back();
                merged = true;
                break;
            }
    }
}

// False means the whole output is to be drawn, and dirty is then not to be relied on; true with
// dirty empty means nothing changed.
bool TreeWalk::changes(const Group& stage, int w, int h, bool everything,
                       std::vector<SDL_Rect>& dirty) {
    dirty.clear();
    drawn_.clear();
    Xf root;
    root.sx = w / kContentWidth;
    root.sy = h / kContentHeight;
    collect(stage, root, 0, SDL_Rect{0, 0, w, h});
    std::sort(drawn_.begin(), drawn_.end(),
              [](const Drawn& a, const Drawn& b) { return a.o < b.o; });
    bool full = everything || !haveLast_ || w != lastW_ || h != lastH_;
    if (!full) {
        diff(dirty);
        merge(dirty);
        long area = 0;
        for (const auto& r : dirty) area += static_cast<long>(r.w) * r.h;
        if (dirty.size() > DrawTuning::kMaxChanged ||
            area * 10 > static_cast<long>(w) * h * DrawTuning::kFullTenths)
            full = true;
    }
    std::swap(drawn_, lastDrawn_);
    haveLast_ = true;
    lastW_ = w;
    lastH_ = h;
    return !full;
}

}  // namespace qv
