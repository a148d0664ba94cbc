#include "screens/furniture.h"

#include <algorithm>
#include <cmath>

#include "platform/i18n.h"

namespace qv::furniture {

namespace {
TapListener tapDoes(std::function<void()> fn) {
    return [fn = std::move(fn)](TapEvent&) {
        fn();
        return true;
    };
}
}  // namespace

std::shared_ptr<ImageObj> image(Group& g, const std::string& path, float w, float h, float x,
                                float y) {
    auto im = make<ImageObj>(g, path, w, h);
    im->setPosition(x, y);
    return im;
}

std::shared_ptr<ImageObj> background(Group& g) {
    auto bg = make<ImageObj>(g, "images/mainBg.png", kContentWidth, kContentHeight);
    bg->setAnchor(0, 0);
    bg->setPosition(0, 0);
    return bg;
}

std::shared_ptr<TextObj> titleCloud(Group& g, Runtime& rt, const std::string& title) {
    // Where reading ends at the top: across from the back arrow's corner in both directions.
    const float x = mirrorX(380);
    image(g, "images/cloud.png", 130, 70, x, 40);
    auto t = rt.newText(g, title, x, 40, Font::regular(), 14);
    t->setColor(kTitleColor);
    return t;
}

std::shared_ptr<ImageObj> board(Group& g, const std::string& img, float w, float h, float x,
                                float y) {
    return image(g, img, w, h, x, y);
}

Button button(Group& g, Runtime& rt, const std::string& label, float w, float x, float y,
              std::function<void()> onTap) {
    Button b;
    // A row of buttons reads from the right in a language written right to left; one in the
    // middle column stays lined up with the field or list above or below it.
    if (std::abs(x - kContentWidth / 2) > 12) x = mirrorX(x);
    b.image = image(g, "images/button.png", w, 40, x, y);
    b.image->setTapListener(tapDoes(std::move(onTap)));
    b.label = rt.newText(g, label, x, y, Font::bold(), 14);
    b.label->setColor(kLabelColor);
    return b;
}

namespace {
bool mirrored() {
    return rightToLeft();
}
}  // namespace

float mirrorX(float x) {
    return mirrored() ? kContentWidth - x : x;
}

void startAt(TextObj& t, float x, float width) {
    t.setAnchor(mirrored() ? 1.f : 0.f, 0.5f);
    t.setX(mirrored() ? width - x : x);
}

bool readsFromTheRight() {
    return mirrored();
}

float mirrorLeft(float left, float width) {
    return mirrored() ? kContentWidth - left - width : left;
}

std::unique_ptr<OnOffSwitch> onOffSwitch(Runtime& rt, Group& g, float left, float top, bool on,
                                         std::function<void()> onPress) {
    constexpr float kSwitchW = 50;
    return std::make_unique<OnOffSwitch>(rt, g, mirrorLeft(left, kSwitchW), top, on,
                                         std::move(onPress), mirrored());
}

void switchWords(Group& g, Runtime& rt, const OnOffSwitch& s, float onBefore, float offAfter) {
    // The centre as a left-to-right screen has it; startAt mirrors from there.
    const float cx = mirrorX(s.centreX());
    // TRANSLATORS: either side of a switch: room for about 4 letters.
    const std::string on = tr("ON"), off = tr("OFF");
    for (auto [word, x] : {std::pair{on, cx - onBefore}, std::pair{off, cx + offAfter}}) {
        auto t = rt.newText(g, word, 0, s.centreY(), Font::bold(), 14);
        startAt(*t, x);
        t->setColor({0, 0, 0, 1});
    }
}

Button backArrow(Group& g, Runtime& rt, Corner corner, std::function<void()> onTap) {
    Button b;
    bool bottom = corner == Corner::BottomLeft;
    // Back is towards where reading starts: the left, or the right in Arabic.
    b.image = image(g, mirrored() ? "images/rightArrow.png" : "images/leftArrow.png", 30, 30,
                    mirrorX(bottom ? 20 : 415), bottom ? 290 : 30);
    b.image->setTapListener(tapDoes(std::move(onTap)));
    b.image->tag = DisplayObject::kBackTag;  // the Escape key presses it
    // TRANSLATORS: beside the back arrow, in a corner: room for about 8 letters.
    b.label = rt.newText(g, tr("Back"), 0, bottom ? 290 : 30, Font::bold(), 14);
    b.label->setColor(kLabelColor);
    // A longer word than "Back" grows away from the arrow and stays on the screen.
    const float half = b.label->width() / 2;
    b.label->setX(mirrorX(bottom ? std::max(55.f, 38 + half)
                                 : std::min(std::max(455.f, 433 + half), 478 - half)));
    return b;
}

std::shared_ptr<ImageObj> infoIcon(Group& g, float x, float y, float size,
                                   std::function<void()> onTap) {
    auto i = image(g, "images/info.png", size, size, x, y);
    i->setTapListener(tapDoes(std::move(onTap)));
    return i;
}

std::vector<PlacedChoice> choiceWords(Group& g, Runtime& rt, const std::vector<std::string>& words,
                                      const std::vector<float>& usualX, float start, float y,
                                      float gap, float size, float right) {
    std::vector<PlacedChoice> out;
    for (float sz : {size, 12.f}) {
        for (auto& c : out) c.word->removeSelf();
        out.clear();
        float end = start;
        for (size_t o = 0; o < words.size(); ++o) {
            auto t = rt.newText(g, words[o], 0, y, Font::bold(), sz);
            const float x = std::max(usualX[o], end);
            end = x + kChoiceWordAt + t->width() + gap;
            out.push_back({std::move(t), x});
        }
        if (end - gap <= right) break;
    }
    return out;
}

void choiceRow(Group& g, Runtime& rt, const std::vector<std::string>& words,
               const std::vector<float>& usualX, float start, float y, float gap,
               std::vector<std::unique_ptr<RadioButton>>& radios,
               const std::function<void(int)>& onChoose, float right) {
    const auto placed = choiceWords(g, rt, words, usualX, start, y, gap, 14, right);
    for (size_t o = 0; o < placed.size(); ++o) {
        const int i = static_cast<int>(o);
        const auto& [word, x] = placed[o];
        radios.push_back(
            std::make_unique<RadioButton>(rt, g, x, y - 8, [onChoose, i] { onChoose(i); }));
        word->setAnchor(0, 0.5f);
        word->setX(x + kChoiceWordAt);
        word->setColor({0, 0, 0, 1});
        word->setTapListener([onChoose, i](TapEvent&) {
            onChoose(i);
            return true;
        });
    }
}

void choiceRowAsRead(Group& g, Runtime& rt, const std::vector<std::string>& words,
                     const std::vector<float>& usualX, float start, float y, float gap,
                     std::vector<std::unique_ptr<RadioButton>>& radios,
                     const std::function<void(int)>& onChoose, float right) {
    const size_t before = g.numChildren();
    choiceRow(g, rt, words, usualX, start, y, gap, radios, onChoose, right);
    if (!mirrored()) return;
    // What the row added, each turned about the screen's middle: its words end where they began,
    // its radios (placed by their top left corners) stand on their words' right.
    constexpr float kRadioW = 17;  // an open radio's width, so that it keeps its gap to its word
    for (size_t i = before; i < g.numChildren(); ++i) {
        DisplayObject& o = *g.children()[i];
        if (o.kind() == DisplayObject::Kind::Text) {
            o.setAnchor(1, 0.5f);
            o.setX(kContentWidth - o.x());
        } else {
            o.setX(kContentWidth - o.x() - kRadioW);
        }
    }
}

}  // namespace qv::furniture
