// The choice of puzzle 1 to 40: a strip of numbered tiles scrolled sideways by two arrows.
#pragma once

#include <memory>

#include "app/app.h"
#include "platform/scroll_view.h"

namespace qv {

class LevelSelectScene : public Scene {
  public:
    explicit LevelSelectScene(AppGlobals& g) : g_(g) {}
    void create() override;
    void show(ScenePhase phase) override;
    int right() const { return right_; }
    ScrollView& scrollView() { return *scrollView_; }

  private:
    void onRightButtonPressed();
    void onLeftButtonPressed();
    void sceneChange(int number);
    void onBackTapped();
    AppGlobals& g_;
    std::shared_ptr<TextObj> cloudText_;
    std::unique_ptr<ScrollView> scrollView_;
    int right_ = 0;
};

}  // namespace qv
