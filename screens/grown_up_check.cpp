/*
 * Puts a sum in front of whatever an adult's tap was meant to open, and runs that action only
 * after the right answer. With the lock off the action runs at once; otherwise a modal panel with
 * a number pad is built, and each digit tapped is judged as soon as two have been typed. A wrong
 * answer brings a new sum, and the third in a row also makes the pad ignore digits for a while.
 * Passing and cancelling close the panel the same way, but only passing calls the stored action.
 */
#include "screens/grown_up_check.h"

#include "platform/alert.h"
#include "platform/i18n.h"
#include "platform/widgets.h"

namespace qv {

namespace {
using namespace alert_colors;
const Color kKey = kButton, kKeyEdge = kButtonEdge;
constexpr float kCX = kContentWidth / 2;
// Three wrong answers in a row rest the pad for a while, so that tapping at random cannot
// stumble on the answer in a minute of trying.
constexpr int kMissesBeforeRest = 3;
constexpr double kRestMs = 15000;
}  // namespace

// A preference never stored counts as off.
bool GrownUpCheck::lockOn(AppGlobals& g) {
    return g.db.preference(kLockPreference).value_or("0") == "1";
}

void GrownUpCheck::ask(AppGlobals& g, std::function<void()> onPassed) {
    if (!lockOn(g)) {
        onPassed();
        return;
    }
    // The check must already be owned by a shared_ptr when build runs, because build takes
    // weak_from_this for the keys; in the constructor that pointer would still be empty.
    auto c = std::make_shared<GrownUpCheck>(g, std::move(onPassed));
    c->build();
    g.rt.openModal(c);
}

std::shared_ptr<GrownUpCheck> GrownUpCheck::current(Runtime& rt) {
    auto c = std::dynamic_pointer_cast<GrownUpCheck>(rt.modal());
    // A closed check keeps its group_ pointer, so the group's removed state is what tells an open
    // check from one already closed.
    return c && c->group_ && !c->group_->removed() ? c : nullptr;
}

GrownUpCheck::GrownUpCheck(AppGlobals& g, std::function<void()> onPassed)
    : g_(g), onPassed_(std::move(onPassed)) {}

GrownUpCheck::~GrownUpCheck() {
    // The rest timer may still be pending when the check goes away, for instance after a cancel
    // during the rest.
    g_.rt.cancel(rest_);
    if (group_) group_->removeSelf();
}

void GrownUpCheck::build() {
    Runtime& rt = g_.rt;
    group_ = make<Group>(rt.overlay());
    Group& g = *group_;
    auto dim = make<RectShape>(g, kContentWidth, kContentHeight);
    dim->setAnchor(0, 0);
    dim->setFill({0, 0, 0, 0.45f});
    // The dimmed sheet covers the whole content area and answers true to touches, taps and wheel
    // turns, to keep them from the screen beneath.
    dim->setTouchListener([](TouchEvent&) { return true; });
    dim->setTapListener([](TapEvent&) { return true; });
    dim->setWheelListener([](WheelEvent&) { return true; });
    auto panel = make<RectShape>(g, 300.f, 270.f);
    panel->setPosition(kCX, 155);
    panel->setFill(kPanel);
    panel->setCornerRadius(14);
    panel->setStroke(kBorder, 4);
    // TRANSLATORS: the heading of the sum a grown-up answers before the settings open.
    rt.newText(g, tr("For grown-ups"), kCX, 40, Font::bold(), 16)->setColor(kInk);
    question_ = rt.newText(g, "", kCX, 66, Font::bold(), 18);
    question_->setColor(kInk);
    auto box = make<RectShape>(g, 80.f, 28.f);
    box->setPosition(kCX, 96);
    box->setFill({1, 1, 1, 1});
    box->setCornerRadius(6);
    box->setStroke(kKeyEdge, 2);
    shown_ = rt.newText(g, "", kCX, 96, Font::bold(), 18);
    shown_->setColor(kInk);
    feedback_ = rt.newText(g, "", kCX, 124, Font::regular(), 12);
    feedback_->setColor(kInk);
    // The check owns the group and the group's keys hold these listeners, so a strong pointer here
    // would be a cycle that keeps the check alive. The locked pointer also holds the check until
    // act returns, even when act closes it.
    std::weak_ptr<GrownUpCheck> weak = weak_from_this();
    auto key = [&](const std::string& label, float x, float y, float w,
                   std::function<void(GrownUpCheck&)> act) {
        auto b = make<RectShape>(g, w, 34.f);
        b->setPosition(x, y);
        b->setFill(kKey);
        b->setCornerRadius(9);
        b->setStroke(kKeyEdge, 2);
        b->setTapListener([weak, act](TapEvent&) {
            if (auto self = weak.lock()) act(*self);
            return true;
        });
        rt.newText(g, label, x, y, Font::bold(), 16)->setColor(kInk);
    };
    for (int i = 0; i < 10; ++i) {
        int digit = (i + 1) % 10;  // 1 to 9, then 0
        // Two rows of five, 52 apart and centred on kCX: digit 3 (i = 2) lands at kCX - 104 + 104,
        // and i = 9 gives digit 0 at the end of the lower row.
        float x = kCX - 104 + static_cast<float>(i % 5) * 52, y = i < 5 ? 158.f : 198.f;
        key(std::to_string(digit), x, y, 44, [digit](GrownUpCheck& c) { c.press(digit); });
    }
    key(tr("Cancel"), kCX, 250, 120, [](GrownUpCheck& c) { c.cancel(); });
    // Comes last, since it writes into question_ and shown_, which must exist by then.
    newSum();
}

void GrownUpCheck::newSum() {
    a_ = g_.random(6, 9);
    b_ = g_.random(4, 9);  // always two digits to type: 10 to 18
    typed_.clear();
    shown_->setText("");
    // TRANSLATORS: the sum on the grown-ups' number pad; {a} and {b} are numbers from 4 to 9.
    question_->setText(
        fill(tr("What is {a} + {b}?"), {{"a", std::to_string(a_)}, {"b", std::to_string(b_)}}));
}

void GrownUpCheck::press(int digit) {
    // Past this test typed_ holds digits only, so the stoi below cannot throw. Cancel and Escape
    // do not come through here and still work during a rest.
    if (resting_ || digit < 0 || digit > 9) return;
    typed_ += static_cast<char>('0' + digit);
    shown_->setText(typed_);
    if (typed_.size() < 2) return;
    if (std::stoi(typed_) == answer()) {
        // Copied to a local because close may destroy onPassed_ along with the check.
        auto passed = onPassed_;
        close();  // may free this check: nothing after it but the callback
        if (passed) passed();
        return;
    }
    // Misses 1 and 2 give a new sum at once; miss 3 falls through to the rest, with the count back
    // at 0 for the next three tries.
    if (++misses_ < kMissesBeforeRest) {
        feedback_->setText(tr("Not quite. Here is another one."));
        newSum();
        return;
    }
    misses_ = 0;
    resting_ = true;
    feedback_->setText(tr("Please wait a little, then try again."));
    newSum();
    std::weak_ptr<GrownUpCheck> weak = weak_from_this();
    rest_ = g_.rt.after(kRestMs, [weak] {
        if (auto self = weak.lock()) {
            self->resting_ = false;
            self->feedback_->setText("");
        }
    });
}

void GrownUpCheck::cancel() {
    close();
}

void GrownUpCheck::onKey(Key k) {
    if (k == Key::Escape) cancel();
}

void GrownUpCheck::close() {
    // Without a group the panel was never built, so there is nothing to close.
    if (!group_) return;
    group_->removeSelf();
    g_.rt.closeModal(this);
}

}  // namespace qv
