// The scene table: every screen's fixed name and how it is made.
#include "app/app.h"
#include "puzzle/puzzle_scene.h"
#include "screens/menu_scene.h"

namespace qv {

void registerScenes(AppGlobals& g) {
    auto& s = g.rt.scenes();
    s.add("menu", [&g] { return std::make_unique<MenuScene>(g); });
    registerPuzzleScenes(g);
}

}  // namespace qv
