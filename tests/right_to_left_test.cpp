// Right to left: Arabic shaped into its joined letter forms and measured as it is drawn, lines
// that mix Arabic with Latin and numbers ordered as the bidirectional algorithm says, and the
// screens mirrored in a right-to-left language while the puzzles stay as they are.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>

#include "app/language.h"
#include "platform/i18n.h"
#include "puzzle/child_path.h"
#include "screens/furniture.h"
#include "screens/goals_scene.h"
#include "screens/grown_up_check.h"
#include "screens/grown_ups_scene.h"
#include "screens/leaderboard_scene.h"
#include "screens/options_scene.h"
#include "screens/player_scene.h"
#include "screens/progress_scene.h"
#include "store/game_store.h"
#include "tests/test_support.h"

namespace qv {

// As failures print pieces of laid-out text (with the renderer's tests).
void PrintTo(const SdlFonts::Piece& p, std::ostream* os);

namespace {

const std::string ahmad = "\xD8\xA3\xD8\xAD\xD9\x85\xD8\xAF";  // أحمد
const std::string ali = "\xD8\xB9\xD9\x84\xD9\x8A";            // علي
const std::string beh = "\xD8\xA8";                            // ب, which joins on both sides

// A compiled catalogue (.mo) of a few messages, its header first, as msgfmt writes one.
std::string mo(const std::string& language, std::map<std::string, std::string> messages) {
    messages[""] = "Content-Type: text/plain; charset=UTF-8\nLanguage: " + language +
                   "\nPlural-Forms: nplurals=2; plural=(n != 1);\n";
    const auto n = static_cast<std::uint32_t>(messages.size());
    std::string out;
    auto word = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    std::uint32_t strings = 28 + 16 * n, at = strings;
    std::string pool;
    std::vector<std::uint32_t> tables;
    for (const auto& [id, _] : messages) {
        tables.insert(tables.end(), {static_cast<std::uint32_t>(id.size()), at});
        at += static_cast<std::uint32_t>(id.size()) + 1;
        pool += id + '\0';
    }
    for (const auto& [_, text] : messages) {
        tables.insert(tables.end(), {static_cast<std::uint32_t>(text.size()), at});
        at += static_cast<std::uint32_t>(text.size()) + 1;
        pool += text + '\0';
    }
    for (std::uint32_t v : {0x950412deu, 0u, n, 28u, 28 + 8 * n, 0u, strings}) word(v);
    for (std::uint32_t v : tables) word(v);
    return out + pool;
}

// The game in a language written right to left, from a small catalogue of its own.
void useArabic() {
    auto c = Catalogue::fromMo(mo("ar", {{"Back", "\xD8\xB1\xD8\xAC\xD9\x88\xD8\xB9"}}));
    ASSERT_TRUE(c);
    useCatalogue(std::make_shared<const Catalogue>(std::move(*c)));
    ASSERT_TRUE(rightToLeft());
}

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

struct Mirrored : ::testing::Test {
    test::Harness h;
    void SetUp() override { h.startQuietly(); }
    void TearDown() override { useCatalogue(nullptr); }
    // Arabic from here on, every screen made again when next shown (as the settings do).
    void arabic() {
        useArabic();
        remake();
    }
    // The same with the shipped Arabic catalogue: its own words, of their own widths.
    void shippedArabic() {
        ASSERT_TRUE(useLanguage(Files{test::resources(), ""}, "ar"));
        ASSERT_TRUE(rightToLeft());
        remake();
    }
    void remake() {
        auto& scenes = h.rt.scenes();
        const std::string here = scenes.current();
        const std::vector<std::string> made(scenes.visited().begin(), scenes.visited().end());
        for (const std::string& name : made) scenes.removeScene(name);
        scenes.gotoScene(here);
        h.advance(600);
    }
    const ImageObj* back() {
        for (DisplayObject* o : test::onScreen(h.rt))
            if (o->tag == DisplayObject::kBackTag) return static_cast<const ImageObj*>(o);
        return nullptr;
    }
};

// In Arabic the back arrow moves to the other corner and points the other way, with its word on
// its inner side; in English it is where it always was.
TEST_F(Mirrored, TheBackArrowSitsInTheOtherCornerPointingTheOtherWay) {
    struct Case {
        const char* scene;
        bool atBottom;
    };
    const Case cases[] = {{"leaderboard", true}, {"information", true}, {"options", false}};
    for (bool arabic : {false, true}) {
        if (arabic) this->arabic();
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.scene) + (arabic ? " in Arabic" : " in English"));
            h.rt.scenes().gotoScene(c.scene);
            h.advance(600);
            const ImageObj* arrow = back();
            ASSERT_TRUE(arrow);
            EXPECT_EQ(arrow->x() > kContentWidth / 2, arabic != !c.atBottom);
            EXPECT_EQ(arrow->path(), arabic ? "images/rightArrow.png" : "images/leftArrow.png");
            const std::string word = arabic ? "\xD8\xB1\xD8\xAC\xD9\x88\xD8\xB9" : "Back";
            auto label = test::texts(h.rt, word);
            ASSERT_EQ(label.size(), 1u);
            // The word stands after the arrow as the line is read, whole on the screen.
            const Box b = label[0]->bounds();
            EXPECT_EQ(label[0]->x() > arrow->x(), !arabic);
            EXPECT_GE(b.x, 0);
            EXPECT_LE(b.x + b.w, kContentWidth);
            if (c.atBottom)
                h.png(std::string("rtl-") + c.scene + (arabic ? "-ar" : "-en"), 480, 320);
        }
    }
}

