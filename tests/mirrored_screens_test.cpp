// The screens mirrored in a right-to-left language while the puzzles stay as they are: the back
// arrow in the other corner, the stats table and the instructions read from the right, a name
// typed in Arabic, and the title cloud where reading ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/alert.h"
#include "screens/furniture.h"
#include "screens/leaderboard_scene.h"
#include "screens/player_scene.h"
#include "tests/right_to_left_support.h"
#include "tests/test_support.h"

namespace qv {
namespace {

using test::ahmad;
using test::beh;
using test::isImage;
using test::middleX;
using test::Mirrored;
using test::onStage;

}  // namespace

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

// The info icons mirror with the rest of their screen: the menu's into the bottom corner where
// reading ends (the back arrow's corner on other screens is the other one), the stats' beside
// the title cloud; each answers a tap there, and nothing answers where it was in English.
TEST_F(Mirrored, TheInfoIconsSitInTheMirroredCorner) {
    h.advance(600);
    h.tap(20, 300);
    EXPECT_EQ(h.scene(), "menu") << "the bottom-left corner is empty in English";
    arabic();
    h.rt.scenes().gotoScene("menu");
    h.advance(600);
    h.tap(460, 300);
    EXPECT_EQ(h.scene(), "menu") << "the icon stayed where it is in English";
    h.tap(20, 300);
    EXPECT_EQ(h.scene(), "information");
    h.rt.scenes().gotoScene("leaderboard");
    h.advance(600);
    h.tap(20, 20);
    ASSERT_TRUE(Alert::current(h.rt)) << "no alert from the stats' icon";
    h.png("rtl-leaderboard-info-ar", 480, 320);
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

}  // namespace qv
