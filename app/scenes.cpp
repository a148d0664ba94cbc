// The scene table: every screen's fixed name and how it is made.
#include "app/app.h"
#include "minigames/minigame.h"
#include "puzzle/puzzle_scene.h"
#include "screens/goals_scene.h"
#include "screens/grown_ups_scene.h"
#include "screens/information_scene.h"
#include "screens/leaderboard_scene.h"
#include "screens/level_select_scene.h"
#include "screens/menu_scene.h"
#include "screens/needs_scene.h"
#include "screens/options_scene.h"
#include "screens/player_scene.h"
#include "screens/progress_scene.h"
#include "screens/puzzle_select_scene.h"
#include "screens/seeing_scene.h"

namespace qv {

// Stores makers, not screens: each lambda builds a new scene every time it is called and hands its
// ownership to the caller. The lambdas keep a reference to g itself, which stays valid after this
// function returns, so g must outlive the last call of any of them.
void registerScenes(AppGlobals& g) {
    auto& s = g.rt.scenes();
    s.add(scene::menu, [&g] { return std::make_unique<MenuScene>(g, g.db); });
    s.add(scene::puzzleSelect, [&g] { return std::make_unique<PuzzleSelectScene>(g); });
    s.add(scene::levelSelect, [&g] { return std::make_unique<LevelSelectScene>(g, g.db); });
    s.add(scene::leaderboard, [&g] { return std::make_unique<LeaderboardScene>(g, g.db); });
    s.add(scene::information, [&g] { return std::make_unique<InformationScene>(g); });
    s.add(scene::options, [&g] { return std::make_unique<OptionsScene>(g, g.db); });
    s.add(scene::player, [&g] { return std::make_unique<PlayerScene>(g, g.db); });
    s.add(scene::progress, [&g] { return std::make_unique<ProgressScene>(g, g.db); });
    s.add(scene::grownUps, [&g] { return std::make_unique<GrownUpsScene>(g, g.db); });
    s.add(scene::needs, [&g] { return std::make_unique<NeedsScene>(g, g.db); });
    s.add(scene::seeing, [&g] { return std::make_unique<SeeingScene>(g, g.db); });
    s.add(scene::goals, [&g] { return std::make_unique<GoalsScene>(g, g.db); });
    registerPuzzleScenes(g);
    // Adds level2, level3 and level4, the same names that scene::birdGame builds from a number: 3
    // gives "level3", the worm game. A name changed in scene_names.h must still match what
    // birdGame returns, or the reward draw leads nowhere.
    registerMiniGames(g);
}

}  // namespace qv
