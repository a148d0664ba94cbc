// What the three bird games share: the background, the row of five birds, sounds, the result
// banner and the return to the level select.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/app.h"

namespace qv {

class MiniGame : public Scene {
  public:
    enum class Result { None, Won, Lost };
    MiniGame(AppGlobals& g, std::shared_ptr<const ImageSheet> birdSheet, Sequence birdSequence,
             bool randomHeights)
        : g_(g),
          birdSheet_(std::move(birdSheet)),
          birdSequence_(std::move(birdSequence)),
          randomHeights_(randomHeights) {}
    void create() override;
    void show(ScenePhase phase) override;
    void hide(ScenePhase phase) override;

    Result result() const { return result_; }
    int birdSelected() const { return birdSelected_; }
    // Bird i (1..5), null once removed.
    Sprite* bird(int i) const;
    TextObj* instruction() const { return textBird_.get(); }
    TextObj* banner() const { return text_.get(); }

    // Ordinal words of the instructions.
    static std::string ordinal(int n);

  protected:
    // The game's own set-up, after the sounds, the birds and the chosen bird.
    virtual void setUp() = 0;
    void gameWon();
    void gameLost();
    bool decided() const { return result_ != Result::None; }
    void play(const std::shared_ptr<Sprite>& s) { rt().play(s); }
    // Timers and tweens of this visit: they die when the visit ends (the scene is hidden).
    Handle after(double ms, std::function<void()> fn) {
        return rt().after(ms, std::move(fn), visitLife_);
    }
    Handle tween(const ObjPtr& o, float x, float y, double ms, std::function<void()> done = {}) {
        return rt().tween(o, x, y, ms, std::move(done), visitLife_);
    }
    std::shared_ptr<TextObj> showInstruction(const std::string& text, float y, float size);

    AppGlobals& g_;
    GroupPtr visit_;  // this visit's objects, above the background
    std::vector<std::shared_ptr<Sprite>> spriteInstance_;  // index 0 is bird 1
    int birdSelected_ = 1;
    std::shared_ptr<TextObj> textBird_, text_;
    SoundId background_ = 0;
    std::vector<SoundId> sounds_;  // opened at entry, released at clean-up
    Lifetime visitLife_;

  private:
    void showBanner(bool won);
    void lostCall();
    std::shared_ptr<const ImageSheet> birdSheet_;
    Sequence birdSequence_;
    bool randomHeights_;
    Result result_ = Result::None;
    Handle tmr_ = 0;
};

// Register level2, level3 and level4.
void registerMiniGames(AppGlobals& g);

}  // namespace qv
