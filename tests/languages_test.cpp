// The game in the child's own language: chosen on the settings screen, kept in the save, taken
// from the system on a first run, with each language's plural forms.
#include <SDL_ttf.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "app/language.h"
#include "platform/alert.h"
#include "platform/i18n.h"
#include "platform/sdl/sdl_window.h"
#include "puzzle/puzzle_kind.h"
#include "puzzle/puzzle_scene.h"
#include "screens/furniture.h"
#include "screens/information_scene.h"
#include "screens/progress_scene.h"
#include "store/game_store.h"
#include "store/goals.h"
#include "store/play_ways.h"
#include "tests/test_support.h"

namespace qv {
namespace {

// The language kept in the save file itself, read as another program would.
std::string storedLanguage(const std::string& docs) {
    sqlite3* db = nullptr;
    std::string out = "(none)";
    if (sqlite3_open_v2((docs + "/dottodot.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT value FROM preference WHERE name = 'language'", -1, &st,
                           nullptr);
        if (st && sqlite3_step(st) == SQLITE_ROW)
            out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

struct Languages : ::testing::Test {
    std::unique_ptr<test::Harness> h = std::make_unique<test::Harness>();
    std::vector<std::unique_ptr<test::Harness>> previous;
    std::vector<std::string> system;  // what the system asks for at the next start
    void SetUp() override { start(); }
    void TearDown() override { useCatalogue(nullptr); }  // the next test starts in English
    void start() {
        h->g.systemLanguages = [this] { return system; };
        h->startQuietly();
    }
    void restart() {
        std::string docs = h->g.files.documentsDir;
        auto next = std::make_unique<test::Harness>();
        next->g.files.documentsDir = docs;
        previous.push_back(std::move(h));  // its temporary directory holds the file
        h = std::move(next);
        start();
    }
    // From the menu to the settings, the list of languages open.
    void openList() {
        h->rt.scenes().gotoScene("options");
        h->tap(320, 32);
    }
    // The list's rows: "system" first, then the languages in the order they ship.
    void choose(const std::string& code) {
        const auto& all = shippedLanguages();
        size_t row = 0;
        for (size_t i = 0; i < all.size(); ++i)
            if (code == all[i].code) row = i + 1;
        h->tap(240, 82 + 32 * static_cast<float>(row));
    }
};

TEST_F(Languages, AChoiceOnTheSettingsScreenIsUsedAtOnceOnEveryScreenAndKeptAfterARestart) {
    EXPECT_TRUE(test::showsText(h->rt, "Play"));
    openList();
    ASSERT_TRUE(test::showsText(h->rt, "system"));
    for (const Language& l : shippedLanguages()) EXPECT_TRUE(test::showsText(h->rt, l.ownName));
    h->advance(100);
    h->png("languages-list");
    // Escape closes the list and nothing else: the settings stay, and the next Escape is theirs.
    h->rt.keyInput(Key::Escape);
    EXPECT_FALSE(test::showsText(h->rt, "system"));
    EXPECT_EQ(h->scene(), "options");
    h->tap(320, 32);
    ASSERT_TRUE(test::showsText(h->rt, "system"));
    choose("es");
    // The settings screen itself is made again in Spanish, its button naming the language.
    EXPECT_EQ(h->scene(), "options");
    EXPECT_FALSE(test::showsText(h->rt, "system"));  // the list is closed
    EXPECT_TRUE(test::showsText(h->rt, "Elegir jugador"));
    EXPECT_TRUE(test::showsText(h->rt, "Español"));
    EXPECT_FALSE(test::showsText(h->rt, "Select Player"));
    EXPECT_EQ(storedLanguage(h->g.files.documentsDir), "es");
    // A screen made before the change (the menu) is made again too.
    h->tap(415, 30);
    ASSERT_EQ(h->scene(), "menu");
    EXPECT_TRUE(test::showsText(h->rt, "Jugar"));
    EXPECT_TRUE(test::showsText(h->rt, "Invitado: los puntos no se guardan"));

    restart();
    EXPECT_TRUE(test::showsText(h->rt, "Jugar"));

    // "system" follows the system again: here it asks for nothing we ship.
    system = {"ja_JP.UTF-8"};
    openList();
    choose("system");
    EXPECT_EQ(storedLanguage(h->g.files.documentsDir), "system");
    h->tap(415, 30);
    EXPECT_TRUE(test::showsText(h->rt, "Play"));
}

TEST_F(Languages, AFirstRunSpeaksTheSystemsLanguageUntilAnAdultChoosesAnother) {
    struct Case {
        std::vector<std::string> system;
        const char* stored;  // the save's choice, or none
        const char* play;    // the menu's first button
    } cases[] = {
        {{"es_MX.UTF-8"}, nullptr, "Jugar"},
        {{"ja", "es-419"}, nullptr, "Jugar"},  // the first language we ship
        {{"ja"}, nullptr, "Play"},
        {{}, nullptr, "Play"},
        {{"es"}, "en", "Play"},  // the adult's choice over the system's
        {{"es"}, "system", "Jugar"},
        {{"en"}, "es", "Jugar"},
        {{"es"}, "xx", "Jugar"},  // a choice this version does not know follows the system
    };
    for (const Case& c : cases) {
        h = std::make_unique<test::Harness>();
        if (c.stored) {
            h->store.openStore(h->g.files.documentsDir, test::resources() + "/dottodot.sqlite", "");
            h->store.setPreference(kLanguagePreference, c.stored);
            h->store.close();
        }
        system = c.system;
        start();
        EXPECT_TRUE(test::showsText(h->rt, c.play))
            << (c.system.empty() ? "" : c.system[0]) << " " << (c.stored ? c.stored : "");
    }
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// An object's box on the stage: its own box moved and scaled by every group above it.
Box onStage(const DisplayObject& o) {
    Box b = o.bounds();
    for (const Group* p = o.parent(); p != nullptr; p = p->parent()) {
        b = {p->x() + b.x * p->xScale(), p->y() + b.y * p->yScale(), b.w * p->xScale(),
             b.h * p->yScale()};
    }
    return b;
}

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

// Every shipped catalogue loads, names its language and gives the counts that matter (plays,
// puzzles' lines, seconds) the form its grammar asks for.
TEST(ShippedLanguages, PluralFormsFollowEachLanguagesRule) {
    struct Case {
        const char* code;
        std::vector<std::pair<std::uint64_t, std::string>> plays;    // "{n} plays recorded"
        std::vector<std::pair<std::uint64_t, std::string>> seconds;  // "{n} Seconds"
    } cases[] = {
        {"en",
         {{0, "0 plays recorded"}, {1, "1 play recorded"}, {2, "2 plays recorded"}},
         {{1, "1 Second"}, {5, "5 Seconds"}}},
        {"es",
         {{0, "0 partidas guardadas"}, {1, "1 partida guardada"}, {2, "2 partidas guardadas"}},
         {{1, "1 segundo"}, {30, "30 segundos"}}},
        // French takes the singular for 0 and 1.
        {"fr",
         {{0, "0 partie enregistrée"}, {1, "1 partie enregistrée"}, {2, "2 parties enregistrées"}},
         {{1, "1 seconde"}, {20, "20 secondes"}}},
        {"de",
         {{0, "0 Spiele gespeichert"}, {1, "1 Spiel gespeichert"}, {2, "2 Spiele gespeichert"}},
         {{1, "1 Sekunde"}, {10, "10 Sekunden"}}},
        // Brazilian Portuguese, like French, counts 0 as one.
        {"pt_BR",
         {{0, "0 partida registrada"}, {1, "1 partida registrada"}, {2, "2 partidas registradas"}},
         {{1, "1 segundo"}, {15, "15 segundos"}}},
        // Arabic's six: none, one, two, a few (3 to 10), many (11 to 99) and the hundreds.
        {"ar",
         {{0, "لا محاولات مسجّلة"},
          {1, "محاولة واحدة مسجّلة"},
          {2, "محاولتان مسجّلتان"},
          {3, "3 محاولات مسجّلة"},
          {10, "10 محاولات مسجّلة"},
          {11, "11 محاولة مسجّلة"},
          {99, "99 محاولة مسجّلة"},
          {100, "100 محاولة مسجّلة"},
          {103, "103 محاولات مسجّلة"},
          {111, "111 محاولة مسجّلة"}},
         {{5, "5 ثوانٍ"}, {10, "10 ثوانٍ"}, {15, "15 ثانية"}, {2, "ثانيتان"}}},
    };
    ASSERT_EQ(std::size(cases), shippedLanguages().size());  // each shipped language is here
    Files files{test::resources(), ""};
    for (const Case& c : cases) {
        ASSERT_TRUE(useLanguage(files, c.code)) << c.code;
        if (std::string(c.code) != "en") {
            EXPECT_EQ(currentCatalogue()->header("Language"), c.code);
        }
        for (const auto& [n, want] : c.plays)
            EXPECT_EQ(
                fill(trn("{n} play recorded", "{n} plays recorded", n), {{"n", std::to_string(n)}}),
                want)
                << c.code << " " << n;
        for (const auto& [n, want] : c.seconds)
            EXPECT_EQ(fill(trn("{n} Second", "{n} Seconds", n), {{"n", std::to_string(n)}}), want)
                << c.code << " " << n;
    }
    useCatalogue(nullptr);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// The translations of a catalogue as written, one string each.
std::vector<std::string> translations(const std::string& po) {
    std::vector<std::string> out;
    bool inMsgstr = false;
    std::istringstream lines(Files::readAll(po).value_or(""));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("msgstr", 0) == 0) {
            inMsgstr = true;
            out.emplace_back();
        } else if (line.empty() || line[0] != '"') {
            inMsgstr = false;
        }
        auto open = line.find('"'), close = line.rfind('"');
        if (inMsgstr && open != std::string::npos && close > open)
            out.back() += line.substr(open + 1, close - open - 1);
    }
    return out;
}

// Every letter of every translation is in a font the game ships, its own face or the fallback
// chain behind it, so no language draws a box.
TEST(ShippedLanguages, EveryLetterOfEveryTranslationHasAGlyph) {
    initSdl(false);
    ASSERT_EQ(TTF_Init(), 0);
    std::vector<TTF_Font*> chain;
    for (const char* f : {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf", "DejaVuSans.ttf",
                          "DejaVuSans-Bold.ttf"}) {
        chain.push_back(TTF_OpenFont((test::resources() + "/fonts/" + f).c_str(), 16));
        ASSERT_NE(chain.back(), nullptr) << f;
    }
    for (const Language& l : shippedLanguages()) {
        if (std::string(l.code) == "en") continue;
        const std::string po = std::string(QV_SOURCE_DIR) + "/po/" + l.code + ".po";
        std::set<std::uint32_t> missing;
        for (const std::string& t : translations(po)) {
            for (std::size_t i = 0; i < t.size();) {
                // One UTF-8 sequence.
                unsigned char c = static_cast<unsigned char>(t[i]);
                int len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
                std::uint32_t cp = len == 1 ? c : c & (0x7F >> len);
                for (int k = 1; k < len && i + static_cast<std::size_t>(k) < t.size(); ++k)
                    cp = (cp << 6) | (static_cast<unsigned char>(t[i + k]) & 0x3F);
                i += static_cast<std::size_t>(len);
                if (cp < 0x20 || cp == '\\') continue;  // escapes such as \n
                bool drawn = false;
                for (TTF_Font* f : chain) drawn |= TTF_GlyphIsProvided32(f, cp) != 0;
                if (!drawn) missing.insert(cp);
            }
        }
        for (std::uint32_t cp : missing)
            ADD_FAILURE() << l.code << ": no font draws U+" << std::hex << cp;
        EXPECT_FALSE(translations(po).empty()) << po;
    }
    for (TTF_Font* f : chain) TTF_CloseFont(f);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// A save another program holds at launch is read once it is free: its language then holds, and
// the menu shown meanwhile is made again in it.
TEST(LanguageOfABusySave, IsUsedOnceTheFileIsFree) {
    test::TempDir docs;
    {
        test::Harness h;
        h.g.files.documentsDir = docs.path;
        h.startQuietly();
        h.store.setPreference(kLanguagePreference, "es");
        shutDown(h.g);
    }
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((docs.path + "/dottodot.sqlite").c_str(), &other), SQLITE_OK);
    sqlite3_busy_timeout(other, 5000);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    test::Harness h;
    h.g.files.documentsDir = docs.path;
    testing::internal::CaptureStderr();
    h.startQuietly();
    EXPECT_TRUE(test::showsText(h.rt, "Play"));  // the save's choice is not known yet
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    h.advance(1200);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(h.scene(), "menu");
    EXPECT_TRUE(test::showsText(h.rt, "Jugar"));
    shutDown(h.g);
    useCatalogue(nullptr);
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

// The Information screen's text is read paragraph by paragraph: each known one in the
// language, its spaces and the blank lines between kept, an unknown one as it is.
TEST(ShippedLanguages, TheInformationScreenIsTranslatedParagraphByParagraph) {
    ASSERT_TRUE(useLanguage(Files{test::resources(), ""}, "es"));
    const std::string text =
        "     Instructions:\n\nA paragraph no catalogue knows.\n\n"
        "To delete everything: {delete everything}\n";
    EXPECT_EQ(InformationScene::translated(text),
              "     Instrucciones:\n\nA paragraph no catalogue knows.\n\n"
              "Para borrarlo todo: {delete everything}\n");
    // The shipped file: every paragraph of it is translated.
    const std::string shipped =
        Files::readAll(test::resources() + "/text/instructions.txt").value();
    const std::string es = InformationScene::translated(shipped);
    for (const char* english : {"Copy the lines", "Visual Motor Integration", "A nickname"})
        EXPECT_EQ(es.find(english), std::string::npos) << english;
    useCatalogue(nullptr);
    EXPECT_EQ(InformationScene::translated(shipped), shipped);  // English: the file as it is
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

namespace qv {
namespace {

// The How page's two lines are each language's own sentences around the counts, and a way a
// later version records is shown by its code in every language.
TEST(ShippedLanguages, TheHowPageSaysHowPlaysWereMadeInEachLanguage) {
    std::vector<PlayRecord> plays(4);
    plays[0].drawnBy = "tap";
    plays[0].hand = "left";
    plays[0].contrast = "high";
    plays[1].drawnBy = "tap";
    plays[1].size = "largest";
    plays[2].drawnBy = "dwell";
    plays[3].drawnBy = "blink";  // a way of a later version
    const struct {
        const char* code;
        std::vector<std::string> lines;
    } cases[] = {
        {"en",
         {"Drawn: tap 2, dwell 1, blink 1; left hand 1", "Seeing: largest 1, high contrast 1"}},
        {"es",
         {"Dibujo: tocar 2, fijar 1, blink 1; mano izquierda 1",
          "Ver: enorme 1, alto contraste 1"}},
        {"fr",
         {"Dessin : toucher 2, fixer 1, blink 1 ; main gauche 1",
          "Vue : énorme 1, contraste fort 1"}},
        {"de",
         {"Gezeichnet: tippen 2, ruhen 1, blink 1; linke Hand 1",
          "Sehen: riesig 1, hoher Kontrast 1"}},
        {"pt_BR",
         {"Desenho: tocar 2, fixar 1, blink 1; mão esquerda 1",
          "Visão: enorme 1, alto contraste 1"}},
        // Arabic's own comma and semicolon between the items.
        {"ar", {"الرسم: لمس 2، تثبيت 1، blink 1؛ اليد اليسرى 1", "الرؤية: الأكبر 1، تباين عالٍ 1"}},
    };
    ASSERT_EQ(std::size(cases), shippedLanguages().size());
    Files files{test::resources(), ""};
    for (const auto& c : cases) {
        ASSERT_TRUE(useLanguage(files, c.code)) << c.code;
        EXPECT_EQ(waysSummary(plays), c.lines) << c.code;
    }
    useCatalogue(nullptr);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// A language whose catalogue is still on its way (a page fetching it): the screens stay in the
// language in use, and once it is in every screen speaks it; a choice changed meanwhile wins.
TEST(LanguageOnItsWay, IsUsedOnceItsCatalogueIsInAndTheLatestChoiceWins) {
    test::Harness h;
    std::set<std::string> in;
    h.g.languageReady = [&](const std::string& code) { return code == "en" || in.count(code) > 0; };
    h.g.systemLanguages = [] { return std::vector<std::string>{"de-DE"}; };
    h.startQuietly();
    EXPECT_TRUE(test::showsText(h.rt, "Play")) << "a menu in a language that is not there";
    EXPECT_EQ(h.g.language, "en");
    EXPECT_EQ(h.g.languageWanted, "de");
    in.insert("de");
    languageArrived(h.g);
    h.advance(100);
    EXPECT_TRUE(test::showsText(h.rt, "Spielen"));

    // French, then Spanish before French came: French landing changes nothing.
    changeLanguage(h.g, "fr");
    changeLanguage(h.g, "es");
    h.advance(100);
    EXPECT_TRUE(test::showsText(h.rt, "Spielen"));
    in.insert("fr");
    languageArrived(h.g);
    h.advance(100);
    EXPECT_TRUE(test::showsText(h.rt, "Spielen"));
    in.insert("es");
    languageArrived(h.g);
    h.advance(100);
    EXPECT_EQ(h.scene(), "menu");
    EXPECT_TRUE(test::showsText(h.rt, "Jugar"));
    shutDown(h.g);
    useCatalogue(nullptr);
}

// A fallback font not there yet but on its way is asked for, not said to be missing; the text
// draws with boxes meanwhile, and as the font draws it once it is in and the fonts reopen.
TEST(FallbackFontOnItsWay, IsAskedForThenDrawsTheTextOnceIn) {
    namespace fs = std::filesystem;
    test::TempDir dir;
    fs::create_directories(dir.path + "/fonts");
    for (const char* f : {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf"})
        fs::create_symlink(test::resources() + "/fonts/" + f, dir.path + "/fonts/" + f);
    SdlFonts fonts(dir.path);
    std::vector<std::string> asked;
    // (A page's cut of it to Arabic letters is not coming here: the whole face is.)
    fonts.coming = [&](const std::string& file) {
        asked.push_back(file);
        return file == "fonts/DejaVuSans.ttf";
    };
    const std::string name = "\u0623\u062d\u0645\u062f";
    testing::internal::CaptureStderr();
    const float boxes = fonts.measure(Font::regular(), 20, name).w;
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("DejaVu"), std::string::npos);
    EXPECT_NE(std::find(asked.begin(), asked.end(), "fonts/DejaVuSans.ttf"), asked.end());
    fs::create_symlink(test::resources() + "/fonts/DejaVuSans.ttf",
                       dir.path + "/fonts/DejaVuSans.ttf");
    EXPECT_EQ(fonts.measure(Font::regular(), 20, name).w, boxes) << "read again before reopen()";
    fonts.reopen();
    const auto pieces = fonts.layout(Font::regular(), 20, name);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_TRUE(pieces[0].rtl);
    EXPECT_NE(fonts.measure(Font::regular(), 20, name).w, boxes);
}

}  // namespace
}  // namespace qv
