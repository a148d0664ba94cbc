// Right to left: Arabic shaped into its joined letter forms and measured as it is drawn, lines
// that mix Arabic with Latin and numbers ordered as the bidirectional algorithm says, and the
// screens mirrored in a right-to-left language while the puzzles stay as they are.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/i18n.h"
#include "screens/furniture.h"
#include "screens/leaderboard_scene.h"
#include "screens/player_scene.h"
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

// A line opens, at the size it is drawn, only the faces that draw it: an Arabic word on a first
// screen measured earlier opens Arabic's face at its size, not the game's Latin font too (each
// face opened at a new size costs its hinting program before the first frame).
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

struct Mirrored : ::testing::Test {
    test::Harness h;
    void SetUp() override { h.startQuietly(); }
    void TearDown() override { useCatalogue(nullptr); }
    // Arabic from here on, every screen made again when next shown (as the settings do).
    void arabic() {
        useArabic();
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

}  // namespace qv
