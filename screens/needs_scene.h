// A named player's needs: how they draw and with which hand. The guest plays with the defaults.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "app/app.h"
#include "platform/switch.h"

namespace qv {

class NeedsScene : public Scene {
  public:
    explicit NeedsScene(AppGlobals& g) : g_(g) {}
    void show(ScenePhase phase) override;

    // The needs as shown (and stored) for the current player.
    const PlayerNeeds& needs() const { return needs_; }

  private:
    void build();
    void choose(int row, int option);
    AppGlobals& g_;
    PlayerNeeds needs_;
    std::vector<std::unique_ptr<RadioButton>> radios_;
    std::map<int, size_t> radioAt_;  // row * 3 + option: its radio
};

}  // namespace qv
