#include "puzzle/difficulty.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>

namespace qv {

namespace {

struct GridPoint {
    int r, c;
    bool operator==(const GridPoint& o) const { return r == o.r && c == o.c; }
};

GridPoint at(int k, int n) {
    return {(k - 1) / n, (k - 1) % n};
}

long cross(GridPoint o, GridPoint a, GridPoint b) {
    return static_cast<long>(a.c - o.c) * (b.r - o.r) - static_cast<long>(a.r - o.r) * (b.c - o.c);
}

int sign(long v) {
    return (v > 0) - (v < 0);
}

// Whether the two lines cross at a place that is an end of neither.
bool crossBetweenPoints(GridPoint a, GridPoint b, GridPoint c, GridPoint d) {
    int d1 = sign(cross(a, b, c)), d2 = sign(cross(a, b, d));
    int d3 = sign(cross(c, d, a)), d4 = sign(cross(c, d, b));
    return d1 * d2 < 0 && d3 * d4 < 0;
}

enum class Slant { Straight, Diagonal, Long };

Slant slant(GridPoint a, GridPoint b) {
    int dr = std::abs(a.r - b.r), dc = std::abs(a.c - b.c);
    if (dr == 0 || dc == 0) return Slant::Straight;
    return dr == dc ? Slant::Diagonal : Slant::Long;
}

// Whether two lines meet end to end at a point and go on in one straight line through it.
bool carriesOn(GridPoint a, GridPoint b, GridPoint c, GridPoint d) {
    if (b == c || b == d) std::swap(a, b);  // the shared point first
    if (a == d) std::swap(c, d);
    if (!(a == c) || cross(a, b, d) != 0) return false;
    long dot =
        static_cast<long>(b.r - a.r) * (d.r - a.r) + static_cast<long>(b.c - a.c) * (d.c - a.c);
    return dot < 0;
}

}  // namespace

DifficultyFeatures difficultyFeatures(const Puzzle& p, int n) {
    DifficultyFeatures f;
    f.pointsPerRow = n;
    if (n <= 0) return f;
    for (size_t i = 0; i < p.size(); ++i) {
        GridPoint a = at(p[i].a, n), b = at(p[i].b, n);
        Slant s = slant(a, b);
        ++(s == Slant::Straight ? f.straight : s == Slant::Diagonal ? f.diagonals : f.longSteps);
        // Each place where a run goes on through a point makes one more line of the run, in
        // whatever order its lines were given.
        for (size_t j = 0; j < i; ++j)
            if (carriesOn(at(p[j].a, n), at(p[j].b, n), a, b))
                ++(s == Slant::Straight   ? f.straightOn
                   : s == Slant::Diagonal ? f.diagonalsOn
                                          : f.longStepsOn);
    }
    for (size_t i = 0; i < p.size(); ++i)
        for (size_t j = i + 1; j < p.size(); ++j)
            if (crossBetweenPoints(at(p[i].a, n), at(p[i].b, n), at(p[j].a, n), at(p[j].b, n)))
                ++f.crossings;
    // Pieces: union-find over the points the lines join.
    std::vector<int> parent(static_cast<size_t>(n * n + 1));
    std::iota(parent.begin(), parent.end(), 0);
    auto find = [&](int x) {
        while (parent[static_cast<size_t>(x)] != x)
            x = parent[static_cast<size_t>(x)] =
                parent[static_cast<size_t>(parent[static_cast<size_t>(x)])];
        return x;
    };
    auto inGrid = [&](int k) { return k >= 1 && k <= n * n; };
    std::vector<bool> used(parent.size(), false);
    for (const auto& s : p) {
        if (!inGrid(s.a) || !inGrid(s.b)) continue;
        used[static_cast<size_t>(s.a)] = used[static_cast<size_t>(s.b)] = true;
        parent[static_cast<size_t>(find(s.a))] = find(s.b);
    }
    for (int k = 1; k <= n * n; ++k)
        if (used[static_cast<size_t>(k)] && find(k) == k) ++f.pieces;
    return f;
}

double difficulty(const DifficultyFeatures& f) {
    auto lines = [](int all, int carriedOn, double weight) {
        return weight * (all - carriedOn) + weight / 2 * carriedOn;
    };
    return lines(f.straight, f.straightOn, 1) + lines(f.diagonals, f.diagonalsOn, 2) +
           lines(f.longSteps, f.longStepsOn, 3) + 1.5 * std::max(0, f.pieces - 1) +
           1.0 * f.crossings + 1.5 * std::max(0, f.pointsPerRow - 3);
}

double difficulty(const Puzzle& p, int pointsPerRow) {
    return difficulty(difficultyFeatures(p, pointsPerRow));
}

std::vector<RankedPuzzle> rankByDifficulty(const std::vector<PuzzleKind>& kinds) {
    std::vector<RankedPuzzle> out;
    for (size_t k = 0; k < kinds.size(); ++k) {
        if (!kinds[k].playable()) continue;
        for (int i = 1; i <= kinds[k].puzzles; ++i)
            out.push_back(
                {{static_cast<int>(k), i}, difficulty(kinds[k].puzzle(i), kinds[k].pointsPerRow)});
    }
    // The list is built in kind and number order, so a stable sort keeps that among equals.
    std::stable_sort(out.begin(), out.end(), [](const RankedPuzzle& a, const RankedPuzzle& b) {
        return a.difficulty < b.difficulty;
    });
    return out;
}

}  // namespace qv
