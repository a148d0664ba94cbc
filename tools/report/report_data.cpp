// The report's parts that need no drawing library: the CSV and the worksheets' choice of
// puzzles, shared by quorvel-report and the browser's report.
#include <cstdio>
#include <cstring>

#include "puzzle/practice_path.h"
#include "tools/report/report.h"
#include "tools/report/worksheets.h"

namespace qv::report {

std::string csvField(const std::string& s) {
    // A cell a spreadsheet would run as a formula is written as text.
    std::string v = !s.empty() && std::strchr("=+-@\t\r", s[0]) != nullptr ? "'" + s : s;
    if (v.find_first_of(",\"\r\n") == std::string::npos) return v;
    std::string out = "\"";
    for (char c : v) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

namespace {
std::string decimal(double v, int places) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", places, v);
    // snprintf follows the C locale, which this program never changes: a dot, no grouping.
    return buf;
}
}  // namespace

std::string csv(const std::vector<PlayRecord>& plays) {
    // The byte-order mark tells spreadsheets the file is UTF-8, so that "Zoë" opens unbroken.
    std::string out = "\xEF\xBB\xBF" + std::string(kCsvHeader) + "\r\n";
    out.reserve(out.size() + plays.size() * 96);
    for (const auto& p : plays) {
        out += csvField(p.player) + "," + csvField(p.kind) + "," + std::to_string(p.puzzle) + "," +
               csvField(p.started) + "," + decimal(p.seconds, 1) + "," +
               std::to_string(p.correctLines) + "," + std::to_string(p.wrongLines) + "," +
               std::to_string(p.memorySeconds) + "," + (p.outline ? "1" : "0") + "," +
               csvField(p.result) + "," + decimal(drawingSeconds(p), 1);
        // The mistakes, empty cells for a play recorded before they were counted.
        for (int i = 0; i < kMistakeColumns; ++i) {
            out += ",";
            if (!p.mistakes) continue;
            const auto at = [](int k) { return static_cast<size_t>(k); };
            out +=
                std::to_string(i < kMistakeKinds       ? p.mistakes->wrong[at(i)]
                               : i < 2 * kMistakeKinds ? p.mistakes->slanted[at(i - kMistakeKinds)]
                                                       : p.mistakes->missing);
        }
        out += "," + csvField(p.drawnBy) + "," + csvField(p.hand);
        // The seeing options, empty cells for a play recorded before they were kept.
        out += "," + csvField(p.size) + "," + csvField(p.contrast) + "," + csvField(p.motion);
        out += "\r\n";
    }
    return out;
}

std::vector<PuzzleRef> pathSheets(const std::vector<PuzzleKind>& kinds,
                                  const std::vector<PlayRecord>& plays, const ChildPath& path,
                                  int count) {
    // Each sheet taken as played with nothing yet to say of it: the path stays at the child's
    // band and moves on to its next puzzle, as the child's next plays there would.
    Ladder ladder = makeLadder(rankByDifficulty(kinds));
    std::vector<PathPlay> history = pathPlays(plays, kinds);
    std::vector<PuzzleRef> out;
    for (int i = 0; i < count; ++i) {
        auto next = nextPuzzle(ladder, history, path.rule);
        if (!next) break;
        out.push_back(next->puzzle);
        history.push_back({next->puzzle, std::nullopt});
    }
    return out;
}

}  // namespace qv::report
