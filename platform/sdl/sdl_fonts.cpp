#include "platform/sdl/sdl_fonts.h"

#include <fribidi.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>

#include "platform/files.h"
#include "platform/i18n.h"

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace qv {

SdlFonts::SdlFonts(std::string resourceDir) : dir_(std::move(resourceDir)) {
    if (TTF_WasInit() == 0) TTF_Init();
}

SdlFonts::~SdlFonts() {
    for (auto& [_, face] : faces_) {
        for (auto& size : face.sizes) TTF_CloseFont(size.font);
        release(face.bytes);
    }
}

std::string SdlFonts::file(const Font& font) const {
    if (font.face == FontFace::Bold) return "fonts/LiberationSans-Bold.ttf";
    if (font.face == FontFace::Named) {
        if (font.name == "appleberry") return "fonts/ComicNeue-Bold.otf";
        if (font.name == "Helvetica-Bold") return "fonts/LiberationSans-Bold.ttf";
    }
    return "fonts/LiberationSans-Regular.ttf";  // the regular face and "Helvetica"
}

namespace {
constexpr const char* kRegular = "fonts/LiberationSans-Regular.ttf";
constexpr const char* kFallback = "fonts/DejaVuSans.ttf";
constexpr const char* kFallbackBold = "fonts/DejaVuSans-Bold.ttf";
constexpr const char* kEmoji = "fonts/NotoColorEmoji.ttf";
// Arabic is drawn with a face made for it, whose letters join as handwriting does.
constexpr const char* kArabic = "fonts/NotoSansArabic-Regular.ttf";
constexpr const char* kArabicBold = "fonts/NotoSansArabic-Bold.ttf";
// A page's cut of the wide face to Arabic letters (tools/web/parts.txt): a twentieth of it.
constexpr const char* kArabicCut = "fonts/DejaVuSans-Arabic.ttf";
constexpr const char* kArabicCutBold = "fonts/DejaVuSans-Bold-Arabic.ttf";
constexpr int kEmojiStrike = 109;  // the colour emoji font holds bitmaps of this size only

// What draws in place of a game font that cannot be read: the nearest face first. The fallback
// chain's own fonts have none (a character they lack is then drawn by the next of the chain).
std::vector<const char*> standIns(const std::string& file) {
    if (file == kRegular) return {kFallback};
    if (file.find("Bold") != std::string::npos && file != kFallbackBold)
        return {kFallbackBold, kRegular, kFallback};
    if (file.starts_with("fonts/Liberation") || file.starts_with("fonts/Comic"))
        return {kRegular, kFallback};
    return {};
}

TTF_Font* openFrom(const void* data, size_t size, int px) {
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
    return rw != nullptr ? TTF_OpenFontRW(rw, 1, px) : nullptr;
}
}  // namespace

void SdlFonts::release(Bytes& b) {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    if (b.mapped) munmap(const_cast<void*>(b.data), b.size);
#endif
    b = Bytes{};
}

bool SdlFonts::readFont(const std::string& f, int px, Bytes& out, TTF_Font*& font,
                        std::string& why) {
    const std::string path = Files::join(dir_, f);
    out = Bytes{};
    font = nullptr;
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    // Mapped, the file holds no descriptor and its pages are shared and given back freely.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        void* m = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (m != MAP_FAILED) {
            out.data = m;
            out.size = static_cast<size_t>(st.st_size);
            out.mapped = true;
        }
    }
    if (fd >= 0) ::close(fd);
#endif
    if (out.data == nullptr) {
        auto text = Files::readAll(path);
        if (!text) {
            why = Files::exists(path) ? "cannot be read" : "no such file";
            return false;
        }
        out.read = std::move(*text);
        out.data = out.read.data();
        out.size = out.read.size();
    }
    if (out.size == 0) {
        why = "empty file";
        release(out);
        return false;
    }
    // Opened at the size first asked for, it is that size's font too: the file's tables are
    // parsed once, not once to look and again to draw.
    font = openFrom(out.data, out.size, px);
    if (font == nullptr) {
        // The library says only that it could not load it; its first bytes tell more.
        const auto* b = static_cast<const unsigned char*>(out.data);
        const bool fontHeader =
            out.size >= 4 &&
            (std::memcmp(b, "\x00\x01\x00\x00", 4) == 0 || std::memcmp(b, "OTTO", 4) == 0 ||
             std::memcmp(b, "true", 4) == 0 || std::memcmp(b, "ttcf", 4) == 0);
        why = fontHeader ? TTF_GetError() : "not a TrueType or OpenType font";
        if (why.empty()) why = "not a font";
        release(out);
        return false;
    }
    return true;
}

