// The game in the child's own language: chosen on the settings screen, kept in the save, taken
// from the system on a first run or once a busy save or a catalogue on its way is in, with each
// language's plural forms and letters. Whether every screen's texts fit in every language is
// languages_fit_test.cpp.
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
#include "tests/languages_fixture.h"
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

using test::Languages;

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
