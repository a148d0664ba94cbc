#include <gtest/gtest.h>

#include "platform/alert.h"
#include "platform/widgets.h"
#include "screens/options_scene.h"
#include "screens/player_scene.h"
#include "tests/test_support.h"

namespace qv {
namespace {

struct Settings : ::testing::Test {
    std::unique_ptr<test::Harness> h = std::make_unique<test::Harness>();
    std::vector<std::unique_ptr<test::Harness>> previous;
    void SetUp() override { start(); }
    void start() {
        testing::internal::CaptureStdout();
        h->start();
        testing::internal::GetCapturedStdout();
    }
    OptionsScene* options() { return dynamic_cast<OptionsScene*>(h->rt.scenes().get("options")); }
    PlayerScene* player() { return dynamic_cast<PlayerScene*>(h->rt.scenes().get("player")); }
    StoredSettings stored() { return h->store.loadSettings(); }
    // A restart on the same documents directory.
    void restart() {
        std::string docs = h->g.files.documentsDir;
        auto next = std::make_unique<test::Harness>();
        next->g.files.documentsDir = docs;
        previous.push_back(std::move(h));  // its temporary directory holds the file
        h = std::move(next);
        start();
    }
    void press(OptionsScene::Which w) {
        auto& s = options()->switchFor(w);
        h->tap(s.centreX(), s.centreY());
    }
};

TEST_F(Settings, EachSwitchTwiceReturnsFlagSwitchAndStoreAndARestartShowsWhatWasLeft) {
    h->tap(160, 200);
    ASSERT_EQ(h->scene(), "options");
    struct Case {
        OptionsScene::Which w;
        bool AppGlobals::*flag;
        std::optional<long long> StoredSettings::*column;
    };
    const Case cases[] = {
        {OptionsScene::kSound, &AppGlobals::soundonoff, &StoredSettings::sound},
        {OptionsScene::kOutline, &AppGlobals::outlineonoff, &StoredSettings::outline},
        {OptionsScene::kBirds, &AppGlobals::timeronoff, &StoredSettings::timer}};
    for (const auto& c : cases) {
        bool before = h->g.*c.flag;
        EXPECT_FALSE(before);  // first run: all three on
        press(c.w);
        EXPECT_TRUE(h->g.*c.flag);
        EXPECT_EQ(stored().*c.column, 0);
        EXPECT_FALSE(options()->switchFor(c.w).isOn());
        press(c.w);
        EXPECT_EQ(h->g.*c.flag, before);
        EXPECT_EQ(stored().*c.column, 1);
        EXPECT_TRUE(options()->switchFor(c.w).isOn());
    }
    press(OptionsScene::kSound);
    press(OptionsScene::kBirds);
    h->advance(300);
    auto& sound = options()->switchFor(OptionsScene::kSound);
    EXPECT_NEAR(sound.handleX(), sound.centreX() + 14, 0.01);  // handle slid to the OFF end
    h->png("options");
    restart();
    EXPECT_TRUE(h->g.soundonoff);
    EXPECT_FALSE(h->g.outlineonoff);
    EXPECT_TRUE(h->g.timeronoff);
    h->tap(160, 200);
    EXPECT_FALSE(options()->switchFor(OptionsScene::kSound).isOn());
    EXPECT_TRUE(options()->switchFor(OptionsScene::kOutline).isOn());
    EXPECT_FALSE(options()->switchFor(OptionsScene::kBirds).isOn());
    EXPECT_FALSE(options()->switchFor(OptionsScene::kMemory).isOn());
}

TEST_F(Settings, VisualMemoryOnStoresAtOnceAndTheChooserBlocksEverythingUntilATimeIsChosen) {
    h->tap(160, 200);
    press(OptionsScene::kMemory);
    EXPECT_FALSE(h->g.memoryonoff);
    EXPECT_EQ(stored().memory, 1);
    ASSERT_TRUE(options()->chooserOpen());
    h->png("options-chooser");
    // Everything beneath is inert: the back arrow, the other switches, the player button.
    h->tap(415, 30);
    press(OptionsScene::kSound);
    h->tap(230, 279);
    EXPECT_EQ(h->scene(), "options");
    EXPECT_FALSE(h->g.soundonoff);
    h->tap(110 + 8, 210 + 9);  // "20 Seconds"
    EXPECT_FALSE(options()->chooserOpen());
    EXPECT_EQ(h->g.visualTimer, 20);
    EXPECT_EQ(h->store.loadSettings().memory, 1);
    EXPECT_TRUE(options()->switchFor(OptionsScene::kMemory).isOn());
    press(OptionsScene::kMemory);  // off: stored 0, no chooser, the time stays
    EXPECT_EQ(stored().memory, 0);
    EXPECT_FALSE(options()->chooserOpen());
    EXPECT_EQ(h->g.visualTimer, 20);
    restart();
    EXPECT_EQ(h->g.visualTimer, 5);
}

TEST_F(Settings, HelpIconsOpenTheirAlerts) {
    h->tap(160, 200);
    const char* titles[] = {"Visual Memory", "Dot/Block Outline", "Birds Game"};
    for (int i = 0; i < 3; ++i) {
        auto& s = options()->switchFor(static_cast<OptionsScene::Which>(i + 1));
        auto label = test::texts(h->rt, i == 2 ? "Bird Game" : titles[i]);
        ASSERT_EQ(label.size(), 1u);
        h->tap(100 + label[0]->width() + 20, s.centreY());
        auto a = Alert::current(h->rt);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->title(), titles[i]);
        if (i == 2) h->png("options-help-birds");
        h->tap(240, 160);  // somewhere on the panel: it stays
        ASSERT_TRUE(Alert::current(h->rt));
        for (auto* t : test::texts(h->rt, "Ok")) h->tap(t->x(), t->y());
        EXPECT_FALSE(Alert::current(h->rt));
    }
}

struct Players : Settings {
    void SetUp() override {
        Settings::SetUp();
        h->tap(160, 200);
        h->tap(230, 279);  // "Select Player"
        ASSERT_EQ(h->scene(), "player");
    }
    void type(const std::string& s) {
        h->tap(230, 150);  // the field takes the keyboard on a tap
        h->rt.textInput(s);
    }
};

TEST_F(Players, AddAChooseAndComeBackFresh) {
    h->tap(230, 200);  // Add New
    ASSERT_EQ(player()->state(), PlayerScene::State::NameEntry);
    testing::internal::CaptureStdout();
    type("O'Brien");
    h->tap(230, 200);  // Add & Use
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("name edited: 7 bytes\nnew player added\n"), std::string::npos) << out;
    EXPECT_EQ(h->scene(), "menu");
    EXPECT_EQ(h->g.player, "O'Brien");
    EXPECT_EQ(h->store.listPlayers(), std::vector<std::string>{"O'Brien"});

