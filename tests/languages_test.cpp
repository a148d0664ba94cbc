// The game in the child's own language: chosen on the settings screen, kept in the save, taken
// from the system on a first run, with each language's plural forms.
#include <SDL_ttf.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>

#include "app/language.h"
#include "platform/i18n.h"
#include "platform/sdl/sdl_window.h"
#include "screens/information_scene.h"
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
