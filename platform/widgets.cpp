#include "platform/widgets.h"

#include <sstream>

namespace qv {

namespace {
bool continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}
}  // namespace

size_t lastCharStart(const std::string& s) {
    if (s.empty()) return 0;
    size_t i = s.size() - 1;
    while (i > 0 && continuation(s[i])) --i;
    return i;
}

size_t firstCharLength(const std::string& s) {
    if (s.empty()) return 0;
    size_t n = 1;
    while (n < s.size() && continuation(s[n])) ++n;
    return n;
}

std::vector<std::string> wrapToWidth(TextMeasurer& m, const Font& font, float size,
                                     const std::string& text, float maxWidth) {
    std::vector<std::string> lines;
    std::istringstream paras(text);
    std::string para;
    while (std::getline(paras, para)) {
        std::istringstream words(para);
        std::string w, line;
        while (words >> w) {
            std::string tryLine = line.empty() ? w : line + " " + w;
            if (!line.empty() && m.measure(font, size, tryLine).w > maxWidth) {
                lines.push_back(line);
                line = w;
            } else {
                line = tryLine;
            }
            // A word longer than the line (a folder's path) is cut where the line is full, at
            // a character's edge, rather than running past the panel.
            while (m.measure(font, size, line).w > maxWidth) {
                std::vector<size_t> cuts;  // the ends of the line's characters
                for (size_t i = 0; i < line.size();)
                    cuts.push_back(i += firstCharLength(line.substr(i, 4)));
                size_t lo = 0, hi = cuts.size() - 1;  // the most characters that fit, at least 1
                while (lo < hi) {
                    size_t mid = (lo + hi + 1) / 2;
                    if (m.measure(font, size, line.substr(0, cuts[mid])).w <= maxWidth)
                        lo = mid;
                    else
                        hi = mid - 1;
                }
                if (cuts[lo] >= line.size()) break;
                lines.push_back(line.substr(0, cuts[lo]));
                line.erase(0, cuts[lo]);
            }
        }
        lines.push_back(line);
    }
    return lines;
}

namespace {
const std::string kDots = "\xE2\x80\xA6";

// Byte offsets of the first (or, from the back, last) `limit` character boundaries.
std::vector<size_t> headCuts(const std::string& s, size_t limit) {
    std::vector<size_t> cuts;  // cuts[k]: the end of the first k + 1 characters
    for (size_t i = 0; i < s.size() && cuts.size() < limit;) {
        i += firstCharLength(s.substr(i, 4));
        cuts.push_back(i);
    }
    return cuts;
}

std::vector<size_t> tailCuts(const std::string& s, size_t limit) {
    std::vector<size_t> cuts;  // cuts[k]: the start of the last k + 1 characters
    size_t i = s.size();
    while (i > 0 && cuts.size() < limit) {
        --i;
        while (i > 0 && continuation(s[i])) --i;
        cuts.push_back(i);
    }
    return cuts;
}

// The largest k in [0, n] for which fits(k) holds, fits being true at 0 and monotonic.
template <class F>
size_t largestFitting(size_t n, F fits) {
    size_t lo = 0, hi = n;
    while (lo < hi) {
        size_t mid = (lo + hi + 1) / 2;
        if (fits(mid))
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}
}  // namespace

std::string ellipsize(TextMeasurer& m, const Font& font, float size, const std::string& text,
                      float maxWidth) {
    auto cuts = headCuts(text, kMaxShownChars + 1);
    bool whole = cuts.empty() || cuts.back() == text.size();
    if (whole && cuts.size() <= kMaxShownChars && m.measure(font, size, text).w <= maxWidth)
        return text;
    if (cuts.size() > kMaxShownChars) cuts.pop_back();
    size_t k = largestFitting(cuts.size(), [&](size_t k) {
        return k == 0 || m.measure(font, size, text.substr(0, cuts[k - 1]) + kDots).w <= maxWidth;
    });
    return text.substr(0, k == 0 ? 0 : cuts[k - 1]) + kDots;
}

std::string ellipsizeFront(TextMeasurer& m, const Font& font, float size, const std::string& text,
                           float maxWidth) {
    auto cuts = tailCuts(text, kMaxShownChars + 1);
    bool whole = cuts.empty() || cuts.back() == 0;
    if (whole && cuts.size() <= kMaxShownChars && m.measure(font, size, text).w <= maxWidth)
        return text;
    if (cuts.size() > kMaxShownChars) cuts.pop_back();
    size_t k = largestFitting(cuts.size(), [&](size_t k) {
        return k == 0 || m.measure(font, size, kDots + text.substr(cuts[k - 1])).w <= maxWidth;
    });
    return kDots + (k == 0 ? std::string() : text.substr(cuts[k - 1]));
}

}  // namespace qv
