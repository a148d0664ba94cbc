// Painting: shapes (rectangles square or rounded, discs, thick lines) and text, each drawn into
// the target it is handed. Smooth discs are made once per size and colour, texts once per
// face, size, colour and string, and copied after.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/display.h"
#include "platform/sdl/sdl_fonts.h"
#include "platform/sdl/sdl_pictures.h"
#include "platform/sdl/sdl_target.h"

namespace qv {

class SdlPainter {
  public:
    // Texts drawn at another size than they were set at are scaled by pictures.
    SdlPainter(SDL_Renderer* r, SdlFonts& fonts, SdlPictures& pictures);
    ~SdlPainter();
    SdlPainter(const SdlPainter&) = delete;
    SdlPainter& operator=(const SdlPainter&) = delete;

    // Each shape or text at dst (output pixels), its alpha already its ancestors' times its own.
    void rect(Target& t, const RectShape& r, const Xf& xf, const SDL_FRect& dst, float alpha);
    void circle(Target& t, const CircleShape& c, const SDL_FRect& dst, float alpha);
    void line(Target& t, const LineShape& l, const Xf& xf, float alpha);
    void text(Target& t, const TextObj& text, SDL_FRect dst, float alpha);

    // Texts not drawn since frame `before` go, with the copies scaled from them.
    void evictTexts(std::uint64_t before);
    // Past DrawTuning::kMaxTexts kept texts, those not drawn lately go.
    void trimTexts(std::uint64_t frame);
    size_t cachedBytes() const;

  private:
    struct TextTex {
        SDL_Texture* tex = nullptr;
        int w = 0, h = 0;
        SdlFonts::Line line;  // where the text's measured line lies in the picture
        std::uint64_t used = 0;
    };
    void fillPolygon(const std::vector<SDL_FPoint>& pts, SDL_Color c);
    // The outline of a rectangle with elliptic corners (rx, ry in pixels), inset by (ix, iy),
    // into poly_.
    void roundedRect(const SDL_FRect& r, float rx, float ry, float ix, float iy);
    void thickPolyline(Target& t, const std::vector<SDL_FPoint>& pts, float w, SDL_Color c);
    void solidGeometry(SDL_Color c);  // verts_ and indices_, in one colour
    // A smooth-edged ellipse of radii rx, ry pixels in one colour, made once and then copied.
    SDL_Texture* disc(int rx, int ry, SDL_Color c);
    void drawDisc(float cx, float cy, float rx, float ry, SDL_Color c);

    SDL_Renderer* r_;
    SdlFonts& fonts_;
    SdlPictures& pictures_;
    std::unordered_map<std::uint64_t, SDL_Texture*> discs_;
    std::unordered_map<std::string, TextTex> texts_;
    // Reused so that steady frames allocate nothing.
    std::vector<SDL_Vertex> verts_;
    std::vector<int> indices_;
    std::vector<SDL_FPoint> pts_, poly_;
};

// A colour at an alpha, as SDL takes it.
SDL_Color toSdl(const Color& c, float alpha);

}  // namespace qv
