/*
 * Turns the text of a kinds file into PuzzleKind records and answers the geometry questions asked
 * of them: where a point lies, which point a touch hits, and which edges outline the boxes. The
 * text is read line by line: a "kind" line opens a block, and each later line sets one value on
 * the newest kind until the next "kind" line or the end. A block is checked for completeness only
 * when it closes, so its keys may come in any order. Parsing is all or nothing, as the first
 * broken rule empties the whole list and leaves one error. The geometry functions rely on a
 * checked kind, with one column and one row per point.
 */
#include "puzzle/puzzle_kind.h"

#include <cstdlib>
#include <iostream>
#include <set>
#include <sstream>
#include <type_traits>

#include "platform/files.h"

namespace qv {

// Signs, spaces and decimal points are refused, while leading zeros pass: "007" gives 7. The sum
// has no overflow check, so maxDigits must keep the value within int; nine digits fit in 32 bits.
std::optional<int> parseWholeNumber(const std::string& s, size_t maxDigits) {
    if (s.empty() || s.size() > maxDigits) return std::nullopt;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

namespace {

std::optional<int> wholeNumber(const std::string& w) {
    return parseWholeNumber(w, 6);
}

std::optional<float> fraction(const std::string& w) {
    char* end = nullptr;
    float v = std::strtof(w.c_str(), &end);
    // An empty string needs its own test because strtof then leaves end on the terminator, just as
    // after a full parse. The range is written as a negated "inside" test so that NaN, which fails
    // every comparison, is refused too.
    if (w.empty() || *end != '\0' || !(v >= 0 && v <= 1)) return std::nullopt;
    return v;
}

}  // namespace

namespace {

// Whole numbers, lo to hi of them.
std::optional<std::vector<int>> numbers(const std::vector<std::string>& v, size_t lo, size_t hi) {
    if (v.size() < lo || v.size() > hi) return std::nullopt;
    std::vector<int> out;
    for (auto& w : v) {
        auto n = wholeNumber(w);
        if (!n) return std::nullopt;
        out.push_back(*n);
    }
    return out;
}

// "name:count" pairs into a map by name, or by number when the names are numbers.
template <class Map>
bool counts(const std::vector<std::string>& v, Map& into) {
    // Entries go into the map as they are read, so a failure midway leaves the earlier ones
    // behind; parseKinds then drops all kinds. A name given twice keeps its last count.
    for (auto& w : v) {
        auto colon = w.find(':');
        auto n = colon == std::string::npos ? std::nullopt : wholeNumber(w.substr(colon + 1));
        if (!n) return false;
        std::string name = w.substr(0, colon);
        // The choice must be made at compile time, as neither assignment compiles for the other
        // map's key type. With number keys, "5:12" stores 12 under 5.
        if constexpr (std::is_same_v<Map, std::map<int, int>>) {
            auto m = wholeNumber(name);
            if (!m) return false;
            into[*m] = *n;
        } else {
            into[name] = *n;
        }
    }
    return !v.empty();
}

enum class Value { Taken, CannotTake, UnknownKey };

// One "key values" line of a kind's block, into k.
Value setKey(PuzzleKind& k, const std::string& key, const std::vector<std::string>& v) {
    std::string joined;
    // Words are rejoined with single spaces, so a run of blanks inside a label shrinks to one.
    for (size_t i = 0; i < v.size(); ++i) joined += (i ? " " : "") + v[i];
    bool ok = true;
    if (key == "label") {
        k.label = joined;
        ok = !joined.empty();
    } else if (key == "style") {
        ok = v.size() == 1 && (v[0] == "dots" || v[0] == "boxes");
        if (ok) k.style = v[0] == "dots" ? Style::Dots : Style::Boxes;
    } else if (key == "points") {
        auto n = numbers(v, 1, 1);
        ok = n && (*n)[0] >= 2 && (*n)[0] <= 9;
        if (ok) k.pointsPerRow = (*n)[0];
    } else if (key == "columns" || key == "rows") {
        auto n = numbers(v, 1, 9);
        ok = n.has_value();
        // Only the count's outer limits are checked here, since "points" may not have been read
        // yet; incomplete() compares the lengths later.
        if (ok) (key == "columns" ? k.columnX : k.rowY) = *n;
    } else if (key == "fill") {
        ok = v.size() == 4;
        float c[4] = {0, 0, 0, 1};
        // A wrong number of words has already made ok false, so v[i] is never read past its end.
        for (size_t i = 0; ok && i < 4; ++i) {
            auto f = fraction(v[i]);
            ok = f.has_value();
            if (ok) c[i] = *f;
        }
        if (ok) k.pointFill = {c[0], c[1], c[2], c[3]};
    } else if (key == "background" || key == "delay") {
        auto n = numbers(v, 1, 1);
        ok = n.has_value();
        if (ok) (key == "background" ? k.backgroundWidth : k.plainDelay) = (*n)[0];
    } else if (key == "file") {
        // A plain name in the puzzle folder, nothing that reaches elsewhere.
        ok = v.size() == 1 && v[0].find('/') == std::string::npos && v[0] != "." && v[0] != "..";
        if (ok) k.file = v[0];
    } else if (key == "select") {
        auto n = numbers(v, 2, 2);
        ok = n.has_value();
        if (ok) k.selectAt = {static_cast<float>((*n)[0]), static_cast<float>((*n)[1])};
    } else if (key == "segments") {
        ok = counts(v, k.figures.segmentsPer);
    } else if (key == "pieces") {
        ok = counts(v, k.figures.pieces);
    } else if (key == "points-used") {
        auto n = numbers(v, 2, 2);
        ok = n.has_value();
        if (ok) k.figures.minPoints = (*n)[0], k.figures.maxPoints = (*n)[1];
    } else if (key == "steps") {
        ok = counts(v, k.figures.steps);
    } else if (key == "puzzles") {
        auto n = numbers(v, 1, 1);
        ok = n && (*n)[0] >= 1 && (*n)[0] <= 99;  // the worksheets take two digits
        if (ok) k.puzzles = (*n)[0];
    } else {
        return Value::UnknownKey;
    }
    if (!ok) return Value::CannotTake;
    // The outline depends on both keys, which may come in either order, so each of them rebuilds
    // it. Until "points" is read pointsPerRow is 0 and the outline stays empty.
    if (key == "style" || key == "points")
        k.boxedDesign = k.style == Style::Boxes && k.pointsPerRow > 0 ? boxOutline(k.pointsPerRow)
                                                                      : std::vector<Segment>{};
    return Value::Taken;
}

// What a finished block lacks, if anything.
std::optional<std::string> incomplete(const PuzzleKind& k, const std::set<std::string>& seen) {
    // The figures and "puzzles" are not required; without a "puzzles" line the default number
    // stands.
    for (const char* key : {"label", "style", "points", "columns", "rows", "fill", "background",
                            "delay", "file", "select"})
        if (!seen.count(key)) return std::string("kind '") + k.sceneName + "' has no " + key;
    if (k.columnX.size() != static_cast<size_t>(k.pointsPerRow) ||
        k.rowY.size() != static_cast<size_t>(k.pointsPerRow))
        return "kind '" + k.sceneName + "' needs one column and one row per point";
    return std::nullopt;
}

}  // namespace

KindsResult parseKinds(const std::string& text, const std::string& fileName) {
    KindsResult r;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    // Clearing the kinds here is what keeps a half-read list from reaching the caller.
    auto fail = [&](int ln, const std::string& rule) {
        r.kinds.clear();
        r.error = fileName + ":" + std::to_string(ln) + ": " + rule;
        return r;
    };
    std::set<std::string> seen;  // keys of the current block
    while (std::getline(in, line)) {
        ++lineNo;
        // A UTF-8 byte order mark would otherwise stick to the first word and make it an unknown
        // key.
        if (lineNo == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string key;
        // Blank and comment-only lines are skipped but still counted, so error messages keep the
        // file's own numbering.
        if (!(words >> key)) continue;
        std::vector<std::string> v;
        for (std::string w; words >> w;) v.push_back(w);
        if (key == "kind") {
            // The previous block ends here, so what it lacks is reported at the line of the new
            // "kind".
            if (!r.kinds.empty())
                if (auto f = incomplete(r.kinds.back(), seen)) return fail(lineNo, *f);
            if (v.empty()) return fail(lineNo, "a kind needs a scene name");
            std::string name = v[0];
            for (size_t i = 1; i < v.size(); ++i) name += " " + v[i];
            for (const auto& k : r.kinds)
                if (k.sceneName == name) return fail(lineNo, "kind '" + name + "' occurs twice");
            // The braces zero the fields without defaults, giving pointsPerRow 0 and Style::Dots,
            // which setKey reads before both keys have been seen.
            PuzzleKind k{};
            k.sceneName = name;
            r.kinds.push_back(std::move(k));
            seen.clear();
            continue;
        }
        if (r.kinds.empty()) return fail(lineNo, "'" + key + "' before the first kind");
        if (!seen.insert(key).second) return fail(lineNo, "'" + key + "' given twice");
        switch (setKey(r.kinds.back(), key, v)) {
            case Value::Taken:
                break;
            case Value::CannotTake:
                return fail(lineNo, "'" + key + "' has a value it cannot take");
            case Value::UnknownKey:
                return fail(lineNo, "unknown key '" + key + "'");
        }
    }
    if (r.kinds.empty()) return fail(std::max(lineNo, 1), "no kinds");
    // No "kind" line follows the last block, so it is checked here.
    if (auto f = incomplete(r.kinds.back(), seen)) return fail(lineNo, *f);
    return r;
}

std::vector<PuzzleKind> makeKinds(const std::string& path) {
    auto text = Files::readAll(path);
    if (!text) {
        std::cerr << path << ": cannot read the puzzle kinds; no puzzles can be played\n";
        return {};
    }
    auto r = parseKinds(*text, path);
    if (!r.error.empty()) std::cerr << r.error << "; no puzzles can be played\n";
    // A member of a local is not moved implicitly on return, hence the explicit move. After an
    // error the list is already empty.
    return std::move(r.kinds);
}

// The pointer refers into the caller's vector and is valid only while that vector keeps its
// elements in place.
const PuzzleKind* kindByScene(const std::vector<PuzzleKind>& kinds, const std::string& sceneName) {
    for (const auto& k : kinds)
        if (k.sceneName == sceneName) return &k;
    return nullptr;
}

Vec2 pointCentre(const PuzzleKind& kind, int k, Side side) {
    int n = kind.pointsPerRow;
    // Points are numbered from 1 along each row: with 3 per row, point 6 gives r = 1 and c = 2. k
    // must lie within 1 to pointCount().
    int r = (k - 1) / n, c = (k - 1) % n;
    float x = static_cast<float>(kind.columnX[static_cast<size_t>(c)]);
    if (side == Side::Answer) x += kAnswerOffset;
    return {x, static_cast<float>(kind.rowY[static_cast<size_t>(r)])};
}

std::optional<int> hitPoint(const PuzzleKind& kind, float x, float y) {
    for (int k = 1; k <= kind.pointCount(); ++k) {
        Vec2 c = pointCentre(kind, k, Side::Answer);
        // The far edges are excluded so that squares that touch do not share a border: with
        // centres at 100 and 130, x = 115 belongs to the second alone.
        if (c.x - kHitTolerance <= x && x < c.x + kHitTolerance && c.y - kHitTolerance <= y &&
            y < c.y + kHitTolerance)
            return k;
    }
    return std::nullopt;
}

// Gives 2 * n * (n - 1) segments, none for n below 2. For n = 3 the rows start with 1-2, 2-3 and
// the columns with 1-4, 4-7, making 12.
std::vector<Segment> boxOutline(int n) {
    std::vector<Segment> out;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c + 1 < n; ++c) out.push_back({r * n + c + 1, r * n + c + 2});
    for (int c = 0; c < n; ++c)
        for (int r = 0; r + 1 < n; ++r) out.push_back({r * n + c + 1, (r + 1) * n + c + 1});
    return out;
}

}  // namespace qv
