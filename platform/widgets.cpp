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
        }
        lines.push_back(line);
    }
    return lines;
}

std::string ellipsize(TextMeasurer& m, const Font& font, float size, const std::string& text,
                      float maxWidth) {
    if (m.measure(font, size, text).w <= maxWidth) return text;
    const std::string dots = "\xE2\x80\xA6";
    std::string cut = text;
    while (!cut.empty()) {
        cut.erase(lastCharStart(cut));  // one whole character at a time
        if (m.measure(font, size, cut + dots).w <= maxWidth) break;
    }
    return cut + dots;
}

}  // namespace qv
