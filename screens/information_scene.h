// The instructions, word-wrapped in a scrolling window on the board.
#pragma once

#include <memory>

#include "app/app.h"
#include "platform/scroll_view.h"

namespace qv {

class InformationScene : public Scene {
  public:
    explicit InformationScene(AppGlobals& g) : g_(g) {}
    void create() override;
    ScrollView& scrollView() { return *scrollView_; }
    Group& text() { return *text_; }
    // The instructions in the current language, paragraph by paragraph.
    static std::string translated(const std::string& text);

  private:
    // The text with where the save is, and how to delete it all, filled in for this platform.
    std::string withPlaces(std::string text) const;
    AppGlobals& g_;
    std::unique_ptr<ScrollView> scrollView_;
    GroupPtr text_;
};

}  // namespace qv
