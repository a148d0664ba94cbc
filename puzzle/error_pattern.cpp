/*
 * Sorts the wrong lines of a drawn play into mistake classes by comparing each with the lines of
 * the pattern, using whole-number grid geometry only. Point numbers become zero-based rows and
 * columns, and small yes-or-no tests ask whether a wrong line could have come from one given
 * pattern line. The results are gathered over the whole pattern and read out in order of
 * precedence, and the first one names the mistake. A play's tally is built on that, and tallies
 * can be added together.
 */
#include "puzzle/error_pattern.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>

namespace qv {

namespace {

// A point as row and column from 0, also used as a step between points. Sums may fall outside the
// grid; that does no harm, as they are only compared with a line already known to lie inside it.
struct GridPoint {
    int r, c;
    bool operator==(const GridPoint& o) const { return r == o.r && c == o.c; }
    GridPoint operator+(const GridPoint& o) const { return {r + o.r, c + o.c}; }
    GridPoint operator*(int k) const { return {r * k, c * k}; }
};

// Equality ignores direction, so the tests below need not care which end of a line was drawn
// first.
struct Line {
    GridPoint a, b;
    bool operator==(const Line& o) const {
        return (a == o.a && b == o.b) || (a == o.b && b == o.a);
    }
};

int sgn(int v) {
    return (v > 0) - (v < 0);
}

bool straight(const Line& l) {
    return l.a.r == l.b.r || l.a.c == l.b.c;
}

// Wrong length against L read from `from` to `to`.
bool wrongLengthFrom(GridPoint from, GridPoint to, const Line& w) {
    // For (0,0) to (0,2), g is 2 and u is (0,1): the line to (0,1) is one short, the line to (0,3)
    // one too far, and (0,2) to (0,3) is the step past the end. With g of 1 the short form would
    // be a mere point, so k starts at 1.
    int dr = to.r - from.r, dc = to.c - from.c;
    int g = std::gcd(std::abs(dr), std::abs(dc));
    if (g == 0) return false;
    GridPoint u{dr / g, dc / g};
    for (int k : {g - 1, g + 1})
        if (k >= 1 && w == Line{from, from + u * k}) return true;
    return w == Line{to, to + u};
}

bool wrongLength(const Line& l, const Line& w) {
    return wrongLengthFrom(l.a, l.b, w) || wrongLengthFrom(l.b, l.a, w);
}

bool missedDiagonal(const Line& l, const Line& w) {
    // A line with both ends on one point would pass as straight, hence the separate check.
    if (straight(l) || !straight(w) || w.a == w.b) return false;
    // Along a side of the box from corner p, towards the side's other corner q, not past it.
    auto alongSide = [&](GridPoint p, GridPoint q) {
        // Each far corner shares a row or a column with p, so u has one zero part and steps is
        // that side's length. From (0,0) to (2,1), the sides end at (0,1) and (2,0), and stopping
        // at (1,0) fits too.
        for (const GridPoint& far : {GridPoint{p.r, q.c}, GridPoint{q.r, p.c}}) {
            GridPoint u{sgn(far.r - p.r), sgn(far.c - p.c)};
            int steps = std::max(std::abs(far.r - p.r), std::abs(far.c - p.c));
            for (int k = 1; k <= steps; ++k)
                if (w == Line{p, p + u * k}) return true;
        }
        return false;
    };
    return alongSide(l.a, l.b) || alongSide(l.b, l.a);
}

bool shifted(const Line& l, const Line& w) {
    for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc)
            if ((dr || dc) && w == Line{l.a + GridPoint{dr, dc}, l.b + GridPoint{dr, dc}})
                return true;
    return false;
}

bool mirrored(const Line& l, const Line& w, int n) {
    auto lr = [n](GridPoint p) { return GridPoint{p.r, n - 1 - p.c}; };
    auto tb = [n](GridPoint p) { return GridPoint{n - 1 - p.r, p.c}; };
    if (w == Line{lr(l.a), lr(l.b)} || w == Line{tb(l.a), tb(l.b)}) return true;
    // Swapping the columns of the two ends gives the box's other diagonal. For a straight line the
    // swap would give the same line back.
    return !straight(l) && w == Line{{l.a.r, l.b.c}, {l.b.r, l.a.c}};
}

bool rotated(const Line& l, const Line& w, int n) {
    // On a 3 x 3 grid quarter takes (0,0) to (0,2), and back takes it to (2,0).
    auto quarter = [n](GridPoint p) { return GridPoint{p.c, n - 1 - p.r}; };
    auto back = [n](GridPoint p) { return GridPoint{n - 1 - p.c, p.r}; };
    auto half = [n](GridPoint p) { return GridPoint{n - 1 - p.r, n - 1 - p.c}; };
    return w == Line{quarter(l.a), quarter(l.b)} || w == Line{back(l.a), back(l.b)} ||
           w == Line{half(l.a), half(l.b)};
}

}  // namespace

