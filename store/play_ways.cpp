#include "store/play_ways.h"

#include <algorithm>
#include <cstdint>
#include <map>

#include "platform/i18n.h"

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
    // TRANSLATORS: between the items of a list on the progress screen's How page, such as
    // "drag 2, tap 1".
    for (const auto& s : parts) out += (out.empty() ? "" : tr(", ")) + s;
    return out;
}

// A way of drawing, or a seeing option, with how many plays had it; a code this version does
// not know is shown as it is stored.
std::string counted(const std::string& code, int n) {
    const auto c = static_cast<std::uint64_t>(n);
    // TRANSLATORS: how many plays were drawn each way, on the progress screen's How page:
    // dragging, tapping point after point, resting the pointer (dwell), switches (scan) and
    // keys. Short: several share a line.
    const char* said = code == "drag"       ? trn("drag {n}", "drag {n}", c)
                       : code == "tap"      ? trn("tap {n}", "tap {n}", c)
                       : code == "dwell"    ? trn("dwell {n}", "dwell {n}", c)
                       : code == "scan"     ? trn("scan {n}", "scan {n}", c)
                       : code == "keyboard" ? trn("keyboard {n}", "keyboard {n}", c)
                       // TRANSLATORS: how many plays had each seeing option: lines half as
                       // wide again, twice as wide, high contrast, less motion.
                       : code == "larger"        ? trn("larger {n}", "larger {n}", c)
                       : code == "largest"       ? trn("largest {n}", "largest {n}", c)
                       : code == "high contrast" ? trn("high contrast {n}", "high contrast {n}", c)
                       : code == "less motion"   ? trn("less motion {n}", "less motion {n}", c)
                                                 : nullptr;
    if (said == nullptr) return code + " " + std::to_string(n);
    return fill(said, {{"n", std::to_string(n)}});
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
        if (auto it = by.find(w); it != by.end()) drawn.push_back(counted(w, it->second));
    for (const auto& [w, n] : by)  // a way a later version knows
        if (std::find(std::begin(ways), std::end(ways), w) == std::end(ways))
            drawn.push_back(counted(w, n));
    const std::string list = drawn.empty() ? std::string("-") : joined(drawn);
    // TRANSLATORS: the How page's first line: {ways} is the list of ways drawn with their
    // counts, {n} how many plays were drawn with the left hand.
    std::string first =
        left > 0 ? fill(trn("Drawn: {ways}; left hand {n}", "Drawn: {ways}; left hand {n}",
                            static_cast<std::uint64_t>(left)),
                        {{"ways", list}, {"n", std::to_string(left)}})
                 : fill(tr("Drawn: {ways}"), {{"ways", list}});
    std::vector<std::string> said;
    for (const char* s : {"larger", "largest", "high contrast", "less motion"})
        if (auto it = seeing.find(s); it != seeing.end()) said.push_back(counted(s, it->second));
    // TRANSLATORS: the How page's second line: {options} is the list of seeing options with
    // their counts.
    return {first, said.empty() ? std::string(tr("Seeing: as usual"))
                                : fill(tr("Seeing: {options}"), {{"options", joined(said)}})};
}

std::string howCell(const PlayRecord& r) {
    std::string out = r.drawnBy.empty() ? "drag" : r.drawnBy;
    if (r.hand == "left") out += " L";
    if (r.size == "larger") out += " 1.5x";
    if (r.size == "largest") out += " 2x";
    if (r.contrast == "high") out += " HC";
    if (r.motion == "less") out += " LM";
    return out;
}

}  // namespace qv
