// How hard a puzzle is to copy: one figure worked out from its lines and its grid, so that every
// puzzle of every kind can stand on one ladder from the easiest to the hardest.
//
//   difficulty = the lines, each 1 if straight (along a row or a column), 2 if a diagonal (one
//                row and one column: a slant is copied later and less surely than a straight
//                line) or 3 if any other slant (such as one row and two columns, which no grid
//                diagonal guides the eye along), and half that for a line that carries on
//                another of the same slant straight through a point (a straight run is drawn in
//                one stroke, but every point on it must still be passed through)
//              + 1.5 x (pieces - 1)     (each separate piece must be placed against the others
//                                        with no line leading to it)
//              + 1 x crossings          (two lines that cross between points, as in an X: a
//                                        crossing is copied later than the two slants alone)
//              + 1.5 x (points a row - 3) (each row and column more means more points to count
//                                        past to find where a line starts)
//
// A single straight line on a 3 x 3 grid is 1; a corner is 2; a roof of two diagonals is 4; a
// whole row of three points is 1.5.
#pragma once

#include <vector>

#include "puzzle/puzzle_kind.h"

namespace qv {

// What the figure is made of, for a puzzle on a grid of pointsPerRow x pointsPerRow points.
struct DifficultyFeatures {
    int straight = 0;   // lines along a row or a column
    int diagonals = 0;  // one row and one column
    int longSteps = 0;  // any other slant
    // Of those, the lines that carry another on straight through a point: in a run of k lines,
    // k - 1.
    int straightOn = 0, diagonalsOn = 0, longStepsOn = 0;
    int pieces = 0;     // separate pieces (connected parts of the drawing); 0 for no lines
    int crossings = 0;  // couples of lines that cross away from a point
    int pointsPerRow = 0;
};

DifficultyFeatures difficultyFeatures(const Puzzle& p, int pointsPerRow);
double difficulty(const DifficultyFeatures& f);
double difficulty(const Puzzle& p, int pointsPerRow);

// One puzzle of the shipped kinds: kind is its index in the kinds list, number 1..40.
struct PuzzleRef {
    int kind = 0;
    int number = 0;
    bool operator==(const PuzzleRef& o) const { return kind == o.kind && number == o.number; }
};

struct RankedPuzzle {
    PuzzleRef puzzle;
    double difficulty = 0;
};

// Every puzzle of every playable kind, easiest first; equal figures keep the kinds' order and
// then the puzzles' numbers, so the order never changes from one run to the next.
std::vector<RankedPuzzle> rankByDifficulty(const std::vector<PuzzleKind>& kinds);

}  // namespace qv
