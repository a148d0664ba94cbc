/*
 * Runs one visit of the cage game. Set-up moves the chosen bird out of the row into a cage, and
 * both cross the screen in step while the bird's old place stays as the gap. The first tap stops
 * the bird's crossing and judges its x: near the gap it flies home and wins, elsewhere it drops on
 * the wire and loses. With no tap, the end of the crossing loses.
 */
#include "minigames/cage_game.h"

#include "minigames/frame_tables.h"
#include "platform/i18n.h"

namespace qv {

namespace {
// Where a knocked-off bird flies, by its id.
const Vec2 flyingDirection[] = {{-20, -10}, {80, -10}, {160, -10}, {320, -10}, {500, -10}};
constexpr double kCrossMs = 7000, kFlightMs = 3000;
}  // namespace

CageGame::CageGame(AppGlobals& g)
    : MiniGame(g, frameTables::bird1(), frameTables::bird1Sequence(), true) {}

void CageGame::setUp() {
    cageSound_ = g_.audio().loadStream(g_.resource("sounds/cage.wav"));
    sounds_.push_back(cageSound_);
    tapped_ = false;
    caged_ = spriteInstance_[static_cast<size_t>(birdSelected_ - 1)];
    // The gap is where the bird stood, so its place must be read before the bird is moved to the
    // cage.
    selectedX_ = caged_->x();
    selectedY_ = caged_->y();
    caged_->setPosition(550, 50);

    cageGroup_ = make<Group>(*visit_);
    cage_ = make<ImageObj>(*cageGroup_, "cage.png", 60.f, 90.f);
    cage_->setPosition(550, 50);
    cageGroup_->insert(caged_);

    showInstruction(tr("Tap the cage when it is over the gap in the wire to release the bird."),
                    AppGlobals::_H - 30, 12);

    // The cage slides on to the far edge whatever happens, even after the game is left; it
    // stops there, off screen.
    auto cage = cage_;
    // The callback holds this cage itself, because cage_ may already point to the next visit's
    // cage when the slide ends.
    Scene::tween(cage_, -50, 50, kCrossMs, [cage] { cage->removeSelf(); });
    birdTween_ = tween(caged_, -50, 50, kCrossMs, [this] {
        caged_->removeSelf();
        gameLost();  // the time limit ran out
    });
    cage_->setTapListener([this](TapEvent&) {
        onCageTapped();
        return true;
    });
}

void CageGame::onCageTapped() {
    if (tapped_) return;  // only the first tap counts
    tapped_ = true;
    if (!g_.soundonoff) g_.audio().play(cageSound_, 2, 0);
    // Left running, the crossing would end by removing the bird and calling gameLost() during its
    // flight.
    rt().cancel(birdTween_);
    play(caged_);
    float x = caged_->x();
    // Both ends are excluded: bird 3 stood at x 240, so a tap wins between 200 and 280.
    if (selectedX_ - 40 < x && x < selectedX_ + 40) {
        tween(caged_, selectedX_, selectedY_, kFlightMs, [this] {
            caged_->pause();
            gameWon();
        });
        return;
    }
    tween(caged_, x, 130, kFlightMs, [this, x] {
        caged_->pause();
        knockOff(x);
        gameLost();
    });
}

void CageGame::knockOff(float landingX) {
    for (int j = 1; j <= 5; ++j) {
        if (j == birdSelected_) continue;
        float bx = 80.f * static_cast<float>(j);
        // Neighbouring ranges overlap, so one landing can knock off two birds: x 120 lies in 30 to
        // 130 (bird 1) and in 110 to 210 (bird 2).
        if (!(bx - 50 < landingX && landingX < bx + 50)) continue;
        auto b = spriteInstance_[static_cast<size_t>(j - 1)];
        play(b);
        const Vec2& to = flyingDirection[j - 1];
        tween(b, to.x, to.y, kFlightMs, [b] { b->removeSelf(); });
    }
}

}  // namespace qv
