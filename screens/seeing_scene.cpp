#include "screens/seeing_scene.h"

#include "app/routes.h"
#include "platform/alert.h"
#include "platform/i18n.h"
#include "screens/furniture.h"

namespace qv {

namespace {
// TRANSLATORS: the Seeing, Time screen: each row's name (about 12 letters) and its choices
// beside radio buttons (about 7 letters each), then the help its info button shows.
struct Row {
    const char* label;
    const char* options[3];  // as shown; the last may be none; none at all: the study stepper
    const char* values[3];   // as stored
    const char* help;
};
const Row kRows[] = {
    {N_("Contrast"),
     {NC_("seeing", "As now"), NC_("seeing", "High"), nullptr},
     {"normal", "high", nullptr},
     N_("As now: the puzzle screen as it always was.\n\nHigh: black lines and points on white, "
        "wrong lines in red and dashed (so that they show without telling colours apart), and "
        "bigger close marks and back button.")},
    {N_("Motion"),
     {NC_("seeing", "As now"), NC_("seeing", "Less"), nullptr},
     {"normal", "less", nullptr},
     N_("As now: stars fly out when a puzzle is done, and pages and switches slide.\n\nLess: the "
        "stars just appear, and pages and switches change in one step.")},
    {N_("Study time"),
     {nullptr, nullptr, nullptr},
     {nullptr, nullptr, nullptr},
     N_("How long the pattern stays in visual-memory mode for this child: as the settings say "
        "(5 to 30 seconds), or longer, up to 120 seconds.")},
    {N_("Ready button"),
     {NC_("seeing", "Off"), NC_("seeing", "On"), nullptr},
     {"0", "1", nullptr},
     N_("On: while the pattern is studied in visual-memory mode, a \"ready\" button hides it as "
        "soon as the child says so, and drawing begins.")},
    {N_("Bird games"),
     {NC_("seeing", "All"), NC_("seeing", "Untimed"), NC_("seeing", "None")},
     {"all", "untimed", "none"},
     N_("When the Bird Game setting is on, which reward games this child gets: all three as now, "
        "only the one with no time limit (knock the bird off the wire), or none.")},
};
constexpr int kRowCount = 5, kStudyRow = 2;
const float kRowY[] = {124, 154, 184, 214, 244};
const float kOptionX[] = {185, 265, 360};
// The study times a child may be given beyond the settings' own: 0 is "as the settings say".
const int kStudyTimes[] = {0, 45, 60, 90, kLongestStudy};

std::string value(const PlayerNeeds& n, int row) {
    switch (row) {
        case 0:
            return n.contrast;
        case 1:
            return n.motion;
        case 3:
            return n.ready ? "1" : "0";
        default:
            return n.rewards;
    }
}

void setValue(PlayerNeeds& n, int row, const std::string& v) {
    if (row == 0) n.contrast = v;
    if (row == 1) n.motion = v;
    if (row == 3) n.ready = v == "1";
    if (row == 4) n.rewards = v;
}

std::string studyWords(int seconds, int settings) {
    // TRANSLATORS: the study time chosen between two arrows, about 14 letters: as the
    // settings say ({n} seconds there), or {n} seconds of this child's own.
    return seconds == 0 ? fill(tr("As set ({n} s)"), {{"n", std::to_string(settings)}})
                        : fill(tr("{n} s"), {{"n", std::to_string(seconds)}});
}
}  // namespace

void SeeingScene::show(ScenePhase phase) {
    if (phase == ScenePhase::Will) build();
}

void SeeingScene::build() {
    radios_.clear();
    radioAt_.clear();
    studyText_.reset();
    Group& v = view();
    v.clear();
    furniture::background(v);
    furniture::titleCloud(v, rt(), tr("Seeing, Time"));
    furniture::board(v, "images/leaderboard.png", 410, 190, 240, 180);
    furniture::backArrow(v, rt(), furniture::Corner::BottomLeft,
                         [this] { report(g_, name(), Happened::Back); });
    auto say = [&](const std::string& s, float x, float y, Font f) {
        auto t = rt().newText(v, s, x, y, f, 14);
        t->setColor({0, 0, 0, 1});
        return t;
    };
    if (g_.player == "guest") {
        needs_ = PlayerNeeds{};
        say(tr("The guest plays the usual way."), 240, 130, Font::bold());
        say(tr("Choose a player to set how they play."), 240, 160, Font::regular());
        furniture::button(v, rt(), tr("Select Player"), 200, 240, 220,
                          [this] { report(g_, name(), Happened::ChoseScreen, scene::player); });
        return;
    }
    needs_ = store_.needs(g_.player);
    // TRANSLATORS: over the Seeing, Time screen's rows; {name} is the child's.
    say(fill(tr("For {name}"), {{"name", g_.player}}), 240, 100, Font::bold());
    for (int r = 0; r < kRowCount; ++r) {
        const Row& row = kRows[r];
        const float y = kRowY[r];
        auto label = say(tr(row.label), 0, y, Font::bold());
        furniture::startAt(*label, 60);
        const float labelEnd = 60 + label->width();  // as a left-to-right screen has it
        furniture::infoIcon(v, furniture::mirrorX(labelEnd + 14), y, 20, [this, r] {
            Alert::show(rt(), tr(kRows[r].label), tr(kRows[r].help), {tr("Ok")});
        });
        if (r == kStudyRow) {
            // Shorter towards where the row starts: the left, or the right read from the right,
            // each arrow pointing away from the time.
            const bool rtl = furniture::readsFromTheRight();
            furniture::image(v, rtl ? "images/rightArrow.png" : "images/leftArrow.png", 24, 24,
                             furniture::mirrorX(kOptionX[0] + 10), y)
                ->setTapListener([this](TapEvent&) {
                    onStudyStep(-1);
                    return true;
                });
            studyText_ = say(studyWords(needs_.study, g_.visualTimer),
                             furniture::mirrorX(kOptionX[0] + 85), y, Font::bold());
            furniture::image(v, rtl ? "images/leftArrow.png" : "images/rightArrow.png", 24, 24,
                             furniture::mirrorX(kOptionX[0] + 160), y)
                ->setTapListener([this](TapEvent&) {
                    onStudyStep(1);
                    return true;
                });
            continue;
        }
        // The usual places stay; a longer word (another language's) pushes the next choice on.
        std::vector<std::string> words;
        std::vector<float> usual;
        for (int o = 0; o < 3 && row.options[o] != nullptr; ++o) {
            words.push_back(trc("seeing", row.options[o]));
            usual.push_back(kOptionX[o]);
        }
        const size_t first = radios_.size();
        // Past the info icon.
        furniture::choiceRowAsRead(v, rt(), words, usual, labelEnd + 14 + 10 + 4, y, 8, radios_,
                                   [this, r](int o) { choose(r, o); });
        for (size_t o = 0; o < words.size(); ++o) {
            radioAt_[r * 3 + static_cast<int>(o)] = first + o;
            radios_[first + o]->setChosen(value(needs_, r) == row.values[o]);
        }
    }
}

void SeeingScene::choose(int row, int option) {
    for (int o = 0; o < 3; ++o)
        if (auto it = radioAt_.find(row * 3 + o); it != radioAt_.end())
            radios_[it->second]->setChosen(o == option);
    if (value(needs_, row) == kRows[row].values[option]) return;
    setValue(needs_, row, kRows[row].values[option]);
    store();
}

void SeeingScene::onStudyStep(int step) {
    const int n = static_cast<int>(std::size(kStudyTimes));
    int at = 0;
    while (at < n && kStudyTimes[at] < needs_.study) ++at;
    // Held at the ends: a child's time never wraps from the longest round to the shortest.
    const int next = std::clamp(at + step, 0, n - 1);
    if (kStudyTimes[next] == needs_.study) return;
    needs_.study = kStudyTimes[next];
    studyText_->setText(studyWords(needs_.study, g_.visualTimer));
    store();
}

void SeeingScene::store() {
    // Read afresh, so that the needs screen's own choices made meanwhile stay as they are.
    PlayerNeeds stored = store_.needs(g_.player);
    stored.contrast = needs_.contrast;
    stored.motion = needs_.motion;
    stored.study = needs_.study;
    stored.ready = needs_.ready;
    stored.rewards = needs_.rewards;
    needs_ = stored;
    store_.setNeeds(g_.player, needs_);
}

}  // namespace qv
