// The menu screens' shared furniture: background, title cloud, board, buttons, back arrow, info
// icon.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime.h"
#include "platform/switch.h"

namespace qv::furniture {

inline const Color kTitleColor = rgb255(171, 217, 243);
// The colour of button labels and of "Back", which set none of their own: a deep navy that reads
// on the yellow buttons and on the sky.
inline const Color kLabelColor = rgb255(29, 53, 87);

struct Button {
    std::shared_ptr<ImageObj> image;
    std::shared_ptr<TextObj> label;
    void setVisible(bool v) {
        image->setVisible(v);
        label->setVisible(v);
    }
};

std::shared_ptr<ImageObj> background(Group& g);
// The cloud at (380, 40), or at the mirrored place in a language written right to left, with its
// title text centred on it.
std::shared_ptr<TextObj> titleCloud(Group& g, Runtime& rt, const std::string& title);
std::shared_ptr<ImageObj> board(Group& g, const std::string& image, float w, float h, float x,
                                float y);
// An image button with a label over it; the label takes no taps, so a tap on it is the button's.
// Centred on (x, y), or on (mirrorX(x), y) in a language written right to left unless it is in
// the middle column.
Button button(Group& g, Runtime& rt, const std::string& label, float w, float x, float y,
              std::function<void()> onTap);
// In a language written right to left the screens mirror: what sits at x in a left-to-right
// screen sits at mirrorX(x). The puzzles themselves do not mirror; only menu furniture does.
float mirrorX(float x);
// A text that starts at x across a box `width` wide (0 is the box's left): its left edge at x
// in a left-to-right language, its right edge at width - x in a right-to-left one, so that a
// row's columns read from the right. Centred on its y.
void startAt(TextObj& t, float x, float width = kContentWidth);

// Whether the screen being built reads from the right: a language written right to left.
bool readsFromTheRight();
// Where the left edge of a box `width` wide goes that sits at `left` in a left-to-right screen:
// the box mirrored whole in a right-to-left one.
float mirrorLeft(float left, float width);

// A setting's on/off switch with its left edge at `left` (the mirrored place in a language
// written right to left, where it is turned round: on at its right end, towards the row's label).
std::unique_ptr<OnOffSwitch> onOffSwitch(Runtime& rt, Group& g, float left, float top, bool on,
                                         std::function<void()> onPress);
// "ON" and "OFF" either side of a switch, by its on and off ends: ON starting `onBefore` before
// its centre, OFF `offAfter` after it, as a left-to-right screen has them (mirrored otherwise).
void switchWords(Group& g, Runtime& rt, const OnOffSwitch& s, float onBefore, float offAfter);

enum class Corner { BottomLeft, TopRight };
// The back arrow in the corner (the mirrored corner, pointing the other way, in a language
// written right to left), "Back" beside it.
Button backArrow(Group& g, Runtime& rt, Corner corner, std::function<void()> onTap);
std::shared_ptr<ImageObj> infoIcon(Group& g, float x, float y, float size,
                                   std::function<void()> onTap);

// A choice's word starts this far after its radio's left edge, as a left-to-right row has it.
constexpr float kChoiceWordAt = 24;
// The words of a row of choices, made on `g` at y and placed: each at its usual x unless a
// longer word before it (another language's) pushes it on, at `size` points, or at 12 where that
// would pass `right`; the first no further left than `start`. `x` is where each one's radio
// goes in a left-to-right screen, its word kChoiceWordAt after it; the screen adds the radios
// and mirrors the row its own way.
struct PlacedChoice {
    std::shared_ptr<TextObj> word;
    float x = 0;
};
std::vector<PlacedChoice> choiceWords(Group& g, Runtime& rt, const std::vector<std::string>& words,
                                      const std::vector<float>& usualX, float start, float y,
                                      float gap, float size = 14, float right = 440);
// A row of choices beside radio buttons, its words placed as choiceWords places them at 14
// points. A tap on a radio or on its word (the radio alone is a small target) calls
// onChoose(its index). The radios are appended to `radios` in order.
void choiceRow(Group& g, Runtime& rt, const std::vector<std::string>& words,
               const std::vector<float>& usualX, float start, float y, float gap,
               std::vector<std::unique_ptr<RadioButton>>& radios,
               const std::function<void(int)>& onChoose, float right = 440);
// The same row read as the language is: in one written right to left, turned about the screen's
// middle so that it reads from the right, each radio on its word's right. Places are given as a
// left-to-right screen has them.
void choiceRowAsRead(Group& g, Runtime& rt, const std::vector<std::string>& words,
                     const std::vector<float>& usualX, float start, float y, float gap,
                     std::vector<std::unique_ptr<RadioButton>>& radios,
                     const std::function<void(int)>& onChoose, float right = 440);

// Image placed by its centre.
std::shared_ptr<ImageObj> image(Group& g, const std::string& path, float w, float h, float x,
                                float y);

}  // namespace qv::furniture
