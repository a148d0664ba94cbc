// "Feed the Worm to the Bird": drag the crawling worm onto the bird the instruction names.
#pragma once

#include "minigames/minigame.h"

namespace qv {

class WormGame : public MiniGame {
  public:
    explicit WormGame(AppGlobals& g);
    Sprite* worm() const { return warmAnim_ && !warmAnim_->removed() ? warmAnim_.get() : nullptr; }

  protected:
    void setUp() override;

  private:
    bool onWormTouch(TouchEvent& e);
    void warmTransitionEnd();
    std::shared_ptr<Sprite> warmAnim_;
    Handle crawl_ = 0;
    bool isFocus_ = false;
};

}  // namespace qv
