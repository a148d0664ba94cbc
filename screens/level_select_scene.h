// The choice of one of the kind's puzzles: a strip of numbered tiles scrolled sideways by two
// arrows.
#pragma once

#include <memory>
#include <vector>

#include "app/app.h"
#include "platform/scroll_view.h"

namespace qv {

class LevelSelectScene : public Scene {
  public:
    LevelSelectScene(AppGlobals& g, GameStore& store) : g_(g), store_(store) {}
    void create() override;
    void show(ScenePhase phase) override;
    int right() const { return right_; }
    ScrollView& scrollView() { return *scrollView_; }
    // Whether tile n (1..the kind's count) shows the star of a puzzle the current player has
    // completed.
    bool starred(int n) const { return stars_.at(static_cast<size_t>(n - 1))->visible(); }

  private:
    void layTiles(int count);
    void onRightButtonPressed();
    void onLeftButtonPressed();
    void sceneChange(int number);
    void onBackTapped();
    AppGlobals& g_;
    GameStore& store_;
    std::shared_ptr<TextObj> cloudText_;
    std::unique_ptr<ScrollView> scrollView_;
    std::vector<std::shared_ptr<ImageObj>> stars_;  // stars_[n - 1] sits on tile n
    int right_ = 0;
};

}  // namespace qv
