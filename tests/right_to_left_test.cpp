// Right to left: Arabic shaped into its joined letter forms and measured as it is drawn, lines
// that mix Arabic with Latin and numbers ordered as the bidirectional algorithm says, and the
// keyboard's focus in reading order. The screens mirrored in such a language have files of
// their own (mirrored_screens_test.cpp, mirrored_rows_test.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "platform/i18n.h"
#include "tests/right_to_left_support.h"
#include "tests/test_support.h"

namespace qv {

// As failures print pieces of laid-out text (with the renderer's tests).
void PrintTo(const SdlFonts::Piece& p, std::ostream* os);

namespace {

using test::ahmad;
using test::ali;
using test::beh;
using test::useArabic;

// The columns of a drawn text with ink in them: its first and last, and how many.
struct Ink {
    int first = -1, last = -1, columns = 0;
};
Ink ink(SDL_Surface* s) {
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    Ink out;
    for (int x = 0; x < argb->w; ++x) {
        bool any = false;
        for (int y = 0; y < argb->h && !any; ++y)
            any = (static_cast<const Uint32*>(argb->pixels)[y * argb->pitch / 4 + x] >> 24) > 64;
        if (!any) continue;
        if (out.first < 0) out.first = x;
        out.last = x;
        ++out.columns;
    }
    SDL_FreeSurface(argb);
    return out;
}

}  // namespace

// Arabic letters join: a word is drawn with their connected forms, narrower than the same letters
// set one by one, and the layout measures a line as wide as it is drawn, so that a name sized for
// its box, centred or shortened, is placed by the width it really has.
TEST(Shaping, ArabicIsDrawnJoinedAndMeasuredAsItIsDrawn) {
    auto& f = test::fonts();
    const SDL_Color black{0, 0, 0, 255};
    constexpr int px = 64;
    struct Case {
        const char* what;
        Font font;
        std::string text;
    };
    const Case cases[] = {
        {"an Arabic word", Font::regular(), ahmad},
        {"a bold Arabic word", Font::bold(), ahmad + " " + ali},
        {"letters that join on both sides", Font::regular(), beh + beh + beh + beh},
        {"Arabic and a number", Font::regular(), ali + " 12"},
        {"Latin, Arabic and a number", Font::bold(), "Ann " + ahmad + " 7"},
        {"Latin only", Font::regular(), "Player"},
    };
    for (const auto& c : cases) {
        SDL_Surface* s = f.render(c.font, px, c.text, black);
        ASSERT_TRUE(s) << c.what;
        EXPECT_NEAR(f.measure(c.font, px, c.text).w, static_cast<float>(s->w), 2.f) << c.what;
        SDL_FreeSurface(s);
    }

    // Joined: four behs make one stroke, much narrower than four lone behs with their tails.
    SDL_Surface* word = f.render(Font::regular(), px, beh + beh + beh + beh, black);
    SDL_Surface* one = f.render(Font::regular(), px, beh, black);
    ASSERT_TRUE(word && one);
    EXPECT_LT(ink(word).columns, 4 * ink(one).columns * 3 / 4);
    // ... and drawn in one piece: no blank column between its first ink and its last.
    const Ink w = ink(word);
    EXPECT_EQ(w.columns, w.last - w.first + 1);
    SDL_FreeSurface(word);
    SDL_FreeSurface(one);
}

// A line opens, at the size it is set, only the faces that draw it: an Arabic word measured
// earlier opens Arabic's face at its size, not the game's Latin font too, and a name with an
// emoji does not open the wide-coverage face to find it lacks the bird (each face opened at a
// new size costs its hinting program once it draws).
TEST(Shaping, ALineOpensAtItsSizeOnlyTheFacesThatDrawIt) {
    const SDL_Color black{0, 0, 0, 255};
    struct Case {
        const char* what;
        Font font;
        std::string text;
        size_t opened;  // sizes opened to draw it at 28 px, after it was measured
    };
    const Case cases[] = {
        {"an Arabic word", Font::regular(), ahmad, 1},
        {"a bold Arabic line with a space", Font::bold(), ahmad + " " + ali, 1},
        {"Arabic and a number", Font::regular(), ali + " 12", 2},
        {"Latin and Arabic", Font::bold(), "Ann " + ahmad, 2},
        {"Latin only", Font::regular(), "Player", 1},
        {"Latin and an emoji", Font::regular(), "Zo\xC3\xAB \xF0\x9F\x90\xA6", 1},
    };
    for (const auto& c : cases) {
        SdlFonts f(test::resources());
        f.measure(c.font, 14, c.text);
        const size_t before = f.openSizes();
        SDL_Surface* s = f.render(c.font, 28, c.text, black);
        ASSERT_TRUE(s) << c.what;
        EXPECT_EQ(f.openSizes() - before, c.opened) << c.what;
        // Drawn as a fresh set of fonts draws it, measured or not.
        SdlFonts fresh(test::resources());
        SDL_Surface* t = fresh.render(c.font, 28, c.text, black);
        ASSERT_TRUE(t) << c.what;
        EXPECT_EQ(ink(s).columns, ink(t).columns) << c.what;
        EXPECT_EQ(s->w, t->w) << c.what;
        SDL_FreeSurface(t);
        SDL_FreeSurface(s);
    }
}

// A screen draws a text at its true shape: an Arabic word, whose font reaches well above and
// below the game's own line, keeps the height it has when set alone, rather than squeezed into
// the line measured for it; a Latin word is drawn as before.
TEST(Shaping, ATextOnScreenKeepsTheShapeOfItsLetters) {
    auto& f = test::fonts();
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {{"an Arabic word", ahmad + " " + ali},
                          {"Latin and Arabic", "Ann " + ahmad},
                          {"Latin only", "Player"}};
    constexpr int px = 40;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Its ink, set alone by the fonts.
        SDL_Surface* alone = f.render(Font::regular(), px, c.text, SDL_Color{0, 0, 0, 255});
        ASSERT_TRUE(alone);
        SDL_Surface* argb = SDL_ConvertSurfaceFormat(alone, SDL_PIXELFORMAT_ARGB8888, 0);
        int top = -1, bottom = -1;
        for (int y = 0; y < argb->h; ++y)
            for (int x = 0; x < argb->w; ++x)
                if ((static_cast<const Uint32*>(argb->pixels)[y * argb->pitch / 4 + x] >> 24) >
                    128) {
                    if (top < 0) top = y;
                    bottom = y;
                }
        SDL_FreeSurface(argb);
        SDL_FreeSurface(alone);
        // The same text on a screen drawn at its content size.
        test::Harness h;
        h.startQuietly();
        Group stage;
        auto paper = make<RectShape>(stage, 480.f, 320.f);
        paper->setAnchor(0, 0);
        paper->setFill(Color{1, 1, 1, 1});
        auto t = h.rt.newText(stage, c.text, 240, 160, Font::regular(), px);
        t->setColor(Color{0, 0, 0, 1});
        const auto pixels = test::freshDrawing(stage, 480, 320);
        int drawnTop = -1, drawnBottom = -1;
        for (int y = 0; y < 320; ++y)
            for (int x = 0; x < 480; ++x) {
                const std::uint32_t p = pixels[static_cast<size_t>(y * 480 + x)];
                if ((p & 0xFF) < 128 && ((p >> 8) & 0xFF) < 128 && ((p >> 16) & 0xFF) < 128) {
                    if (drawnTop < 0) drawnTop = y;
                    drawnBottom = y;
                }
            }
        ASSERT_GE(top, 0);
        ASSERT_GE(drawnTop, 0);
        EXPECT_NEAR(drawnBottom - drawnTop, bottom - top, 2);

        // What it draws beyond its line is redrawn when it changes: moved and then changed, a
        // drawing of only what changed is the full drawing, with no ink left behind.
        test::Canvas inc(480, 320);
        std::vector<SDL_Rect> changed;
        inc.draw->drawChanged(stage, 480, 320, false, changed);
        t->setPosition(240, 150);
        inc.draw->drawChanged(stage, 480, 320, false, changed);
        t->setText(c.text + c.text);
        inc.draw->drawChanged(stage, 480, 320, false, changed);
        EXPECT_EQ(inc.pixels(), test::freshDrawing(stage, 480, 320));
    }
}

