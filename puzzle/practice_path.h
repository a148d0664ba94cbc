// The practice path: which puzzle a child plays next, from how the last few went.
//
// Every puzzle stands on one ladder, easiest first (difficulty.h), cut into bands of about ten
// puzzles; puzzles of equal difficulty always share a band. The child's place is the band of the
// puzzle last played. The plays that count are the latest ones at that band, back to the first
// play at another band, so a child who has just stepped plays a full window at the new band
// before the path judges again. Then:
//   - fewer plays than the window (3) at this band: stay;
//   - their accuracy averaged at least the step-up mark (85 %): one band up;
//   - else averaged at most the step-down mark (40 %): one band down;
//   - else stay.
// Staying at the top or the bottom of the ladder is all there is to do when the step would go
// past it. A child with no plays starts in the bottom band.
// Within the band chosen, "the next puzzle of the same difficulty" is the easiest puzzle of the
// band the child has never played, or, when every one has been played, the one played longest
// ago; so the puzzle just played comes again only when its band holds no other.
#pragma once

#include <optional>
#include <vector>

#include "puzzle/difficulty.h"
#include "store/game_store.h"

namespace qv {

struct Rung {
    PuzzleRef puzzle;
    double difficulty = 0;
    int band = 0;  // 0 at the bottom
};

struct Ladder {
    std::vector<Rung> rungs;  // easiest first
    int bands = 0;
};

constexpr int kBandSize = 10;

// Bands of bandSize puzzles, each made longer while the next puzzle is as hard as the last one
// in it; a short band left at the top (under half a band) joins the one below, so the hardest
// puzzles are not one or two played over and over.
Ladder makeLadder(const std::vector<RankedPuzzle>& easiestFirst, int bandSize = kBandSize);

struct PathPlay {
    PuzzleRef puzzle;
    // Correct lines among all the lines drawn, 0 to 1; nothing for a play with no line drawn
    // (opened and left), which counts as played but neither moves the path nor breaks a run.
    std::optional<double> accuracy;
};

// The path's view of recorded plays, given oldest first. Accuracy is the right lines among the
// pattern's lines and the wrong lines drawn: for a completed puzzle that is the right lines
// among all drawn, as the progress screen counts; a puzzle left unfinished also counts the lines
// it never got as missed, so leaving does not look like success. A play of a kind or puzzle the
// kinds do not hold is kept with kind -1, which the ladder passes over.
std::vector<PathPlay> pathPlays(const std::vector<PlayRecord>& oldestFirst,
                                const std::vector<PuzzleKind>& kinds);
std::vector<PathPlay> pathPlays(const std::vector<PlayLines>& oldestFirst,
                                const std::vector<PuzzleKind>& kinds);

// The thresholds an adult may set for a child.
struct StepRule {
    double upAt = 0.85;    // step up when the window averaged this or more
    double downAt = 0.40;  // step down when it averaged this or less (up is looked at first)
    int window = 3;        // plays at the band that are averaged (at least 1)
};

enum class Step {
    Start,     // no play on the ladder yet
    Same,      // too few plays at the band, or an average between the marks
    Up,        // one band up
    Down,      // one band down
    AtTop,     // up was due but this is the top band
    AtBottom,  // down was due but this is the bottom band
};

struct NextPuzzle {
    PuzzleRef puzzle;
    int band = 0;
    Step step = Step::Start;
};

// The next puzzle for plays given oldest first; plays of puzzles not on the ladder are passed
// over. Nothing only when the ladder is empty.
std::optional<NextPuzzle> nextPuzzle(const Ladder& ladder, const std::vector<PathPlay>& plays,
                                     const StepRule& rule = {});

}  // namespace qv
