// A single-line text field: placeholder, UTF-8 typing with a caret, backspace by whole characters,
// return ends editing, an edit callback on each change.
#pragma once

#include <functional>
#include <string>

#include "platform/runtime.h"

namespace qv {

class TextField : public TextInputSink {
  public:
    // Centred at (x, y), w x h; it draws no background of its own.
    TextField(Runtime& rt, Group& parent, float x, float y, float w, float h,
              const std::string& placeholder);
    ~TextField() override;
    TextField(const TextField&) = delete;
    TextField& operator=(const TextField&) = delete;

    const std::string& text() const { return text_; }
    bool editing() const { return rt_.textInputSink() == this; }
    // Take the keyboard (a tap on the field does this).
    void beginEditing();
    // Release the keyboard.
    void endEditing();
    void removeSelf();
    // Called with the field's whole text after each change.
    std::function<void(const std::string&)> onEdit;
    // Called when editing ends (return key or release).
    std::function<void()> onEditingEnded;

    void onText(const std::string& utf8) override;
    void onKey(Key k) override;
    const GroupPtr& root() const { return root_; }

  private:
    void refresh();
    // Show or hide the caret for the current half second, and come back at the next.
    void blink();
    Runtime& rt_;
    float w_, h_;
    std::string placeholder_, text_;
    GroupPtr root_;
    std::shared_ptr<TextObj> shown_;
    std::shared_ptr<RectShape> caret_;
    Handle blink_ = 0;
};

}  // namespace qv
