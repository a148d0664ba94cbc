// The adults' choices beyond the settings: whom the game starts with, and the grown-up lock.
#pragma once

#include <array>
#include <memory>

#include "app/app.h"
#include "platform/switch.h"

namespace qv {

class GrownUpsScene : public Scene {
  public:
    // Under these names in the store; "1" is on.
    static constexpr const char* kStartWithLast = "start_with_last_player";
    static constexpr const char* kLastPlayer = "last_player";

    GrownUpsScene(AppGlobals& g, GameStore& store) : g_(g), store_(store) {}
    void create() override;
    void show(ScenePhase phase) override;

    enum Which { kStartWithLastPlayer, kLock };
    OnOffSwitch& switchFor(Which w) { return *switches_[w]; }

  private:
    bool isOn(Which w);
    void onSwitchPressed(Which w);
    AppGlobals& g_;
    GameStore& store_;
    std::array<std::unique_ptr<OnOffSwitch>, 2> switches_;
};

// The player to start a run with: the one who played last when the adults chose so and that
// player is still stored, else the guest.
std::string startingPlayer(AppGlobals& g);
// Remember a named player as the last one to play (a no-op when already remembered).
void rememberPlayer(AppGlobals& g, const std::string& name);

}  // namespace qv
