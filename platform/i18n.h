// Translations: compiled gettext catalogues (.mo) read by our own reader, the same on the
// desktop and in the browser (whose C library has no locale data), and the calls every text a
// person reads goes through.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qv {

// A catalogue's plural rule: the C-like expression of its Plural-Forms header over n, parsed
// once into a small tree. Only n, whole numbers, parentheses and C's arithmetic, comparison,
// logical and conditional operators are taken; anything else is refused, never run.
class PluralRule {
  public:
    // The rule of "nplurals=N; plural=EXPR;", or nothing (with why) when it is not one.
    static std::optional<PluralRule> fromHeader(std::string_view pluralForms,
                                                std::string* why = nullptr);
    // A bare expression with its number of forms.
    static std::optional<PluralRule> parse(std::string_view expr, int forms,
                                           std::string* why = nullptr);
    // English's rule: one form for 1, the other for every other count.
    static PluralRule english();

    // The form for n, always below forms() (a rule that says more falls back to the first).
    int index(std::uint64_t n) const;
    int forms() const { return forms_; }

  private:
    struct Node {
        enum Op : std::uint8_t {
            Num,
            N,
            Not,
            Neg,
            Mul,
            Div,
            Mod,
            Add,
            Sub,
            Lt,
            Gt,
            Le,
            Ge,
            Eq,
            Ne,
            And,
            Or,
            Cond
        } op;
        std::uint64_t value = 0;
        int a = -1, b = -1, c = -1;
    };
    std::uint64_t eval(int node, std::uint64_t n) const;
    std::vector<Node> nodes_;
    int root_ = -1;
    int forms_ = 2;
    friend class PluralParser;
};

// One language's compiled catalogue.
class Catalogue {
  public:
    // The catalogue in a .mo file's bytes (either byte order), or nothing (with why) when the
    // bytes are not a whole one.
    static std::optional<Catalogue> fromMo(std::string_view bytes, std::string* why = nullptr);

    // The translation of msgid (in context, when given), or null when there is none.
    const char* find(const char* context, const char* msgid) const;
    // The form for n of a message with plural forms, or null when there is none.
    const char* findPlural(const char* context, const char* singular, std::uint64_t n) const;
    // A field of the catalogue's header, such as "Language".
    std::string header(std::string_view field) const;
    const PluralRule& plural() const { return plural_; }
    std::size_t size() const { return entries_.size(); }

  private:
    // Each key (context, EOT, msgid) with its forms, NUL-separated.
    std::unordered_map<std::string, std::string> entries_;
    std::string header_;
    PluralRule plural_ = PluralRule::english();
};

// The catalogue every call below reads, for the whole process (the game has one language at
// a time); null is English, the source texts. Catalogues once used are kept, so a text already
// handed out stays valid after a switch.
void useCatalogue(std::shared_ptr<const Catalogue> c);
const Catalogue* currentCatalogue();

// Whether the language in use is written right to left (Arabic, Hebrew, Persian, Urdu...), as
// its catalogue's Language header says: its screens mirror, its lines are set from the right.
bool rightToLeft();
// Whether a language code ("ar", "he_IL") is written right to left.
bool rightToLeftLanguage(std::string_view code);

// The text in the current language.
const char* tr(const char* msgid);
// The same with a context, for a word that is translated differently in different places.
const char* trc(const char* context, const char* msgid);
// The form for the count n ("{n} play" / "{n} plays"), as the language's plural rule says.
const char* trn(const char* singular, const char* plural, std::uint64_t n);
// A text with named places, such as "{name}", filled in; a place not given stays as written.
std::string fill(std::string_view text,
                 std::initializer_list<std::pair<std::string_view, std::string>> values);

// Marks a text for extraction where it is kept (in a table) and translated where it is used.
#define N_(text) text
// The same for a text read with trc(context, text).
#define NC_(context, text) text

}  // namespace qv
