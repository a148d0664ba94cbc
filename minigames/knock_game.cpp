#include "minigames/knock_game.h"

#include "minigames/frame_tables.h"
#include "platform/i18n.h"

namespace qv {

KnockGame::KnockGame(AppGlobals& g)
    : MiniGame(g, frameTables::bird1(), frameTables::bird1Sequence(), true) {}

void KnockGame::setUp() {
    tapped_ = false;
    // TRANSLATORS: the bird game's instruction, read out by a grown-up or a big sister: short.
    static const char* const said[] = {
        N_("Tap the first bird in the row."), N_("Tap the second bird in the row."),
        N_("Tap the third bird in the row."), N_("Tap the fourth bird in the row."),
        N_("Tap the fifth bird in the row.")};
    showInstruction(birdSelected_ >= 1 && birdSelected_ <= 5 ? tr(said[birdSelected_ - 1]) : "", 30,
                    24);
    for (auto& b : spriteInstance_) {
        Sprite* raw = b.get();
        b->setTapListener([this, raw](TapEvent&) {
            birdTapped(raw);
            return true;
        });
    }
}

void KnockGame::birdTapped(Sprite* tapped) {
    if (tapped_) return;  // only the first tap of the visit counts
    tapped_ = true;
    auto b = spriteInstance_[static_cast<size_t>(tapped->id - 1)];
    play(b);
    if (b->id == birdSelected_) {
        gameWon();
        tween(b, b->x() + 20, -20, 3000);
    } else {
        gameLost();
        tween(b, b->x() + 20, 350, 3000);
    }
}

}  // namespace qv
