#include "platform/widgets.h"

#include <sstream>

namespace qv {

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
        // Drop one whole UTF-8 character from the end.
        size_t i = cut.size() - 1;
        while (i > 0 && (static_cast<unsigned char>(cut[i]) & 0xC0) == 0x80) --i;
        cut.erase(i);
        if (m.measure(font, size, cut + dots).w <= maxWidth) break;
    }
    return cut + dots;
}

}  // namespace qv