    h->tap(160, 200);
    h->tap(230, 279);
    EXPECT_EQ(player()->state(), PlayerScene::State::Start);
    h->tap(230, 200);
    type("Zoë \"Z\"; DROP TABLE player;--");
    h->tap(230, 200);
    h->tap(160, 200);
    h->tap(230, 279);
    h->tap(230, 150);  // Select Player: the list
    ASSERT_EQ(player()->state(), PlayerScene::State::List);
    ASSERT_EQ(player()->playerList()->rowCount(), 2);
    h->png("player-list");
    h->tap(230, 80 + 18);  // the first row
    EXPECT_EQ(h->g.player, "O'Brien");
    EXPECT_EQ(h->scene(), "menu");
    EXPECT_EQ(h->store.listPlayers().back(), "Zoë \"Z\"; DROP TABLE player;--");
}

TEST_F(Players, BlankAndGuestAreRefusedSpacesAndLongNamesAreKeptAsTyped) {
    h->tap(230, 200);
    h->tap(230, 200);  // Add & Use with nothing typed
    ASSERT_TRUE(Alert::current(h->rt));
    EXPECT_EQ(Alert::current(h->rt)->title(), "Quorvel");
    EXPECT_EQ(Alert::current(h->rt)->message(), "Name Cannot be blank");
    Alert::current(h->rt)->close();
    type("guest");
    h->tap(230, 200);
    ASSERT_TRUE(Alert::current(h->rt));
    Alert::current(h->rt)->close();
    EXPECT_EQ(player()->nameField()->text(), "guest");  // the typed text stays in the field
    for (int i = 0; i < 5; ++i) h->rt.keyInput(Key::Backspace);
    h->rt.textInput("   ");
    h->tap(230, 200);
    EXPECT_EQ(h->g.player, "   ");

    h->tap(160, 200);
    h->tap(230, 279);
    h->tap(230, 200);
    std::string longName(300, 'w');
    type(longName + "é");
    h->rt.keyInput(Key::Backspace);  // removes the whole two-byte character
    EXPECT_EQ(player()->nameField()->text(), longName);
    h->png("player-entry");
    h->tap(230, 200);
    EXPECT_EQ(h->store.listPlayers().back(), longName);
    EXPECT_EQ(h->store.listPlayers().size(), 2u);
    EXPECT_EQ(h->g.player, longName);
}

