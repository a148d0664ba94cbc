// "Unlock the Bird Cage": tap the cage when the caged bird is over the gap in the wire.
#pragma once

#include "minigames/minigame.h"

namespace qv {

class CageGame : public MiniGame {
  public:
    explicit CageGame(AppGlobals& g);
    ImageObj* cage() const { return cage_ && !cage_->removed() ? cage_.get() : nullptr; }
    Sprite* cagedBird() const { return caged_ && !caged_->removed() ? caged_.get() : nullptr; }
    float selectedX() const { return selectedX_; }

  protected:
    void setUp() override;

  private:
    void onCageTapped();
    void knockOff(float landingX);
    std::shared_ptr<ImageObj> cage_;
    std::shared_ptr<Sprite> caged_;
    GroupPtr cageGroup_;
    float selectedX_ = 0, selectedY_ = 0;
    bool tapped_ = false;
    Handle birdTween_ = 0;
    SoundId cageSound_ = 0;
};

}  // namespace qv
