#include "app/routes.h"

#include <iostream>

#include "app/app.h"

namespace qv {

namespace {

// Screens that stand for a family of scenes, and destinations decided by the game's state.
constexpr const char* kAnyPuzzle = "*puzzle";     // every puzzle kind's scene
constexpr const char* kAnyBirdGame = "*bird";     // the three bird games
constexpr const char* kNamed = "*named";          // the screen the button names
constexpr const char* kPuzzleToPlay = "*chosen";  // the kind chosen: g.puzzleToPlay
constexpr const char* kReward = "*reward";        // now and then a bird game, else the levels

struct Route {
    const char* from;
    Happened what;
    const char* to;
    bool dropFrom = false;  // the screen left is made afresh next time
};

const Route kRoutes[] = {
    {scene::menu, Happened::ChoseScreen, kNamed},
    {scene::menu, Happened::ChosePuzzle, kPuzzleToPlay},
    {scene::puzzleSelect, Happened::ChoseKind, scene::levelSelect},
    {scene::puzzleSelect, Happened::Back, scene::menu},
    {scene::levelSelect, Happened::ChosePuzzle, kPuzzleToPlay},
    {scene::levelSelect, Happened::Back, scene::puzzleSelect},
    {kAnyPuzzle, Happened::FinishedPuzzle, kReward, true},
    {kAnyPuzzle, Happened::Back, scene::levelSelect, true},
    {kAnyBirdGame, Happened::GameEnded, scene::levelSelect},
    {scene::leaderboard, Happened::ChoseScreen, kNamed},
    {scene::leaderboard, Happened::Back, scene::menu},
    {scene::progress, Happened::Back, scene::leaderboard},
    {scene::progress, Happened::ChoseScreen, kNamed},
    {scene::goals, Happened::Back, scene::progress},
    {scene::information, Happened::Back, scene::menu},
    {scene::options, Happened::ChoseScreen, kNamed},
    {scene::options, Happened::Back, scene::menu},
    {scene::player, Happened::ChosePlayer, scene::menu},
    {scene::player, Happened::Back, scene::options},
    {scene::needs, Happened::ChoseScreen, kNamed},
    {scene::needs, Happened::Back, scene::options},
    {scene::grownUps, Happened::Back, scene::options},
    {scene::seeing, Happened::ChoseScreen, kNamed},
    {scene::seeing, Happened::Back, scene::needs},
};

bool isBirdGame(const std::string& s) {
    return s == scene::cageGame || s == scene::wormGame || s == scene::knockGame;
}

bool matches(const AppGlobals& g, const char* from, const std::string& screen) {
    if (from == kAnyPuzzle) return kindByScene(g.kinds, screen) != nullptr;
    if (from == kAnyBirdGame) return isBirdGame(screen);
    return screen == from;
}

// Every fifth puzzle, with the timer on, ends in one of the bird games at random, unless the
// child's needs ask for none, or only the untimed one.
std::string reward(AppGlobals& g) {
    ++g.gamePlayCount;
    const std::string rewards = g.player == "guest" ? "all" : g.db.needs(g.player).rewards;
    if (g.gamePlayCount % 5 == 0 && !g.timeronoff && rewards != "none") {
        // Without a race against time only the knocking game is left: the cage's bird and the
        // worm both go by.
        std::string game =
            rewards == "untimed" ? std::string(scene::knockGame) : scene::birdGame(g.random(2, 4));
        if (g.rt.scenes().has(game)) return game;
    }
    return scene::levelSelect;
}

}  // namespace

void report(AppGlobals& g, const std::string& from, Happened what, const std::string& screen) {
    for (const Route& r : kRoutes) {
        if (r.what != what || !matches(g, r.from, from)) continue;
        std::string to = r.to;
        if (r.to == kNamed)
            to = screen;
        else if (r.to == kPuzzleToPlay)
            to = g.puzzleToPlay;
        else if (r.to == kReward)
            to = reward(g);
        g.rt.scenes().gotoScene(to);
        if (r.dropFrom) g.rt.scenes().removeScene(from);
        return;
    }
    // A screen reporting what the table does not know stays where it is.
    std::cerr << "no route from " << from << " for " << static_cast<int>(what) << "\n";
}

}  // namespace qv