TEST_F(Players, BackNeverAddsAndAnEmptyListOnlyLeadsBack) {
    h->tap(230, 150);
    EXPECT_EQ(player()->playerList()->rowCount(), 0);
    h->tap(230, 150);  // an empty list: nothing happens
    EXPECT_EQ(h->scene(), "player");
    h->tap(415, 30);
    EXPECT_EQ(h->scene(), "options");
    h->tap(230, 279);
    h->tap(230, 200);
    type("Ann");
    h->tap(415, 30);
    EXPECT_EQ(h->scene(), "options");
    EXPECT_TRUE(h->store.listPlayers().empty());
    EXPECT_EQ(h->g.player, "guest");
    EXPECT_EQ(h->rt.textInputSink(), nullptr);  // the keyboard went with the field
}

// With "Name Cannot be blank" open, the keyboard belongs to the alert: letters go nowhere and
// Return presses its button; closing it gives the keyboard back to the field.
TEST_F(Players, AnOpenAlertTakesTheKeyboardAndGivesItBack) {
    std::vector<bool> keyboard;  // what the backend was told: show or hide the keyboard
    h->rt.onTextInputChanged = [&](bool on) { keyboard.push_back(on); };
    h->tap(230, 200);  // Add New
    type("");
    ASSERT_TRUE(player()->nameField()->editing());
    h->tap(230, 200);  // Add & Use with nothing typed
    ASSERT_TRUE(Alert::current(h->rt));
    h->rt.textInput("abc");
    h->rt.keyInput(Key::Backspace);
    EXPECT_EQ(player()->nameField()->text(), "");
    h->rt.keyInput(Key::Return);  // presses "OK"
    EXPECT_FALSE(Alert::current(h->rt));
    EXPECT_TRUE(player()->nameField()->editing());  // Return did not reach the field
    h->rt.textInput("Bo");
    EXPECT_EQ(player()->nameField()->text(), "Bo");
    EXPECT_EQ(keyboard, (std::vector<bool>{true, false, true}));
    // Space presses a lone button too, and Escape dismisses the notice without leaving.
    h->rt.keyInput(Key::Backspace);
    h->rt.keyInput(Key::Backspace);
    h->tap(230, 200);
    h->rt.keyInput(Key::Space);
    EXPECT_FALSE(Alert::current(h->rt));
    h->tap(230, 200);
    h->rt.keyInput(Key::Escape);
    EXPECT_FALSE(Alert::current(h->rt));
    EXPECT_EQ(h->scene(), "player");
    h->rt.onTextInputChanged = nullptr;  // it refers to this test's locals
}

