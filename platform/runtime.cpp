/*
 * Runs the game on a virtual clock: frame() moves now_ on and works through due timers, tweens,
 * sprites and per-frame listeners, while touches, wheel moves, keys and text come in through their
 * own calls. Both paths run callbacks inside handler(), which counts nesting in depth_; scene
 * changes asked for meanwhile are queued and applied when the outermost handler returns. Timers,
 * tweens and listeners hold their owner weakly, so letting a scene's life_ go ends them all. stir_
 * counts events that may change state, and wakeAt() uses it with the pending work to say how long
 * the backend may sleep.
 */
#include "platform/runtime.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <iostream>
#include <limits>

#include "platform/access.h"

namespace qv {

// life_ goes along as the owner. rt_ is set only after the factory returns, so this and its
// siblings work from create() on, not in a scene's constructor.
Handle Scene::after(double ms, std::function<void()> fn) {
    return rt_->after(ms, std::move(fn), life_);
}

Handle Scene::tween(const ObjPtr& obj, float toX, float toY, double ms,
                    std::function<void()> done) {
    return rt_->tween(obj, toX, toY, ms, std::move(done), life_);
}

Handle Scene::onFrame(std::function<void()> fn) {
    return rt_->onFrame(std::move(fn), life_);
}

Handle Scene::onFrameCheck(std::function<void()> fn) {
    return rt_->onFrameCheck(std::move(fn), life_);
}

void SceneManager::add(const std::string& name, Factory f) {
    factories_[name] = std::move(f);
}

// Inside a handler the flush returns at once and the change stays queued; the guard in
// Runtime::handler flushes again when depth_ falls to 0.
void SceneManager::gotoScene(const std::string& name) {
    pending_.emplace_back(true, name);
    flush();
}

void SceneManager::removeScene(const std::string& name) {
    pending_.emplace_back(false, name);
    flush();
}

Scene* SceneManager::get(const std::string& name) const {
    auto it = live_.find(name);
    return it == live_.end() ? nullptr : it->second.get();
}

void SceneManager::flush() {
    // Never re-entrant: a change asked for inside a handler waits for that handler to return.
    if (flushing_ || rt_.depth_ > 0) return;
    flushing_ = true;
    // With depth_ held above 0, handlers run by the scenes' own calls never reach 0 and so never
    // flush. What they queue is picked up by the loop below.
    rt_.depth_++;
    waiting_ = false;
    while (!pending_.empty()) {
        auto [isGoto, name] = pending_.front();
        // Going to the current scene does nothing, so it need not be ready. A change that has to
        // wait stays at the front, which keeps the order of those behind it.
        if (isGoto && ready_ && name != current_ && !ready_(name)) {
            waiting_ = true;
            break;
        }
        // Taken off before it is applied, since the scene's handlers may append to pending_; name
        // is a copy and outlives the entry.
        pending_.erase(pending_.begin());
        if (isGoto)
            applyGoto(name);
        else
            applyRemove(name);
    }
    rt_.depth_--;
    flushing_ = false;
}

// Going from A to B runs A hide Will, B show Will, the swap of views, A hide Did, B show Did.
// current_ changes between the two phases, so Will still sees A as current and Did sees B. A stays
// in live_ and is not created again on the next visit.
void SceneManager::applyGoto(const std::string& name) {
    if (name == current_) return;
    auto f = factories_.find(name);
    if (f == factories_.end()) {
        // Every route names a registered scene; a wrong name is a mistake in the game's code.
        std::cerr << "scene not found: " << name << "\n";
        assert(!"scene not found");
        return;
    }
    Scene* next = get(name);
    if (next == nullptr) {
        auto made = f->second();
        // The runtime, the name and the place in live_ come before create(), so that create() can
        // start timers and get() already finds the scene.
        made->rt_ = &rt_;
        made->name_ = name;
        next = made.get();
        live_[name] = std::move(made);
        next->create();
    }
    // Null when no live scene is current, as on the first entry or after the current one was
    // removed.
    Scene* prev = get(current_);
    if (prev != nullptr) prev->hide(ScenePhase::Will);
    next->show(ScenePhase::Will);
    if (prev != nullptr) prev->view_->removeSelf();
    rt_.scenesLayer().insert(next->view_);
    current_ = name;
    visited_.push_back(name);
    if (prev != nullptr) prev->hide(ScenePhase::Did);
    next->show(ScenePhase::Did);
    if (onEntered) onEntered();
}

void SceneManager::applyRemove(const std::string& name) {
    auto it = live_.find(name);
    if (it == live_.end()) return;
    // Out of live_ before its handlers run, so get() no longer finds it; s keeps it alive to the
    // end of this function. Removing the current scene leaves none shown until the next goto.
    std::unique_ptr<Scene> s = std::move(it->second);
    live_.erase(it);
    if (current_ == name) {
        s->hide(ScenePhase::Will);
        s->hide(ScenePhase::Did);
        current_.clear();
    }
    s->destroy();
    s->view_->removeSelf();
    s->life_.reset();  // its timers, tweens and frame listeners die here
}

Runtime::Runtime(TextMeasurer& text, Audio& audio)
    : text_(text),
      audio_(audio),
      scenes_(*this),
      stage_(std::make_shared<Group>()),
      scenesLayer_(std::make_shared<Group>()),
      overlay_(std::make_shared<Group>()),
      access_(std::make_unique<AccessState>()) {
    // Order matters: the later child is drawn above and hitTest asks it first, so the overlay
    // covers the scenes for the eye and for touches alike.
    stage_->insert(scenesLayer_);
    stage_->insert(overlay_);
}

void SceneManager::clear() {
    pending_.clear();
    waiting_ = false;
    live_.clear();
    current_.clear();
}

// Scenes go first: their members may still talk to the timers and tweens. An alert left open
// goes with the runtime.
Runtime::~Runtime() {
    scenes_.clear();
    modal_.reset();
    overlay_->clear();
}

bool Runtime::busy() const {
    return wakeAt() != std::numeric_limits<double>::infinity();
}

// Returning now_ means the next frame has work. Paused tweens, entries whose owner is gone and
// checks that have seen the latest stir_ ask for nothing. With only timers due at 500 and 800 it
// is at most 500, less if the access layer wants an earlier frame.
double Runtime::wakeAt() const {
    if (scenes_.waiting()) return now_;  // asks again each frame whether the scene can come
    for (const auto& [_, tw] : tweens_)
        if (tw.pausedAt < 0 && alive(tw.owner, tw.owned)) return now_;
    if (!sprites_.empty()) return now_;
    for (const auto& [_, f] : frameFns_)
        if (alive(f.owner, f.owned) && (!f.check || f.seen != stir_)) return now_;
    double due = std::numeric_limits<double>::infinity();
    for (const auto& [_, tm] : timers_)
        if (alive(tm.owner, tm.owned)) due = std::min(due, tm.due);
    return std::min(due, accessWakeAt());
}

// Unlike onScreen, this ignores visibility: a hidden sprite still in the tree keeps playing.
bool Runtime::inStage(const DisplayObject* o) const {
    for (; o != nullptr; o = o->parent())
        if (o == stage_.get()) return true;
    return false;
}

void Runtime::advance(double ms) {
    double target = now_ + ms;
    // Frame k falls at k * kFrameMs; the small slack absorbs rounding of that product.
    while (true) {
        // Multiplied from the frame count rather than summed, so rounding does not pile up. From
        // 0, advance(100) runs frames at about 33.3, 66.7 and 100; advance(50) runs only the first
        // and leaves the clock at 50.
        double next = static_cast<double>(frames_ + 1) * kFrameMs;
        if (next > target + 1e-6) break;
        frame(next);
    }
    now_ = std::max(now_, target);
}

void Runtime::frame(double t) {
    now_ = std::max(now_, t);
    ++frames_;
    // Must come before the handler below, inside which flush() would return at once.
    if (scenes_.waiting()) scenes_.flush();
    // The whole frame is one handler, so a scene change asked for by a timer applies only after
    // the last listener has run.
    handler([&] {
        // Timers in due order; one may cancel another.
        auto& due = dueScratch_;
        due.clear();
        // Timers of a finished owner go at once, so that they keep nothing awake.
        std::erase_if(timers_,
                      [](const auto& kv) { return !alive(kv.second.owner, kv.second.owned); });
        // Handles are gathered first because callbacks add and cancel timers. One added by a
        // callback waits for the next frame, even with a delay of 0.
        for (auto& [h, tm] : timers_)
            if (tm.due <= now_ + 1e-6) due.emplace_back(tm.due, h);
        // Timers due at the same time run in the order they were made, as handles only grow.
        std::sort(due.begin(), due.end());
        for (size_t i = 0; i < due.size(); ++i) {
            Handle h = due[i].second;
            auto it = timers_.find(h);
            if (it == timers_.end()) continue;
            // Moved out and erased before it runs: within its own callback the timer is no longer
            // pending, and cancelling it does nothing.
            Timer tm = std::move(it->second);
            timers_.erase(it);
            // An earlier callback in this loop may have let the owner go since the sweep above.
            if (!alive(tm.owner, tm.owned)) continue;
            ++stir_;
            handler(tm.fn);
        }
        // Tweens.
        auto& ids = idScratch_;
        ids.clear();
        // A tween started by a done callback is not in this list and first moves in the next
        // frame.
        for (auto& [h, _] : tweens_) ids.push_back(h);
        for (size_t i = 0; i < ids.size(); ++i) {
            Handle h = ids[i];
            auto it = tweens_.find(h);
            if (it == tweens_.end()) continue;
            Tween& tw = it->second;
            if (!alive(tw.owner, tw.owned)) {
                tweens_.erase(it);
                continue;
            }
            if (tw.pausedAt >= 0) continue;
            ++stir_;
            // The share of the way done. With start 1000, ms 200 and now 1050, f is 0.25, and x
            // going from 10 to 50 stands at 20. A length of 0 or less finishes in the first frame.
            double f = tw.ms <= 0 ? 1.0 : std::min(1.0, (now_ - tw.start) / tw.ms);
            // An object that is gone does not end its tween: it runs its time and still calls
            // done.
            if (auto o = tw.obj.lock())
                o->setPosition(static_cast<float>(tw.x0 + (tw.x1 - tw.x0) * f),
                               static_cast<float>(tw.y0 + (tw.y1 - tw.y0) * f));
            if (f >= 1.0) {
                // tw refers into the map, so done is moved out before the entry is erased. Erasing
                // first also lets done start a new tween with the old one no longer pending.
                auto done = std::move(tw.done);
                tweens_.erase(it);
                if (done) handler(done);
            }
        }
        // Sprites; one taken off the stage stops, as nobody can see it move.
        std::erase_if(sprites_, [&](const std::weak_ptr<Sprite>& w) {
            auto s = w.lock();
            if (!s || !s->playing()) return true;
            if (!inStage(s.get())) {
                s->pause();
                return true;
            }
            ++stir_;
            s->update(now_);
            return !s->playing();
        });
        // Per-frame listeners.
        ids.clear();
        for (auto& [h, _] : frameFns_) ids.push_back(h);
        for (size_t i = 0; i < ids.size(); ++i) {
            auto it = frameFns_.find(ids[i]);
            if (it == frameFns_.end()) continue;
            if (!alive(it->second.owner, it->second.owned)) {
                frameFns_.erase(it);
                continue;
            }
            // Keep the listener alive while it runs: it may cancel itself. A check has seen all
            // that came before it; anything else may change what a check looks at.
            std::shared_ptr<std::function<void()>> fn = it->second.fn;
            // A check whose seen equals stir_ asks for no frame; the next input, say, raises stir_
            // from 7 to 8 and it wants one again. seen is set before the call, so input delivered
            // from within the check still counts as new.
            if (it->second.check)
                it->second.seen = stir_;
            else
                ++stir_;
            handler(*fn);
        }
        accessFrame();
    });
}

// The owner is stored weakly, and a weak pointer that never had an owner looks just like an
// expired one; owned tells them apart. Without an owner the timer lives until it fires or is
// cancelled.
Handle Runtime::after(double ms, std::function<void()> fn, Lifetime owner) {
    Handle h = next_++;
    timers_[h] = Timer{now_ + ms, std::move(fn), owner, owner != nullptr};
    return h;
}

// obj must not be null: the start is read here, not at the first frame. When two tweens move the
// same object, the one made later writes last in each frame and wins.
Handle Runtime::tween(const ObjPtr& obj, float toX, float toY, double ms,
                      std::function<void()> done, Lifetime owner) {
    Handle h = next_++;
    tweens_[h] = Tween{obj,   obj->x(),        obj->y(), toX, toY, now_, ms, -1, std::move(done),
                       owner, owner != nullptr};
    return h;
}

Handle Runtime::onFrame(std::function<void()> fn, Lifetime owner) {
    Handle h = next_++;
    frameFns_[h] =
        FrameFn{std::make_shared<std::function<void()>>(std::move(fn)), owner, owner != nullptr};
    return h;
}

Handle Runtime::onFrameCheck(std::function<void()> fn, Lifetime owner) {
    Handle h = onFrame(std::move(fn), std::move(owner));
    FrameFn& f = frameFns_[h];
    f.check = true;
    // Any value other than stir_ would do; at 0 the unsigned subtraction wraps to the largest
    // value, which still differs.
    f.seen = stir_ - 1;  // it runs at least once
    return h;
}

// One counter numbers all three kinds, so at most one map holds h. A cancelled tween does not call
// done.
void Runtime::cancel(Handle h) {
    timers_.erase(h);
    tweens_.erase(h);
    frameFns_.erase(h);
}

void Runtime::pause(Handle h) {
    auto it = tweens_.find(h);
    if (it != tweens_.end() && it->second.pausedAt < 0) it->second.pausedAt = now_;
}

void Runtime::resume(Handle h) {
    auto it = tweens_.find(h);
    if (it == tweens_.end() || it->second.pausedAt < 0) return;
    // The start moves on by the length of the pause. Started at 1000, paused at 1050 and resumed
    // at 1300, it becomes 1250, so 50 ms have still passed and the object does not jump.
    it->second.start += now_ - it->second.pausedAt;
    it->second.pausedAt = -1;
}

bool Runtime::pending(Handle h) const {
    return timers_.count(h) > 0 || tweens_.count(h) > 0;
}

// The list holds the sprite weakly and does not keep it alive. It has to be on the stage by the
// next frame, or that frame pauses and drops it.
void Runtime::play(const std::shared_ptr<Sprite>& s) {
    s->play(now_);
    sprites_.push_back(s);
}

std::shared_ptr<TextObj> Runtime::newText(Group& parent, const std::string& s, float x, float y,
                                          Font font, float size) {
    auto t = std::make_shared<TextObj>(text_, s, std::move(font), size);
    t->setPosition(x, y);
    parent.insert(t);
    return t;
}

// The sink is borrowed: whoever set it must pass null before it goes away, since text and keys are
// sent through the bare pointer.
void Runtime::setTextInput(TextInputSink* sink) {
    textSink_ = sink;
    updateTextInput();
}

// Speaks to the backend only on a change: an alert over a field being edited reports false and its
// closing true, while swapping one sink for another reports nothing. typing_ is set before the
// call, so a nested call compares with the new state.
void Runtime::updateTextInput() {
    bool want = textSink_ != nullptr && !modal_;
    if (want == typing_) return;
    typing_ = want;
    if (onTextInputChanged) onTextInputChanged(want);
}

void Runtime::openModal(std::shared_ptr<Modal> m) {
    modal_ = std::move(m);
    updateTextInput();
}

void Runtime::closeModal(const Modal* m) {
    // A late close from a modal already replaced must not shut the newer one.
    if (!modal_ || modal_.get() != m) return;
    auto keep = std::move(modal_);  // freed once this returns, not while it may be running
    modal_.reset();
    updateTextInput();
}

void Runtime::textInput(const std::string& utf8) {
    ++stir_;
    handler([&] {
        if (textSink_ != nullptr && !modal_) textSink_->onText(utf8);
    });
}

// The access layer has first choice, and each key goes to one taker at most. Tab and BackTab end
// here even when it declines them, and Escape without a modal is spent on the back control even if
// there is none.
void Runtime::keyInput(Key k) {
    ++stir_;
    handler([&] {
        if (accessKey(k)) return;
        if (k == Key::Tab || k == Key::BackTab) return;
        if (modal_) {
            auto m = modal_;  // the key may close it
            m->onKey(k);
        } else if (k == Key::Escape) {
            pressBack();
        } else if (textSink_ != nullptr) {
            textSink_->onKey(k);
        } else if (screenKeys_) {
            auto f = screenKeys_;  // the key may take them away
            f(k);
        }
    });
    accessAfterInput();
}

void Runtime::setScreenKeys(const void* owner, std::function<void(Key)> onKey) {
    screenKeysOwner_ = owner;
    screenKeys_ = std::move(onKey);
}

// The owner is only compared, never followed. If one screen sets its keys and a second then
// replaces them, a late clear from the first changes nothing.
void Runtime::clearScreenKeys(const void* owner) {
    if (owner != screenKeysOwner_) return;
    screenKeysOwner_ = nullptr;
    screenKeys_ = nullptr;
}

namespace {
// A point in a group's coordinates, in stage coordinates.
Vec2 toStage(const Group* g, float x, float y) {
    // Each step up scales, then shifts: x 10 in a group at 100 with scale 2 becomes 120. The
    // root's own position is left out, as it is in hitTest.
    for (; g != nullptr && g->parent() != nullptr; g = g->parent()) {
        x = g->x() + x * g->xScale();
        y = g->y() + y * g->yScale();
    }
    return {x, y};
}

// Walks in drawing order, so the last object found lies on top. Groups are searched but never
// taken themselves, and a hidden group hides all it holds.
void collectTagged(const Group& g, const std::string& tag, std::vector<ObjPtr>& out) {
    for (const auto& c : g.children()) {
        if (!c->visible()) continue;
        if (c->kind() == DisplayObject::Kind::Group)
            collectTagged(static_cast<const Group&>(*c), tag, out);
        else if (c->tag == tag && c->tapListener())
            out.push_back(c);
    }
}
}  // namespace

void Runtime::pressBack() {
    std::vector<ObjPtr> backs;
    collectTagged(*stage_, DisplayObject::kBackTag, backs);
    if (backs.empty()) return;
    const ObjPtr& back = backs.back();  // the one drawn on top
    // Bounds are in the parent's coordinates, so the middle is carried up from the parent, not
    // from the object itself.
    Box b = back->bounds();
    Vec2 p = toStage(back->parent(), b.x + b.w / 2, b.y + b.h / 2);
    // Only what a tap there would reach: a layer over the screen blocks the key too.
    std::vector<ObjPtr> hits;
    hitTest(*stage_, p.x, p.y, Listen::Tap, hits);
    if (hits.empty() || hits.front() != back) return;
    TapEvent ev{p.x, p.y, back.get()};
    auto l = back->tapListener();
    handler([&] { return l(ev); });
}

void Runtime::wheel(float x, float y, float dx, float dy) {
    ++stir_;
    handler([&] {
        std::vector<ObjPtr> hits;
        hitTest(*stage_, x, y, Listen::Wheel, hits);
        WheelEvent ev{x, y, dx, dy, nullptr};
        // Topmost first, until a listener returns true. hits owns its objects, so one removed by
        // an earlier listener still exists here but is passed over.
        for (auto& o : hits) {
            if (!onScreen(o.get())) continue;
            ev.target = o.get();
            auto l = o->wheelListener();
            if (l && handler([&] { return l(ev); })) break;
        }
    });
}

bool Runtime::onScreen(const DisplayObject* o) const {
    for (; o != nullptr; o = o->parent()) {
        if (!o->visible()) return false;
        if (o == stage_.get()) return true;
    }
    return false;
}

// x and y are in g's own coordinates, as its clip is. Children are walked last to first because
// later ones are drawn above.
void Runtime::hitTest(Group& g, float x, float y, Listen kind, std::vector<ObjPtr>& out) {
    if (g.clip() && !g.clip()->contains(x, y)) return;
    const auto kids = g.children();  // a snapshot: listeners may change the tree later
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        const ObjPtr& c = *it;
        if (!c->visible()) continue;
        if (c->kind() == DisplayObject::Kind::Group) {
            // The reverse of toStage: 120 in the parent is 10 in a group at 100 with scale 2.
            float lx = (x - c->x()) / c->xScale(), ly = (y - c->y()) / c->yScale();
            hitTest(static_cast<Group&>(*c), lx, ly, kind, out);
            continue;
        }
        bool listens = kind == Listen::Tap     ? static_cast<bool>(c->tapListener())
                       : kind == Listen::Touch ? static_cast<bool>(c->touchListener())
                                               : static_cast<bool>(c->wheelListener());
        if (listens && c->bounds().contains(x, y)) out.push_back(c);
    }
}