// Mirrored, the back arrow lands where nothing else a child can tap already is, on every screen
// that has one.
TEST_F(Mirrored, TheMirroredBackArrowCoversNothingElse) {
    arabic();
    for (const char* scene : {"leaderboard", "information", "options", "player", "progress",
                              "grownUps", "needs", "seeing", "puzzleSelect", "levelSelect"}) {
        SCOPED_TRACE(scene);
        h.rt.scenes().gotoScene(scene);
        h.advance(600);
        const ImageObj* arrow = back();
        ASSERT_TRUE(arrow);
        const Box a = arrow->bounds();
        for (DisplayObject* o : test::onScreen(h.rt)) {
            if (o == arrow || !o->tapListener() || o->parent() != arrow->parent()) continue;
            const Box b = o->bounds();
            const bool overlap =
                a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
            EXPECT_FALSE(overlap) << "something to tap at " << b.x << ", " << b.y;
        }
        h.png(std::string("rtl-") + scene + "-ar", 480, 320);
    }
}

// The stats table's columns read from the right in Arabic: rank, name, score from right to
// left, each text ending where it began in English, counted from the other side.
TEST_F(Mirrored, TheStatsTableReadsFromTheRight) {
    ASSERT_TRUE(h.store.addPlayer(ahmad));
    h.store.writeScore(ahmad, 12);
    auto columns = [&] {
        h.rt.scenes().gotoScene("leaderboard");
        h.advance(600);
        auto* board = dynamic_cast<LeaderboardScene*>(h.rt.scenes().get("leaderboard"));
        std::vector<Box> out;
        if (board == nullptr || board->tableView() == nullptr) return out;
        for (auto& c : board->tableView()->row(1).children())
            if (c->kind() == DisplayObject::Kind::Text) out.push_back(c->bounds());
        return out;
    };
    const auto english = columns();
    ASSERT_EQ(english.size(), 3u);
    h.rt.scenes().gotoScene("menu");
    h.advance(600);
    arabic();
    const auto mirrored = columns();
    ASSERT_EQ(mirrored.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(mirrored[i].x + mirrored[i].w, 290 - english[i].x, 0.01f) << i;
        EXPECT_GE(mirrored[i].x, 0) << i;
    }
    EXPECT_LT(english[0].x, english[1].x);
    EXPECT_LT(english[1].x, english[2].x);
    EXPECT_GT(mirrored[0].x, mirrored[1].x);
    EXPECT_GT(mirrored[1].x, mirrored[2].x);
    h.png("rtl-leaderboard-names-ar", 480, 320);
}

// The instructions read from the right in Arabic: each line of the page ends at one right
// edge, inside the page, as in English each starts at one left edge; a line longer than the page
// (a folder's path) starts at the left edge and runs on where the page scrolls, as in English.
TEST_F(Mirrored, TheInstructionsReadFromTheRight) {
    auto lines = [&] {
        h.rt.scenes().gotoScene("information");
        h.advance(600);
        std::vector<Box> out;
        for (DisplayObject* o : test::onScreen(h.rt))
            if (o->kind() == DisplayObject::Kind::Text &&
                static_cast<const TextObj*>(o)->size() == 13 && o->bounds().w > 0)
                out.push_back(o->bounds());
        h.png(rightToLeft() ? "rtl-information-lines-ar" : "rtl-information-lines-en", 480, 320);
        h.rt.scenes().gotoScene("menu");
        h.advance(600);
        return out;
    };
    const auto english = lines();
    ASSERT_GT(english.size(), 5u);
    for (const Box& b : english) EXPECT_NEAR(b.x, 0, 1.f);
    shippedArabic();
    const auto mirrored = lines();
    ASSERT_GT(mirrored.size(), 5u);
    constexpr float page = 260;  // the page's width between its margins
    int ending = 0, full = 0;
    for (const Box& b : mirrored) {
        if (b.w <= page) {
            EXPECT_NEAR(b.x + b.w, page, 1.f);
            ++ending;
        } else {
            EXPECT_NEAR(b.x, 0, 1.f);
        }
        full += b.w > page * 0.7f;
    }
    EXPECT_GT(ending, 5);
    // And they fill the page as English lines do: Arabic letters take two bytes each, and a
    // line of 45 bytes would hold half as many letters.
    EXPECT_GT(full, static_cast<int>(mirrored.size()) / 2);
}

