#include "screens/needs_scene.h"

#include <algorithm>
#include <cmath>

#include "app/routes.h"
#include "platform/alert.h"
#include "platform/i18n.h"
#include "screens/furniture.h"

namespace qv {

namespace {
struct Row {
    const char* label;
    const char* options[4];  // as shown; the last ones may be none
    const char* values[4];   // as stored
    const char* help;
};
const Row kRows[] = {
    // TRANSLATORS: the Needs screen: each row's name (about 10 letters) and its choices, beside
    // radio buttons (about 7 letters each for the four ways of drawing, 9 for the others).
    {N_("Drawing"),
     {N_("Drag"), N_("Tap"), N_("Dwell"), N_("Scan")},
     {"drag", "tap", "dwell", "scan"},
     N_("Drag: draw each line by dragging from point to point.\n\nTap: tap a point to put the pen "
        "down, then another to draw the line to it; the pen moves on. Tap the pen's point again, "
        "or "
        "beside the points, to lift it. Dragging still works.\n\nDwell (an eye tracker, a head "
        "pointer): resting the pointer on a point or a button until its frame fills does what "
        "a tap does.\n\nScan (switches): rows, then their points and buttons, are framed in "
        "turn. One switch: Space, Return or a tap picks. Two: Space moves on, Return "
        "picks.\n\nDwell "
        "and scan start on the next screen. Tab and the arrow keys always move a frame over the "
        "points and buttons; Space or Return picks.")},
    {N_("Hand"),
     {N_("Right"), N_("Left"), nullptr, nullptr},
     {"right", "left", nullptr, nullptr},
     N_("Right: the pattern on the left, the copy on the right.\n\nLeft: the pattern on the right "
        "and the copy on the left, so that a left hand drawing does not cover the pattern. The "
        "puzzle itself is the same either way.")},
    {N_("Size"),
     {N_("As now"), N_("Larger"), N_("Largest"), nullptr},
     {"normal", "larger", "largest", nullptr},
     N_("How wide the lines and how big the points are on the puzzle screen: as they always were, "
        "half as wide again, or twice as wide. The points to reach stay where they are.")},
};
constexpr int kRowCount = 3;
const float kRowY[] = {140, 185, 230};
const float kOptionX[] = {172, 257, 340};
// The way of drawing has four choices, closer together.
const float kDrawingX[] = {158, 223, 293, 363};
// The times of dwell and scan, in half seconds.
constexpr float kTimeY = 270;
constexpr double kMinSeconds = 0.5, kMaxSeconds = 3;
const char* const kTimeHelp =
    N_("Dwell: how long the pointer rests on a point or a button before it counts as a tap, from "
       "half a second to 3 seconds.\n\nScan: how long the highlight stays on each row or point "
       "before it moves on, from half a second to 3 seconds. With two switches the highlight moves "
       "only when Space is pressed.");

std::string& field(PlayerNeeds& n, int row) {
    return row == 0 ? n.drawing : row == 1 ? n.hand : n.size;
}

// In a language written right to left the rows mirror: a thing that spans [x, x + w] in a
// left-to-right screen spans the mirrored places, this its left edge.
float leftOf(float x, float w) {
    return std::min(furniture::mirrorX(x), furniture::mirrorX(x + w));
}

// A radio and its word, the word after it as the line is read; a tap on either chooses it.
void choice(Runtime& rt, Group& g, std::vector<std::unique_ptr<RadioButton>>& radios, TextObj& word,
            float x, float y, std::function<void()> onChoose) {
    constexpr float kRadio = 19;
    radios.push_back(std::make_unique<RadioButton>(rt, g, leftOf(x, kRadio), y - 8, onChoose));
    furniture::startAt(word, x + furniture::kChoiceWordAt);
    word.setY(y);
    word.setColor({0, 0, 0, 1});
    word.setTapListener([onChoose](TapEvent&) {
        onChoose();
        return true;
    });
}

// A row of choices placed by their words (furniture::choiceWords), at `size` points or 12, its
// radios and words mirrored as the row is read.
void choiceRow(Runtime& rt, Group& g, const std::vector<std::string>& words,
               const std::vector<float>& usualX, float start, float y,
               std::vector<std::unique_ptr<RadioButton>>& radios,
               const std::function<void(int)>& onChoose, float size = 14) {
    constexpr float kGap = 6;
    const auto placed = furniture::choiceWords(g, rt, words, usualX, start, y, kGap, size);
    for (size_t o = 0; o < placed.size(); ++o) {
        const int i = static_cast<int>(o);
        choice(rt, g, radios, *placed[o].word, placed[o].x, y, [onChoose, i] { onChoose(i); });
    }
}

std::string secondsText(double s) {
    long tenths = std::lround(s * 10);
    // TRANSLATORS: a time in seconds with one decimal, as "1.5 s"; {s} is the number.
    return fill(tr("{s} s"),
                {{"s", std::to_string(tenths / 10) + "." + std::to_string(tenths % 10)}});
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
    auto title = furniture::titleCloud(v, rt(), tr("Needs"));
    furniture::board(v, "images/leaderboard.png", 410, 210, 240, 190);
    furniture::backArrow(v, rt(), furniture::Corner::BottomLeft,
                         [this] { report(g_, name(), Happened::Back); });
    // The seeing and time needs, on a screen of their own: top left, over the sky, as the
    // settings screen has its own buttons.
    // TRANSLATORS: a button on the Needs screen, about 15 letters of room.
    // On the side the title's cloud leaves free (the button itself mirrors its x).
    const float buttonX = title->x() > kContentWidth / 2 ? 95 : kContentWidth - 95;
    furniture::button(v, rt(), tr("Seeing, Time"), 150, furniture::mirrorX(buttonX), 32,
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
    needs_ = store_.needs(g_.player);
    // TRANSLATORS: above the needs of one player; {name} is the name a grown-up typed.
    say(fill(tr("For {name}"), {{"name", g_.player}}), 102, Font::bold());
    radioAt_.clear();
    for (int r = 0; r < kRowCount; ++r) {
        const Row& row = kRows[r];
        float y = kRowY[r];
        // The row's name first as it is read, its info icon, then the choices.
        auto label = rt().newText(v, tr(row.label), 0, y, Font::bold(), 14);
        const float labelX = r == 0 ? 60 : 75, after = labelX + label->width() + 16;
        furniture::startAt(*label, labelX);
        label->setColor({0, 0, 0, 1});
        furniture::infoIcon(v, furniture::mirrorX(after), y, 20, [this, r] {
            Alert::show(rt(), tr(kRows[r].label), tr(kRows[r].help), {tr("Ok")});
        });
        // The usual places stay; a longer word (another language's) pushes the next choice on.
        std::vector<std::string> words;
        std::vector<float> usual;
        for (int o = 0; o < 4 && row.options[o] != nullptr; ++o) {
            words.push_back(tr(row.options[o]));
            usual.push_back(r == 0 ? kDrawingX[o] : kOptionX[o]);
        }
        const size_t first = radios_.size();
        choiceRow(rt(), v, words, usual, after + 10 + 6, y, radios_,
                  [this, r](int o) { choose(r, o); });
        for (size_t o = 0; o < words.size(); ++o) {
            radioAt_[r * 4 + static_cast<int>(o)] = first + o;
            radios_[first + o]->setChosen(field(needs_, r) == row.values[o]);
        }
    }
    buildTimes();
}

void NeedsScene::buildTimes() {
    if (times_) times_->removeSelf();
    switchRadios_.clear();
    times_.reset();
    const bool dwell = needs_.drawing == "dwell", scan = needs_.drawing == "scan";
    if (!dwell && !scan) return;
    times_ = make<Group>(view());
    Group& v = *times_;
    // TRANSLATORS: the Needs screen's time row: how long the pointer rests (dwell), or the
    // highlight's pace (scan); about 6 letters.
    auto label = rt().newText(v, dwell ? tr("Rest") : tr("Pace"), 0, kTimeY, Font::bold(), 14);
    furniture::startAt(*label, 75);
    label->setColor({0, 0, 0, 1});
    const float icon = 75 + label->width() + 16;
    furniture::infoIcon(v, furniture::mirrorX(icon), kTimeY, 20,
                        [this] { Alert::show(rt(), tr("Time"), tr(kTimeHelp), {tr("Ok")}); });
    // A longer word (another language's) pushes the time and its buttons on.
    const float shift = std::max(0.f, icon + 10 + 4 + 14 - 155);
    double& secs = dwell ? needs_.dwellSeconds : needs_.scanSeconds;
    // The time between its buttons, less first as the row is read, as a slider's ends are.
    auto shown = rt().newText(v, secondsText(secs), furniture::mirrorX(188 + shift), kTimeY,
                              Font::bold(), 14);
    shown->setColor({0, 0, 0, 1});
    // Round buttons big enough for an unsteady hand, a step of half a second each.
    auto stepper = [&](float x, const char* sign, double step) {
        x = furniture::mirrorX(x);
        auto b = make<RectShape>(v, 28.f, 28.f);
        b->setPosition(x, kTimeY);
        b->setCornerRadius(14);
        b->setFill(furniture::kTitleColor);
        b->setStroke(furniture::kLabelColor, 2);
        auto t = rt().newText(v, sign, x, kTimeY - 1, Font::bold(), 18);
        t->setColor(furniture::kLabelColor);
        b->setTapListener([this, &secs, step, shown](TapEvent&) {
            double next = std::clamp(secs + step, kMinSeconds, kMaxSeconds);
            if (next != secs) {
                secs = next;
                shown->setText(secondsText(secs));
                store_.setNeeds(g_.player, needs_);
            }
            return true;
        });
    };
    stepper(155 + shift, "\u2212", -0.5);
    stepper(221 + shift, "+", 0.5);
    if (!scan) return;
    // TRANSLATORS: scanning with one switch or two, beside radio buttons; about 10 letters.
    const std::string words[] = {tr("1 switch"), tr("2 switches")};
    choiceRow(
        rt(), v, {std::begin(words), std::end(words)}, {243 + shift, 328 + shift}, 243 + shift,
        kTimeY, switchRadios_, [this](int o) { chooseSwitches(o + 1); }, 13);
    for (int o = 0; o < 2; ++o) switchRadios_[o]->setChosen(needs_.switches == o + 1);
}

void NeedsScene::chooseSwitches(int n) {
    for (size_t o = 0; o < switchRadios_.size(); ++o)
        switchRadios_[o]->setChosen(static_cast<int>(o) + 1 == n);
    if (needs_.switches == n) return;
    needs_.switches = n;
    store_.setNeeds(g_.player, needs_);
}

void NeedsScene::choose(int row, int option) {
    for (int o = 0; o < 4; ++o)
        if (auto it = radioAt_.find(row * 4 + o); it != radioAt_.end())
            radios_[it->second]->setChosen(o == option);
    std::string& f = field(needs_, row);
    if (f == kRows[row].values[option]) return;
    f = kRows[row].values[option];
    store_.setNeeds(g_.player, needs_);
    if (row == 0) buildTimes();
}

}  // namespace qv
