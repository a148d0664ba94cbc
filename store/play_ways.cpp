#include "store/play_ways.h"

#include <algorithm>
#include <map>

namespace qv {

namespace {
// The seeing options of a play that differ from the usual, in the order they are said.
std::vector<std::string> seeingSaid(const PlayRecord& p) {
    std::vector<std::string> out;
    if (p.size == "larger" || p.size == "largest") out.push_back(p.size);
    if (p.contrast == "high") out.push_back("high contrast");
    if (p.motion == "less") out.push_back("less motion");
    return out;
}

std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& s : parts) out += (out.empty() ? "" : ", ") + s;
    return out;
}
}  // namespace

std::vector<std::string> waysSummary(const std::vector<PlayRecord>& plays) {
    // The ways in a fixed order, so that two summaries read alike.
    const char* const ways[] = {"drag", "tap", "dwell", "scan", "keyboard"};
    std::map<std::string, int> by;
    int left = 0;
    std::map<std::string, int> seeing;
    for (const auto& p : plays) {
        ++by[p.drawnBy.empty() ? "drag" : p.drawnBy];
        left += p.hand == "left";
        for (const auto& s : seeingSaid(p)) ++seeing[s];
    }
    std::vector<std::string> drawn;
    for (const char* w : ways)
        if (auto it = by.find(w); it != by.end())
            drawn.push_back(w + (" " + std::to_string(it->second)));
    for (const auto& [w, n] : by)  // a way a later version knows
        if (std::find(std::begin(ways), std::end(ways), w) == std::end(ways))
            drawn.push_back(w + " " + std::to_string(n));
    std::string first = "Drawn: " + (drawn.empty() ? std::string("-") : joined(drawn));
    if (left > 0) first += "; left hand " + std::to_string(left);
    std::vector<std::string> said;
    for (const char* s : {"larger", "largest", "high contrast", "less motion"})
        if (auto it = seeing.find(s); it != seeing.end())
            said.push_back(s + (" " + std::to_string(it->second)));
    return {first, "Seeing: " + (said.empty() ? std::string("as usual") : joined(said))};
}

}  // namespace qv
