/*
 * Turns a compiled message catalogue into lookups of translated text, including the right plural
 * form for a count. Catalogue::fromMo checks and copies the tables, then hands the header's plural
 * expression to PluralRule, whose parser builds a tree of nodes that index() later evaluates for
 * each count. useCatalogue installs the result as the current language, and tr, trc and trn
 * consult it, falling back to the caller's own text when there is no catalogue or no translation.
 * fill then puts values into the named places of the chosen text.
 */
#include "platform/i18n.h"

#include <atomic>
#include <cctype>
#include <cstring>
#include <mutex>

namespace qv {

// ---- the plural rule ----

// Recursive descent over C's precedence: ?: below ||, &&, equality, relational, additive,
// multiplicative, then unary ! and -. The header comes from a file anyone may have written,
// so its length and nesting are bounded and every token is checked.
class PluralParser {
  public:
    PluralParser(std::string_view s, PluralRule& r) : s_(s), r_(r) {}

    // Success needs both a tree and no text left over: "n 1" parses n as a full expression, stops
    // before the 1 and is refused. root_ is set only at the end, so a failed parse never names a
    // root, though nodes may already have been added.
    bool run(std::string* why) {
        if (s_.size() > kMaxLength) return fail(why, "the rule is too long");
        int root = conditional(0);
        skip();
        if (root < 0 || pos_ != s_.size())
            return fail(why, error_.empty() ? "unexpected text in the rule" : error_);
        r_.root_ = root;
        return true;
    }

  private:
    using Op = PluralRule::Node::Op;
    static constexpr std::size_t kMaxLength = 1000;
    // Bounds the recursion through parentheses, repeated unary operators and both branches of ?:,
    // so that a hostile-looking row of "(((" ends in an error and not in an exhausted stack.
    static constexpr int kMaxDepth = 50;

