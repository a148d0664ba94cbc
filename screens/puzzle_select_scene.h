// The choice of puzzle kind (title "Select Level").
#pragma once

#include "app/app.h"

namespace qv {

class PuzzleSelectScene : public Scene {
  public:
    explicit PuzzleSelectScene(AppGlobals& g) : g_(g) {}
    void create() override;
    void show(ScenePhase phase) override;

  private:
    void onKindTapped(const std::string& sceneName, const std::string& label);
    AppGlobals& g_;
    GroupPtr visit_;  // board, buttons and back arrow: rebuilt before every visit
};

}  // namespace qv