void SdlFonts::load(const std::string& f, Face& face, int px) {
    face.loaded = true;
    std::string why;
    TTF_Font* first = nullptr;
    auto keep = [&] { face.sizes.push_back({px, first, 0}); };
    if (readFont(f, px, face.bytes, first, why)) {
        face.used = f;
        keep();
        return;
    }
    const bool absent = why == "no such file";
    if (absent && coming && coming(f)) return;
    std::string instead;
    for (const char* alt : standIns(f)) {
        std::string whyNot;
        if (readFont(alt, px, face.bytes, first, whyNot)) {
            face.used = alt;
            keep();
            instead = std::string(": drawn with ") + alt + " instead";
            break;
        }
    }
    std::cerr << (absent ? "font missing: " : "font unreadable: ") << Files::join(dir_, f) << " ("
              << why << ")" << instead << "\n";
}

SdlFonts::Face* SdlFonts::faceOf(const std::string& f, int px) {
    Face& face = faces_[f];
    if (!face.loaded) load(f, face, std::max(px, 1));
    return face.bytes.data != nullptr ? &face : nullptr;
}

TTF_Font* SdlFonts::open(const std::string& f, int px) {
    Face* fc = faceOf(f, px);
    return fc != nullptr ? open(*fc, px) : nullptr;
}

TTF_Font* SdlFonts::open(Face& face, int px) {
    px = std::max(px, 1);
    ++tick_;
    for (auto& size : face.sizes)
        if (size.px == px) {
            size.used = tick_;
            return size.font;
        }
    if (face.sizes.size() >= kSizesPerFile) {
        auto oldest =
            std::min_element(face.sizes.begin(), face.sizes.end(),
                             [](const auto& a, const auto& b) { return a.used < b.used; });
        TTF_CloseFont(oldest->font);
        face.sizes.erase(oldest);
    }
    TTF_Font* tf = openFrom(face.bytes.data, face.bytes.size, px);
    if (tf != nullptr) face.sizes.push_back({px, tf, tick_});
    return tf;
}

void SdlFonts::trim() {
    for (auto& [_, face] : faces_)
        for (auto it = face.sizes.begin(); it != face.sizes.end();) {
            if (it->used <= trimmed_) {
                TTF_CloseFont(it->font);
                it = face.sizes.erase(it);
            } else {
                ++it;
            }
        }
    trimmed_ = tick_;
}

void SdlFonts::reopen() {
    for (auto& [_, face] : faces_) {
        for (auto& size : face.sizes) TTF_CloseFont(size.font);
        release(face.bytes);
    }
    faces_.clear();
    arabicFace_ = -1;
}

size_t SdlFonts::openSizes() const {
    size_t n = 0;
    for (const auto& [_, face] : faces_) n += face.sizes.size();
    return n;
}

TTF_Font* SdlFonts::get(const Font& font, int px) {
    return open(file(font), px);
}

TTF_Font* SdlFonts::anySize(Face& face, int px) {
    if (face.sizes.empty()) return open(face, px);
    const auto& sizes = face.sizes;
    return std::max_element(sizes.begin(), sizes.end(),
                            [](const auto& a, const auto& b) { return a.used < b.used; })
        ->font;
}

