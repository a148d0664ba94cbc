// A modal alert drawn in-game: title, message, buttons. Nothing beneath it reacts while it is open.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/runtime.h"
#include "platform/scroll_view.h"

namespace qv {

class Alert {
  public:
    // Opens above everything; onButton gets the pressed button's index after the alert closes.
    static std::shared_ptr<Alert> show(Runtime& rt, const std::string& title,
                                       const std::string& message,
                                       const std::vector<std::string>& buttons,
                                       std::function<void(int)> onButton = {});
    void close();
    bool open() const { return group_ && !group_->removed(); }
    // The alert now on screen, if any (tests and the modal check use it).
    static std::shared_ptr<Alert> current();
    const std::string& title() const { return title_; }
    const std::string& message() const { return message_; }

  private:
    std::string title_, message_;
    std::unique_ptr<ScrollView> scroll_;  // for a message taller than the screen allows
    GroupPtr group_;
    std::function<void(int)> onButton_;
};

}  // namespace qv
