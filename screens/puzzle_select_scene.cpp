#include "screens/puzzle_select_scene.h"

#include "screens/furniture.h"

namespace qv {

void PuzzleSelectScene::create() {
    furniture::background(view());
    furniture::titleCloud(view(), rt(), "Select Level");
}

void PuzzleSelectScene::show(ScenePhase phase) {
    if (phase != ScenePhase::Will) return;
    if (visit_) visit_->removeSelf();
    visit_ = make<Group>(view());
    Group& v = *visit_;
    furniture::board(v, "images/board.png", 360, 270, 240, 200);
    struct Place {
        const char* label;
        float x, y;
    };
    const Place places[] = {{"DOT 3x3", 160, 125},
                            {"DOT 4x4", 160, 175},
                            {"DOT 5x5", 230, 225},
                            {"BOX 3x3", 300, 125},
                            {"BOX 4x4", 300, 175}};
    for (const auto& p : places) {
        std::string label = p.label, sceneName;
        for (const auto& k : g_.kinds)
            if (k.label == label) sceneName = k.sceneName;
        furniture::button(v, rt(), label, 110, p.x, p.y,
                          [this, sceneName, label] { onKindTapped(sceneName, label); });
    }
    furniture::backArrow(v, rt(), furniture::Corner::BottomLeft,
                         [this] { rt().scenes().gotoScene("menu"); });
}

void PuzzleSelectScene::onKindTapped(const std::string& sceneName, const std::string& label) {
    g_.puzzleToPlay = sceneName;
    g_.puzzleName = label;
    rt().scenes().gotoScene("levelSelect");
}

}  // namespace qv
