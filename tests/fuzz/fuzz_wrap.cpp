// Any bytes as text, width and indents for the word wrap: no crash, and no line longer than the
// width unless it is a single word.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "screens/utils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    int width = data[0] % 80;
    std::string indent(data[1] % 4, ' ');
    std::string text(reinterpret_cast<const char*>(data + 3), size - 3);
    bool firstGiven = data[2] & 1;
    std::string out = qv::utils::wrap(text, width, indent,
                                      firstGiven ? std::optional<std::string>("") : std::nullopt);
    auto lines = qv::utils::explode("\n", out);
    if (!lines) std::abort();
    if (qv::utils::explode("", out)) std::abort();
    // Lines created by a break start with the indent and stay within the width unless they are
    // one word (the original text's own line breaks are white space inside a line, so skip those).
    if (text.find_first_of("\n\r\t\v\f") != std::string::npos) return 0;
    for (size_t i = 1; i < lines->size(); ++i) {
        std::string l = (*lines)[i];
        // White space at the very end of the text stays and is not counted.
        if (i + 1 == lines->size()) l.erase(l.find_last_not_of(' ') + 1);
        if (l.compare(0, indent.size(), indent) != 0) std::abort();
        if (l.size() < indent.size()) continue;
        std::string body = l.substr(indent.size());
        auto firstSpace = body.find(' ');
        bool oneWord = firstSpace == std::string::npos ||
                       body.find_first_not_of(' ', firstSpace) == std::string::npos;
        if (static_cast<int>(l.size()) > width && !oneWord) std::abort();
    }
    return 0;
}