// However the name field stood when "Name Cannot be blank" came, and however the alert is
// closed, the field then has the keyboard: what the child types next goes into it.
TEST_F(Players, ClosingTheBlankNameAlertGivesTheKeyboardToTheField) {
    struct Case {
        const char* what;
        const char* typedBefore;  // nullptr: the field is never tapped
        bool returnFirst;         // Return puts the keyboard away before "Add & Use"
        const char* close;        // "tap", "return" or "escape"
    };
    const Case cases[] = {
        {"never tapped, OK tapped", nullptr, false, "tap"},
        {"never tapped, Return", nullptr, false, "return"},
        {"put away by Return, OK tapped", "", true, "tap"},
        {"put away by Return, Escape", "", true, "escape"},
        {"typing, OK tapped", "", false, "tap"},
        {"guest typed, OK tapped", "guest", false, "tap"},
        {"guest put away by Return, Return", "guest", true, "return"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "Bo" + std::to_string(&c - cases);
        std::vector<bool> keyboard;
        h->rt.onTextInputChanged = [&](bool on) { keyboard.push_back(on); };
        h->tap(230, 200);  // Add New
        ASSERT_EQ(player()->state(), PlayerScene::State::NameEntry);
        if (c.typedBefore != nullptr) type(c.typedBefore);
        if (c.returnFirst) h->rt.keyInput(Key::Return);
        h->tap(230, 200);  // Add & Use
        ASSERT_TRUE(Alert::current(h->rt));
        EXPECT_EQ(Alert::current(h->rt)->message(), "Name Cannot be blank");
        if (std::string(c.close) == "tap") {
            auto ok = test::texts(h->rt, "OK");
            ASSERT_EQ(ok.size(), 1u);
            h->tap(ok[0]->x(), ok[0]->y());
        } else {
            h->rt.keyInput(std::string(c.close) == "return" ? Key::Return : Key::Escape);
        }
        ASSERT_FALSE(Alert::current(h->rt));
        EXPECT_TRUE(player()->nameField()->editing());
        EXPECT_EQ(h->rt.textInputSink(), player()->nameField());
        ASSERT_FALSE(keyboard.empty());
        EXPECT_TRUE(keyboard.back()) << "the backend was told to show the keyboard";
        h->rt.textInput(name);
        EXPECT_EQ(player()->nameField()->text(),
                  std::string(c.typedBefore != nullptr ? c.typedBefore : "") + name);
        h->tap(230, 200);  // and the name is added
        EXPECT_EQ(h->scene(), "menu");
        h->rt.onTextInputChanged = nullptr;  // it refers to this loop's locals
        h->tap(160, 200);
        h->tap(230, 279);
    }
    EXPECT_EQ(h->store.listPlayers().size(), std::size(cases));
}

// A touch that slid off the list before it ended chooses nobody.
TEST_F(Players, ARowIsChosenOnlyWhenTheTouchEndsOverIt) {
    ASSERT_TRUE(h->store.addPlayer("Ann"));
    ASSERT_TRUE(h->store.addPlayer("Bo"));
    // Names in other scripts and with emoji, for the screenshot: drawn, not boxes.
    ASSERT_TRUE(h->store.addPlayer("\xD8\xB9\xD9\x84\xD9\x8A"));
    ASSERT_TRUE(h->store.addPlayer("Zo\xC3\xAB \xF0\x9F\x90\xA6\xF0\x9F\x8C\x88"));
    ASSERT_TRUE(h->store.addPlayer(std::string(100000, 'W')));
    h->tap(415, 30);
    h->tap(230, 279);
    h->tap(230, 150);
    ASSERT_EQ(player()->state(), PlayerScene::State::List);
    h->png("player-list-scripts");
    const float row1 = 80 + 18;
    h->rt.touch(Phase::Began, 230, row1);
    h->rt.touch(Phase::Moved, 400, row1 + 2);  // sideways, off the list
    h->rt.touch(Phase::Ended, 400, row1 + 2);
    EXPECT_EQ(h->scene(), "player");
    EXPECT_EQ(h->g.player, "guest");
    h->rt.touch(Phase::Began, 230, row1);
    h->rt.touch(Phase::Moved, 300, row1 + 3);  // still on the row
    h->rt.touch(Phase::Ended, 300, row1 + 3);
    EXPECT_EQ(h->g.player, "Ann");
}

// Typing a very long name stays quick: each key measures a bounded stretch of text, whatever the
// name's length, and the console gets one short line per edit.
TEST_F(Players, EachKeyOfAVeryLongNameCostsTheSame) {
    struct Counting : TextMeasurer {
        TextMeasurer& inner;
        size_t bytes = 0;
        explicit Counting(TextMeasurer& m) : inner(m) {}
        TextSize measure(const Font& f, float size, const std::string& t) override {
            bytes += t.size();
            return inner.measure(f, size, t);
        }
    } counting(test::fonts());
    RecordingAudio audio;
    Runtime rt(counting, audio);
    TextField field(rt, rt.overlay(), 230, 150, 200, 30, "Name");
    field.beginEditing();
    const std::string chunk(1000, 'w');
    for (int i = 0; i < 10; ++i) rt.textInput(chunk);
    counting.bytes = 0;
    rt.textInput("x");
    EXPECT_LT(counting.bytes, 20000u);  // not the whole 10,001 characters, again and again
    EXPECT_EQ(field.text().size(), 10001u);
    counting.bytes = 0;
    std::string shown = ellipsize(counting, Font::regular(), 14, std::string(100000, 'm'), 120);
    EXPECT_LT(counting.bytes, 20000u);
    EXPECT_EQ(shown.substr(shown.size() - 3), "\xE2\x80\xA6");

    testing::internal::CaptureStdout();
    h->tap(230, 200);  // Add New
    type(std::string(5000, 'n'));
    h->rt.textInput("n");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_LT(out.size(), 200u) << "the name is not echoed";
}

}  // namespace
}  // namespace qv
