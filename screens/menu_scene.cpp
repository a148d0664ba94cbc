#include "screens/menu_scene.h"

#include "app/routes.h"
#include "platform/i18n.h"
#include "platform/widgets.h"
#include "puzzle/child_path.h"
#include "screens/furniture.h"
#include "screens/grown_up_check.h"
#include "screens/grown_ups_scene.h"

namespace qv {

void MenuScene::create() {
    Group& v = view();
    furniture::background(v);
    furniture::titleCloud(v, rt(), tr("Menu"));
    furniture::board(v, "images/board.png", 360, 270, 240, 200);
    // Each tappable object carries the scene it leads to; one handler serves them all.
    auto item = [&](const std::string& label, float w, float x, float y,
                    const std::string& target) {
        auto b =
            furniture::button(v, rt(), label, w, x, y, [this, target] { onItemTapped(target); });
        b.image->tag = target;
    };
    // TRANSLATORS: the menu's buttons; Settings, LeaderBoard and Next have room for about 11
    // letters, Play for about 24.
    item(tr("Play"), 240, 230, 150, scene::puzzleSelect);
    item(tr("Settings"), 120, 160, 200, scene::options);
    item(tr("LeaderBoard"), 120, 300, 200, scene::leaderboard);
    // Under the three, so that they stay where children know them; as wide as Settings, so the
    // two share one scaled picture.
    next_ = make<Group>(v);
    // TRANSLATORS: the menu button that opens the next puzzle the practice path chooses.
    auto next =
        furniture::button(*next_, rt(), tr("Next"), 120, 230, 250, [this] { onNextTapped(); });
    next.image->tag = "next";
    // In the bottom corner where reading ends.
    auto info = furniture::infoIcon(v, furniture::mirrorX(460), 300, 30,
                                    [this] { onItemTapped(scene::information); });
    // Who is playing, on the board above the buttons.
    playerText_ = rt().newText(v, "", 230, 112, Font::bold(), 15);
    playerText_->setColor(furniture::kLabelColor);
    // A guest's puzzles go unscored: say so where the parent looks, so that nobody finds out
    // only after a morning of play.
    guestNote_ = rt().newText(v, tr("Guest: scores are not kept"), 230, 112, Font::regular(), 12);
    guestNote_->setColor(furniture::kLabelColor);
    info->tag = scene::information;
}

void MenuScene::show(ScenePhase phase) {
    if (phase != ScenePhase::Will) return;
    const bool guest = g_.player == "guest";
    playerText_->setText(guest ? std::string()
                               : ellipsize(rt().text(), Font::bold(), 15, g_.player, 200));
    guestNote_->setVisible(guest);
    next_->setVisible(!guest);
    rememberPlayer(g_, g_.player);
}

void MenuScene::onNextTapped() {
    if (g_.player == "guest") return;
    const ChildPath path = loadChildPath(store_, g_.player);
    // The path's view of the plays is kept between taps: a long history is not read each time.
    auto next = g_.pathMemo ? g_.pathMemo->next(store_, g_.player, path)
                            : nextForChild(g_.kinds, store_.plays(g_.player), path);
    if (!next) return;
    const PuzzleKind& k = g_.kinds[static_cast<size_t>(next->puzzle.kind)];
    if (!rt().scenes().has(k.sceneName)) return;
    g_.puzzleToPlay = k.sceneName;
    g_.puzzleName = k.label;
    g_.levelDiagram = next->puzzle.number;
    g_.pathStudySeconds = pathStudySeconds(path, next->band).value_or(-1);
    report(g_, name(), Happened::ChosePuzzle);
}

void MenuScene::onItemTapped(const std::string& sceneName) {
    // The settings lead on to the players and the adults' choices: behind the lock when it is on.
    if (sceneName == scene::options) {
        GrownUpCheck::ask(
            g_, [this, sceneName] { report(g_, name(), Happened::ChoseScreen, sceneName); });
        return;
    }
    report(g_, name(), Happened::ChoseScreen, sceneName);
}

}  // namespace qv
