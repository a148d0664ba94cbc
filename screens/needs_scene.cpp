#include "screens/needs_scene.h"

#include "app/routes.h"
#include "platform/alert.h"
#include "platform/i18n.h"
#include "screens/furniture.h"

namespace qv {

namespace {
struct Row {
    const char* label;
    const char* options[3];  // as shown; the last may be none
    const char* values[3];   // as stored
    const char* help;
};
const Row kRows[] = {
    // TRANSLATORS: the Needs screen: each row's name (about 10 letters) and its choices, beside
    // radio buttons (about 9 letters each).
    {N_("Drawing"),
     {N_("Drag"), N_("Tap"), nullptr},
     {"drag", "tap", nullptr},
     N_("Drag: draw each line by dragging from point to point.\n\nTap: tap a point to put the pen "
        "down there, then tap another point to draw the line to it; the pen moves on. Tap the "
        "pen's "
        "point again, or beside the points, to lift the pen. Dragging still works.\n\nEither way, "
        "the arrow keys move a frame over the points, and Space or Return picks a point as a tap "
        "does.")},
    {N_("Hand"),
     {N_("Right"), N_("Left"), nullptr},
     {"right", "left", nullptr},
     N_("Right: the pattern on the left, the copy on the right.\n\nLeft: the pattern on the right "
        "and the copy on the left, so that a left hand drawing does not cover the pattern. The "
        "puzzle itself is the same either way.")},
    {N_("Size"),
     {N_("As now"), N_("Larger"), N_("Largest")},
     {"normal", "larger", "largest"},
     N_("How wide the lines and how big the points are on the puzzle screen: as they always were, "
        "half as wide again, or twice as wide. The points to reach stay where they are.")},
};
constexpr int kRowCount = 3;
const float kRowY[] = {140, 185, 230};
const float kOptionX[] = {172, 257, 340};

std::string& field(PlayerNeeds& n, int row) {
    return row == 0 ? n.drawing : row == 1 ? n.hand : n.size;
}
}  // namespace

void NeedsScene::show(ScenePhase phase) {
    if (phase == ScenePhase::Will) build();
}

void NeedsScene::build() {
    radios_.clear();
    Group& v = view();
    v.clear();
    furniture::background(v);
    furniture::titleCloud(v, rt(), tr("Needs"));
    furniture::board(v, "images/leaderboard.png", 410, 190, 240, 180);
    furniture::backArrow(v, rt(), furniture::Corner::BottomLeft,
                         [this] { report(g_, name(), Happened::Back); });
    // The seeing and time needs, on a screen of their own below the board.
    // TRANSLATORS: a button on the Needs screen, about 15 letters of room.
    furniture::button(v, rt(), tr("Seeing, Time"), 150, 380, 295,
                      [this] { report(g_, name(), Happened::ChoseScreen, scene::seeing); });
    auto say = [&](const std::string& s, float y, Font f) {
        auto t = rt().newText(v, s, 240, y, f, 14);
        t->setColor({0, 0, 0, 1});
        return t;
    };
    if (g_.player == "guest") {
        // The guest is anyone at all: nothing of theirs is kept, needs neither.
        needs_ = PlayerNeeds{};
        say(tr("The guest plays the usual way."), 130, Font::bold());
        say(tr("Choose a player to set how they play."), 160, Font::regular());
        furniture::button(v, rt(), tr("Select Player"), 200, 240, 220,
                          [this] { report(g_, name(), Happened::ChoseScreen, scene::player); });
        return;
    }
    needs_ = g_.db.needs(g_.player);
    // TRANSLATORS: above the needs of one player; {name} is the name a grown-up typed.
    say(fill(tr("For {name}"), {{"name", g_.player}}), 102, Font::bold());
    radioAt_.clear();
    for (int r = 0; r < kRowCount; ++r) {
        const Row& row = kRows[r];
        float y = kRowY[r];
        auto label = rt().newText(v, tr(row.label), 0, y, Font::bold(), 14);
        label->setAnchor(0, 0.5f);
        label->setX(75);
        label->setColor({0, 0, 0, 1});
        furniture::infoIcon(v, 75 + label->width() + 16, y, 20, [this, r] {
            Alert::show(rt(), tr(kRows[r].label), tr(kRows[r].help), {tr("Ok")});
        });
        for (int o = 0; o < 3 && row.options[o] != nullptr; ++o) {
            radioAt_[r * 3 + o] = radios_.size();
            radios_.push_back(std::make_unique<RadioButton>(rt(), v, kOptionX[o], y - 8,
                                                            [this, r, o] { choose(r, o); }));
            radios_.back()->setChosen(field(needs_, r) == row.values[o]);
            // The word takes taps too: the radio alone is a small target.
            auto t = rt().newText(v, tr(row.options[o]), 0, y, Font::bold(), 14);
            t->setAnchor(0, 0.5f);
            t->setX(kOptionX[o] + 24);
            t->setColor({0, 0, 0, 1});
            t->setTapListener([this, r, o](TapEvent&) {
                choose(r, o);
                return true;
            });
        }
    }
}

void NeedsScene::choose(int row, int option) {
    for (int o = 0; o < 3; ++o)
        if (auto it = radioAt_.find(row * 3 + o); it != radioAt_.end())
            radios_[it->second]->setChosen(o == option);
    std::string& f = field(needs_, row);
    if (f == kRows[row].values[option]) return;
    f = kRows[row].values[option];
    g_.db.setNeeds(g_.player, needs_);
}

}  // namespace qv
