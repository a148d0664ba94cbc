// The main menu: Play, Settings, LeaderBoard and the info icon.
#pragma once

#include "app/app.h"

namespace qv {

class MenuScene : public Scene {
  public:
    explicit MenuScene(AppGlobals& g) : g_(g) {}
    void create() override;

  private:
    void onItemTapped(const std::string& sceneName);
    AppGlobals& g_;
};

}  // namespace qv
