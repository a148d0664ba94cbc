// A named player's needs: how they draw (with dwell's or scan's time), with which hand, and
// how big. The guest plays with the defaults.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "app/app.h"
#include "platform/switch.h"

namespace qv {

class NeedsScene : public Scene {
  public:
    NeedsScene(AppGlobals& g, GameStore& store) : g_(g), store_(store) {}
    void show(ScenePhase phase) override;

    // The needs as shown (and stored) for the current player.
    const PlayerNeeds& needs() const { return needs_; }

  private:
    void build();
    void choose(int row, int option);
    // The time of dwell or scan, and for scan how many switches: shown only for those two.
    void buildTimes();
    void chooseSwitches(int n);
    AppGlobals& g_;
    GameStore& store_;
    PlayerNeeds needs_;
    std::vector<std::unique_ptr<RadioButton>> radios_;
    std::map<int, size_t> radioAt_;  // row * 4 + option: its radio
    GroupPtr times_;
    std::vector<std::unique_ptr<RadioButton>> switchRadios_;
};

}  // namespace qv
