/*
 * Shows the adults' two on/off choices and decides which player a run of the game starts with.
 * Each row of the screen pairs a switch with a label and a help icon; pressing a switch writes "1"
 * or "0" to the store, and showing the screen reads the values back. The free functions use the
 * same preference names: one records the last named player, the other returns that player at the
 * start if the first choice is on.
 */
#include "screens/grown_ups_scene.h"

#include <algorithm>

#include "app/routes.h"
#include "platform/alert.h"
#include "platform/i18n.h"
#include "screens/furniture.h"
#include "screens/grown_up_check.h"

namespace qv {

namespace {
// TRANSLATORS: the two settings of the Grown-ups screen, beside their switches (about 26 letters).
const char* const kLabels[] = {N_("Start with the last player"), N_("Grown-up lock")};
// Indexed by Which, as are kLabels, kTops, kHelp and switches_: a new setting needs its entry at
// the same place in each, and the loops' bound of 2 raised.
const char* const kNames[] = {GrownUpsScene::kStartWithLast, GrownUpCheck::kLockPreference};
const float kTops[] = {120, 170};
struct Help {
    const char* title;
    const char* body;
};
const Help kHelp[] = {
    {N_("Start with the last player"),
     N_("With this setting OFF, every start of the game plays as the guest, whose scores are not "
        "kept: right for a tablet that many children share.\n\nWith it ON, the game starts with "
        "the "
        "player who played last, so that a child's puzzles are scored even when the game was "
        "closed "
        "or the page reloaded.")},
    {N_("Grown-up lock"),
     N_("With this setting ON, the settings, the players and the progress screens open only after "
        "a "
        "grown-up answers a sum on a number pad, so that a child cannot change them by chance.\n\n"
        "With it OFF, they open at a tap.")},
};
}  // namespace

std::string startingPlayer(AppGlobals& g) {
    if (g.db.preference(GrownUpsScene::kStartWithLast).value_or("0") != "1") return "guest";
    auto last = g.db.preference(GrownUpsScene::kLastPlayer);
    if (!last) return "guest";
    auto names = g.db.listPlayers();
    // The remembered name can outlive its player, so it counts only while it is still in the list
    // of players.
    return std::find(names.begin(), names.end(), *last) != names.end() ? *last : "guest";
}

void rememberPlayer(AppGlobals& g, const std::string& name) {
    // Playing as guest leaves the stored name alone, so the last named player is still remembered
    // afterwards. With nothing stored yet the comparison is false and the name gets written.
    if (name == "guest" || g.db.preference(GrownUpsScene::kLastPlayer) == name) return;
    g.db.setPreference(GrownUpsScene::kLastPlayer, name);
}

bool GrownUpsScene::isOn(Which w) {
    return store_.preference(kNames[w]).value_or("0") == "1";
}

void GrownUpsScene::create() {
    Group& v = view();
    furniture::background(v);
    furniture::titleCloud(v, rt(), tr("Grown-ups"));
    furniture::board(v, "images/leaderboard.png", 360, 140, 240, 160);
    for (int i = 0; i < 2; ++i) {
        Which w = static_cast<Which>(i);
        switches_[i] = furniture::onOffSwitch(rt(), v, 320, kTops[i], isOn(w),
                                              [this, w] { onSwitchPressed(w); });
        // The label and the icon take their height from the switch, so kTops alone places a row.
        float cy = switches_[i]->centreY();
        auto label = rt().newText(v, tr(kLabels[i]), 0, cy, Font::bold(), 14);
        furniture::startAt(*label, 75);
        label->setColor({0, 0, 0, 1});
        // Placed from the label's measured width, as translations differ in length: a label 180
        // wide puts the icon at 75 + 180 + 16 = 271 before mirroring.
        furniture::infoIcon(v, furniture::mirrorX(75 + label->width() + 16), cy, 20, [this, i] {
            Alert::show(rt(), tr(kHelp[i].title), tr(kHelp[i].body), {tr("Ok")});
        });
        furniture::switchWords(v, rt(), *switches_[i], 52, 30);
    }
    furniture::backArrow(v, rt(), furniture::Corner::BottomLeft,
                         [this] { report(g_, name(), Happened::Back); });
}

void GrownUpsScene::show(ScenePhase phase) {
    if (phase != ScenePhase::Will) return;
    // Reads the store again at each showing, so a value changed elsewhere since create appears.
    // The switches are made in create, which must have run first.
    for (int i = 0; i < 2; ++i) switches_[i]->setState(isOn(static_cast<Which>(i)), false);
}

void GrownUpsScene::onSwitchPressed(Which w) {
    // The switch has already moved; the store follows it.
    store_.setPreference(kNames[w], switches_[w]->isOn() ? "1" : "0");
}

}  // namespace qv
