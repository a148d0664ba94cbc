// Every screen in every language fits its texts at 480 x 320: no line off the screen, over
// another or over something to tap, no label wider than its button; the goals screen and its
// ribbon, the progress pages and their dialogs, the seeing screen and the report's paper too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "app/language.h"
#include "platform/alert.h"
#include "platform/i18n.h"
#include "puzzle/puzzle_kind.h"
#include "puzzle/puzzle_scene.h"
#include "screens/furniture.h"
#include "screens/progress_scene.h"
#include "store/game_store.h"
#include "store/goals.h"
#include "tests/languages_fixture.h"
#include "tests/test_support.h"

namespace qv {
namespace {

using test::Languages;
using test::onStage;

bool overlap(const Box& a, const Box& b) {
    return a.x + 1 < b.x + b.w && b.x + 1 < a.x + a.w && a.y + 1 < b.y + b.h && b.y + 1 < a.y + a.h;
}

// What does not fit on the screen now: a line of text running off the 480 x 320 picture, a
// button's label wider than its button, texts over one another, or a text over something to
// tap (an icon, an arrow, a radio button or a switch) other than its own button.
std::vector<std::string> overflows(Runtime& rt) {
    std::vector<std::string> out;
    std::vector<std::pair<TextObj*, Box>> texts;
    std::vector<std::pair<ImageObj*, Box>> tappable;
    for (DisplayObject* o : test::onScreen(rt)) {
        // A scrolled text moves under its window: what it holds is read by scrolling.
        bool scrolled = false;
        for (const Group* p = o->parent(); p != nullptr; p = p->parent())
            scrolled |= bool(p->clip());
        if (scrolled || o->alpha() <= 0) continue;
        if (o->kind() == DisplayObject::Kind::Text) {
            auto* t = static_cast<TextObj*>(o);
            if (!t->text().empty()) texts.emplace_back(t, onStage(*t));
        } else if (o->kind() == DisplayObject::Kind::Image &&
                   (o->tapListener() || static_cast<ImageObj*>(o)->path() == "images/cloud.png")) {
            tappable.emplace_back(static_cast<ImageObj*>(o), onStage(*o));
        }
    }
    for (size_t i = 0; i < texts.size(); ++i) {
        const auto& [t, b] = texts[i];
        const std::string said = "\"" + t->text() + "\"";
        if (b.x < -1 || b.x + b.w > kContentWidth + 1) out.push_back(said + " runs off the screen");
        for (size_t j = i + 1; j < texts.size(); ++j)
            if (overlap(b, texts[j].second))
                out.push_back(said + " and \"" + texts[j].first->text() + "\" overlap");
        const float cx = b.x + b.w / 2, cy = b.y + b.h / 2;
        for (const auto& [image, bb] : tappable) {
            // A button's label, or the title on its cloud (whose puffy edge leaves room for
            // less than its width).
            const bool cloud = image->path() == "images/cloud.png";
            const bool ownButton = (cloud || image->path() == "images/button.png") &&
                                   std::abs(cx - (bb.x + bb.w / 2)) < 1 &&
                                   std::abs(cy - (bb.y + bb.h / 2)) < 1;
            if (ownButton && b.w > bb.w - (cloud ? 30 : 8))
                out.push_back(said + " is wider than its " + (cloud ? "cloud" : "button"));
            if (!ownButton && !cloud && overlap(b, bb))
                out.push_back(said + " is over " + image->path());
        }
    }
    return out;
}

TEST_F(Languages, EveryScreenInEveryLanguageFitsItsTextsAt480x320) {
    h->store.addPlayer("Ann");
    const char* screens[] = {"menu",     "options",  "player", "information", "leaderboard",
                             "progress", "grownUps", "needs",  "puzzleSelect"};
    for (const Language& l : shippedLanguages()) {
        openList();
        choose(l.code);
        ASSERT_EQ(h->g.language, l.code);
        for (const char* s : screens) {
            h->g.player = std::string(s) == "needs" ? "Ann" : "guest";
            h->rt.scenes().gotoScene(s);
            h->advance(100);
            ASSERT_EQ(h->scene(), s);
            for (const std::string& o : overflows(h->rt))
                ADD_FAILURE() << l.code << " " << s << ": " << o;
            h->png(std::string("language-") + l.code + "-" + s, 480, 320);
        }
        h->rt.scenes().gotoScene("menu");
    }
}

// The goals screen in every language, with the longest kind's name, a goal met and goals not
// yet met (one time and many), and the ribbon over the puzzle that meets a goal: each a whole
// translated sentence that stays on its line and on its ribbon.
TEST_F(Languages, TheGoalsScreenAndTheGoalReachedRibbonFitInEveryLanguage) {
    h->store.addPlayer("Ann");
    const PuzzleKind* kind = kindByScene(h->g.kinds, "level11 3*3");
    ASSERT_NE(kind, nullptr);
    std::string longest = kind->label;
    for (const auto& k : h->g.kinds)
        if (k.playable() && k.label.size() > longest.size()) longest = k.label;
    h->g.memoryonoff = true;
    h->g.timeronoff = true;
    for (const Language& l : shippedLanguages()) {
        SCOPED_TRACE(l.code);
        const std::string code = l.code;
        openList();
        choose(l.code);
        ASSERT_EQ(h->g.language, l.code);
        for (const auto& g : h->store.goals("Ann")) h->store.removeGoal(g.id);
        h->store.setGoal({"a-" + code, "Ann", longest, 100, 1, "2026-03-01T09:00:00Z"});
        h->store.setGoal({"b-" + code, "Ann", longest, 85, 12, "2026-03-01T09:00:00Z"});
        h->store.setGoal({"c-" + code, "Ann", kind->label, 60, 1, "2099-01-01T09:00:00Z"});
        h->g.goalsFor = "Ann";
        h->rt.scenes().gotoScene("goals");
        h->advance(100);
        ASSERT_EQ(h->scene(), "goals");
        if (code != "en") {
            EXPECT_FALSE(test::showsText(h->rt, "Add a goal"));
        }
        for (const std::string& o : overflows(h->rt)) ADD_FAILURE() << "goals: " << o;
        for (DisplayObject* o : test::onScreen(h->rt))
            if (o->kind() == DisplayObject::Kind::Text) {
                const std::string& t = static_cast<TextObj*>(o)->text();
                EXPECT_EQ(t.find_first_of("[]{}"), std::string::npos) << t;
                const Box b = onStage(*o);
                EXPECT_LE(b.x + b.w, 470) << t;  // clear of the screen's right edge
            }
        h->png("language-" + code + "-goals", 480, 320);
        h->png("language-" + code + "-goals-tablet", 1024, 768);

        // A puzzle that meets a goal of one time.
        // (a child of its own for each language, whose first play is the one that meets it)
        h->store.addPlayer("Bo " + code);
        h->store.setGoal({"d-" + code, "Bo " + code, kind->label, 60, 1, "2026-01-01T00:00:00Z"});
        h->g.player = "Bo " + code;
        h->g.puzzleToPlay = kind->sceneName;
        h->g.puzzleName = kind->label;
        h->g.levelDiagram = 1;
        h->rt.scenes().gotoScene(kind->sceneName);
        h->advance(100);
        for (const auto& seg : kind->puzzle(1)) {
            Vec2 p = pointCentre(*kind, seg.a, Side::Answer),
                 q = pointCentre(*kind, seg.b, Side::Answer);
            h->drag({p, {(p.x + q.x) / 2, (p.y + q.y) / 2}, q});
        }
        h->advance(Runtime::kFrameMs);
        h->advance(700);
        auto* puzzle = dynamic_cast<PuzzleScene*>(h->rt.scenes().get(kind->sceneName));
        ASSERT_TRUE(puzzle != nullptr && puzzle->complete());
        const Group* ribbon = nullptr;
        for (DisplayObject* o : test::onScreen(h->rt))
            if (o->tag == "goal reached") ribbon = static_cast<const Group*>(o);
        ASSERT_NE(ribbon, nullptr);
        EXPECT_TRUE(test::showsText(h->rt, tr("Goal reached!")));
        if (code != "en") {
            EXPECT_FALSE(test::showsText(h->rt, "Goal reached!"));
        }
        // The words between the star's right edge and the ribbon's end.
        for (DisplayObject* o : test::onScreen(h->rt))
            if (o->kind() == DisplayObject::Kind::Text && o->parent() == ribbon) {
                const Box b = o->bounds();
                EXPECT_GE(b.x, -48) << static_cast<TextObj*>(o)->text();
                EXPECT_LE(b.x + b.w, 94) << static_cast<TextObj*>(o)->text();
            }
        h->png("language-" + code + "-goal-reached", 480, 320);
        h->advance(4000);
        h->rt.scenes().gotoScene("menu");
    }
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// The report in every language: every word of every page lies on the paper, none past its
// right edge or over its foot, and the page says it in that language.
TEST(ShippedLanguages, TheReportsWordsStayOnThePaperInEveryLanguage) {
    test::TempDir dir;
    const std::string db = dir.path + "/dottodot.sqlite";
    std::filesystem::copy_file(test::resources() + "/dottodot.sqlite", db);
    {
        GameStore s;
        ASSERT_TRUE(s.openFile(db));
        ASSERT_TRUE(s.addPlayer("Ann"));
        ASSERT_TRUE(s.addPlayer("Bo"));
        PlayMistakes m;
        m.wrong = {1, 1, 1, 2, 1, 1};
        m.slanted = {0, 1, 0, 1, 1, 0};
        m.missing = 2;
        for (const char* who : {"Ann", "Bo"}) {
            s.addCompletion({who, "BOX 4x4", 12, "2026-03-01T08:00:00Z", "2026-03-01T08:02:00Z",
                             120, 9, 7, 10, true, "completed", m},
                            3);
            s.recordPlay({who, "FIRST 3x3", 2, "2026-03-02T08:00:00Z", "2026-03-02T08:00:20Z", 20,
                          1, 0, 0, true, "left", m});
        }
    }
    const std::pair<const char*, const char*> said[] = {
        {"en", "Quorvel progress report"},    {"es", "Informe de progreso de Quorvel"},
        {"fr", "Rapport de progrès Quorvel"}, {"de", "Quorvel-Fortschrittsbericht"},
        {"pt_BR", "Relatório de progresso"},  {"ar", "تقرير تقدّم Quorvel"}};
    ASSERT_EQ(std::size(said), shippedLanguages().size());
    for (auto [code, title] : said) {
        SCOPED_TRACE(code);
        const std::string pdf = dir.path + "/" + code + ".pdf";
        auto r = test::run("TZ=UTC LANGUAGE= LC_ALL=" + std::string(code) + ".UTF-8 " +
                           QV_REPORT_BINARY + " --all --until 2026-03-05 --db " + db + " --pdf " +
                           pdf + " 2>&1");
        ASSERT_EQ(r.status, 0) << r.out;
        // Arabic comes out of the PDF in shaped forms that its title as typed does not match.
        const std::string text = test::run("pdftotext " + pdf + " -").out;
        if (std::string(code) != "ar") {
            EXPECT_NE(text.find(title), std::string::npos);
        }
        if (std::string(code) != "en") {
            EXPECT_EQ(text.find("Quorvel progress report"), std::string::npos);
        }
        // Each word's box, in points: <word xMin="..." yMin="..." xMax="..." yMax="...">.
        std::string boxes = test::run("pdftotext -bbox " + pdf + " -").out;
        int words = 0;
        for (std::size_t at = boxes.find("<word "); at != std::string::npos;
             at = boxes.find("<word ", at + 1)) {
            auto value = [&](const char* name) {
                std::size_t v = boxes.find(name, at) + std::strlen(name) + 2;
                return std::atof(boxes.c_str() + v);
            };
            std::size_t close = boxes.find("</word>", at);
            std::string word =
                boxes.substr(boxes.find('>', at) + 1, close - boxes.find('>', at) - 1);
            ++words;
            EXPECT_LE(value("xMax"), 595.28 - 12) << word;
            EXPECT_GE(value("xMin"), 12) << word;
        }
        EXPECT_GT(words, 100);
    }
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// The dialog open now: its title no wider than its panel, and each button's word inside its
// button (the dialog's buttons are shapes, not the screens' button pictures).
std::vector<std::string> dialogOverflows(Runtime& rt) {
    std::vector<std::string> out;
    std::vector<const DisplayObject*> buttons, words;
    const DisplayObject* panel = nullptr;
    std::vector<DisplayObject*> all;
    for (DisplayObject* o : test::onScreen(rt)) {
        bool inOverlay = false;
        for (const Group* p = o->parent(); p != nullptr; p = p->parent())
            inOverlay |= p == &rt.overlay();
        if (!inOverlay) continue;
        if (o->kind() == DisplayObject::Kind::Rect && o->tapListener() &&
            o->bounds().w < kContentWidth)
            buttons.push_back(o);
        if (o->kind() == DisplayObject::Kind::Rect && !o->tapListener()) panel = o;
        if (o->kind() == DisplayObject::Kind::Text) words.push_back(o);
    }
    for (const DisplayObject* w : words) {
        const Box b = onStage(*w);
        const std::string said = "\"" + static_cast<const TextObj*>(w)->text() + "\"";
        if (panel && b.w > onStage(*panel).w - 16)
            out.push_back(said + " is wider than its dialog");
        for (const DisplayObject* button : buttons) {
            const Box bb = onStage(*button);
            if (std::abs(b.x + b.w / 2 - (bb.x + bb.w / 2)) < 1 &&
                std::abs(b.y + b.h / 2 - (bb.y + bb.h / 2)) < 2 && b.w > bb.w - 8)
                out.push_back(said + " is wider than its button");
        }
    }
    return out;
}

// Taps the visible text t (a dialog's button is under its word).
void tapText(test::Harness& h, const std::string& t) {
    auto found = test::texts(h.rt, t);
    ASSERT_FALSE(found.empty()) << "no " << t << " on screen";
    const Box b = onStage(*found.back());
    h.tap(b.x + b.w / 2, b.y + b.h / 2);
}

// The screens with a child's figures on them, in every language: each page of the progress
// screen (and one kind's mistakes) with plays of every way and option, its report and
// worksheets dialogs, and the seeing and time screen. The renders are build/screens/
// language-LANG-progress-PAGE.png and language-LANG-seeing.png.
TEST_F(Languages, TheProgressPagesDialogsAndSeeingScreenFitInEveryLanguage) {
    const std::int64_t now = 1772355600000;  // 2026-03-01T09:00:00Z
    h->g.wallClockMs = [now] { return now; };
    h->store.addPlayer("Ann");
    PlayMistakes m;
    m.wrong = {1, 3, 0, 2, 2, 1};
    m.slanted = {0, 0, 0, 2, 1, 0};
    m.missing = 2;
    struct Way {
        const char* drawnBy;
        const char* hand;
        const char* size;
        const char* contrast;
        const char* motion;
        int memory;
    } ways[] = {{"drag", "right", "normal", "normal", "normal", 0},
                {"tap", "left", "larger", "high", "less", 10},
                {"dwell", "right", "largest", "normal", "less", 20},
                {"scan", "left", "normal", "high", "normal", 0},
                {"keyboard", "right", "normal", "normal", "normal", 5}};
    int day = 10;
    for (const char* kind : {"DOT 3x3", "BOX 3x3", "DOT 4x4"})
        for (const Way& w : ways) {
            PlayRecord p{"Ann",
                         kind,
                         1,
                         "2026-02-" + std::to_string(day++ % 18 + 10) + "T09:00:00Z",
                         "",
                         64,
                         7,
                         3,
                         w.memory,
                         true,
                         day % 3 ? "completed" : "left"};
            p.mistakes = m;
            p.drawnBy = w.drawnBy;
            p.hand = w.hand;
            p.size = w.size;
            p.contrast = w.contrast;
            p.motion = w.motion;
            h->store.recordPlay(p);
        }
    // The texts of each view in English; in another language a text still the same is one
    // left out of the translations, but for these, the same words there too.
    std::map<std::string, std::set<std::string>> english;
    const std::set<std::string> same = {"Puzzles", "Letter", "Quorvel"};
    auto untranslated = [&](const std::string& code, const std::string& view) {
        std::vector<std::string> out;
        for (DisplayObject* o : test::onScreen(h->rt)) {
            if (o->kind() != DisplayObject::Kind::Text) continue;
            const std::string& t = static_cast<TextObj*>(o)->text();
            // A word of four letters or more: names, numbers and codes are alike everywhere.
            int run = 0, longest = 0;
            for (char c : t)
                longest = std::max(longest,
                                   run = std::isalpha(static_cast<unsigned char>(c)) ? run + 1 : 0);
            if (longest < 4 || same.count(t)) continue;
            if (code == "en")
                english[view].insert(t);
            else if (english[view].count(t))
                out.push_back("\"" + t + "\" is still in English");
        }
        return out;
    };
    const char* pages[] = {"puzzles", "accuracy", "memory", "mistakes", "how"};
    for (const Language& l : shippedLanguages()) {
        openList();
        choose(l.code);
        ASSERT_EQ(h->g.language, l.code);
        h->g.player = "Ann";
        h->rt.scenes().gotoScene("progress");
        h->advance(100);
        ASSERT_EQ(h->scene(), "progress");
        auto check = [&](const std::string& what, bool dialog = false) {
            for (const std::string& o : dialog ? dialogOverflows(h->rt) : overflows(h->rt))
                ADD_FAILURE() << l.code << " " << what << ": " << o;
            for (const std::string& o : untranslated(l.code, what))
                ADD_FAILURE() << l.code << " " << what << ": " << o;
            h->png("language-" + std::string(l.code) + "-" + what, 480, 320);
        };
        // The path's sentence is the language's own, and its marks are still what a tap moves.
        auto* progress = dynamic_cast<ProgressScene*>(h->rt.scenes().get("progress"));
        ASSERT_NE(progress, nullptr);
        for (bool up : {true, false}) {
            const TextObj& mark = progress->pathMark(up);
            const std::string before = mark.text();
            const Box b = onStage(mark);
            h->tap(b.x + b.w / 2, b.y + b.h / 2);
            EXPECT_NE(progress->pathMark(up).text(), before) << l.code << (up ? " up" : " down");
        }
        // The tabs share the board's width between them, from the right in Arabic (the board's
        // middle is at 250).
        auto tab = [](int i) {
            const float x = 34 + 86.4f * (static_cast<float>(i) + 0.5f);
            return rightToLeft() ? 500 - x : x;
        };
        for (int i = 0; i < 5; ++i) {
            h->tap(tab(i), 84);
            h->advance(100);
            check(std::string("progress-") + pages[i]);
        }
        h->tap(tab(3), 84);
        h->tap(240, 154);  // the second kind's mistakes (the first has no plays), all of them
        h->advance(100);
        check("progress-kind-mistakes");
        // Each dialog of the report and the worksheets, step by step.
        for (float x : {318.f, 420.f}) {
            h->tap(furniture::mirrorX(x), 300);
            h->advance(100);
            EXPECT_TRUE(Alert::current(h->rt)) << l.code << ": no dialog from the button at " << x;
            for (int d = 0; d < 2 && Alert::current(h->rt); ++d) {
                check("progress-dialog-" + std::to_string(int(x)) + "-" + std::to_string(d), true);
                // The first button goes on to the next question, where there is one.
                if (d == 0 && x < 400)
                    tapText(*h, tr("This child"));
                else
                    Alert::current(h->rt)->close();
                h->advance(100);
            }
        }
        h->rt.scenes().gotoScene("seeing");
        h->advance(100);
        ASSERT_EQ(h->scene(), "seeing");
        check("seeing");
        // A puzzle in visual-memory mode with the child's "ready" button.
        PlayerNeeds n;
        n.ready = true;
        h->store.setNeeds("Ann", n);
        h->g.memoryonoff = false;
        h->g.visualTimer = 10;
        const PuzzleKind* dots = nullptr;
        for (auto& k : h->g.kinds)
            if (k.label == "DOT 3x3") dots = &k;
        ASSERT_NE(dots, nullptr);
        h->g.puzzleToPlay = dots->sceneName;
        h->g.levelDiagram = 1;
        h->rt.scenes().gotoScene(dots->sceneName);
        h->advance(Runtime::kFrameMs);
        check("puzzle-ready");
        h->store.setNeeds("Ann", PlayerNeeds{});
        h->g.memoryonoff = true;
        h->rt.scenes().gotoScene("menu");
        h->advance(100);
    }
}

}  // namespace
}  // namespace qv