// Looks at neither visibility nor whether the object is on the stage at all; a tap at the end of a
// touch checks onScreen as well.
bool containsOnStage(const DisplayObject& o, float x, float y) {
    std::vector<const Group*> chain;
    for (const Group* g = o.parent(); g != nullptr; g = g->parent()) chain.push_back(g);
    // From the root down: each group's clip is in its own coordinates.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const Group* g = *it;
        if (g->parent() != nullptr) {
            x = (x - g->x()) / g->xScale();
            y = (y - g->y()) / g->yScale();
        }
        if (g->clip() && !g->clip()->contains(x, y)) return false;
    }
    return o.bounds().contains(x, y);
}

Vec2 stagePosition(const DisplayObject& o) {
    float x = o.x(), y = o.y();
    for (const Group* g = o.parent(); g != nullptr && g->parent() != nullptr; g = g->parent()) {
        x = g->x() + x * g->xScale();
        y = g->y() + y * g->yScale();
    }
    return {x, y};
}

// Takes effect only between a touch's start and its end; for an unknown id it does nothing. The
// focus is weak, so if the object dies, later events go back to whatever lies under the finger.
void Runtime::setFocus(DisplayObject* obj, int id) {
    auto it = touches_.find(id);
    if (it == touches_.end()) return;
    if (obj == nullptr)
        it->second.focus.reset();
    else
        it->second.focus = obj->weak_from_this();
}

