#include "minigames/worm_game.h"

#include "minigames/frame_tables.h"
#include "platform/i18n.h"

namespace qv {

WormGame::WormGame(AppGlobals& g)
    : MiniGame(g, frameTables::warmfeed(), frameTables::warmfeedSequence(), false) {}

void WormGame::setUp() {
    // TRANSLATORS: the bird game's instruction, on one line across the top: short.
    static const char* const said[] = {N_("Feed the worm to the first bird in the row."),
                                       N_("Feed the worm to the second bird in the row."),
                                       N_("Feed the worm to the third bird in the row."),
                                       N_("Feed the worm to the fourth bird in the row."),
                                       N_("Feed the worm to the fifth bird in the row.")};
    showInstruction(birdSelected_ >= 1 && birdSelected_ <= 5 ? tr(said[birdSelected_ - 1]) : "", 30,
                    24);
    isFocus_ = false;
    warmAnim_ = make<Sprite>(*visit_, frameTables::warm(), frameTables::warmSequence());
    warmAnim_->setPosition(400, 270);
    warmAnim_->setScale(0.5f, 0.7f);
    play(warmAnim_);
    crawl_ = tween(warmAnim_, -50, 270, 13000, [this] { warmTransitionEnd(); });
    warmAnim_->setTouchListener([this](TouchEvent& e) { return onWormTouch(e); });
}

void WormGame::warmTransitionEnd() {
    warmAnim_->removeSelf();
    gameLost();  // the time limit ran out
}

bool WormGame::onWormTouch(TouchEvent& e) {
    if (decided()) return true;
    switch (e.phase) {
        case Phase::Began:
            // Picked up: the crawl and its time limit stop for the rest of the visit.
            rt().pause(crawl_);
            warmAnim_->pause();
            rt().setFocus(warmAnim_.get(), e.id);
            isFocus_ = true;
            break;
        case Phase::Moved:
            if (isFocus_) warmAnim_->setPosition(e.x, e.y);
            break;
        case Phase::Ended:
        case Phase::Cancelled: {
            if (!isFocus_) break;
            rt().setFocus(nullptr, e.id);
            isFocus_ = false;
            float x = warmAnim_->x(), y = warmAnim_->y();
            for (int i = 1; i <= 5; ++i) {
                Sprite* b = bird(i);
                if (b == nullptr) continue;
                // Lower edges excluded, upper edges included: neighbouring boxes never overlap.
                if (b->x() - 40 < x && x <= b->x() + 40 && b->y() - 40 < y && y <= b->y() + 40) {
                    warmAnim_->removeSelf();
                    play(spriteInstance_[static_cast<size_t>(i - 1)]);
                    if (i == birdSelected_)
                        gameWon();
                    else
                        gameLost();
                    break;
                }
            }
            break;  // nowhere near a bird: the worm rests where it was let go
        }
    }
    return true;
}

}  // namespace qv
