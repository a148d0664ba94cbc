// "Knock the Bird off the Wire": tap the bird the instruction names.
#pragma once

#include "minigames/minigame.h"

namespace qv {

class KnockGame : public MiniGame {
  public:
    explicit KnockGame(AppGlobals& g);

  protected:
    void setUp() override;

  private:
    void birdTapped(Sprite* bird);
    bool tapped_ = false;
};

}  // namespace qv
