// The five puzzle kinds: grids, point numbering, hit squares, box outlines and puzzle sets.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/display.h"

namespace qv {

struct Segment {
    int a, b;
    // Segments are unordered couples: (8, 7) is (7, 8).
    bool same(const Segment& o) const { return (a == o.a && b == o.b) || (a == o.b && b == o.a); }
};

using Puzzle = std::vector<Segment>;

enum class Style { Dots, Boxes };
enum class Side { Puzzle, Answer };

struct PuzzleKind {
    std::string sceneName;
    std::string label;
    Style style;
    int pointsPerRow;
    std::vector<int> columnX;  // puzzle side
    std::vector<int> rowY;
    Color pointFill;
    int backgroundWidth;
    std::vector<Segment> boxedDesign;  // BOX kinds only
    int plainDelay;                    // ms
    std::string file;                  // puzzle set under assets/puzzles/
    std::vector<Puzzle> data;          // data[0] is puzzle 1; empty when the set was refused

    int pointCount() const { return pointsPerRow * pointsPerRow; }
    bool playable() const { return data.size() == 40; }
    // Puzzle by number 1..40.
    const Puzzle& puzzle(int levelDiagram) const {
        return data.at(static_cast<size_t>(levelDiagram - 1));
    }
};

constexpr float kHitTolerance = 15;
constexpr float kPointRadius = 8;
constexpr float kAnswerOffset = 240;  // _HW

// The five kinds in the order of the puzzle select, without their puzzle sets.
std::vector<PuzzleKind> makeKinds();
// Kind by scene name, or null.
const PuzzleKind* kindByScene(const std::vector<PuzzleKind>& kinds, const std::string& sceneName);
// Centre of point k (1-based) on one side.
Vec2 pointCentre(const PuzzleKind& kind, int k, Side side);
// The first answer-side point whose half-open 30 x 30 square holds (x, y), in number order.
std::optional<int> hitPoint(const PuzzleKind& kind, float x, float y);
// Every edge between horizontally or vertically neighbouring points: rows first, then columns.
std::vector<Segment> boxOutline(int n);

}  // namespace qv
