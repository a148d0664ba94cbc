// Where the screens lead. A screen reports what happened on it; this table alone decides which
// screen comes next, so the way through the game reads in one place.
#pragma once

#include <string>

namespace qv {

struct AppGlobals;

enum class Happened {
    Back,            // its back arrow (or Escape)
    ChoseScreen,     // a button that names another screen: a menu item, a setting
    ChoseKind,       // a kind of puzzle picked (g.puzzleToPlay names its scene)
    ChosePuzzle,     // a puzzle picked (g.levelDiagram), on the level select or by "Next"
    ChosePlayer,     // a player chosen or added
    FinishedPuzzle,  // a puzzle completed, its completion shown
    GameEnded,       // a bird game won or lost
};

// What happened on screen `from`; `screen` names the screen a ChoseScreen button names. The
// change of screen is deferred, as every change of scene is.
void report(AppGlobals& g, const std::string& from, Happened what, const std::string& screen = {});

}  // namespace qv
