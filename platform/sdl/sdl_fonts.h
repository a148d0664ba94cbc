// Fonts for the SDL backend: faces by pixel size, a fallback chain for what a face lacks, and
// text set in runs of one font and direction.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/display.h"

namespace qv {

// Fonts by face and pixel size; measures text in content units. Each font file is read once
// (mapped where the system can) and a few pixel sizes of it are kept open, the least lately
// used going first, so that a window resized through every size holds neither a file nor a
// face per size. A file that is missing or cannot be read as a font is named once with why,
// and a face that can stands in for it.
class SdlFonts : public TextMeasurer {
  public:
    explicit SdlFonts(std::string resourceDir);
    ~SdlFonts() override;
    SdlFonts(const SdlFonts&) = delete;
    SdlFonts& operator=(const SdlFonts&) = delete;
    TextSize measure(const Font& font, float size, const std::string& text) override;
    // The font at a pixel size, or null when neither its file nor a stand-in can be read. Valid
    // until the next call that opens a size of the same file.
    TTF_Font* get(const Font& font, int px);
    // The text drawn at px in colour c. A character the font lacks (another script, an emoji)
    // is drawn with the first font of the fallback chain that has it. Null for empty text.
    // A fallback font may reach above and below the font's own line (Arabic's does): the
    // surface is then taller than the line measured for the text, and `line` says where that
    // line lies in it, its top and height in pixels, so that it is drawn at its true shape.
    struct Line {
        int top = 0, height = 0;
    };
    SDL_Surface* render(const Font& font, int px, const std::string& text, SDL_Color c,
                        Line* line = nullptr);
    // render's surfaces are in this format, SDL_ttf's own for blended text: known without
    // reading the surface's format, which is SDL's shared record (see sdl_paint.cpp).
    static constexpr Uint32 kFormat = SDL_PIXELFORMAT_ARGB8888;
    // Close the sizes not asked for since the last trim (the window calls it when it goes idle).
    void trim();
    // Let go of every file read so far: the next text reads them again (a page whose whole fonts
    // have just arrived in place of the first screens' cut ones).
    void reopen();
    // A file not there yet that is on its way (a page's later part): true when so, and it is
    // asked for; it is then not said to be missing. Its text draws with the fonts there are
    // (a box for a letter none has) until reopen().
    std::function<bool(const std::string& file)> coming;
    // Sizes open now, over every file (a check for tests).
    size_t openSizes() const;
    static constexpr size_t kSizesPerFile = 6;
    // The text as it is set, left to right: a piece per run of one font and direction, its text
    // in reading order. A line whose first letter is Arabic or Hebrew is set from the right.
    struct Piece {
        std::string text;
        bool rtl;
        bool operator==(const Piece&) const = default;
    };
    std::vector<Piece> layout(const Font& font, int px, const std::string& text);

  private:
    // A stretch of text drawn with one font of the chain.
    struct Run {
        TTF_Font* font;
        std::string text;
        bool rtl;       // Arabic or Hebrew: shaped and set right to left
        float scale;    // a bitmap font's pictures are scaled to the line
        int level = 0;  // its bidirectional level: odd is right to left
    };
    // A font file's bytes, shared by every size opened from it.
    struct Bytes {
        const void* data = nullptr;
        size_t size = 0;
        bool mapped = false;
        std::string read;  // where it could not be mapped
    };
    struct Face {
        bool loaded = false;
        std::string used;  // the file read for it (a stand-in's when its own could not be)
        Bytes bytes;
        struct Size {
            int px;
            TTF_Font* font;
            std::uint64_t used;
        };
        std::vector<Size> sizes;
    };
    void runs(const Font& font, int px, const std::string& text, std::vector<Run>& out);
    // A right-to-left run is shaped as its script (joined letters) and set right to left; the
    // font is set back to plain left to right after.
    static void shapeAs(const Run& r);
    static void unshape(const Run& r);
    // The file's face, read the first time (with its size px open), or null if it cannot be.
    Face* faceOf(const std::string& file, int px);
    TTF_Font* open(const std::string& file, int px);
    TTF_Font* open(Face& face, int px);
    // Reads the file (or its first stand-in that is a font) into face, with its size px open.
    void load(const std::string& file, Face& face, int px);
    // The bytes of a file that opens as a font at px, and that font; or why not.
    bool readFont(const std::string& file, int px, Bytes& out, TTF_Font*& font, std::string& why);
    // A size of the face already open (the latest used), else the face opened at px: for
    // which characters it has.
    TTF_Font* anySize(Face& face, int px);
    static void release(Bytes& b);
    std::string file(const Font& font) const;
    std::vector<Run> runs_;  // reused
    // The bidirectional pass's buffers, reused.
    std::vector<std::uint32_t> chars_;
    std::vector<size_t> starts_;
    std::vector<std::uint32_t> types_, brackets_;
    std::vector<std::int8_t> levels_;
    // Arabic's face, once looked for: -1 not yet, 0 none (the wide face draws Arabic), 1 its own
    // face, 2 the page's cut of the wide face to Arabic letters (there or on its way).
    int arabicFace_ = -1;
    std::string dir_;
    std::map<std::string, Face> faces_;
    std::uint64_t tick_ = 0, trimmed_ = 0;
};

}  // namespace qv
