// The five puzzle kinds: grids, point numbering, hit squares, box outlines and puzzle sets.
#pragma once

#include <map>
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

constexpr float kHitTolerance = 15;
constexpr float kPointRadius = 8;
// The answer grid is the puzzle grid moved right by half the content width.
constexpr float kAnswerOffset = kContentWidth / 2;
// Puzzles in a kind's set unless its block in kinds.txt says otherwise.
constexpr int kPuzzlesPerKind = 40;

// What a kind's set must add up to (checked by the tests and by the puzzle search helper).
struct ShapeFigures {
    std::map<int, int> segmentsPer;  // segments in a puzzle: puzzles with that many
    std::map<int, int> pieces;       // separate pieces in a puzzle: puzzles with that many
    int minPoints = 0, maxPoints = 0;
    std::map<std::string, int> steps;  // "row", "column", "tl-br", "tr-bl" or "RrCc": segments
};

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
    Vec2 selectAt;                     // its button's place on the puzzle select
    ShapeFigures figures;
    int puzzles = kPuzzlesPerKind;  // in its set

    int pointCount() const { return pointsPerRow * pointsPerRow; }
    bool playable() const { return data.size() == static_cast<size_t>(puzzles); }
    // Puzzle by number 1..puzzles.
    const Puzzle& puzzle(int levelDiagram) const {
        return data.at(static_cast<size_t>(levelDiagram - 1));
    }
};

// A whole number written with at most maxDigits digits and nothing else, or nothing.
std::optional<int> parseWholeNumber(const std::string& s, size_t maxDigits);

struct KindsResult {
    std::vector<PuzzleKind> kinds;  // empty when refused
    std::string error;              // "file:line: rule" when refused
};
// Parse the kinds file (assets/puzzles/kinds.txt), without the puzzle sets.
KindsResult parseKinds(const std::string& text, const std::string& fileName);
// The kinds of the file, in the order of the puzzle select; a file that cannot be read or
// breaks a rule prints one console line and gives none.
std::vector<PuzzleKind> makeKinds(const std::string& path);
// Kind by scene name, or null.
const PuzzleKind* kindByScene(const std::vector<PuzzleKind>& kinds, const std::string& sceneName);
// Centre of point k (1-based) on one side.
Vec2 pointCentre(const PuzzleKind& kind, int k, Side side);
// The first answer-side point whose half-open 30 x 30 square holds (x, y), in number order.
std::optional<int> hitPoint(const PuzzleKind& kind, float x, float y);
// Every edge between horizontally or vertically neighbouring points: rows first, then columns.
std::vector<Segment> boxOutline(int n);

}  // namespace qv
