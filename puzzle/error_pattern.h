// What kind of mistake each wrong line of a play is, told from the pattern alone.
//
// Points are numbered as on the puzzle screen: 1 at the top left, row by row. Below, a point is
// (row, column) from (0, 0), n is the points a row, and a line is an unordered couple of points.
// For a pattern line L from P to Q, its step u is Q - P divided by the greatest common divisor g
// of the rows and the columns it spans (so Q = P + g u; every shipped line has g = 1). L is
// straight when it lies along a row or a column, slanted otherwise, and its box is the rectangle
// with P and Q at opposite corners. A wrong line W is, against some line L of the pattern:
//
//   wrong length    W starts at an end of L and runs along L's step, one step short of the other
//                   end or one past it (P to P + (g - 1) u or P + (g + 1) u); or W is the one
//                   step past an end (Q to Q + u): what the game records when a stroke runs on
//                   beyond the end, since the right line is taken first.
//   missed diagonal L is slanted and W is straight, starts at an end of L and runs along a side
//                   of L's box, no further than its corner (up to spanning that side).
//   shifted         W is L moved by one point in any of the 8 directions: along a row, a column
//                   or a diagonal (a diagonal neighbour is the nearest point after the four
//                   straight ones, with no point between, so misplacing onto it is the same slip).
//   mirrored        W is L reflected left-right or top-bottom about the middle of the grid, or,
//                   for a slanted L, reflected within its own box (the slant drawn the other way
//                   in the same place).
//   rotated         W is L turned about the middle of the grid by a quarter turn either way or
//                   by a half turn.
//   other           none of these.
//
// A line that fits several classes counts once, as the first it fits in this order: wrong
// length, missed diagonal, mirrored when W is slanted, shifted, mirrored when W is straight,
// rotated, other. The classes that keep an end of the pattern line come first (the child found
// the right point and erred in how far or which way). A slanted line's reflection turns its slant
// over, which no shift does, and a slant turned over is the reversal a therapist looks for: on a
// roof, the left side's slant turned over in place is also the right side moved by one point, and
// counts as mirrored. A straight line's reflection only moves it, so there the smaller slip is
// named: a vertical line drawn one point to the right, which on a 4 x 4 grid can also be its
// left-right mirror image, counts as shifted. Turns about the middle come last, as on a small grid
// they also come about by chance more often.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "puzzle/puzzle_kind.h"
#include "store/game_store.h"

namespace qv {

// The order of the play history's counts; the order of precedence is above.
enum class ErrorClass { WrongLength, MissedDiagonal, Shifted, Mirrored, Rotated, Other };
constexpr int kErrorClasses = 6;
static_assert(kErrorClasses == kMistakeKinds, "the play history keeps a count a class");

// "wrong length", "missed diagonal", "shifted", "mirrored", "rotated", "other".
const char* errorClassName(ErrorClass c);

// Every class the line fits against the pattern, in order of precedence: {Other} when it fits
// none, and nothing for a line of the pattern itself.
std::vector<ErrorClass> fittingClasses(const Puzzle& pattern, Segment wrong, int pointsPerRow);
// The class the line counts as: the first that it fits.
ErrorClass classifyWrongLine(const Puzzle& pattern, Segment wrong, int pointsPerRow);

struct ErrorCounts {
    std::array<int, kErrorClasses> wrong{};  // wrong lines by class, indexed by ErrorClass
    // Of those, the wrong lines that are slanted themselves: for a mirrored or rotated line,
    // the image of a slanted pattern line ("draws mirror images of diagonals").
    std::array<int, kErrorClasses> slanted{};
    int missing = 0;  // pattern lines never drawn
    int of(ErrorClass c) const { return wrong[static_cast<size_t>(c)]; }
    int slantedOf(ErrorClass c) const { return slanted[static_cast<size_t>(c)]; }
    int wrongLines() const;
    // Plays added up, for a period.
    ErrorCounts& operator+=(const ErrorCounts& o);
};

// A whole play: every line the child drew, in order, as the game judged them (a wrong line
// closed again still counts, as it does in the play's wrong lines; a line of the pattern drawn
// again is no mistake). Pattern lines never drawn count as missing: for a puzzle left before
// it was finished.
ErrorCounts classifyPlay(const Puzzle& pattern, const std::vector<Segment>& drawn,
                         int pointsPerRow);

}  // namespace qv
