// A modal alert drawn in-game: title, message, buttons. Nothing beneath it reacts while it is open.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/runtime.h"
#include "platform/scroll_view.h"

namespace qv {

// The alerts' look, shared with other panels that open over a screen.
namespace alert_colors {
inline const Color kPanel{1.0f, 0.973f, 0.902f, 1};
inline const Color kBorder{0.949f, 0.62f, 0.298f, 1};
inline const Color kInk{0.114f, 0.208f, 0.341f, 1};
inline const Color kButton{1.0f, 0.82f, 0.4f, 1};
inline const Color kButtonEdge{0.851f, 0.541f, 0.11f, 1};
}  // namespace alert_colors

class Alert : public Modal {
  public:
    // Opens above everything, in the runtime's modal slot; onButton gets the pressed button's
    // index after the alert closes.
    static std::shared_ptr<Alert> show(Runtime& rt, const std::string& title,
                                       const std::string& message,
                                       const std::vector<std::string>& buttons,
                                       std::function<void(int)> onButton = {});
    explicit Alert(Runtime& rt) : rt_(rt) {}
    ~Alert() override;
    Alert(const Alert&) = delete;
    Alert& operator=(const Alert&) = delete;

    void close();
    bool open() const { return group_ && !group_->removed(); }
    // The alert now open in rt, if any.
    static std::shared_ptr<Alert> current(Runtime& rt);
    const std::string& title() const { return title_; }
    const std::string& message() const { return message_; }
    // A long message scrolls; null when it fits.
    ScrollView* scroll() const { return scroll_.get(); }
    // Return or Space press the only button; Escape does too (a one-button alert is a notice).
    void onKey(Key k) override;

  private:
    void press(int index);
    Runtime& rt_;
    std::string title_, message_;
    std::unique_ptr<ScrollView> scroll_;  // for a message taller than the screen allows
    GroupPtr group_;
    int buttons_ = 0;
    std::function<void(int)> onButton_;
};

}  // namespace qv
