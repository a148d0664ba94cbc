// The rows of the mirrored screens in a right-to-left language: settings, Grown-ups, Seeing and
// Time, the study times, the Needs and the progress pages read from the right, each control
// answering a tap where it is drawn and the save keeping what the tap chose.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "puzzle/child_path.h"
#include "screens/furniture.h"
#include "screens/grown_up_check.h"
#include "screens/grown_ups_scene.h"
#include "screens/options_scene.h"
#include "screens/progress_scene.h"
#include "store/game_store.h"
#include "tests/right_to_left_support.h"
#include "tests/test_support.h"

namespace qv {
namespace {

using test::fileValue;
using test::isImage;
using test::middleX;
using test::Mirrored;
using test::onStage;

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
    // (Named apart from the back-arrow test's picture of the same screen: the two run side by
    // side.)
    h.png("rtl-options-switches-ar", 480, 320);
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