// A line is set in the order the bidirectional algorithm gives: a number after Arabic belongs to
// the Arabic, so in a line that starts in Latin the Arabic words and their number read from the
// right; in a line that starts in Arabic a Latin name with its number keeps its own order.
TEST(Bidi, MixedLinesAreOrderedAsTheyAreRead) {
    auto& f = test::fonts();
    using P = SdlFonts::Piece;
    struct Case {
        const char* what;
        std::string text;
        std::vector<P> pieces;  // left to right
    };
    const Case cases[] = {
        {"Latin, then Arabic with its number",
         "Ann " + ahmad + " 12",
         {{"Ann ", false}, {"12", false}, {" ", false}, {ahmad, true}}},
        {"Latin, then two Arabic words around a number",
         "Ann " + ahmad + " 2 " + ali,
         {{"Ann ", false}, {ali, true}, {" ", false}, {"2", false}, {" ", false}, {ahmad, true}}},
        {"Arabic, then a Latin name with its number",
         ahmad + " Bo 3",
         {{"Bo 3", false}, {" ", false}, {ahmad, true}}},
        {"Arabic with a number between Latin words",
         "Zoe " + ali + " 5 Kit",
         {{"Zoe ", false}, {"5", false}, {" ", false}, {ali, true}, {" Kit", false}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(f.layout(Font::regular(), 32, c.text), c.pieces) << c.what;

    // Brackets in a line read from the right are mirrored: "(12)" after a name opens on the
    // right, so its leftmost mark is drawn "(" (its top curls to the right), not ")".
    SDL_Surface* line = f.render(Font::regular(), 48, ahmad + " (12)", SDL_Color{0, 0, 0, 255});
    ASSERT_TRUE(line);
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(line, SDL_PIXELFORMAT_ARGB8888, 0);
    auto inked = [&](int x, int y) {
        return (static_cast<const Uint32*>(argb->pixels)[y * argb->pitch / 4 + x] >> 24) > 128;
    };
    auto column = [&](int x) {
        for (int y = 0; y < argb->h; ++y)
            if (inked(x, y)) return true;
        return false;
    };
    int x0 = 0;
    while (x0 < argb->w && !column(x0)) ++x0;
    int x1 = x0;
    while (x1 < argb->w && column(x1)) ++x1;
    int topX = -1;
    for (int y = 0; y < argb->h && topX < 0; ++y)
        for (int x = x0; x < x1 && topX < 0; ++x)
            if (inked(x, y)) topX = x;
    ASSERT_GT(x1 - x0, 2);
    EXPECT_GT(topX - x0, (x1 - x0) / 2) << "the leftmost mark is drawn as \")\"";
    SDL_FreeSurface(argb);
    SDL_FreeSurface(line);
}

// The line the browser's tests draw in the page and set beside this drawing of it (written to
// build/screens/arabic-line.alpha): the same shapes, joined and ordered alike, in both. Drawn
// from the fonts the page ships (no colour emoji, and DejaVu for Arabic there).
TEST(Shaping, TheLineTheBrowserComparesIsDrawnHere) {
    test::TempDir dir;
    namespace fs = std::filesystem;
    fs::create_directories(dir.path + "/fonts");
    for (const auto& e : fs::directory_iterator(test::resources() + "/fonts")) {
        const std::string name = e.path().filename().string();
        if (!name.starts_with("NotoColorEmoji") && !name.starts_with("NotoSansArabic"))
            fs::create_symlink(e.path(), dir.path + "/fonts/" + name);
    }
    SdlFonts pageFonts(dir.path);
    const std::string line = "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 " + ahmad + " 12";
    SDL_Surface* s = pageFonts.render(Font::regular(), 48, line, SDL_Color{0, 0, 0, 255});
    ASSERT_TRUE(s);
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    std::string out = std::to_string(argb->w) + " " + std::to_string(argb->h) + "\n";
    for (int y = 0; y < argb->h; ++y)
        for (int x = 0; x < argb->w; ++x)
            out += static_cast<char>(
                static_cast<const Uint32*>(argb->pixels)[y * argb->pitch / 4 + x] >> 24);
    // Two words and a number, right to left: the number at the left end.
    const auto pieces = pageFonts.layout(Font::regular(), 48, line);
    ASSERT_FALSE(pieces.empty());
    EXPECT_EQ(pieces.front().text, "12");
    SDL_FreeSurface(argb);
    SDL_FreeSurface(s);
    std::filesystem::create_directories(std::string(QV_BUILD_DIR) + "/screens");
    std::ofstream(std::string(QV_BUILD_DIR) + "/screens/arabic-line.alpha", std::ios::binary)
        << out;
}

// The keyboard's focus and a switch's scan go in reading order: in Arabic each row from the
// right, the rows still from the top.
TEST(Shaping, TheFocusGoesInReadingOrder) {
    struct : TextMeasurer {
        TextSize measure(const Font&, float size, const std::string& t) override {
            return {static_cast<float>(t.size()) * size / 2, size};
        }
    } m;
    RecordingAudio audio;
    Runtime rt{m, audio};
    Group& g = rt.scenesLayer();
    for (Vec2 p :
         {Vec2{100, 100}, Vec2{200, 100}, Vec2{300, 100}, Vec2{150, 200}, Vec2{250, 200}}) {
        auto r = make<RectShape>(g, 60.f, 30.f);
        r->setPosition(p.x, p.y);
        r->setTapListener([](TapEvent&) { return true; });
    }
    auto order = [&] {
        std::vector<float> xs;
        rt.touch(Phase::Began, 5, 5);  // a touch hides the focus; the next key shows it anew
        rt.touch(Phase::Ended, 5, 5);
        rt.keyInput(Key::Tab);  // which shows it on the first control
        for (int i = 0; i < 5; ++i) {
            auto b = rt.keyFocusBox();
            xs.push_back(b ? b->x + b->w / 2 : -1);
            rt.keyInput(Key::Tab);
        }
        return xs;
    };
    EXPECT_EQ(order(), (std::vector<float>{100, 200, 300, 150, 250}));
    useArabic();
    EXPECT_EQ(order(), (std::vector<float>{300, 200, 100, 250, 150}));
    useCatalogue(nullptr);
}

}  // namespace qv