// A puzzle in Arabic: its back button goes to the other corner, and the board, its dots and
// lines, stay exactly where they are in English.
TEST_F(Mirrored, ThePuzzleBoardDoesNotMove) {
    auto places = [&] {
        std::vector<std::pair<float, float>> out;
        for (DisplayObject* o : test::onScreen(h.rt))
            if (o->tag != DisplayObject::kBackTag && o->kind() != DisplayObject::Kind::Text)
                out.emplace_back(o->x(), o->y());
        return out;
    };
    h.g.levelDiagram = 1;
    h.rt.scenes().gotoScene(h.g.kinds[0].sceneName);
    h.advance(1500);
    const auto english = places();
    ASSERT_TRUE(back());
    const float englishBack = back()->x();
    h.rt.scenes().gotoScene("menu");
    h.advance(600);
    arabic();
    h.rt.scenes().gotoScene(h.g.kinds[0].sceneName);
    h.advance(1500);
    ASSERT_GT(english.size(), 10u);
    EXPECT_EQ(places(), english);
    ASSERT_TRUE(back());
    EXPECT_LT(englishBack, kContentWidth / 2);
    EXPECT_GT(back()->x(), kContentWidth / 2);
    EXPECT_EQ(back()->path(), "images/backRight.png");
    h.png("rtl-puzzle-ar", 480, 320);
}

// A name typed in Arabic on the player screen is kept as typed and shows in the list in its
// joined forms: the list's row is as wide as the shaped name is drawn.
TEST_F(Mirrored, ANameTypedInArabicShowsShapedInThePlayerList) {
    arabic();
    h.tap(furniture::mirrorX(160), 200);  // Settings, on the right
    h.tap(230, 279);                      // Select Player
    ASSERT_EQ(h.scene(), "player");
    h.tap(230, 200);  // Add New
    h.tap(230, 150);  // the field takes the keyboard
    const std::string name = beh + beh + ahmad;
    h.rt.textInput(name);
    h.png("rtl-player-typing-ar", 480, 320);
    {
        // The field fills from the right, its caret at the name's end as it is read: its left.
        auto* typing = dynamic_cast<PlayerScene*>(h.rt.scenes().get("player"));
        ASSERT_TRUE(typing && typing->nameField());
        const Group& field = *typing->nameField()->root();
        const TextObj* shownName = nullptr;
        const RectShape* caret = nullptr;
        float fieldW = 0;
        for (const auto& c : field.children()) {
            if (c->kind() == DisplayObject::Kind::Text) shownName = static_cast<TextObj*>(c.get());
            if (c->kind() == DisplayObject::Kind::Rect && c->width() < 2)
                caret = static_cast<RectShape*>(c.get());
            if (c->kind() == DisplayObject::Kind::Rect) fieldW = std::max(fieldW, c->width());
        }
        ASSERT_TRUE(shownName && caret);
        const Box b = shownName->bounds();
        EXPECT_NEAR(b.x + b.w, fieldW - 6, 0.5f);
        EXPECT_LT(caret->x(), b.x);
    }
    h.tap(230, 200);  // Add & Use
    h.tap(230, 200);  // Add & Use
    EXPECT_EQ(h.store.listPlayers(), std::vector<std::string>{name});
    h.rt.scenes().gotoScene("menu");
    h.advance(600);
    h.tap(furniture::mirrorX(160), 200);  // Settings
    h.tap(230, 279);                      // Select Player
    h.tap(230, 150);                      // the list
    auto* player = dynamic_cast<PlayerScene*>(h.rt.scenes().get("player"));
    ASSERT_TRUE(player && player->playerList());
    std::vector<const TextObj*> shown;
    for (auto& c : player->playerList()->row(0).children())
        if (c->kind() == DisplayObject::Kind::Text &&
            static_cast<const TextObj*>(c.get())->text() == name)
            shown.push_back(static_cast<const TextObj*>(c.get()));
    ASSERT_EQ(shown.size(), 1u);
    const TextObj& t = *shown[0];
    // Drawn at twice the content size, as a 960 x 640 window does.
    const int px = static_cast<int>(std::lround(t.size() * 2));
    SDL_Surface* s = test::fonts().render(t.font(), px, name, SDL_Color{0, 0, 0, 255});
    ASSERT_TRUE(s);
    EXPECT_NEAR(t.width() * 2, static_cast<float>(s->w), 3.f);
    // Joined, the name is narrower than its letters set apart.
    float apart = 0;
    for (const std::string& letter : {beh, beh, std::string("\xD8\xA3"), std::string("\xD8\xAD"),
                                      std::string("\xD9\x85"), std::string("\xD8\xAF")})
        apart += test::fonts().measure(t.font(), t.size(), letter).w;
    EXPECT_LT(t.width(), apart * 0.9f);
    SDL_FreeSurface(s);
    h.png("rtl-player-ar", 480, 320);
}