    static bool fail(std::string* why, const std::string& what) {
        if (why) *why = what;
        return false;
    }
    void skip() {
        while (pos_ < s_.size() &&
               (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r'))
            ++pos_;
    }
    // Takes a token after optional blanks. On a mismatch the blanks stay skipped but the token is
    // left, so a caller can try another one at the same place.
    bool take(std::string_view tok) {
        skip();
        if (s_.substr(pos_, tok.size()) != tok) return false;
        pos_ += tok.size();
        return true;
    }
    // The next token is exactly this operator (so that "<" does not take the start of "<=").
    bool takeOp(std::string_view tok, std::string_view notFollowedBy = "") {
        skip();
        if (s_.substr(pos_, tok.size()) != tok) return false;
        if (pos_ + tok.size() < s_.size() && !notFollowedBy.empty() &&
            notFollowedBy.find(s_[pos_ + tok.size()]) != std::string_view::npos)
            return false;
        pos_ += tok.size();
        return true;
    }
    // Children are added before their parent, so a node refers only to lower indexes and
    // evaluation must end. "n != 1" gives N at 0, Num at 1 and Ne at 2, which is the root. An
    // unused child stays -1.
    int node(Op op, int a = -1, int b = -1, int c = -1, std::uint64_t v = 0) {
        r_.nodes_.push_back({op, v, a, b, c});
        return static_cast<int>(r_.nodes_.size()) - 1;
    }
    // Keeps the first message, the one nearest the cause, and returns the -1 that each level
    // passes upward as failure.
    int error(const char* what) {
        if (error_.empty()) error_ = what;
        return -1;
    }

    // Both branches recurse into this method, so ?: groups to the right: "a ? b : c ? d : e" reads
    // as "a ? b : (c ? d : e)". Each further ?: in an else branch uses one level of depth.
    int conditional(int depth) {
        if (depth > kMaxDepth) return error("the rule is nested too deeply");
        int c = binary(0, depth);
        if (c < 0 || !take("?")) return c;
        int a = conditional(depth + 1);
        if (a < 0) return -1;
        if (!take(":")) return error("a ? without its :");
        int b = conditional(depth + 1);
        if (b < 0) return -1;
        return node(Op::Cond, c, a, b);
    }

    // Binary levels, loosest first.
    int binary(int level, int depth) {
        // Levels 0 to 5 are the binary operators from || to * / %; level 6 holds the operands.
        if (level == 6) return unary(depth);
        int a = binary(level + 1, depth);
        // The right operand is read one level tighter and the result becomes the new left operand,
        // which groups to the left: "n - 2 - 1" is (n - 2) - 1. A failed left operand skips the
        // loop and is returned as -1.
        while (a >= 0) {
            Op op;
            if (level == 0 && takeOp("||"))
                op = Op::Or;
            else if (level == 1 && takeOp("&&"))
                op = Op::And;
            else if (level == 2 && takeOp("=="))
                op = Op::Eq;
            else if (level == 2 && takeOp("!="))
                op = Op::Ne;
            else if (level == 3 && takeOp("<="))
                op = Op::Le;
            else if (level == 3 && takeOp(">="))
                op = Op::Ge;
            else if (level == 3 && takeOp("<", "="))
                op = Op::Lt;
            else if (level == 3 && takeOp(">", "="))
                op = Op::Gt;
            else if (level == 4 && takeOp("+"))
                op = Op::Add;
            else if (level == 4 && takeOp("-"))
                op = Op::Sub;
            else if (level == 5 && takeOp("*"))
                op = Op::Mul;
            else if (level == 5 && takeOp("/"))
                op = Op::Div;
            else if (level == 5 && takeOp("%"))
                op = Op::Mod;
            else
                break;
            if (r_.nodes_.size() > 4 * kMaxLength) return error("the rule is too long");
            int b = binary(level + 1, depth);
            if (b < 0) return -1;
            a = node(op, a, b);
        }
        return a;
    }

    int unary(int depth) {
        if (depth > kMaxDepth) return error("the rule is nested too deeply");
        // The "=" guard keeps the "!" of "!=" from being taken as a negation where an operand is
        // expected.
        if (takeOp("!", "=")) {
            int a = unary(depth + 1);
            return a < 0 ? -1 : node(Op::Not, a);
        }
        if (takeOp("-")) {
            int a = unary(depth + 1);
            return a < 0 ? -1 : node(Op::Neg, a);
        }
        if (take("(")) {
            int a = conditional(depth + 1);
            if (a < 0) return -1;
            if (!take(")")) return error("a ( without its )");
            return a;
        }
        skip();
        if (pos_ < s_.size() && s_[pos_] == 'n') {
            ++pos_;
            // Without this look at the next character, "n1" or "nplurals" would be read as n
            // followed by stray text, and the error would be less exact.
            if (pos_ < s_.size() &&
                (std::isalnum(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '_'))
                return error("only n may be named in the rule");
            return node(Op::N);
        }
        if (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') {
            std::uint64_t v = 0;
            while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') {
                // Tested before each further digit, so v stays far below the 64-bit limit. The
                // largest number accepted is 1000000009: 100000000 passes the test and may take
                // one more digit.
                if (v > 100000000) return error("a number too big for the rule");
                v = v * 10 + static_cast<std::uint64_t>(s_[pos_++] - '0');
            }
            return node(Op::Num, -1, -1, -1, v);
        }
        return error("unexpected text in the rule");
    }

    std::string_view s_;
    std::size_t pos_ = 0;
    PluralRule& r_;
    std::string error_;
};

// The expression is only viewed during the parse; the rule returned holds nodes and no reference
// to the text. On failure the half-built rule is dropped.
std::optional<PluralRule> PluralRule::parse(std::string_view expr, int forms, std::string* why) {
    if (forms < 1 || forms > 10) {
        if (why) *why = "nplurals must be 1 to 10";
        return std::nullopt;
    }
    PluralRule r;
    r.forms_ = forms;
    PluralParser p(expr, r);
    if (!p.run(why)) return std::nullopt;
    return r;
}

std::optional<PluralRule> PluralRule::fromHeader(std::string_view h, std::string* why) {
    auto at = h.find("nplurals=");
    // Starting past the 9 characters of "nplurals=" means the expression must come after the
    // count. The count's own name cannot match, since an "s" stands before its "=".
    auto ex = h.find("plural=", at == std::string_view::npos ? 0 : at + 9);
    if (at == std::string_view::npos || ex == std::string_view::npos) {
        if (why) *why = "no nplurals= and plural=";
        return std::nullopt;
    }
    int forms = 0;
    std::size_t i = at + 9;
    while (i < h.size() && h[i] == ' ') ++i;
    std::size_t digits = i;
    // Stops once the value reaches 100, so a long row of digits cannot overflow; parse then
    // refuses whatever is above 10. "nplurals=2; plural=(n != 1);" gives forms 2 and the
    // expression "(n != 1)".
    while (i < h.size() && h[i] >= '0' && h[i] <= '9' && forms < 100)
        forms = forms * 10 + (h[i++] - '0');
    // No digits leaves 0, which parse refuses with its message about the range.
    if (i == digits) forms = 0;
    std::string_view expr = h.substr(ex + 7);
    if (auto end = expr.find(';'); end != std::string_view::npos) expr = expr.substr(0, end);
    return parse(expr, forms, why);
}

PluralRule PluralRule::english() {
    // Dereferenced without a check because this fixed expression is known to parse.
    return *parse("n != 1", 2);
}

// All arithmetic is unsigned and wraps, unlike signed C: with n = 1, "n - 2" is a huge number, so
// "n - 2 < 0" is never true. Comparisons and logical operators give 0 or 1.
std::uint64_t PluralRule::eval(int i, std::uint64_t n) const {
    const Node& x = nodes_[static_cast<std::size_t>(i)];
    // Operands are evaluated on demand, so && and || can stop early and ?: visits only the branch
    // it picks.
    auto A = [&] { return eval(x.a, n); };
    auto B = [&] { return eval(x.b, n); };
    switch (x.op) {
        case Node::Num:
            return x.value;
        case Node::N:
            return n;
        case Node::Not:
            return !A();
        case Node::Neg:
            return 0 - A();
        case Node::Mul:
            return A() * B();
        case Node::Div: {
            std::uint64_t d = B();
            return d == 0 ? 0 : A() / d;  // a broken rule picks a form; it never traps
        }
        case Node::Mod: {
            std::uint64_t d = B();
            return d == 0 ? 0 : A() % d;
        }
        case Node::Add:
            return A() + B();
        case Node::Sub:
            return A() - B();
        case Node::Lt:
            return A() < B();
        case Node::Gt:
            return A() > B();
        case Node::Le:
            return A() <= B();
        case Node::Ge:
            return A() >= B();
        case Node::Eq:
            return A() == B();
        case Node::Ne:
            return A() != B();
        case Node::And:
            return A() && B();
        case Node::Or:
            return A() || B();
        case Node::Cond:
            return A() ? B() : eval(x.c, n);
    }
    return 0;
}

// Confines the result to 0..forms_ - 1 whatever the expression gives: with 2 forms, a value of 5
// selects form 0. A rule without a tree also selects form 0.
int PluralRule::index(std::uint64_t n) const {
    if (root_ < 0) return 0;
    std::uint64_t v = eval(root_, n);
    return v < static_cast<std::uint64_t>(forms_) ? static_cast<int>(v) : 0;
}

// ---- the catalogue ----

namespace {
constexpr std::uint32_t kMagic = 0x950412de;
constexpr char kContextGlue = '\x04';

// Must build the same bytes as the catalogue's ids: context "menu" and message "Open" become
// "menu", the glue byte, "Open". A null context gives the bare message, while an empty one still
// adds the glue and so is a different key.
std::string key(const char* context, const char* msgid) {
    if (!context) return msgid;
    std::string k = context;
    k += kContextGlue;
    k += msgid;
    return k;
}
}  // namespace

std::optional<Catalogue> Catalogue::fromMo(std::string_view b, std::string* why) {
    auto fail = [why](const char* what) -> std::optional<Catalogue> {
        if (why) *why = what;
        return std::nullopt;
    };
    // Guarantees that the header words at offsets 0 to 16 can be read; raw itself checks nothing.
    if (b.size() < 28) return fail("too short for a catalogue");
    auto raw = [&](std::size_t at) {
        std::uint32_t v;
        // Copied bytewise because an offset taken from the data need not be aligned for a 32-bit
        // read.
        std::memcpy(&v, b.data() + at, 4);
        return v;
    };
    // A first word that differs is taken as the other byte order; if it still differs once
    // swapped, the data is no catalogue.
    const bool swap = raw(0) != kMagic;
    auto word = [&](std::size_t at) {
        std::uint32_t v = raw(at);
        if (swap) v = (v >> 24) | ((v >> 8) & 0xff00) | ((v << 8) & 0xff0000) | (v << 24);
        return v;
    };
    if (word(0) != kMagic) return fail("not a compiled catalogue");
    if ((word(4) >> 16) > 1) return fail("a catalogue of a later format");
    // Widened to 64 bits so that count * 8 plus an offset cannot wrap and slip past the next test.
    // Each table entry is 8 bytes: a length, then an offset.
    const std::uint64_t count = word(8), originals = word(12), translations = word(16);
    if (originals + count * 8 > b.size() || translations + count * 8 > b.size())
        return fail("the catalogue's tables run past its end");
    auto string = [&](std::uint64_t table, std::uint64_t i, std::string_view& out) {
        std::uint64_t len = word(static_cast<std::size_t>(table + i * 8));
        std::uint64_t off = word(static_cast<std::size_t>(table + i * 8 + 4));
        // The offset is tested first, so the subtraction cannot go below zero, and no sum is
        // formed that might overflow.
        if (off > b.size() || len > b.size() - off) return false;
        out = b.substr(static_cast<std::size_t>(off), static_cast<std::size_t>(len));
        return true;
    };
    Catalogue c;
    for (std::uint64_t i = 0; i < count; ++i) {
        std::string_view id, text;
        if (!string(originals, i, id) || !string(translations, i, text))
            return fail("a message runs past the catalogue's end");
        // A message with plural forms is keyed by its singular.
        std::string_view singular = id.substr(0, id.find('\0'));
        // The message with the empty id carries the header fields. A message with a context is not
        // caught here, because its id begins with the context.
        if (singular.empty()) {
            c.header_ = std::string(text);
            continue;
        }
        c.entries_.emplace(std::string(singular), std::string(text));
    }
    // Done after the loop, since the header has to be found first. A malformed rule rejects the
    // whole catalogue; an absent one leaves plural_ as it was constructed.
    if (std::string pf = c.header("Plural-Forms"); !pf.empty()) {
        std::string whyRule;
        auto rule = PluralRule::fromHeader(pf, &whyRule);
        if (!rule) {
            if (why) *why = "Plural-Forms: " + whyRule;
            return std::nullopt;
        }
        c.plural_ = *rule;
    }
    return c;
}

// Null for an empty translation too, so an untranslated message shows its source text. For an
// entry with plural forms, the C string ends at the first zero byte and is therefore form 0.
const char* Catalogue::find(const char* context, const char* msgid) const {
    auto it = entries_.find(key(context, msgid));
    if (it == entries_.end() || it->second.empty()) return nullptr;
    return it->second.c_str();
}

const char* Catalogue::findPlural(const char* context, const char* singular,
                                  std::uint64_t n) const {
    auto it = entries_.find(key(context, singular));
    if (it == entries_.end()) return nullptr;
    const std::string& forms = it->second;
    int want = plural_.index(n);
    std::size_t at = 0;
    // Forms lie one after another with a zero byte between them. In "Datei\0Dateien", form 1 is
    // found by passing the zero at 5, which leaves at = 6. Too few forms, or an empty one, gives
    // null.
    for (int i = 0; i < want; ++i) {
        at = forms.find('\0', at);
        if (at == std::string::npos) return nullptr;
        ++at;
    }
    if (at >= forms.size() || forms[at] == '\0') return nullptr;
    return forms.c_str() + at;
}

std::string Catalogue::header(std::string_view field) const {
    std::size_t at = 0;
    while (at < header_.size()) {
        std::size_t end = header_.find('\n', at);
        if (end == std::string::npos) end = header_.size();
        std::string_view line(header_.data() + at, end - at);
        // The colon must follow the name directly, so "Plural" does not match "Plural-Forms:". The
        // longer-than test also keeps the index of the colon inside the line.
        if (line.size() > field.size() && line.substr(0, field.size()) == field &&
            line[field.size()] == ':') {
            line.remove_prefix(field.size() + 1);
            while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
            return std::string(line);
        }
        at = end + 1;
    }
    return {};
}

// ---- the current language ----

namespace {
std::mutex gMutex;
std::shared_ptr<const Catalogue> gCurrent;
// Holds every catalogue ever installed, because tr and its relatives return pointers into them;
// text already handed out stays valid after a change of language.
std::vector<std::shared_ptr<const Catalogue>> gKept;

std::atomic<bool> gRightToLeft{false};
}  // namespace

bool rightToLeftLanguage(std::string_view code) {
    // Only the language part counts: "ar_EG" and "ar-EG" both become "ar". The comparison is
    // case-sensitive.
    code = code.substr(0, code.find_first_of("_-.@"));
    for (std::string_view rtl : {"ar", "he", "iw", "fa", "ur", "ps", "sd", "ug", "yi", "dv", "ckb"})
        if (code == rtl) return true;
    return false;
}

bool rightToLeft() {
    return gRightToLeft.load(std::memory_order_relaxed);
}

// A null catalogue returns to the source texts and to left-to-right.
void useCatalogue(std::shared_ptr<const Catalogue> c) {
    std::lock_guard<std::mutex> lock(gMutex);
    if (c) gKept.push_back(c);
    // Has to come before the move below, which leaves c empty.
    gRightToLeft = c && rightToLeftLanguage(c->header("Language"));
    gCurrent = std::move(c);
}

const Catalogue* currentCatalogue() {
    return gCurrent.get();
}

const char* tr(const char* msgid) {
    const Catalogue* c = currentCatalogue();
    const char* t = c ? c->find(nullptr, msgid) : nullptr;
    return t ? t : msgid;
}

const char* trc(const char* context, const char* msgid) {
    const Catalogue* c = currentCatalogue();
    const char* t = c ? c->find(context, msgid) : nullptr;
    return t ? t : msgid;
}

const char* trn(const char* singular, const char* plural, std::uint64_t n) {
    const Catalogue* c = currentCatalogue();
    const char* t = c ? c->findPlural(nullptr, singular, n) : nullptr;
    // The fallback pair follows the English rule: singular for exactly 1, plural for 0 and all
    // else.
    return t ? t : (n == 1 ? singular : plural);
}

// Replaces each {name} by its value in one pass, so braces inside an inserted value are not
// expanded again. With "{n} of {total}" and only n = 3 given, the result is "3 of {total}".
std::string fill(std::string_view text,
                 std::initializer_list<std::pair<std::string_view, std::string>> values) {
    std::string out;
    out.reserve(text.size() + 16);
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t open = text.find('{', at);
        if (open == std::string_view::npos) break;
        std::size_t close = text.find('}', open);
        if (close == std::string_view::npos) break;
        out.append(text, at, open - at);
        std::string_view name = text.substr(open + 1, close - open - 1);
        const std::string* with = nullptr;
        // The search runs to the end, so when a name is given twice the later value wins.
        for (const auto& [k, v] : values)
            if (k == name) with = &v;
        if (with)
            out += *with;
        else
            out.append(text, open, close - open + 1);
        at = close + 1;
    }
    // Copies what follows the last placeholder, including an opening brace that is never closed.
    out.append(text, at, std::string_view::npos);
    return out;
}

}  // namespace qv
