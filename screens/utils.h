// Text wrapping for long texts laid out as one text object per line.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/runtime.h"

namespace qv::utils {

// Pieces of text between plain occurrences of delimiter; nothing for an empty delimiter.
std::optional<std::vector<std::string>> explode(const std::string& delimiter,
                                                const std::string& text);

// Greedy word wrap by byte count: a break replaces the white space before a word that would end
// past width with a line break and indent. firstIndent defaults to indent, width to 72.
std::string wrap(const std::string& text, std::optional<int> width = std::nullopt,
                 std::optional<std::string> indent = std::nullopt,
                 std::optional<std::string> firstIndent = std::nullopt);

// A group holding the text as one text object per output line, left ends at x 0 and centres at
// y floor(size * 1.3 * (line - 1)). size that is not a number gives 12; font "Helvetica" and
// colour white when absent. The first output line is always empty.
GroupPtr wrappedText(Runtime& rt, const std::string& text, std::optional<int> width,
                     const std::string& size, std::optional<std::string> font = std::nullopt,
                     std::optional<Color> colour = std::nullopt,
                     std::optional<std::string> indent = std::nullopt,
                     std::optional<std::string> firstIndent = std::nullopt);

}  // namespace qv::utils