namespace {
// The next code point of s at i (advancing i); a broken byte reads as itself.
Uint32 nextCodePoint(const std::string& s, size_t& i) {
    auto b = static_cast<unsigned char>(s[i]);
    int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
    if (i + static_cast<size_t>(len) > s.size()) len = 1;
    Uint32 cp = len == 1 ? b : b & (0x7F >> len);
    for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += static_cast<size_t>(len);
    return cp;
}

bool rightToLeft(Uint32 cp) {
    return (cp >= 0x0590 && cp <= 0x08FF) || (cp >= 0xFB1D && cp <= 0xFDFF) ||
           (cp >= 0xFE70 && cp <= 0xFEFF);
}

// Hebrew letters (U+0590..U+05FF, U+FB1D..U+FB4F): a run with one is shaped as Hebrew.
bool hebrew(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        Uint32 cp = nextCodePoint(s, i);
        if ((cp >= 0x0590 && cp <= 0x05FF) || (cp >= 0xFB1D && cp <= 0xFB4F)) return true;
    }
    return false;
}

// Characters every font draws alike enough: they stay in the run around them.
bool neutral(Uint32 cp) {
    return cp == ' ' || cp == '-' || cp == '.' || cp == ',' || cp == 0x200D || cp == 0xFE0F;
}

}  // namespace

