/*
 * Draws one button per puzzle kind and stores the tapped kind in the shared globals before
 * reporting the choice, so that whatever handles the report finds it there; create draws what
 * stays, show what each visit rebuilds.
 */
#include "screens/puzzle_select_scene.h"

#include "app/routes.h"
#include "platform/i18n.h"
#include "screens/furniture.h"

namespace qv {

void PuzzleSelectScene::create() {
    furniture::background(view());
    furniture::titleCloud(view(), rt(), tr("Select Level"));
}

void PuzzleSelectScene::show(ScenePhase phase) {
    if (phase != ScenePhase::Will) return;
    if (visit_) visit_->removeSelf();
    visit_ = make<Group>(view());
    Group& v = *visit_;
    furniture::board(v, "images/board.png", 360, 270, 240, 200);
    // Each kind's button where the kind says it goes.
    for (const auto& k : g_.kinds) {
        // Copied into the tap handler, which outlives this loop; the label is kept untranslated
        // and only the button's words are translated.
        std::string sceneName = k.sceneName, label = k.label;
        furniture::button(v, rt(), trc("puzzle kind", label.c_str()), 110, k.selectAt.x,
                          k.selectAt.y,
                          [this, sceneName, label] { onKindTapped(sceneName, label); });
    }
    furniture::backArrow(v, rt(), furniture::Corner::BottomLeft,
                         [this] { report(g_, name(), Happened::Back); });
}

void PuzzleSelectScene::onKindTapped(const std::string& sceneName, const std::string& label) {
    g_.puzzleToPlay = sceneName;
    g_.puzzleName = label;
    report(g_, name(), Happened::ChoseKind);
}

}  // namespace qv
