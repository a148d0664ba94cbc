// The settings screen: four switches, the visual-memory time chooser, help alerts, players.
#pragma once

#include <array>
#include <memory>

#include "app/app.h"
#include "platform/switch.h"

namespace qv {

class OptionsScene : public Scene {
  public:
    OptionsScene(AppGlobals& g, GameStore& store) : g_(g), store_(store) {}
    void create() override;
    void show(ScenePhase phase) override;

    // These values index switches_ and the tables in the .cpp file, so their order must match the
    // rows.
    enum Which { kSound, kMemory, kOutline, kBirds };
    // Valid only after create(), which fills the array; before that the pointer is null.
    OnOffSwitch& switchFor(Which w) { return *switches_[w]; }
    // A group still held but already removed from the display counts as closed.
    bool chooserOpen() const { return chooser_ && !chooser_->removed(); }

  private:
    bool& flag(Which w);
    void onSwitchPressed(Which w);
    void openChooser();
    void onTimeChosen(int seconds);
    void onHelpTapped(int entry);
    AppGlobals& g_;
    GameStore& store_;
    std::array<std::unique_ptr<OnOffSwitch>, 4> switches_;
    std::vector<std::unique_ptr<RadioButton>> radios_;
    GroupPtr chooser_;
};

}  // namespace qv