void SdlFonts::runs(const Font& font, int px, const std::string& text, std::vector<Run>& out) {
    out.clear();
    Face* faces[4] = {faceOf(file(font), px), nullptr, nullptr, nullptr};
    if (faces[0] == nullptr || text.empty()) return;
    // Which characters a font has does not depend on its size: any size of it open answers,
    // and the size asked for is opened only when a run is drawn with it (a line all in Arabic
    // opens only Arabic's face at that size).
    TTF_Font* covers = anySize(*faces[0], px);
    if (covers == nullptr) return;
    // The common case, checked first: the game's own font has every character.
    bool all = true;
    for (size_t i = 0; i < text.size() && all;) {
        Uint32 cp = nextCodePoint(text, i);
        all = cp < 0x80 || (TTF_GlyphIsProvided32(covers, cp) != 0 && !rightToLeft(cp));
    }
    if (all) {
        if (TTF_Font* primary = open(*faces[0], px)) out.push_back({primary, text, false, 1});
        return;
    }
    // The line's characters with where each starts, and their bidirectional levels: odd is
    // right to left. The line's direction is its first letter's.
    chars_.clear();
    starts_.clear();
    for (size_t i = 0; i < text.size();) {
        starts_.push_back(i);
        chars_.push_back(nextCodePoint(text, i));
    }
    starts_.push_back(text.size());
    const auto n = static_cast<FriBidiStrIndex>(chars_.size());
    types_.resize(chars_.size());
    brackets_.resize(chars_.size());
    levels_.resize(chars_.size());
    fribidi_get_bidi_types(chars_.data(), n, types_.data());
    fribidi_get_bracket_types(chars_.data(), n, types_.data(), brackets_.data());
    // A line with no letter (a count, a time) goes the language's way.
    FriBidiParType base = rightToLeft() ? FRIBIDI_PAR_WRTL : FRIBIDI_PAR_WLTR;
    if (fribidi_get_par_embedding_levels_ex(types_.data(), brackets_.data(), n, &base,
                                            levels_.data()) == 0)
        std::fill(levels_.begin(), levels_.end(), FriBidiLevel{0});
    const bool fromRight = FRIBIDI_IS_RTL(base);

    // The fallback chain, each looked at the first time a character needs it: Arabic's own
    // face, the wide-coverage face, the colour emoji. As for the game's font, a face is opened
    // at the line's size only when a run is drawn with it, not to find that it lacks a letter.
    const bool bold = font.face == FontFace::Bold;
    const char* files[4] = {nullptr, nullptr, bold ? kFallbackBold : kFallback, kEmoji};
    TTF_Font* has[4] = {covers, nullptr, nullptr, nullptr};     // any size: for their characters
    TTF_Font* chain[4] = {nullptr, nullptr, nullptr, nullptr};  // at the line's size
    bool looked[4] = {true, false, false, false};
    auto sizeOf = [px](int k) { return k == 3 ? kEmojiStrike : px; };
    auto provides = [&](int k, Uint32 cp) {
        if (!looked[k]) {
            looked[k] = true;
            // Arabic's face is optional: where it is not shipped the wide face draws Arabic (a
            // page's cut of it to Arabic letters, there or on its way).
            if (k == 1 && arabicFace_ < 0) {
                auto there = [&](const char* f) { return Files::exists(Files::join(dir_, f)); };
                arabicFace_ = there(kArabic)                                        ? 1
                              : there(kArabicCut) || (coming && coming(kArabicCut)) ? 2
                                                                                    : 0;
            }
            if (k == 1 && arabicFace_ != 0)
                files[1] = arabicFace_ == 1 ? (bold ? kArabicBold : kArabic)
                                            : (bold ? kArabicCutBold : kArabicCut);
            if (files[k] != nullptr) faces[k] = faceOf(files[k], sizeOf(k));
            if (faces[k] != nullptr) has[k] = anySize(*faces[k], sizeOf(k));
        }
        return has[k] != nullptr && TTF_GlyphIsProvided32(has[k], cp) != 0;
    };
    auto link = [&](int k) {
        if (chain[k] == nullptr) {
            chain[k] = faces[k] != nullptr ? open(*faces[k], sizeOf(k)) : nullptr;
            // Opening a size may have closed the one that answered so far.
            if (chain[k] != nullptr) has[k] = chain[k];
        }
        return chain[k];
    };
    float emojiScale = 1;
    int current = -1, currentLevel = -1;
    for (size_t c = 0; c < chars_.size(); ++c) {
        const Uint32 cp = chars_[c];
        const int level = levels_[c];
        int pick = 0;
        if (neutral(cp) && current >= 0) {
            pick = current;
        } else if (!provides(0, cp)) {
            for (int k = rightToLeft(cp) ? 1 : 2; k < 4; ++k) {
                if (provides(k, cp) && link(k) != nullptr) {
                    pick = k;
                    break;
                }
                // Arabic's cut on its way: a box until it lands, not the whole wide face.
                if (k == 1 && has[1] == nullptr && arabicFace_ == 2) break;
            }
        }
        if (pick != current || level != currentLevel) {
            // Spaces between two runs stand between them: set inside a right-to-left run they
            // would go to its far side (or, in a line set from the right, to the wrong side of
            // the run before), and the two runs would touch.
            if (!out.empty() && (out.back().rtl || fromRight)) {
                Run& last = out.back();
                size_t keep = last.text.size();
                while (keep > 0 && neutral(static_cast<unsigned char>(last.text[keep - 1]))) --keep;
                if (keep > 0 && keep < last.text.size()) {
                    Run spaces{last.font, last.text.substr(keep), false, last.scale, last.level};
                    last.text.resize(keep);
                    out.push_back(std::move(spaces));
                }
            }
            TTF_Font* drawn = link(pick);
            if (drawn == nullptr) {  // the game's font will not open at this size: no text
                out.clear();
                return;
            }
            if (pick == 3 && emojiScale == 1 && link(0) != nullptr)
                emojiScale = static_cast<float>(TTF_FontHeight(chain[0])) /
                             static_cast<float>(TTF_FontHeight(chain[3]));
            out.push_back({drawn, {}, false, pick == 3 ? emojiScale : 1, level});
            current = pick;
            currentLevel = level;
        }
        out.back().text.append(text, starts_[c], starts_[c + 1] - starts_[c]);
        // Set right to left: a run of Arabic or Hebrew letters (digits, spaces and marks
        // between them go with the runs around them).
        if ((level & 1) != 0 && rightToLeft(cp)) out.back().rtl = true;
    }
    // The runs in the order they are seen, left to right: from the highest level down to the
    // lowest odd one, every stretch of runs at that level or above is turned round.
    int highest = 0, lowestOdd = 255;
    for (const Run& r : out) {
        highest = std::max(highest, r.level);
        if ((r.level & 1) != 0) lowestOdd = std::min(lowestOdd, r.level);
    }
    for (int lv = highest; lv >= lowestOdd; --lv)
        for (size_t i = 0; i < out.size();) {
            if (out[i].level < lv) {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < out.size() && out[j].level >= lv) ++j;
            std::reverse(out.begin() + static_cast<std::ptrdiff_t>(i),
                         out.begin() + static_cast<std::ptrdiff_t>(j));
            i = j;
        }
}

