/*
 * Makes any text safe to hold between tabs and turns it back; a line must be split before its
 * fields are unescaped, or a typed tab would divide its field.
 */
#include "store/tab_fields.h"

namespace qv {

std::string escapedField(const std::string& v) {
    std::string out;
    for (char c : v) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

std::optional<std::string> unescapedField(const std::string& v) {
    std::string out;
    for (size_t i = 0; i < v.size(); ++i) {
        if (v[i] != '\\') {
            out += v[i];
            continue;
        }
        // Also uses up the escaped character, so two backslashes and a t give one backslash and a
        // plain t, not a tab.
        if (++i == v.size()) return std::nullopt;
        char c = v[i];
        if (c == '\\')
            out += '\\';
        else if (c == 't')
            out += '\t';
        else if (c == 'n')
            out += '\n';
        else if (c == 'r')
            out += '\r';
        else
            return std::nullopt;
    }
    return out;
}

std::vector<std::string> splitFields(const std::string& line) {
    // One field from the start, so back() is valid before any tab; "a\t" gives "a" and an empty
    // field.
    std::vector<std::string> out(1);
    for (char c : line) {
        if (c == '\t')
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

}  // namespace qv
