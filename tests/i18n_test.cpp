// The catalogue reader, its plural rules and the choice of language, against catalogues that
// GNU msgfmt compiled.
#include "platform/i18n.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "app/language.h"
#include "platform/files.h"
#include "test_support.h"

namespace qv {
namespace {

// The rules of the languages the game ships, and one with C's full precedence in play.
constexpr const char* kArabic =
    "nplurals=6; plural=n==0 ? 0 : n==1 ? 1 : n==2 ? 2 : n%100>=3 && n%100<=10 ? 3 : n%100>=11 "
    "? 4 : 5;";
// The comparison's own value, 0 or 1, is the form's number, so 0 and 1 share form 0 and 2 is the
// first count to take form 1.
constexpr const char* kFrench = "nplurals=2; plural=(n > 1);";
// Parts from French only at 0, where n != 1 is already true and picks form 1.
constexpr const char* kGerman = "nplurals=2; plural=(n != 1);";
// The n%100 tests take the teens out: 21 gets form 0 but 11 falls through to 2, and 22 gets form 1
// but 12, neither below 10 nor from 20 up, gets 2.
constexpr const char* kSlavic =
    "nplurals=3; plural=(n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || "
    "n%100>=20) ? 1 : 2);";

TEST(PluralRule, PicksEachLanguagesFormForTheCountsThatDifferBetweenThem) {
    struct Case {
        const char* header;
        // 64-bit counts, as 4000000000 is past a signed 32-bit int; its n%100 is 0, which the
        // Arabic rule sends to form 5.
        std::vector<std::pair<std::uint64_t, int>> counts;
    } cases[] = {
        {kArabic,
         {{0, 0},
          {1, 1},
          {2, 2},
          {3, 3},
          {10, 3},
          {11, 4},
          {99, 4},
          {100, 5},
          {101, 5},
          {102, 5},
          {103, 3},
          {111, 4},
          {1000, 5},
          {4000000000ULL, 5}}},
        {kFrench, {{0, 0}, {1, 0}, {2, 1}, {20, 1}}},
        {kGerman, {{0, 1}, {1, 0}, {2, 1}}},
        {kSlavic, {{1, 0}, {11, 2}, {21, 0}, {2, 1}, {12, 2}, {22, 1}, {5, 2}, {111, 2}}},
        {"nplurals=1; plural=0;", {{0, 0}, {1, 0}, {7, 0}}},
    };
    for (const Case& c : cases) {
        std::string why;
        auto rule = PluralRule::fromHeader(c.header, &why);
        // An ASSERT, since the loop below dereferences the rule; the reason parsing gave goes into
        // the message.
        ASSERT_TRUE(rule) << c.header << ": " << why;
        for (auto [n, form] : c.counts) EXPECT_EQ(rule->index(n), form) << c.header << " n=" << n;
    }
}

// Two kinds of bad rule: those parse or fromHeader must turn down, and those that are sound as
// syntax, so that only index() can catch them, count by count.
TEST(PluralRule, RefusesWhatIsNotARuleAndNeverTrapsOnOneThatIsWrong) {
    // Balanced and legal in C, so what has to stop it is its depth of 200 brackets, not its
    // syntax.
    const std::string deep = std::string(200, '(') + "n" + std::string(200, ')');
    // The last number, about 10^14, would fit in 64 bits and is refused all the same.
    const char* refused[] = {
        "n ? 1", "(n", "n ==", "x > 1", "n; 1",  "system(1)",         "n > 1 :",
        "nn",    "n1", "1 2",  "",      "n = 1", "99999999999999 > n"};
    for (const char* expr : refused) EXPECT_FALSE(PluralRule::parse(expr, 2)) << expr;
    EXPECT_FALSE(PluralRule::parse(deep, 2));
    // The same "n" behind 2000 blanks: nothing but its length sets it apart from a good rule.
    EXPECT_FALSE(PluralRule::parse(std::string(2000, ' ') + "n", 2));
    // No forms leaves index() nothing to return, and without nplurals, as in the next header,
    // there is no bound to hold a form to.
    EXPECT_FALSE(PluralRule::fromHeader("nplurals=0; plural=0;"));
    EXPECT_FALSE(PluralRule::fromHeader("plural=n != 1;"));
    // Division by zero and a form past the last: the first form, as GNU gettext does.
    for (const char* expr : {"n / (n - n)", "n % 0", "n + 5", "-n"}) {
        // With two forms, n + 5 gives 5, 6 and 12 for the counts below, all past form 1, while -n
        // is in range only at 0.
        auto rule = PluralRule::parse(expr, 2);
        ASSERT_TRUE(rule) << expr;
        for (std::uint64_t n : {0, 1, 7}) EXPECT_LT(rule->index(n), 2) << expr;
    }
}

// A catalogue as msgfmt makes it, in either byte order.
std::string compile(const std::string& dir, const std::string& po, const char* endianness) {
    { std::ofstream(dir + "/t.po") << po; }
    // The stream above has its own braces so that t.po is flushed and closed before msgfmt opens
    // it. Both files are overwritten on each call, and 2>&1 brings msgfmt's complaints into r.out.
    auto r = test::run(std::string("msgfmt --endianness=") + endianness + " -o " + dir + "/t.mo " +
                       dir + "/t.po 2>&1");
    // ASSERT needs a function returning void, so a failure is only recorded here and a t.mo that
    // can't be read comes back as an empty string.
    EXPECT_EQ(r.status, 0) << r.out;
    return Files::readAll(dir + "/t.mo").value_or("");
}

// In a raw string each \n stays two characters; msgfmt turns it into the line break that ends a
// header field. The entry with the empty msgid is the header, and msgfmt leaves out the empty and
// the fuzzy entries unless told otherwise.
constexpr const char* kFixture = R"(msgid ""
msgstr ""
"Language: ar\n"
"Content-Type: text/plain; charset=UTF-8\n"
"Plural-Forms: nplurals=6; plural=n==0 ? 0 : n==1 ? 1 : n==2 ? 2 : n%100>=3 && n%100<=10 ? 3 : n%100>=11 ? 4 : 5;\n"

msgid "Back"
msgstr "رجوع"

msgctxt "button"
msgid "Play"
msgstr "العب"

msgid "{n} play"
msgid_plural "{n} plays"
msgstr[0] "zero"
msgstr[1] "one"
msgstr[2] "two"
msgstr[3] "few"
msgstr[4] "many"
msgstr[5] "other"

msgid "Not yet"
msgstr ""

#, fuzzy
msgid "Settings"
msgstr "Réglages"
)";

TEST(Catalogue, ReadsWhatMsgfmtWroteInEitherByteOrder) {
    test::TempDir dir;
    for (const char* order : {"little", "big"}) {
        auto c = Catalogue::fromMo(compile(dir.path, kFixture, order));
        ASSERT_TRUE(c) << order;
        EXPECT_STREQ(c->find(nullptr, "Back"), "رجوع");
        // A .mo file stores the context joined to the msgid as one key, so the same word without
        // its context is a different key.
        EXPECT_STREQ(c->find("button", "Play"), "العب");
        EXPECT_EQ(c->find(nullptr, "Play"), nullptr);  // only in its context
        EXPECT_EQ(c->find(nullptr, "Not yet"), nullptr);
        EXPECT_EQ(c->find(nullptr, "Settings"), nullptr);  // fuzzy: left out
        EXPECT_EQ(c->header("Language"), "ar");
        // The counts run through the header's rule: 11 and 111 leave 11 and give form 4, 103
        // leaves 3 and gives form 3, 100 leaves 0 and gives form 5.
        const std::pair<int, const char*> forms[] = {{0, "zero"},  {1, "one"},   {2, "two"},
                                                     {3, "few"},   {11, "many"}, {100, "other"},
                                                     {103, "few"}, {111, "many"}};
        for (auto [n, want] : forms)
            EXPECT_STREQ(c->findPlural(nullptr, "{n} play", n), want) << order << " " << n;
    }
}

TEST(Catalogue, RefusesACutOrForeignFileWithoutReadingPastIt) {
    test::TempDir dir;
    std::string mo = compile(dir.path, kFixture, "little");
    // Keeps the loop from passing on an empty file and the writes to bytes 12 and 13 below within
    // the string.
    ASSERT_GT(mo.size(), 100u);
    // Every shorter piece is refused or, once the strings' tables are whole, read safely (the
    // sanitizer build catches a read past the end).
    for (std::size_t n = 0; n < mo.size(); ++n) {
        // A copy of its own, so the bytes after the cut are not there to be read unnoticed.
        std::string cut = mo.substr(0, n);
        auto c = Catalogue::fromMo(cut);
        // The lookup follows the tables' offsets; its result doesn't matter, only that it stays
        // inside the piece.
        if (c) (void)c->find(nullptr, "Back");
    }
    // Each damage is done to a fresh copy, so that it alone can be the cause of the refusal.
    std::string wrongMagic = mo;
    wrongMagic[0] = 'X';
    EXPECT_FALSE(Catalogue::fromMo(wrongMagic));
    std::string offsetOut = mo;
    // Little-endian, so these are the offset's two low bytes: it becomes at least 65535.
    offsetOut[12] = '\xff';  // the originals' table far past the end
    offsetOut[13] = '\xff';
    EXPECT_FALSE(Catalogue::fromMo(offsetOut));
    // At 41 characters it is longer than the 28-byte .mo header, so its length alone does not give
    // it away.
    EXPECT_FALSE(Catalogue::fromMo("<html>not found</html> and some more text"));
}

// The catalogue in use is shared by tr, trc and trn, so the order matters: lookups with it, then
// useCatalogue(nullptr), then the source texts. That reset also keeps Arabic out of later tests in
// the same process.
TEST(Translate, FallsBackToTheSourceTextAndFillsNamedPlaces) {
    test::TempDir dir;
    auto c = Catalogue::fromMo(compile(dir.path, kFixture, "little"));
    ASSERT_TRUE(c);
    useCatalogue(std::make_shared<const Catalogue>(*c));
    EXPECT_STREQ(tr("Back"), "رجوع");
    EXPECT_STREQ(tr("Not in the catalogue"), "Not in the catalogue");
    EXPECT_STREQ(trc("button", "Play"), "العب");
    EXPECT_STREQ(trn("{n} play", "{n} plays", 2), "two");
    // A text the catalogue lacks is chosen by the English rule, not the Arabic one: 2 takes the
    // plural as written.
    EXPECT_STREQ(trn("{n} puzzle", "{n} puzzles", 2), "{n} puzzles");
    const char* before = tr("Back");
    useCatalogue(nullptr);
    EXPECT_STREQ(before, "رجوع");  // a text handed out outlives the switch
    EXPECT_STREQ(tr("Back"), "Back");
    EXPECT_STREQ(trn("{n} play", "{n} plays", 1), "{n} play");
    EXPECT_STREQ(trn("{n} play", "{n} plays", 0), "{n} plays");

    // Filling is a single pass: in the third case {name} becomes "{a}", which stays so though a
    // has a value. An unknown name and a lone brace are kept as they are.
    const std::pair<std::string, std::string> filled[] = {
        {fill("What is {a} + {b}?", {{"a", "3"}, {"b", "4"}}), "What is 3 + 4?"},
        {fill("{b} and {a}", {{"a", "1"}, {"b", "2"}}), "2 and 1"},
        {fill("{name} {unknown} {", {{"name", "{a}"}, {"a", "x"}}), "{a} {unknown} {"},
        {fill("", {{"a", "1"}}), ""},
    };
    for (const auto& [got, want] : filled) EXPECT_EQ(got, want);
}

TEST(Language, TheSystemsTagsFindTheShippedLanguage) {
    const std::vector<Language> six = {{"en", "English"},
                                       {"es", "Español"},
                                       {"fr", "Français"},
                                       {"de", "Deutsch"},
                                       {"pt_BR", "Português (Brasil)"},
                                       {"ar", "العربية"}};
    // Case, - or _, and whatever follows a dot or @ make no difference. A region that isn't
    // shipped falls back on its language, so pt_PT finds pt_BR; no match gives an empty code.
    const std::pair<const char*, const char*> tags[] = {{"pt_BR.UTF-8", "pt_BR"},
                                                        {"pt-BR", "pt_BR"},
                                                        {"pt_PT", "pt_BR"},
                                                        {"pt", "pt_BR"},
                                                        {"fr_CA.UTF-8@euro", "fr"},
                                                        {"de-AT", "de"},
                                                        {"es-419", "es"},
                                                        {"ES", "es"},
                                                        {"ar_EG.UTF-8", "ar"},
                                                        {"ar", "ar"},
                                                        {"en_GB", "en"},
                                                        {"ja_JP", ""},
                                                        {"", ""},
                                                        {"C", ""},
                                                        {"-", ""}};
    for (auto [tag, code] : tags) EXPECT_EQ(matchLanguage(tag, six), code) << tag;

    // A made-up environment for each case, so the locale of the machine running the tests plays no
    // part. LANGUAGE is a list tried in order: ja isn't shipped, so fr wins before LANG's de is
    // reached. Then LC_ALL goes before LC_MESSAGES, and that before LANG; with no match the pick
    // is en.
    struct Env {
        std::map<std::string, std::string> vars;
        std::string picked;
    } envs[] = {
        {{{"LANG", "de_DE.UTF-8"}}, "de"},
        {{{"LANGUAGE", "ja:fr:de"}, {"LANG", "de_DE.UTF-8"}}, "fr"},
        {{{"LC_MESSAGES", "es_ES.UTF-8"}, {"LANG", "de_DE.UTF-8"}}, "es"},
        {{{"LC_ALL", "pt_BR.UTF-8"}, {"LC_MESSAGES", "es_ES"}}, "pt_BR"},
        {{{"LANGUAGE", "ar"}, {"LC_ALL", "C"}}, "en"},  // C asks for the source texts
        {{{"LANGUAGE", "ar"}}, "ar"},
        {{{"LANG", "ja_JP.UTF-8"}}, "en"},
        {{}, "en"},
    };
    for (const Env& e : envs) {
        // Like getenv, null for a variable that isn't set; the pointer otherwise points into
        // e.vars, which outlives the call.
        auto got = pickLanguage(environmentLanguages([&](const char* name) -> const char* {
                                    auto it = e.vars.find(name);
                                    return it == e.vars.end() ? nullptr : it->second.c_str();
                                }),
                                six);
        // The map is sorted by name, so the message shows LANG's value where LANGUAGE is set too.
        EXPECT_EQ(got, e.picked) << (e.vars.empty() ? "" : e.vars.begin()->second);
    }
}

}  // namespace
}  // namespace qv
