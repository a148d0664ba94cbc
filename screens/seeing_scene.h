// A named player's seeing and time needs: contrast, motion, the study time, a "ready" button and
// which reward games come. Reached from the needs screen; the guest plays with the defaults.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "app/app.h"
#include "platform/switch.h"

namespace qv {

class SeeingScene : public Scene {
  public:
    SeeingScene(AppGlobals& g, GameStore& store) : g_(g), store_(store) {}
    void show(ScenePhase phase) override;

    // The needs as shown (and stored) for the current player.
    const PlayerNeeds& needs() const { return needs_; }

  private:
    void build();
    void choose(int row, int option);
    // The study time one step longer (+1) or shorter (-1).
    void onStudyStep(int step);
    void store();
    AppGlobals& g_;
    GameStore& store_;
    PlayerNeeds needs_;
    std::vector<std::unique_ptr<RadioButton>> radios_;
    std::map<int, size_t> radioAt_;  // row * 3 + option: its radio
    std::shared_ptr<TextObj> studyText_;
};

}  // namespace qv