namespace {

// An object's box on the stage: its own box moved and scaled by every group above it.
Box onStage(const DisplayObject& o) {
    Box b = o.bounds();
    for (const Group* p = o.parent(); p != nullptr; p = p->parent())
        b = {p->x() + b.x * p->xScale(), p->y() + b.y * p->yScale(), b.w * p->xScale(),
             b.h * p->yScale()};
    return b;
}

float middleX(const Box& b) {
    return b.x + b.w / 2;
}

bool isImage(const DisplayObject& o, const char* path) {
    return o.kind() == DisplayObject::Kind::Image && static_cast<const ImageObj&>(o).path() == path;
}

// What stands on the row of a label: each text and each thing to tap whose middle is level with
// the label's (the label itself left out), from where the row starts to be read: the left, or the
// right in a language written right to left.
std::vector<DisplayObject*> rowOf(Runtime& rt, const TextObj& label) {
    const Box l = onStage(label);
    std::vector<DisplayObject*> out;
    for (DisplayObject* o : test::onScreen(rt)) {
        const Box b = onStage(*o);
        if (o == &label || std::abs(b.y + b.h / 2 - (l.y + l.h / 2)) > 10) continue;
        if (o->kind() == DisplayObject::Kind::Text || o->tapListener()) out.push_back(o);
    }
    const bool rtl = rightToLeft();
    std::stable_sort(out.begin(), out.end(), [rtl](DisplayObject* a, DisplayObject* b) {
        return rtl ? middleX(onStage(*a)) > middleX(onStage(*b))
                   : middleX(onStage(*a)) < middleX(onStage(*b));
    });
    return out;
}

// One value from the save file itself, read as another program would.
std::string fileValue(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    std::string out = "(none)";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
        if (st && sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
            out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

}  // namespace

// The rows of the settings, the Grown-ups and the Seeing, Time screens: in English a label, its
// info icon after it, then its control; in Arabic the same read from the right: the label at the
// right, the icon on its left, the control (a switch with its words, radio choices, the study
// time's arrows) left of both, the choices themselves read from the right with each radio on
// its word's right. Texts are the shipped catalogue's, at their own widths.
TEST_F(Mirrored, SettingRowsReadFromTheRight) {
    ASSERT_TRUE(h.store.addPlayer("Ann"));
    struct Row {
        const char* scene;
        std::string label;
        bool info;
        bool radios;                     // each word a choice, its radio before it
        std::vector<std::string> words;  // what the row says after its label, in reading order
    };
    // Made in the language in use.
    auto rows = [] {
        // The switch between its words: the handle's on end first.
        const std::vector<std::string> onOff = {tr("ON"), "(switch)", tr("OFF")};
        return std::vector<Row>{
            {"options", tr("Play Sound Effect"), false, false, onOff},
            {"options", tr("Visual Memory"), true, false, onOff},
            {"options", tr("Dot/Block Outline"), true, false, onOff},
            {"options", tr("Bird Game"), true, false, onOff},
            {"grownUps", tr("Start with the last player"), true, false, onOff},
            {"grownUps", tr("Grown-up lock"), true, false, onOff},
            {"seeing",
             tr("Contrast"),
             true,
             true,
             {trc("seeing", "As now"), trc("seeing", "High")}},
            {"seeing", tr("Motion"), true, true, {trc("seeing", "As now"), trc("seeing", "Less")}},
            // Its arrows: the one towards where the row starts takes a step back.
            {"seeing", tr("Study time"), true, false, {"(back)", tr("As set ({n} s)"), "(on)"}},
            {"seeing", tr("Ready button"), true, true, {trc("seeing", "Off"), trc("seeing", "On")}},
            {"seeing",
             tr("Bird games"),
             true,
             true,
             {trc("seeing", "All"), trc("seeing", "Untimed"), trc("seeing", "None")}},
        };
    };
    h.g.player = "Ann";
    for (bool arabic : {false, true}) {
        if (arabic) shippedArabic();
        for (const Row& r : rows()) {
            SCOPED_TRACE(std::string(r.scene) + " " + r.label + (arabic ? " in Arabic" : ""));
            h.rt.scenes().gotoScene(r.scene);
            h.advance(600);
            const auto found = test::texts(h.rt, r.label);
            ASSERT_EQ(found.size(), 1u);
            const Box label = onStage(*found[0]);
            // The label ends the row as it is read from the right: everything else on its left.
            for (DisplayObject* o : rowOf(h.rt, *found[0])) {
                const Box b = onStage(*o);
                if (arabic)
                    EXPECT_LE(b.x + b.w, label.x + 1) << "something at " << b.x;
                else
                    EXPECT_GE(b.x, label.x + label.w - 1) << "something at " << b.x;
            }
            // After the label its info icon, then the words in order, each radio before its word.
            const char* backwards = arabic ? "images/rightArrow.png" : "images/leftArrow.png";
            const char* onwards = arabic ? "images/leftArrow.png" : "images/rightArrow.png";
            std::vector<std::string> read;
            for (DisplayObject* o : rowOf(h.rt, *found[0])) {
                if (isImage(*o, "images/info.png")) read.push_back("(i)");
                if (isImage(*o, "radio.png")) read.push_back("(o)");
                if (isImage(*o, "onoffswitch.png")) read.push_back("(switch)");
                if (isImage(*o, backwards)) read.push_back("(back)");
                if (isImage(*o, onwards)) read.push_back("(on)");
                if (o->kind() == DisplayObject::Kind::Text)
                    read.push_back(static_cast<TextObj*>(o)->text());
            }
            std::vector<std::string> want;
            if (r.info) want.push_back("(i)");
            for (const std::string& w : r.words) {
                if (r.radios) want.push_back("(o)");
                want.push_back(fill(w, {{"n", std::to_string(h.g.visualTimer)}}));
            }
            EXPECT_EQ(read, want);
        }
        // To be looked at: build/screens/rtl-rows-SCREEN-LANG.png and -tablet.png.
        for (const char* scene : {"options", "grownUps", "seeing", "menu"}) {
            h.rt.scenes().gotoScene(scene);
            h.advance(600);
            const std::string name = std::string("rtl-rows-") + scene + (arabic ? "-ar" : "-en");
            h.png(name, 480, 320);
            h.png(name + "-tablet", 1440, 960);
        }
        h.rt.scenes().gotoScene("menu");
        h.advance(600);
    }
}

// In Arabic each control still answers a tap where it is drawn, and the save keeps what the
// tap chose: the n-th thing to tap on a label's row, counted from where the row is read.
TEST_F(Mirrored, MirroredControlsAnswerATapWhereTheyAreDrawn) {
    ASSERT_TRUE(h.store.addPlayer("Ann"));
    h.g.player = "Ann";
    const std::string save = h.docs.path + "/quorvel/" + GameStore::kFileName;
    shippedArabic();
    auto need = [](const char* column) {
        return std::string("SELECT ") + column + " FROM player_need WHERE player = 'Ann'";
    };
    auto preference = [](const char* name) {
        return std::string("SELECT value FROM preference WHERE name = '") + name + "'";
    };
    struct Case {
        const char* scene;
        const char* label;
        size_t nth;  // among the row's things to tap, after its info icon
        std::string sql;
        const char* want;
    };
    const Case cases[] = {
        // The save keeps these settings' flags as "0" for off.
        {"options", "Play Sound Effect", 0, "SELECT sound FROM setting", "0"},
        {"options", "Bird Game", 0, "SELECT timer FROM setting", "0"},
        {"grownUps", "Grown-up lock", 0, preference(GrownUpCheck::kLockPreference), "1"},
        {"grownUps", "Start with the last player", 0, preference(GrownUpsScene::kStartWithLast),
         "1"},
        {"seeing", "Contrast", 2, need("contrast"), "high"},   // the second radio
        {"seeing", "Motion", 3, need("motion"), "less"},       // the second word
        {"seeing", "Study time", 1, need("study"), "45"},      // the arrow onwards
        {"seeing", "Bird games", 4, need("rewards"), "none"},  // the third radio
        {"seeing", "Ready button", 3, need("ready"), "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + " " + c.label);
        h.rt.scenes().gotoScene(c.scene);
        h.advance(600);
        const auto found = test::texts(h.rt, tr(c.label));
        ASSERT_EQ(found.size(), 1u);
        std::vector<DisplayObject*> taps;
        for (DisplayObject* o : rowOf(h.rt, *found[0]))
            if (o->tapListener() && !isImage(*o, "images/info.png")) taps.push_back(o);
        ASSERT_LT(c.nth, taps.size());
        ASSERT_NE(fileValue(save, c.sql), c.want);
        const Box b = onStage(*taps[c.nth]);
        h.tap(middleX(b), b.y + b.h / 2);
        h.advance(600);
        EXPECT_EQ(fileValue(save, c.sql), c.want);
    }
    // A switch turned off shows its handle at the end by its "OFF", on at the end by its "ON".
    h.rt.scenes().gotoScene("options");
    h.advance(600);
    auto* options = dynamic_cast<OptionsScene*>(h.rt.scenes().get("options"));
    ASSERT_TRUE(options);
    const auto on = test::texts(h.rt, tr("ON")), off = test::texts(h.rt, tr("OFF"));
    ASSERT_EQ(on.size(), 4u);
    ASSERT_EQ(off.size(), 4u);
    const OnOffSwitch& sound = options->switchFor(OptionsScene::kSound);
    const OnOffSwitch& outline = options->switchFor(OptionsScene::kOutline);
    ASSERT_FALSE(sound.isOn());
    ASSERT_TRUE(outline.isOn());
    auto nearer = [&](const OnOffSwitch& s, TextObj* word, TextObj* other) {
        return std::abs(s.handleX() - middleX(onStage(*word))) <
               std::abs(s.handleX() - middleX(onStage(*other)));
    };
    EXPECT_TRUE(nearer(sound, off[0], on[0]));
    EXPECT_TRUE(nearer(outline, on[2], off[2]));
    h.png("rtl-options-ar", 480, 320);
    h.png("rtl-options-ar-tablet", 1440, 960);
}

// The study times of visual memory, over the settings: in Arabic read from the right, the
// shortest at the top right, each radio on its word's right and each answering a tap there.
TEST_F(Mirrored, TheStudyTimesReadFromTheRight) {
    const std::string save = h.docs.path + "/quorvel/" + GameStore::kFileName;
    h.g.memoryonoff = true;  // the switch shows it off: a tap turns it on and asks for a time
    for (bool arabic : {false, true}) {
        SCOPED_TRACE(arabic ? "in Arabic" : "in English");
        if (arabic) shippedArabic();
        h.rt.scenes().gotoScene("options");
        h.advance(600);
        auto* options = dynamic_cast<OptionsScene*>(h.rt.scenes().get("options"));
        ASSERT_TRUE(options);
        const OnOffSwitch& memory = options->switchFor(OptionsScene::kMemory);
        ASSERT_FALSE(memory.isOn());
        h.tap(memory.centreX(), memory.centreY());
        h.advance(600);
        std::vector<Box> words, radios;
        for (int s : {5, 10, 15, 20, 30}) {
            const auto t =
                test::texts(h.rt, fill(trn("{n} Second", "{n} Seconds", static_cast<unsigned>(s)),
                                       {{"n", std::to_string(s)}}));
            ASSERT_EQ(t.size(), 1u) << s;
            words.push_back(onStage(*t[0]));
        }
        for (DisplayObject* o : test::onScreen(h.rt))
            if (isImage(*o, "radio.png")) radios.push_back(onStage(*o));
        ASSERT_EQ(radios.size(), 5u);
        // 5 then 10 on the first line, 20 then 30 on the last, as the line is read.
        for (auto [first, then] : {std::pair{0, 1}, std::pair{3, 4}}) {
            EXPECT_EQ(middleX(words[first]) > middleX(words[then]), arabic) << first;
            EXPECT_EQ(middleX(radios[first]) > middleX(radios[then]), arabic) << first;
        }
        for (size_t i = 0; i < 5; ++i) {
            // Each radio over its word, on the side where its line starts.
            EXPECT_LT(std::abs(middleX(radios[i]) - middleX(words[i])), 15) << i;
            EXPECT_EQ(middleX(radios[i]) > middleX(words[i]), arabic) << i;
            EXPECT_GE(words[i].x, 0) << i;
            EXPECT_LE(words[i].x + words[i].w, kContentWidth) << i;
        }
        h.png(std::string("rtl-study-times-") + (arabic ? "ar" : "en"), 480, 320);
        const int pick = arabic ? 20 : 10;
        const Box r = radios[arabic ? 3 : 1];
        h.tap(middleX(r), r.y + r.h / 2);
        h.advance(600);
        EXPECT_EQ(fileValue(save, "SELECT visualtimer FROM setting"), std::to_string(pick));
        EXPECT_EQ(h.g.visualTimer, pick);
        h.g.memoryonoff = true;
        h.rt.scenes().gotoScene("menu");
        h.advance(600);
    }
}

// The title cloud sits across from the back arrow: at the top right in English, at the top left
// in Arabic, its title on it, and nothing else there but the picture's own sun and clouds.
TEST_F(Mirrored, TheTitleCloudSitsAtTheTopWhereReadingEnds) {
    ASSERT_TRUE(h.store.addPlayer("Ann"));
    h.g.player = "Ann";
    h.g.puzzleName = h.g.kinds[0].label;
    const char* screens[] = {"menu",        "grownUps",     "seeing",     "information",
                             "leaderboard", "puzzleSelect", "levelSelect"};
    for (bool arabic : {false, true}) {
        if (arabic) shippedArabic();
        for (const char* scene : screens) {
            SCOPED_TRACE(std::string(scene) + (arabic ? " in Arabic" : ""));
            h.rt.scenes().gotoScene(scene);
            h.advance(600);
            const DisplayObject* cloud = nullptr;
            for (DisplayObject* o : test::onScreen(h.rt))
                if (isImage(*o, "images/cloud.png")) cloud = o;
            ASSERT_TRUE(cloud);
            const Box c = onStage(*cloud);
            EXPECT_NEAR(middleX(c), arabic ? 100 : 380, 0.01f);
            int titles = 0;
            for (DisplayObject* o : test::onScreen(h.rt)) {
                if (o == cloud || !(o->kind() == DisplayObject::Kind::Text || o->tapListener()))
                    continue;
                // A scrolled page (the levels' grid) moves under its window, in both languages
                // just below the cloud's puffs.
                bool scrolled = false;
                for (const Group* p = o->parent(); p != nullptr; p = p->parent())
                    scrolled |= bool(p->clip());
                if (scrolled) continue;
                const Box b = onStage(*o);
                if (std::abs(middleX(b) - middleX(c)) < 1 &&
                    std::abs(b.y + b.h / 2 - (c.y + c.h / 2)) < 1) {
                    ++titles;  // its own title, centred on it
                    continue;
                }
                const bool over =
                    b.x < c.x + c.w && c.x < b.x + b.w && b.y < c.y + c.h && c.y < b.y + b.h;
                EXPECT_FALSE(over) << "something at " << b.x << ", " << b.y;
            }
            EXPECT_EQ(titles, 1);
            if (arabic && std::string(scene) != "seeing")
                h.png(std::string("rtl-cloud-") + scene + "-ar", 480, 320);
        }
        h.rt.scenes().gotoScene("menu");
        h.advance(600);
    }
}

namespace {
// An object's box on the stage (the screens' groups are not scaled).
Box drawnBox(const DisplayObject& o) {
    Box b = o.bounds();
    for (const Group* p = o.parent(); p != nullptr; p = p->parent()) b.x += p->x(), b.y += p->y();
    return b;
}
Vec2 centre(const Box& b) {
    return {b.x + b.w / 2, b.y + b.h / 2};
}
const TextObj& only(Runtime& rt, const std::string& text) {
    auto all = test::texts(rt, text);
    EXPECT_EQ(all.size(), 1u) << text;
    if (all.empty()) throw std::runtime_error("no text " + text);
    return *all[0];
}
}  // namespace

// The Needs screen in Arabic: each row's name at the right, its info icon, then its choices
// from the right, each radio after its word as read; a tap on a word, on a radio or on a
// stepper where it is drawn is what is stored.
TEST_F(Mirrored, TheNeedsRowsReadFromTheRightAndAChoiceIsKeptWhereItIsTapped) {
    ASSERT_TRUE(h.store.addPlayer("Ann"));
    h.g.player = "Ann";
    shippedArabic();
    h.rt.scenes().gotoScene("needs");
    h.advance(600);
    ASSERT_EQ(h.scene(), "needs");
    const PlayerNeeds usual;
    auto stored = [&] { return h.store.needs("Ann"); };
    struct Row {
        const char* label;
        std::vector<const char*> words;  // in their order
        std::vector<std::string> values;
        std::function<std::string(const PlayerNeeds&)> field;
    };
    // The way of drawing ends on scan, which brings the time row with its switches (scanning
    // itself starts on the next screen).
    const Row rows[] = {
        {"Hand", {"Right", "Left"}, {"right", "left"}, [](const PlayerNeeds& n) { return n.hand; }},
        {"Size",
         {"As now", "Larger", "Largest"},
         {"normal", "larger", "largest"},
         [](const PlayerNeeds& n) { return n.size; }},
        {"Drawing",
         {"Drag", "Tap", "Dwell", "Scan"},
         {"drag", "tap", "dwell", "scan"},
         [](const PlayerNeeds& n) { return n.drawing; }},
        {"Pace",
         {"1 switch", "2 switches"},
         {"1", "2"},
         [](const PlayerNeeds& n) { return std::to_string(n.switches); }},
    };
    int taps = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        const Box label = drawnBox(only(h.rt, tr(row.label)));
        const float y = label.y + label.h / 2;
        // Everything else to tap on the row (its info icon, radios, steppers) is left of its name.
        std::vector<Box> radios, controls;
        for (DisplayObject* o : test::onScreen(h.rt)) {
            const Box b = drawnBox(*o);
            if (!o->tapListener() || std::abs(b.y + b.h / 2 - y) > 6 ||
                o->kind() == DisplayObject::Kind::Text)
                continue;
            EXPECT_LT(b.x + b.w, label.x) << "something to tap right of its row's name";
            // ... and none over another.
            for (const Box& c : controls)
                EXPECT_FALSE(b.x < c.x + c.w && c.x < b.x + b.w) << b.x << " and " << c.x;
            controls.push_back(b);
            if (o->kind() == DisplayObject::Kind::Image &&
                static_cast<ImageObj*>(o)->path() == "radio.png")
                radios.push_back(b);
        }
        std::sort(radios.begin(), radios.end(),
                  [](const Box& a, const Box& b) { return a.x > b.x; });
        ASSERT_EQ(radios.size(), row.words.size());
        float before = label.x;
        for (size_t o = 0; o < row.words.size(); ++o) {
            SCOPED_TRACE(row.words[o]);
            const Box word = drawnBox(only(h.rt, tr(row.words[o])));
            // From the right: the first choice's radio, its word, then the next choice.
            EXPECT_LT(radios[o].x + radios[o].w, before);
            EXPECT_LT(word.x + word.w, radios[o].x);
            EXPECT_GT(word.x + word.w, radios[o].x - 8);
            before = word.x;
            // A tap on the word, or on its radio, every other time.
            const Vec2 at = centre(taps++ % 2 ? word : radios[o]);
            h.tap(at.x, at.y);
            EXPECT_EQ(row.field(stored()), row.values[o]);
        }
        if (std::string(row.label) == "Pace") {
            // The time between its buttons: less at the right, as the row is read.
            const Box less = drawnBox(only(h.rt, "\u2212")), more = drawnBox(only(h.rt, "+"));
            EXPECT_GT(less.x, more.x);
            EXPECT_LT(less.x + less.w, label.x);
            h.tap(centre(more).x, centre(more).y);
            EXPECT_DOUBLE_EQ(stored().scanSeconds, usual.scanSeconds + 0.5);
            h.tap(centre(less).x, centre(less).y);
            h.tap(centre(less).x, centre(less).y);
            EXPECT_DOUBLE_EQ(stored().scanSeconds, usual.scanSeconds - 0.5);
            h.png("rtl-needs-scan-ar", 480, 320);
            h.png("rtl-needs-scan-ar-tablet", 1024, 768);
        }
    }
}

// The progress screen in Arabic: its tabs read from the right and each opens its page where it
// is drawn; a kind's name, then its bar (done from the right), its count; the days from four
// weeks ago at the right to today at the left; the previous player's arrow at the right; the
// path's marks in the sentence's order, each stored when tapped.
TEST_F(Mirrored, TheProgressPagesReadFromTheRight) {
    const std::int64_t now = 1772355600000;  // 2026-03-01T09:00:00Z
    h.g.wallClockMs = [now] { return now; };
    ASSERT_TRUE(h.store.addPlayer("Ann"));
    ASSERT_TRUE(h.store.addPlayer("Bo"));
    for (int day = 10; day < 20; ++day)
        h.store.recordPlay({"Ann", "DOT 3x3", day - 9,
                            "2026-02-" + std::to_string(day) + "T09:00:00Z", "", 64, 7, 3, 0, true,
                            "completed"});
    h.g.player = "Bo";
    shippedArabic();
    h.rt.scenes().gotoScene("progress");
    h.advance(600);
    auto* progress = dynamic_cast<ProgressScene*>(h.rt.scenes().get("progress"));
    ASSERT_NE(progress, nullptr);
    ASSERT_EQ(progress->shownPlayer(), "Bo");
    // The arrow on the right, where reading starts, goes back to the previous child.
    std::vector<const ImageObj*> arrows;
    for (DisplayObject* o : test::onScreen(h.rt))
        if (o->kind() == DisplayObject::Kind::Image && o->tapListener() && o->y() < 60 &&
            o->tag != DisplayObject::kBackTag)
            arrows.push_back(static_cast<const ImageObj*>(o));
    ASSERT_EQ(arrows.size(), 2u);
    if (arrows[0]->x() < arrows[1]->x()) std::swap(arrows[0], arrows[1]);
    EXPECT_EQ(arrows[0]->path(), "images/rightArrow.png");
    h.tap(arrows[0]->x(), arrows[0]->y());
    EXPECT_EQ(progress->shownPlayer(), "Ann");

    using Page = ProgressScene::Page;
    struct Tab {
        const char* name;
        Page page;
    };
    const Tab tabs[] = {{"Puzzles", Page::Puzzles},
                        {"Accuracy", Page::Accuracy},
                        {"Memory", Page::Memory},
                        {"Mistakes", Page::Mistakes},
                        {"How", Page::Ways}};
    // Tapped from the last to the first, each where it is drawn.
    float right = kContentWidth;
    std::vector<Box> drawn;
    for (const Tab& t : tabs) {
        drawn.push_back(drawnBox(*test::texts(h.rt, trc("progress tab", t.name)).front()));
        EXPECT_LT(drawn.back().x + drawn.back().w, right) << t.name;
        right = drawn.back().x;
    }
    for (size_t i = std::size(tabs); i-- > 0;) {
        h.tap(centre(drawn[i]).x, centre(drawn[i]).y);
        EXPECT_EQ(progress->page(), tabs[i].page) << tabs[i].name;
        if (tabs[i].page == Page::Accuracy) {
            h.png("rtl-progress-accuracy-ar", 480, 320);
            EXPECT_GT(drawnBox(only(h.rt, tr("4 weeks ago"))).x,
                      drawnBox(only(h.rt, tr("today"))).x);
        }
    }
    ASSERT_EQ(progress->page(), Page::Puzzles);
    h.png("rtl-progress-puzzles-ar", 480, 320);
    h.png("rtl-progress-puzzles-ar-tablet", 1024, 768);
    const Box kind = drawnBox(only(h.rt, trc("puzzle kind", "DOT 3x3")));
    const Box count = drawnBox(only(h.rt, "10/" + std::to_string(h.g.kinds[0].puzzles)));
    const float y = kind.y + kind.h / 2;
    const RectShape *done = nullptr, *rest = nullptr;
    for (DisplayObject* o : test::onScreen(h.rt))
        if (o->kind() == DisplayObject::Kind::Rect &&
            std::abs(drawnBox(*o).y + o->height() / 2 - y) < 1 && o->height() == 12)
            (static_cast<RectShape*>(o)->fill().g > 0.8f ? rest : done) =
                static_cast<RectShape*>(o);
    ASSERT_TRUE(done && rest);
    const Box d = drawnBox(*done), r = drawnBox(*rest);
    EXPECT_LT(d.x + d.w, kind.x);
    EXPECT_NEAR(r.x + r.w, d.x, 0.01f);  // done from the right
    EXPECT_LT(count.x + count.w, r.x);

    // The path's sentence reads from the right, its marks in its order.
    const Box up = drawnBox(progress->pathMark(true)), down = drawnBox(progress->pathMark(false));
    EXPECT_GT(up.x, down.x + down.w);
    for (bool which : {true, false}) {
        const ChildPath before = loadChildPath(h.store, "Ann");
        const Box b = which ? up : down;
        h.tap(centre(b).x, centre(b).y);
        const ChildPath after = loadChildPath(h.store, "Ann");
        EXPECT_NE(which ? after.rule.upAt : after.rule.downAt,
                  which ? before.rule.upAt : before.rule.downAt);
    }
}

}  // namespace qv
