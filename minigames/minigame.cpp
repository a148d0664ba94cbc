#include "minigames/minigame.h"

#include "app/routes.h"
#include "minigames/cage_game.h"
#include "minigames/frame_tables.h"
#include "minigames/knock_game.h"
#include "minigames/worm_game.h"
#include "platform/i18n.h"

namespace qv {

void registerMiniGames(AppGlobals& g) {
    auto& s = g.rt.scenes();
    s.add(scene::cageGame, [&g] { return std::make_unique<CageGame>(g); });
    s.add(scene::wormGame, [&g] { return std::make_unique<WormGame>(g); });
    s.add(scene::knockGame, [&g] { return std::make_unique<KnockGame>(g); });
}

std::string MiniGame::ordinal(int n) {
    static const char* const words[] = {"first", "second", "third", "fourth", "fifth"};
    return n >= 1 && n <= 5 ? words[n - 1] : "";
}

Sprite* MiniGame::bird(int i) const {
    if (i < 1 || i > static_cast<int>(spriteInstance_.size())) return nullptr;
    auto& s = spriteInstance_[static_cast<size_t>(i - 1)];
    return s && !s->removed() ? s.get() : nullptr;
}

void MiniGame::create() {
    auto bg = make<ImageObj>(view(), "bg.png", kContentWidth, kContentHeight);
    bg->setAnchor(0, 0);
    bg->setPosition(0, 0);
}

void MiniGame::show(ScenePhase phase) {
    if (phase != ScenePhase::Will) return;
    // A fresh visit: whatever the last one left behind goes.
    if (visit_) visit_->removeSelf();
    visit_ = make<Group>(view());
    visitLife_ = std::make_shared<int>(0);
    result_ = Result::None;
    text_.reset();
    tmr_ = 0;

    background_ = g_.audio().loadStream(g_.resource("sounds/background.wav"));
    sounds_ = {background_};
    if (!g_.soundonoff) g_.audio().play(background_, 1, -1);

    static const float yPos[] = {120, 130, 145};
    spriteInstance_.clear();
    for (int i = 1; i <= 5; ++i) {
        auto s = make<Sprite>(*visit_, birdSheet_, birdSequence_);
        float y = randomHeights_ ? yPos[g_.random(1, 3) - 1] : 130.f;
        s->setPosition(80.f * static_cast<float>(i), y);
        s->setScale(0.7f, 0.7f);
        s->id = i;
        spriteInstance_.push_back(s);
    }
    birdSelected_ = g_.random(1, 5);
    setUp();
}

namespace {
void pauseSprites(Group& g) {
    for (auto& c : g.children()) {
        if (c->kind() == DisplayObject::Kind::Sprite) static_cast<Sprite&>(*c).pause();
        if (c->kind() == DisplayObject::Kind::Group) pauseSprites(static_cast<Group&>(*c));
    }
}
}  // namespace

void MiniGame::hide(ScenePhase phase) {
    if (phase != ScenePhase::Will) return;
    // The visit is over: its timers and tweens die and its animations stop, so that nothing of
    // it can act later or keep the game awake (the cage's own slide is the scene's, not the
    // visit's).
    visitLife_.reset();
    if (visit_) pauseSprites(*visit_);
    g_.audio().stopAll();
    for (SoundId s : sounds_) g_.audio().release(s);
    sounds_.clear();
    if (textBird_) textBird_->removeSelf();
    textBird_.reset();
}

std::shared_ptr<TextObj> MiniGame::showInstruction(const std::string& text, float y, float size) {
    textBird_ = rt().newText(*visit_, text, AppGlobals::_W / 2, y, Font::bold(), size);
    textBird_->setColor({0, 0, 0, 1});
    // The longest instruction is wider than the screen in this typeface: shrink it to fit.
    const float room = AppGlobals::_W - 20;
    if (textBird_->width() > room)
        textBird_->setScale(room / textBird_->width(), room / textBird_->width());
    return textBird_;
}

void MiniGame::gameWon() {
    if (decided()) return;
    result_ = Result::Won;
    tmr_ = after(2000, [this] { lostCall(); });
    showBanner(true);
}

void MiniGame::gameLost() {
    if (decided()) return;
    result_ = Result::Lost;
    tmr_ = after(4000, [this] { lostCall(); });
    showBanner(false);
}

void MiniGame::showBanner(bool won) {
    // TRANSLATORS: cheers after a bird game, in big letters across the screen: short.
    static const char* const wonText[] = {N_(" YAY!"), N_(" NICE JOB!"), N_(" YOU DID IT!")};
    static const char* const lostText[] = {N_("OH DEAR!"), N_("OOPS!")};
    std::string t = tr(won ? wonText[g_.random(1, 3) - 1] : lostText[g_.random(1, 2) - 1]);
    text_ = rt().newText(*visit_, t, 240, 180, Font::named("appleberry"), 34);
    text_->setColor({0, 0.4f, 0, 1});
}

void MiniGame::lostCall() {
    for (auto& s : spriteInstance_)
        if (s) s->removeSelf();
    if (text_) text_->removeSelf();
    report(g_, name(), Happened::GameEnded);
}

}  // namespace qv