const char* errorClassName(ErrorClass c) {
    switch (c) {
        case ErrorClass::WrongLength:
            return "wrong length";
        case ErrorClass::MissedDiagonal:
            return "missed diagonal";
        case ErrorClass::Shifted:
            return "shifted";
        case ErrorClass::Mirrored:
            return "mirrored";
        case ErrorClass::Rotated:
            return "rotated";
        case ErrorClass::Other:
            break;
    }
    return "other";
}

std::vector<ErrorClass> fittingClasses(const Puzzle& pattern, Segment wrong, int n) {
    auto inGrid = [n](int k) { return k >= 1 && k <= n * n; };
    auto at = [n](int k) { return GridPoint{(k - 1) / n, (k - 1) % n}; };
    std::vector<ErrorClass> out;
    if (n > 0 && inGrid(wrong.a) && inGrid(wrong.b) && wrong.a != wrong.b) {
        Line w{at(wrong.a), at(wrong.b)};
        // Flags add up over all pattern lines, so precedence decides between classes even when
        // different lines gave rise to them. The indexes 0 to 4 written below are ErrorClass
        // values and must follow that enum's order.
        bool fits[kErrorClasses] = {};
        for (const auto& s : pattern) {
            if (!inGrid(s.a) || !inGrid(s.b) || s.a == s.b) continue;
            Line l{at(s.a), at(s.b)};
            if (l == w) return {};  // a line of the pattern is no mistake
            fits[0] |= wrongLength(l, w);
            fits[1] |= missedDiagonal(l, w);
            fits[2] |= shifted(l, w);
            fits[3] |= mirrored(l, w, n);
            fits[4] |= rotated(l, w, n);
        }
        // A reflection turns a slant over, which no shift does: the mirror image of a slanted
        // line goes before shifted. A straight line's reflection only moves it: after.
        const bool turnedOver = !straight(w);
        const ErrorClass order[] = {ErrorClass::WrongLength, ErrorClass::MissedDiagonal,
                                    turnedOver ? ErrorClass::Mirrored : ErrorClass::Shifted,
                                    turnedOver ? ErrorClass::Shifted : ErrorClass::Mirrored,
                                    ErrorClass::Rotated};
        for (ErrorClass c : order)
            if (fits[static_cast<size_t>(c)]) out.push_back(c);
    }
    // Reached with nothing found also when the wrong line has an end off the grid or no length, so
    // an empty result is left to mean a line of the pattern.
    if (out.empty()) out.push_back(ErrorClass::Other);
    return out;
}

ErrorClass classifyWrongLine(const Puzzle& pattern, Segment wrong, int n) {
    auto f = fittingClasses(pattern, wrong, n);
    return f.empty() ? ErrorClass::Other : f.front();
}

int ErrorCounts::wrongLines() const {
    return std::accumulate(wrong.begin(), wrong.end(), 0);
}

ErrorCounts& ErrorCounts::operator+=(const ErrorCounts& o) {
    for (size_t i = 0; i < wrong.size(); ++i) wrong[i] += o.wrong[i], slanted[i] += o.slanted[i];
    missing += o.missing;
    return *this;
}

ErrorCounts classifyPlay(const Puzzle& pattern, const std::vector<Segment>& drawn, int n) {
    ErrorCounts out;
    std::vector<bool> found(pattern.size(), false);
    for (const auto& d : drawn) {
        bool inPattern = false;
        // The loop runs on after a match, so a line listed twice in the pattern is marked found in
        // both places.
        for (size_t i = 0; i < pattern.size(); ++i)
            if (pattern[i].same(d)) inPattern = found[i] = true;
        if (inPattern) continue;
        auto c = static_cast<size_t>(classifyWrongLine(pattern, d, n));
        ++out.wrong[c];
        // Slanted means that both row and column differ: with n of 3, points 1 and 5 do, 1 and 3
        // share a row. The test on n comes first to keep the divisions from dividing by zero.
        if (n > 0 && (d.a - 1) / n != (d.b - 1) / n && (d.a - 1) % n != (d.b - 1) % n)
            ++out.slanted[c];
    }
    out.missing = static_cast<int>(std::count(found.begin(), found.end(), false));
    return out;
}

}  // namespace qv
