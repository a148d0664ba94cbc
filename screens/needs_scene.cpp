#include "screens/needs_scene.h"

#include "platform/alert.h"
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
    {"Drawing",
     {"Drag", "Tap", nullptr},
     {"drag", "tap", nullptr},
     "Drag: draw each line by dragging from point to point.\n\nTap: tap a point to put the pen "
     "down there, then tap another point to draw the line to it; the pen moves on. Tap the pen's "
     "point again, or beside the points, to lift the pen. Dragging still works.\n\nEither way, "
     "the arrow keys move a frame over the points, and Space or Return picks a point as a tap "
     "does."},
    {"Hand",
     {"Right", "Left", nullptr},
     {"right", "left", nullptr},
     "Right: the pattern on the left, the copy on the right.\n\nLeft: the pattern on the right "
     "and the copy on the left, so that a left hand drawing does not cover the pattern. The "
     "puzzle itself is the same either way."},
    {"Size",
     {"As now", "Larger", "Largest"},
     {"normal", "larger", "largest"},
     "How wide the lines and how big the points are on the puzzle screen: as they always were, "
     "half as wide again, or twice as wide. The points to reach stay where they are."},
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
    furniture::titleCloud(v, rt(), "Needs");
    furniture::board(v, "images/leaderboard.png", 410, 190, 240, 180);
    furniture::backArrow(v, rt(), furniture::Corner::BottomLeft,
                         [this] { rt().scenes().gotoScene(scene::options); });
    // The seeing and time needs, on a screen of their own below the board.
    furniture::button(v, rt(), "Seeing, Time", 150, 380, 295,
                      [this] { rt().scenes().gotoScene(scene::seeing); });
    auto say = [&](const std::string& s, float y, Font f) {
        auto t = rt().newText(v, s, 240, y, f, 14);
        t->setColor({0, 0, 0, 1});
        return t;
    };
    if (g_.player == "guest") {
        // The guest is anyone at all: nothing of theirs is kept, needs neither.
        needs_ = PlayerNeeds{};
        say("The guest plays the usual way.", 130, Font::bold());
        say("Choose a player to set how they play.", 160, Font::regular());
        furniture::button(v, rt(), "Select Player", 200, 240, 220,
                          [this] { rt().scenes().gotoScene(scene::player); });
        return;
    }
    needs_ = g_.db.needs(g_.player);
    say("For " + g_.player, 102, Font::bold());
    radioAt_.clear();
    for (int r = 0; r < kRowCount; ++r) {
        const Row& row = kRows[r];
        float y = kRowY[r];
        auto label = rt().newText(v, row.label, 0, y, Font::bold(), 14);
        label->setAnchor(0, 0.5f);
        label->setX(75);
        label->setColor({0, 0, 0, 1});
        furniture::infoIcon(v, 75 + label->width() + 16, y, 20, [this, r] {
            Alert::show(rt(), kRows[r].label, kRows[r].help, {"Ok"});
        });
        for (int o = 0; o < 3 && row.options[o] != nullptr; ++o) {
            radioAt_[r * 3 + o] = radios_.size();
            radios_.push_back(std::make_unique<RadioButton>(rt(), v, kOptionX[o], y - 8,
                                                            [this, r, o] { choose(r, o); }));
            radios_.back()->setChosen(field(needs_, r) == row.values[o]);
            // The word takes taps too: the radio alone is a small target.
            auto t = rt().newText(v, row.options[o], 0, y, Font::bold(), 14);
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
