/*
 * Draws a synthetic frame straight through SDL, from counts of lines, circles and texts instead of
 * a real scene, as a cost to compare the game's own drawing with. The constructor loads the
 * background and the label font, addWords queues extra strings, and draw paints background,
 * shapes, labels and words in that order. Text textures are made on the first draw that needs them
 * and then kept, so one draw before timing leaves later ones with the same counts only copying.
 * The renderer is borrowed and must outlive this object, whose textures belong to it.
 */
#include "floor.h"

#include <SDL_image.h>

#include <cmath>

FloorDraw::FloorDraw(SDL_Renderer* r, const std::string& dir) : r_(r), dir_(dir) {
    image_ = IMG_LoadTexture(r, (dir + "/images/mainBg@2x.png").c_str());
    if (TTF_WasInit() == 0) TTF_Init();
    font_ = TTF_OpenFont((dir + "/fonts/LiberationSans-Regular.ttf").c_str(), 28);
}

// Words with the same file and size share one open font. The right-to-left settings are applied
// only when that font is opened, so the first call for a key decides them. If opening fails
// nothing is queued, and a later call tries again.
void FloorDraw::addWords(const std::string& file, int px, const std::string& text, bool rtl) {
    const std::string key = file + " " + std::to_string(px);
    TTF_Font* f = nullptr;
    for (const auto& [k, open] : wordFonts_)
        if (k == key) f = open;
    if (f == nullptr) {
        f = TTF_OpenFont((dir_ + "/" + file).c_str(), px);
        if (f == nullptr) return;
        if (rtl) {
            TTF_SetFontDirection(f, TTF_DIRECTION_RTL);
            TTF_SetFontScriptName(f, "Arab");
        }
        wordFonts_.push_back({key, f});
    }
    words_.push_back({f, text});
}

FloorDraw::~FloorDraw() {
    for (auto& w : words_)
        if (w.texture != nullptr) SDL_DestroyTexture(w.texture);
    // Fonts are closed through this list, not through words_, because several words may point to
    // the same font.
    for (auto& [_, f] : wordFonts_) TTF_CloseFont(f);
    for (auto* t : texts_) SDL_DestroyTexture(t);
    if (image_ != nullptr) SDL_DestroyTexture(image_);
    if (font_ != nullptr) TTF_CloseFont(font_);
}

void FloorDraw::draw(const FloorCounts& n, int w, int h) {
    SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
    SDL_RenderClear(r_);
    SDL_RenderCopy(r_, image_, nullptr, nullptr);
    const SDL_Color black{0, 0, 0, 255};
    // Clearing keeps the vectors' capacity, so later frames of the same size refill them without
    // allocating.
    v_.clear();
    i_.clear();
    // Positions are laid out on a 480 x 320 grid and scaled per axis. Strokes use the mean scale:
    // at 1920 x 1080 sx is 4 and sy 3.375, so half is about 5.5 pixels.
    float sx = w / 480.f, sy = h / 320.f, half = 1.5f * (sx + sy) / 2;
    auto disc = [&](float cx, float cy, float rx, float ry) {
        int base = static_cast<int>(v_.size()), seg = 24;
        v_.push_back({{cx, cy}, black, {0, 0}});
        for (int k = 0; k < seg; ++k) {
            float a = 6.2831853f * k / seg;
            v_.push_back({{cx + rx * std::cos(a), cy + ry * std::sin(a)}, black, {0, 0}});
        }
        // A fan of 24 triangles around the centre vertex; the modulo joins the last rim point back
        // to the first.
        for (int k = 0; k < seg; ++k)
            i_.insert(i_.end(), {base, base + 1 + k, base + 1 + (k + 1) % seg});
    };
    for (int k = 0; k < n.lines; ++k) {
        float x0 = (20 + (k * 37) % 440) * sx, y0 = (20 + (k * 53) % 280) * sy, x1 = x0 + 48 * sx,
              y1 = y0 + 53 * sy;
        // (nx, ny) is the line's normal, half a stroke long. The fixed 48 by 53 offset keeps len
        // above zero.
        float dx = x1 - x0, dy = y1 - y0, len = std::sqrt(dx * dx + dy * dy), nx = -dy / len * half,
              ny = dx / len * half;
        int base = static_cast<int>(v_.size());
        v_.push_back({{x0 + nx, y0 + ny}, black, {0, 0}});
        v_.push_back({{x1 + nx, y1 + ny}, black, {0, 0}});
        v_.push_back({{x1 - nx, y1 - ny}, black, {0, 0}});
        v_.push_back({{x0 - nx, y0 - ny}, black, {0, 0}});
        i_.insert(i_.end(), {base, base + 1, base + 2, base + 0, base + 2, base + 3});
        disc(x0, y0, half, half);
        disc(x1, y1, half, half);
    }
    // Circle 10 lands at grid point (64, 106): 480 % 440 + 24 across, one row of 53 down.
    for (int k = 0; k < n.circles; ++k)
        disc((24 + (k * 48) % 440) * sx, (53 + (k / 9) * 53 % 260) * sy, 8 * sx, 8 * sy);
    // Lines, caps and circles go out in one call, which needs every index to be relative to the
    // shared vertex list.
    if (!v_.empty())
        SDL_RenderGeometry(r_, nullptr, v_.data(), static_cast<int>(v_.size()), i_.data(),
                           static_cast<int>(i_.size()));
    while (static_cast<int>(texts_.size()) < n.texts && font_ != nullptr) {
        SDL_Surface* s =
            TTF_RenderUTF8_Blended(font_, ("Text " + std::to_string(texts_.size())).c_str(), black);
        texts_.push_back(SDL_CreateTextureFromSurface(r_, s));
        SDL_FreeSurface(s);
    }
    // Bounded by the cache as well, since it stays empty when the font did not open. The size is
    // halved because the font is opened at 28, twice its size on the grid.
    for (int k = 0; k < n.texts && k < static_cast<int>(texts_.size()); ++k) {
        int tw = 0, th = 0;
        SDL_QueryTexture(texts_[static_cast<size_t>(k)], nullptr, nullptr, &tw, &th);
        SDL_Rect d{static_cast<int>((10 + (k * 61) % 400) * sx),
                   static_cast<int>((10 + (k * 17) % 300) * sy), static_cast<int>(tw * sx / 2),
                   static_cast<int>(th * sy / 2)};
        SDL_RenderCopy(r_, texts_[static_cast<size_t>(k)], nullptr, &d);
    }
    int y = 10;
    for (auto& wd : words_) {
        if (wd.texture == nullptr) {
            SDL_Surface* s = TTF_RenderUTF8_Blended(wd.font, wd.text.c_str(), black);
            // A word that fails to render takes up no row and is tried again at the next draw.
            if (s == nullptr) continue;
            wd.texture = SDL_CreateTextureFromSurface(r_, s);
            SDL_FreeSurface(s);
        }
        int tw = 0, th = 0;
        SDL_QueryTexture(wd.texture, nullptr, nullptr, &tw, &th);
        // Words keep their pixel size whatever the window, centred and stacked with 10 pixels
        // between them.
        SDL_Rect d{(w - tw) / 2, y, tw, th};
        SDL_RenderCopy(r_, wd.texture, nullptr, &d);
        y += th + 10;
    }
}
