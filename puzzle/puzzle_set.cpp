/*
 * Turns puzzle-set text into checked puzzles for each kind. Loading reads a kind's file, and the
 * parser takes it line by line: words become segments, the line's segments become a puzzle, and
 * the puzzle is checked against the grid and then against the puzzles before it. The first broken
 * rule ends the parse with an error naming the file and line. Nothing is shared between kinds, so
 * one refused set leaves the others playable.
 */
#include "puzzle/puzzle_set.h"

#include <algorithm>
#include <iostream>
#include <set>
#include <sstream>

#include "platform/files.h"

namespace qv {

namespace {

std::optional<int> parseNumber(const std::string& s) {
    return parseWholeNumber(s, 4);
}

// Segment against an axis-aligned square, by clipping the segment's parameter range.
bool segmentHitsSquare(Vec2 p, Vec2 q, float x0, float y0, float x1, float y1) {
    float t0 = 0, t1 = 1, dx = q.x - p.x, dy = q.y - p.y;
    // Narrows t0..t1, the stretch of the segment still inside, by one side of the square: the
    // points kept satisfy den * t <= num. A negative den means the segment is entering across that
    // side and raises t0; a positive one means it is leaving and lowers t1.
    auto clip = [&](float den, float num) {
        // Parallel to this side: dividing would fail, and the whole segment is either within it or
        // outside. Lying exactly on the edge counts as a hit.
        if (den == 0) return num >= 0;
        float t = num / den;
        if (den < 0) {
            if (t > t1) return false;
            t0 = std::max(t0, t);
        } else {
            if (t < t0) return false;
            t1 = std::min(t1, t);
        }
        return true;
    };
    // From (0,0) to (10,0) against x 4 to 6, y -1 to 1: the x sides give t0 = 0.4 and t1 = 0.6,
    // the y sides change nothing, so it hits.
    return clip(-dx, p.x - x0) && clip(dx, x1 - p.x) && clip(-dy, p.y - y0) && clip(dy, y1 - p.y) &&
           t0 <= t1;
}

}  // namespace

bool passesThroughPoint(const PuzzleKind& kind, int a, int b) {
    Vec2 p = pointCentre(kind, a, Side::Answer), q = pointCentre(kind, b, Side::Answer);
    for (int k = 1; k <= kind.pointCount(); ++k) {
        // The segment's own ends lie inside their squares and would count as hits every time.
        if (k == a || k == b) continue;
        Vec2 c = pointCentre(kind, k, Side::Answer);
        if (segmentHitsSquare(p, q, c.x - kHitTolerance, c.y - kHitTolerance, c.x + kHitTolerance,
                              c.y + kHitTolerance))
            return true;
    }
    return false;
}

std::optional<std::string> puzzleFault(const PuzzleKind& kind, const Puzzle& p) {
    if (p.empty()) return "a puzzle needs at least one segment";
    for (size_t i = 0; i < p.size(); ++i) {
        const Segment& s = p[i];
        // Must come before passesThroughPoint, which looks up the centres of both numbers.
        if (s.a < 1 || s.b < 1 || s.a > kind.pointCount() || s.b > kind.pointCount())
            return "point number out of range 1 to " + std::to_string(kind.pointCount());
        if (s.a == s.b)
            return "segment " + std::to_string(s.a) + "-" + std::to_string(s.b) +
                   " joins a point to itself";
        // Looking only at earlier segments compares each pair once and reports the later one.
        for (size_t j = 0; j < i; ++j)
            if (p[j].same(s))
                return "segment " + std::to_string(s.a) + "-" + std::to_string(s.b) +
                       " occurs twice";
        if (passesThroughPoint(kind, s.a, s.b))
            return "segment " + std::to_string(s.a) + "-" + std::to_string(s.b) +
                   " passes through another point";
    }
    return std::nullopt;
}

// A puzzle without drawing order or direction: 3-1 2-1 and 1-2 1-3 both become {(1,2), (1,3)}.
static std::set<std::pair<int, int>> canonical(const Puzzle& p) {
    std::set<std::pair<int, int>> s;
    for (auto& g : p) s.insert({std::min(g.a, g.b), std::max(g.a, g.b)});
    return s;
}

PuzzleSetResult parsePuzzleSet(const PuzzleKind& kind, const std::string& text,
                               const std::string& fileName) {
    PuzzleSetResult r;
    std::vector<std::set<std::pair<int, int>>> seen;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0, lastLine = 0;
    // Drops the puzzles already accepted, so an error never comes with a partial set.
    auto fail = [&](int ln, const std::string& rule) {
        r.puzzles.clear();
        r.error = fileName + ":" + std::to_string(ln) + ": " + rule;
        return r;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        // A byte-order mark, as some editors write at the start of a UTF-8 file.
        if (lineNo == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string w;
        Puzzle p;
        while (words >> w) {
            auto dash = w.find('-');
            // Without the dash test, npos + 1 would wrap to 0 and the whole word would be read as
            // b.
            auto a = dash == std::string::npos ? std::nullopt : parseNumber(w.substr(0, dash));
            auto b = dash == std::string::npos ? std::nullopt : parseNumber(w.substr(dash + 1));
            if (!a || !b) return fail(lineNo, "'" + w + "' is not a segment written a-b");
            p.push_back({*a, *b});
        }
        if (p.empty()) continue;  // blank or comment-only line
        if (auto f = puzzleFault(kind, p)) return fail(lineNo, *f);
        auto c = canonical(p);
        // seen runs parallel to r.puzzles, so i + 1 is the puzzle's place in the set, not its line
        // number.
        for (size_t i = 0; i < seen.size(); ++i)
            if (seen[i] == c)
                return fail(lineNo, "the same puzzle as puzzle " + std::to_string(i + 1));
        seen.push_back(c);
        r.puzzles.push_back(std::move(p));
        lastLine = lineNo;
        // Stops at the first puzzle too many, so the error points at its line.
        if (r.puzzles.size() > static_cast<size_t>(kind.puzzles))
            return fail(lineNo, "more than " + std::to_string(kind.puzzles) + " puzzles");
    }
    if (r.puzzles.size() != static_cast<size_t>(kind.puzzles))
        return fail(std::max(lastLine, 1), "exactly " + std::to_string(kind.puzzles) +
                                               " puzzles are needed, found " +
                                               std::to_string(r.puzzles.size()));
    return r;
}

void loadPuzzleSets(std::vector<PuzzleKind>& kinds, const std::string& dir) {
    for (auto& k : kinds) {
        std::string path = Files::join(dir, k.file);
        auto text = Files::readAll(path);
        if (!text) {
            std::cerr << path << ": cannot read the puzzle set; " << k.label
                      << " cannot be played\n";
            k.data.clear();
            continue;
        }
        auto r = parsePuzzleSet(k, *text, path);
        if (!r.ok()) std::cerr << r.error << "; " << k.label << " cannot be played\n";
        // After a refusal this moves in an empty list, replacing whatever the kind held before.
        k.data = std::move(r.puzzles);
    }
}

}  // namespace qv
