// Text fitting helpers shared by the widgets and screens.
#pragma once

#include <string>
#include <vector>

#include "platform/display.h"

namespace qv {

// Where the last UTF-8 character of s starts (0 for an empty string).
size_t lastCharStart(const std::string& s);
// The byte length of the first UTF-8 character of s (0 for an empty string).
size_t firstCharLength(const std::string& s);

// Greedy word wrap by measured width (for dialogs): whole words, and a word longer than the
// line (a path) cut at a character edge where the line is full.
std::vector<std::string> wrapToWidth(TextMeasurer& m, const Font& font, float size,
                                     const std::string& text, float maxWidth);
// The text, or as much of it as fits followed by "…" (never cutting inside a UTF-8 character).
// The cost does not grow with the text's length: only the first kMaxShownChars characters are
// ever measured (more than any line of the game can show).
std::string ellipsize(TextMeasurer& m, const Font& font, float size, const std::string& text,
                      float maxWidth);
// The text, or "…" followed by as much of its end as fits (a field shows where typing happens);
// bounded like ellipsize.
std::string ellipsizeFront(TextMeasurer& m, const Font& font, float size, const std::string& text,
                           float maxWidth);
inline constexpr size_t kMaxShownChars = 256;

}  // namespace qv
