/*
 * Splits text at a delimiter, wraps it to a width and lays the lines out as separate text objects
 * in one group. wrappedText splits at newlines, wraps each paragraph on its own and splits the
 * joined result again, so line breaks in the input survive. The width counts bytes, not pixels, so
 * the font has no say in where a line breaks.
 */
#include "screens/utils.h"

#include <cmath>
#include <cstdlib>

namespace qv::utils {

namespace {
bool space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
}  // namespace

std::optional<std::vector<std::string>> explode(const std::string& delimiter,
                                                const std::string& text) {
    // An empty delimiter would match without ever moving on. With "," the text "a,,b" gives "a",
    // "" and "b"; an empty text gives one empty piece.
    if (delimiter.empty()) return std::nullopt;
    std::vector<std::string> out;
    size_t pos = 0;
    while (true) {
        size_t at = text.find(delimiter, pos);
        if (at == std::string::npos) break;
        out.push_back(text.substr(pos, at - pos));
        pos = at + delimiter.size();
    }
    out.push_back(text.substr(pos));
    return out;
}

std::string wrap(const std::string& text, std::optional<int> width,
                 std::optional<std::string> indent, std::optional<std::string> firstIndent) {
    const std::string ind = indent.value_or("");
    const std::string first = firstIndent.value_or(ind);
    const long limit = width.value_or(72);
    // Positions count from 1; here is where the current line starts, its indent included.
    long here = 1 - static_cast<long>(first.size());
    std::string out = first;
    size_t i = 0, n = text.size();
    while (i < n && !space(text[i])) out += text[i++];  // a leading word is never moved
    while (i < n) {
        size_t sp = i;
        while (i < n && space(text[i])) ++i;
        size_t st = i;
        while (i < n && !space(text[i])) ++i;
        if (st == i) {  // white space at the end stays
            out.append(text, sp, i - sp);
            break;
        }
        long fi = static_cast<long>(i) + 1;  // just past the word
        // The difference is the line's length with this word, indent included; exactly the limit
        // still fits. "aaa bbb" at width 5 gives 8 - 1 = 7, so "bbb" moves down without the space
        // before it and here becomes 5. A word longer than the limit is never split.
        if (fi - here > limit) {
            here = static_cast<long>(st) + 1 - static_cast<long>(ind.size());
            out += "\n" + ind;
            out.append(text, st, i - st);
        } else {
            out.append(text, sp, i - sp);
        }
    }
    return out;
}

GroupPtr wrappedText(Runtime& rt, const std::string& text, std::optional<int> width,
                     const std::string& size, std::optional<std::string> font,
                     std::optional<Color> colour, std::optional<std::string> indent,
                     std::optional<std::string> firstIndent) {
    double sz = 12;
    {
        char* end = nullptr;
        double v = std::strtod(size.c_str(), &end);
        // "nan" and "inf" convert too, but are no size: they fall back like any other word.
        if (!size.empty() && end != size.c_str() && *end == '\0' && std::isfinite(v)) sz = v;
    }
    const std::string face = font.value_or("Helvetica");
    const Color c = colour.value_or(Color{1, 1, 1, 1});
    std::string joined;
    const auto paragraphs = *explode("\n", text);
    for (const auto& para : paragraphs) joined += "\n" + wrap(para, width, indent, firstIndent);
    auto group = std::make_shared<Group>();
    auto lines = *explode("\n", joined);
    for (size_t k = 0; k < lines.size(); ++k) {
        auto t = rt.newText(*group, lines[k], 0, 0, Font::named(face), static_cast<float>(sz));
        t->setColor(c);
        t->setPosition(std::floor(t->width() / 2),
                       static_cast<float>(std::floor(sz * 1.3 * static_cast<double>(k))));
    }
    return group;
}

}  // namespace qv::utils