void SdlFonts::shapeAs(const Run& r) {
    // Any run at a right-to-left level is set that way, so that a bracket in it is mirrored
    // ("(12)" after Arabic opens on the right); only Arabic or Hebrew letters take their script.
    if ((r.level & 1) != 0) TTF_SetFontDirection(r.font, TTF_DIRECTION_RTL);
    if (r.rtl) TTF_SetFontScriptName(r.font, hebrew(r.text) ? "Hebr" : "Arab");
}

void SdlFonts::unshape(const Run& r) {
    if ((r.level & 1) != 0) TTF_SetFontDirection(r.font, TTF_DIRECTION_LTR);
    if (r.rtl) TTF_SetFontScriptName(r.font, "Zzzz");
}

std::vector<SdlFonts::Piece> SdlFonts::layout(const Font& font, int px, const std::string& text) {
    runs(font, px, text, runs_);
    std::vector<Piece> out;
    for (const Run& r : runs_) out.push_back({r.text, r.rtl});
    return out;
}

TextSize SdlFonts::measure(const Font& font, float size, const std::string& text) {
    // Measured at a large pixel size and scaled down, so widths do not depend on hinting at
    // small sizes.
    constexpr int kRef = 64;
    TTF_Font* f = get(font, kRef);
    if (f == nullptr) return {0, size * 1.2f};
    float w = 0;
    runs(font, kRef, text, runs_);
    for (const Run& r : runs_) {
        int rw = 0, rh = 0;
        // Measured as it is drawn: joined Arabic letters are narrower than their lone forms.
        shapeAs(r);
        TTF_SizeUTF8(r.font, r.text.c_str(), &rw, &rh);
        unshape(r);
        w += static_cast<float>(rw) * r.scale;
    }
    float k = size / kRef;
    return {w * k, static_cast<float>(TTF_FontHeight(f)) * k};
}

SDL_Surface* SdlFonts::render(const Font& font, int px, const std::string& text, SDL_Color c,
                              Line* line) {
    runs(font, px, text, runs_);
    if (runs_.empty()) return nullptr;
    if (line != nullptr) {
        TTF_Font* own = get(font, px);
        *line = {0, own != nullptr ? TTF_FontHeight(own) : 0};
    }
    if (runs_.size() == 1 && runs_[0].scale == 1 && (runs_[0].level & 1) == 0)
        return TTF_RenderUTF8_Blended(runs_[0].font, text.c_str(), c);
    // Each run with its own font, set on one baseline.
    std::vector<SDL_Surface*> parts;
    int width = 0, above = 0, below = 0;
    for (const Run& r : runs_) {
        shapeAs(r);
        SDL_Surface* s = TTF_RenderUTF8_Blended(r.font, r.text.c_str(), c);
        unshape(r);
        if (s != nullptr && r.scale != 1) {
            int w = std::max(1, static_cast<int>(std::lround(s->w * r.scale))),
                h = std::max(1, static_cast<int>(std::lround(s->h * r.scale)));
            SDL_Surface* scaled = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, kFormat);
            SDL_Surface* src = SDL_ConvertSurfaceFormat(s, kFormat, 0);
            if (scaled != nullptr && src != nullptr)
                SDL_SoftStretchLinear(src, nullptr, scaled, nullptr);
            SDL_FreeSurface(src);
            SDL_FreeSurface(s);
            s = scaled;
        }
        parts.push_back(s);
        if (s == nullptr) continue;
        int ascent = static_cast<int>(std::lround(TTF_FontAscent(r.font) * r.scale));
        width += s->w;
        above = std::max(above, ascent);
        below = std::max(below, s->h - ascent);
    }
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, std::max(width, 1),
                                                      std::max(above + below, 1), 32, kFormat);
    if (line != nullptr) {
        TTF_Font* own = get(font, px);
        if (own != nullptr) line->top = above - TTF_FontAscent(own);
    }
    int x = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        SDL_Surface* s = parts[i];
        if (s == nullptr) continue;
        if (out != nullptr) {
            int ascent =
                static_cast<int>(std::lround(TTF_FontAscent(runs_[i].font) * runs_[i].scale));
            SDL_Rect to{x, above - ascent, s->w, s->h};
            SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
            SDL_BlitSurface(s, nullptr, out, &to);
        }
        x += s->w;
        SDL_FreeSurface(s);
    }
    return out;
}

}  // namespace qv
