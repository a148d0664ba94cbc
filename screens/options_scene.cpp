/*
 * Builds the settings screen and keeps four options in step with the store. Each option has a
 * boolean in the shared globals that is true when the feature is off, while the switch and the
 * saved number say on with true and 1, so the code inverts between them. create() lays out the
 * controls, show() sets the switches from the flags on each showing, and a press flips the flag
 * and saves it at once. Turning visual memory on also opens an overlay that asks for the number of
 * seconds.
 */
#include "screens/options_scene.h"

#include "app/routes.h"
#include "platform/alert.h"
#include "platform/i18n.h"
#include "screens/furniture.h"
#include "screens/language_chooser.h"

namespace qv {

namespace {
// The names the settings are saved under. This table, kLabels and kTops are all indexed by Which,
// so a new order in one of them alone would save one switch's state under another's name.
const char* const kColumns[] = {"sound", "memory", "outline", "timer"};
// TRANSLATORS: the settings beside their switches: room for about 20 letters.
const char* const kLabels[] = {N_("Play Sound Effect"), N_("Visual Memory"),
                               N_("Dot/Block Outline"), N_("Bird Game")};
const float kTops[] = {110, 150, 190, 230};

// Both texts are held untranslated; onHelpTapped() passes them through tr() when the alert opens.
struct Help {
    const char* title;
    const char* body;
};
// The sound switch has no entry here, so the table lags one behind Which: kMemory is 1 and its
// help is kHelp[0].
const Help kHelp[] = {
    {N_("Visual Memory"),
     N_("Visual memory is the ability to remember what we have seen, so that it can be recalled "
        "straight away. "
        "Turning this option ON gives it extra exercise.\n\nChoose how long the puzzle is shown: "
        "5, "
        "10, 15, 20 or 30 "
        "seconds. After that time the puzzle disappears. While it is visible, study where every "
        "line "
        "is and make a "
        "picture of it in your mind. Drawing is only possible once the puzzle has disappeared.")},
    {N_("Dot/Block Outline"),
     N_("With this setting ON, the dots or block outlines of the puzzle are shown.\n\nWith it OFF "
        "they are taken "
        "away, and the player has to picture in their mind which dots or blocks are joined.")},
    {N_("Birds Game"),
     N_("With this setting ON, every 5 puzzles completed successfully are rewarded with a short "
        "game, "
        "chosen at "
        "random from three. Turn it OFF if you would rather not have them.\n\n"
        "Game 1 (Unlock the Bird Cage)\nA bird in a cage travels across the top of the screen. Tap "
        "the cage to open "
        "it when the bird is over the gap in the wire. Tap too early or too late and another bird "
        "is "
        "knocked off.\n\n"
        "Game 2 (Feed the Worm to the Bird)\nFollow the instruction to feed the first, second, "
        "third, "
        "fourth or fifth "
        "bird in the row: hold the worm, drag it to that bird and let go. Do not feed the wrong "
        "bird!\n\n"
        "Game 3 (Knock the Bird off the Wire)\nFollow the instruction to knock the first, second, "
        "third, fourth or "
        "fifth bird off the wire by tapping it. Do not knock the wrong bird off!")},
};
}  // namespace

// Gives a reference, so the same lookup serves for reading a flag and for flipping it. True means
// that the feature is off.
bool& OptionsScene::flag(Which w) {
    switch (w) {
        case kSound:
            return g_.soundonoff;
        case kMemory:
            return g_.memoryonoff;
        case kOutline:
            return g_.outlineonoff;
        // Leaves the switch for the last return, so that the function ends in a return on every
        // path.
        case kBirds:
            break;
    }
    return g_.timeronoff;
}

void OptionsScene::create() {
    Group& v = view();
    furniture::background(v);
    furniture::board(v, "images/leaderboard.png", 360, 220, 240, 200);
    for (int i = 0; i < 4; ++i) {
        Which w = static_cast<Which>(i);
        // The switch shows the feature: on when its "off" flag is false.
        switches_[i] = furniture::onOffSwitch(rt(), v, 300, kTops[i], !flag(w),
                                              [this, w] { onSwitchPressed(w); });
        float cy = switches_[i]->centreY();
        auto label = rt().newText(v, tr(kLabels[i]), 0, cy, Font::bold(), 14);
        furniture::startAt(*label, 100);
        label->setColor({0, 0, 0, 1});
        furniture::switchWords(v, rt(), *switches_[i], 60, 30);
        // The sound row gets no icon, having no help text. Rows 1 to 3 pass their own index, which
        // onHelpTapped() lowers by one.
        if (i > 0)
            furniture::infoIcon(v, furniture::mirrorX(100 + label->width() + 20), cy, 20,
                                [this, i] { onHelpTapped(i); });
    }
    // Placed 40 below the middle of the last switch, so it moves along if the rows do.
    furniture::button(v, rt(), tr("Select Player"), 240, 230, switches_[kBirds]->centreY() + 40,
                      [this] { report(g_, name(), Happened::ChoseScreen, scene::player); });
    // Top left, across from Back, so that the settings on the board stay where they always were.
    // TRANSLATORS: the settings' top buttons: Grown-ups has room for about 10 letters, Needs
    // for about 8.
    furniture::button(v, rt(), tr("Grown-ups"), 110, 70, 32,
                      [this] { report(g_, name(), Happened::ChoseScreen, scene::grownUps); });
    // The chosen player's own needs, beside it, clear of the board and of Back.
    furniture::button(v, rt(), tr("Needs"), 90, 190, 32,
                      [this] { report(g_, name(), Happened::ChoseScreen, scene::needs); });
    languageButton(v, g_);
    furniture::backArrow(v, rt(), furniture::Corner::TopRight,
                         [this] { report(g_, name(), Happened::Back); });
}

void OptionsScene::show(ScenePhase phase) {
    if (phase != ScenePhase::Will) return;
    // The flags are shared globals, so the switches are set from them again rather than trusted to
    // be as create() left them.
    for (int i = 0; i < 4; ++i) switches_[i]->setState(!flag(static_cast<Which>(i)), true);
}

// Flips the flag without asking the switch what it shows, which works because show() made the two
// agree. Turning a feature on takes the flag from true to false and saves 1.
void OptionsScene::onSwitchPressed(Which w) {
    bool& f = flag(w);
    f = !f;
    store_.saveSetting(kColumns[w], f ? 0 : 1);
    // The flag has been flipped by now, so false means that memory was just turned on. The setting
    // is already saved before a time is chosen.
    if (w == kMemory && !f) openChooser();
}

void OptionsScene::openChooser() {
    chooser_ = make<Group>(rt().overlay());
    // The shade covers the whole content area, and its listeners do nothing but return true, so
    // that touches end here and do not work the settings beneath.
    auto dim = make<RectShape>(*chooser_, kContentWidth, kContentHeight);
    dim->setAnchor(0, 0);
    dim->setFill({0, 0, 0, 0.5f});
    dim->setTouchListener([](TouchEvent&) { return true; });
    dim->setTapListener([](TapEvent&) { return true; });
    furniture::board(*chooser_, "images/brd1.png", 360, 270, 240, 160);
    struct Choice {
        int seconds;
        float left, top, labelX, labelY;
    };
    const Choice choices[] = {{5, 110, 60, 130, 110},
                              {10, 350, 60, 360, 110},
                              {15, 220, 140, 240, 190},
                              {20, 110, 210, 130, 260},
                              {30, 350, 210, 360, 260}};
    // The radios of an earlier opening are let go here and not in onTimeChosen(), which runs
    // inside a radio's own callback and would destroy the radio it was called from.
    radios_.clear();
    // Read from the right in a language written right to left: the shortest time first there.
    constexpr float kRadioW = 17;  // an open radio's width
    for (const auto& c : choices) {
        // Copied out for the callback: c refers to an array that is gone when this function
        // returns.
        int s = c.seconds;
        radios_.push_back(std::make_unique<RadioButton>(rt(), *chooser_,
                                                        furniture::mirrorLeft(c.left, kRadioW),
                                                        c.top, [this, s] { onTimeChosen(s); }));
        auto t = rt().newText(*chooser_,
                              fill(trn("{n} Second", "{n} Seconds", static_cast<unsigned>(s)),
                                   {{"n", std::to_string(s)}}),
                              furniture::mirrorX(c.labelX), c.labelY, Font::regular(), 14);
        t->setColor({0, 0, 0, 1});
    }
}

// Sets the time for the running game and for the next start, then takes the overlay down, after
// which chooserOpen() is false.
void OptionsScene::onTimeChosen(int seconds) {
    g_.visualTimer = seconds;
    store_.saveSetting("visualtimer", seconds);
    chooser_->removeSelf();
    chooser_.reset();
}

// entry is the switch's index, from 1 to 3. A 0 would read before the start of the table.
void OptionsScene::onHelpTapped(int entry) {
    const Help& h = kHelp[entry - 1];
    Alert::show(rt(), tr(h.title), tr(h.body), {tr("Ok")});
}

}  // namespace qv
