// The main menu: Play, Settings, LeaderBoard, Next for a named player and the info icon.
#pragma once

#include "app/app.h"

namespace qv {

class MenuScene : public Scene {
  public:
    MenuScene(AppGlobals& g, GameStore& store) : g_(g), store_(store) {}
    void create() override;
    void show(ScenePhase phase) override;
    // The current player's name as shown, empty for the guest.
    const std::string& shownPlayer() const { return playerText_->text(); }

  private:
    void onItemTapped(const std::string& sceneName);
    // A named player's way into the practice path: the puzzle it chooses for them.
    void onNextTapped();
    AppGlobals& g_;
    GameStore& store_;
    std::shared_ptr<TextObj> playerText_;
    std::shared_ptr<TextObj> guestNote_;  // shown instead of a name while the guest plays
    GroupPtr next_;                       // the Next button, hidden for the guest
};

}  // namespace qv