bool Runtime::hasFocus(int id) const {
    auto it = touches_.find(id);
    return it != touches_.end() && !it->second.focus.expired();
}

// Two separate routes: touch listeners hear each phase, and at the end a tap goes to an object
// that was under the finger from the start. Holding the focus does not stop the tap.
void Runtime::touch(Phase phase, float x, float y, int id) {
    ++stir_;
    handler([&] {
        if (accessTouch(phase, x, y, id)) return;
        if (phase == Phase::Began) {
            TouchState st;
            st.xStart = x;
            st.yStart = y;
            std::vector<ObjPtr> taps;
            // Tap candidates are fixed here, topmost first; an object that comes under the finger
            // later cannot be tapped by this touch.
            hitTest(*stage_, x, y, Listen::Tap, taps);
            for (auto& t : taps) st.tapCandidates.push_back(t);
            touches_[id] = std::move(st);
        }
        auto sit = touches_.find(id);
        if (sit == touches_.end()) return;  // moves of a touch we never saw begin
        TouchEvent ev{phase, x, y, sit->second.xStart, sit->second.yStart, id, nullptr};

        // The focused object hears the event wherever the finger is, and nothing else does, even
        // when it has no touch listener.
        if (auto focus = sit->second.focus.lock()) {
            ev.target = focus.get();
            if (focus->touchListener()) {
                auto l = focus->touchListener();  // copy: the listener may replace itself
                handler([&] { return l(ev); });
            }
        } else {
            std::vector<ObjPtr> hits;
            hitTest(*stage_, x, y, Listen::Touch, hits);
            for (auto& o : hits) {
                if (!onScreen(o.get())) continue;  // removed by an earlier listener
                ev.target = o.get();
                auto l = o->touchListener();
                if (l && handler([&] { return l(ev); })) break;
            }
        }

        // Looked up afresh: a listener may have delivered touches itself, and the old iterator
        // could point to an erased entry.
        sit = touches_.find(id);
        if (sit == touches_.end()) return;
        auto& cands = sit->second.tapCandidates;
        if (phase == Phase::Moved) {
            // Leaving an object ends its chance of a tap.
            std::erase_if(cands, [&](const std::weak_ptr<DisplayObject>& w) {
                auto o = w.lock();
                // An object dropped here is not put back if the finger returns to it.
                if (!o || !o->parent()) return true;
                return !containsOnStage(*o, x, y);
            });
        }
        if (phase == Phase::Ended) {
            // A copy, because a tap listener may begin or end touches and so change the stored
            // list.
            auto list = cands;
            for (auto& w : list) {
                auto o = w.lock();
                if (!o || !onScreen(o.get()) || !containsOnStage(*o, x, y)) continue;
                TapEvent tev{x, y, o.get()};
                auto l = o->tapListener();
                if (l && handler([&] { return l(tev); })) break;
            }
        }
        // A cancelled touch ends here without a tap.
        if (phase == Phase::Ended || phase == Phase::Cancelled) touches_.erase(id);
    });
    accessAfterInput();
}

}  // namespace qv
