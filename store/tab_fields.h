// The escaping of one field of the game's tab-separated files (the held writes, a player's
// export): tabs, line ends and backslashes written as \t, \n, \r and \\, so that a typed name
// never breaks a line or a field.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qv {

std::string escapedField(const std::string& v);
// None for a lone backslash or one before any other letter: the file is not whole.
std::optional<std::string> unescapedField(const std::string& v);

// A line's fields, split at each tab (an empty line is one empty field).
std::vector<std::string> splitFields(const std::string& line);

}  // namespace qv
