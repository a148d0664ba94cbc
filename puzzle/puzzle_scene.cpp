#include "puzzle/puzzle_scene.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "app/routes.h"
#include "platform/i18n.h"
#include "puzzle/error_pattern.h"
#include "screens/furniture.h"
#include "store/goals.h"

namespace qv {

namespace {
const Color kBlack{0, 0, 0, 1};
const Color kWrong{0, 1, 0, 1};
constexpr float kLineWidth = 3;
// The pen's point, marked for taps and keys, and the keyboard's focus around a point.
const Color kPen{0.95f, 0.45f, 0.05f, 0.75f};
const Color kFocus{0.1f, 0.35f, 0.95f, 1};
constexpr float kPenRadius = 14, kFocusSize = 32;
const char* const kHowNames[] = {"drag", "tap", "keyboard", "dwell", "scan"};
// High contrast: wrong lines a deep red (5.9:1 on the white board, 3.6:1 against the black
// lines) and dashed, which tells them apart without colour; close marks and the back button
// 30 units across instead of 20 (at least 12 mm on a 10-inch tablet, 59 CSS px on a 1366 x 768
// screen even under a browser's bars).
const Color kWrongHigh{0.8f, 0, 0, 1};
constexpr float kMarkSize = 20, kMarkSizeHigh = 30, kBackSize = 20, kBackSizeHigh = 30;
constexpr float kDash = 8, kDashGap = 5;
constexpr double kGoalReachedMs = 3000;  // a completion that met a goal stays this long
}  // namespace

void registerPuzzleScenes(AppGlobals& g) {
    for (const auto& k : g.kinds) {
        const PuzzleKind* kind = &k;
        g.rt.scenes().add(k.sceneName,
                          [&g, kind] { return std::make_unique<PuzzleScene>(g, g.db, *kind); });
    }
}

void PuzzleScene::create() {
    data_ = &kind_.data;
}

void PuzzleScene::show(ScenePhase phase) {
    if (phase == ScenePhase::Will) {
        build();
        return;
    }
    // The back button comes once the screen is up, below the trace so a stroke stays on top.
    const float backSize = highContrast_ ? kBackSizeHigh : kBackSize;
    // In a language written right to left it sits in the other corner, pointing the other way;
    // the board itself does not mirror.
    back_ = std::make_shared<ImageObj>(rightToLeft() ? "images/backRight.png" : "images/back.png",
                                       backSize, backSize);
    back_->setAnchor(0, 0);
    // Its corner as ever; the bigger one stands off the edges as far as it has grown.
    const float inset = highContrast_ ? 6 : 10;
    back_->setPosition(rightToLeft() ? AppGlobals::_W - inset - backSize : inset,
                       AppGlobals::_H - backSize - (highContrast_ ? 4 : 0));
    back_->setTapListener([this](TapEvent&) {
        onBackTapped();
        return true;
    });
    back_->tag = DisplayObject::kBackTag;
    // Just below the trace layer, wherever it is: the countdown bar may lie above it.
    const auto& kids = view().children();
    auto trace = std::find(kids.begin(), kids.end(), traceLayer_);
    view().insertAt(static_cast<size_t>(trace - kids.begin()), back_);
}

std::shared_ptr<LineShape> PuzzleScene::line(Group& layer, Vec2 a, Vec2 b, Color c, float width) {
    auto l = make<LineShape>(layer, a, b);
    l->setStroke(c, width);
    return l;
}

Vec2 PuzzleScene::at(int k, Side side) const {
    if (leftHand_) side = side == Side::Answer ? Side::Puzzle : Side::Answer;
    return pointCentre(kind_, k, side);
}

std::optional<int> PuzzleScene::pointAt(float x, float y) const {
    return hitPoint(kind_, leftHand_ ? x + kAnswerOffset : x, y);
}

void PuzzleScene::build() {
    Group& v = view();
    v.clear();
    wrongLineCount_ = 0;
    readNeeds();
    buildBoard(v);
    resetPlay();
    int n = g_.levelDiagram;
    if (data_ == nullptr || data_->size() != static_cast<size_t>(kind_.puzzles) || n < 1 ||
        n > kind_.puzzles) {
        // A refused puzzle set: show the empty grids and offer only the way back.
        std::cerr << kind_.label << ": puzzle " << n << " is not available\n";
        linesDefined_.clear();
        linesLayer_ = make<Group>(v);
        traceLayer_ = make<Group>(v);
        return;
    }
    linesDefined_ = (*data_)[static_cast<size_t>(n - 1)];
    createLevel();

    linesLayer_ = make<Group>(v);
    traceLayer_ = make<Group>(v);
    startPlay();
}

void PuzzleScene::readNeeds() {
    // The guest plays with the defaults and reads nothing.
    needs_ = g_.player == "guest" ? PlayerNeeds{} : store_.needs(g_.player);
    // Dwell and scan press as taps do.
    tapMode_ = needs_.drawing != "drag";
    leftHand_ = needs_.hand == "left";
    // Lines and points up to twice as wide; the spaces a touch must hit stay as they are.
    scale_ = needs_.size == "largest" ? 2.f : needs_.size == "larger" ? 1.5f : 1.f;
    highContrast_ = needs_.contrast == "high";
    lessMotion_ = rt().lessMotion();
    pen_ = focus_ = touchStart_ = 0;
    studySeconds_ = 0;
    studiedSeconds_ = -1;
    touchDrew_ = touchOnMark_ = false;
    penMark_.reset();
    focusMark_.reset();
    for (int& m : madeBy_) m = 0;
}

void PuzzleScene::buildBoard(Group& v) {
    backgrondTouched_ = make<RectShape>(v, AppGlobals::_HW, AppGlobals::_H);
    backgrondTouched_->setAnchor(0, 0);
    backgrondTouched_->setPosition(leftHand_ ? 0 : AppGlobals::_HW, 0);
    backgrondTouched_->setFill({1, 0, 0, 1});

    // What stays put while the child draws (the play board, both grids, the pattern) is one
    // picture for the renderer; it is drawn again only when the pattern is hidden or shown.
    staticLayer_ = make<Group>(v);
    staticLayer_->setCacheAsPicture(true);
    Group& still = *staticLayer_;
    if (highContrast_) {
        highContrastBoards(still);
    } else {
        auto bg = make<ImageObj>(still, "images/play.png",
                                 static_cast<float>(kind_.backgroundWidth), AppGlobals::_H);
        bg->setPosition(AppGlobals::_HW, AppGlobals::_HH);
    }
    const Color pointFill = highContrast_ ? kBlack : kind_.pointFill;

    circle_.clear();
    answerCircle_.clear();
    for (int k = 1; k <= kind_.pointCount(); ++k) {
        auto c = make<CircleShape>(still, kPointRadius * scale_);
        Vec2 p = at(k, Side::Puzzle);
        c->setPosition(p.x, p.y);
        c->setFill(pointFill);
        c->setVisible(!g_.outlineonoff);
        circle_.push_back(c);
    }
    for (int k = 1; k <= kind_.pointCount(); ++k) {
        auto c = make<CircleShape>(still, kPointRadius * scale_);
        Vec2 p = at(k, Side::Answer);
        c->setPosition(p.x, p.y);
        c->setFill(pointFill);
        answerCircle_.push_back(c);
    }
    if (kind_.style == Style::Boxes) {
        if (!g_.outlineonoff) createbox(Side::Puzzle);
        createbox(Side::Answer);
    }
}

void PuzzleScene::resetPlay() {
    trueLine_ = noOfLines_ = 0;
    falseLine_.clear();
    judged_.clear();
    matchedStartCircle_.clear();
    matchedEndCircle_.clear();
    linesMadeForCompate_.clear();
    trace_.reset();
    active_ = false;
    complete_ = false;
    left_ = false;
    inputOn_ = false;
}

void PuzzleScene::startPlay() {
    // The arrows are the grid's from the start (they wait for the study time to end).
    rt().setScreenKeys(this, [this](Key k) { onKey(k); });
    startedAt_ = rt().now();
    startedWall_ = g_.wallClockMs ? g_.wallClockMs() : 0;
    // A puzzle Next opens may be in visual memory (or not) by the child's path, whatever the
    // settings say; the choice is this puzzle's only.
    const int pathStudy = g_.pathStudySeconds;
    g_.pathStudySeconds = -1;
    const bool memory = pathStudy >= 0 ? pathStudy > 0 : !g_.memoryonoff;
    if (memory) {
        // A child's own study time, when set, over the path's or the settings' one.
        studySeconds_ = needs_.study > 0 ? needs_.study
                        : pathStudy > 0  ? pathStudy
                                         : g_.visualTimer;
        startCountdown();
        tmr_ = after(studySeconds_ * 1000.0, [this] { endStudy(); });
        if (needs_.ready) showReady();
    } else {
        startInput();
    }
    // Looks only at what strokes and taps change: the loop may sleep while the child thinks.
    frameTest_ = onFrameCheck([this] { gameCopleted(); });
}

void PuzzleScene::createbox(Side side) {
    for (const auto& e : kind_.boxedDesign)
        line(*staticLayer_, at(e.a, side), at(e.b, side), kBlack, 1);
}

void PuzzleScene::highContrastBoards(Group& still) {
    // White everywhere, each board framed in black around its grid, as far out as the picture's
    // boards are and never closer to the points than their size asks.
    auto white = make<RectShape>(still, AppGlobals::_W, AppGlobals::_H);
    white->setAnchor(0, 0);
    white->setFill({1, 1, 1, 1});
    const float margin = 8 + kPointRadius * scale_;
    for (Side side : {Side::Puzzle, Side::Answer}) {
        float lo = AppGlobals::_W, hi = 0;
        for (int k = 1; k <= kind_.pointCount(); ++k) {
            lo = std::min(lo, at(k, side).x);
            hi = std::max(hi, at(k, side).x);
        }
        const float half = lo < AppGlobals::_HW ? 0 : AppGlobals::_HW;
        const float x0 = std::max(half + 3, std::min(half + 16, lo - margin)),
                    x1 = std::min(half + AppGlobals::_HW - 3, std::max(half + 233, hi + margin));
        auto frame = make<RectShape>(still, x1 - x0, 266.f);
        frame->setAnchor(0, 0);
        frame->setPosition(x0, 23);
        frame->setFill({1, 1, 1, 1});
        frame->setStroke(kBlack, 3);
        frame->setCornerRadius(10);
    }
}

void PuzzleScene::endStudy() {
    if (tmr_ != 0) rt().cancel(tmr_);
    tmr_ = 0;
    hideReady();
    for (auto& l : linesMadeForCompate_) l->setVisible(false);
    // The time the pattern was there to study: all of it, or up to the child's "ready".
    studiedSeconds_ = (rt().now() - startedAt_) / 1000.0;
    stopCountdown();
    startInput();
}

void PuzzleScene::hideReady() {
    if (ready_.image) ready_.image->removeSelf();
    if (ready_.label) ready_.label->removeSelf();
    ready_ = {};
}

int PuzzleScene::studiedWhole() const {
    // Ended by the clock: the time set; by "ready": to the nearest second, at least one; not
    // ended (left while studying): the time set, as the play never got to the drawing.
    if (studiedSeconds_ < 0 || studiedSeconds_ >= studySeconds_) return studySeconds_;
    return std::max(1, static_cast<int>(std::lround(studiedSeconds_)));
}

void PuzzleScene::showReady() {
    // Under the answer board, where the drawing hand goes next, clear of the grid's points.
    const float x = (leftHand_ ? 0 : AppGlobals::_HW) + AppGlobals::_HW / 2,
                y = AppGlobals::_H - 15;
    ready_.image = furniture::image(view(), "images/button.png", 110, 28, x, y);
    ready_.image->setTapListener([this](TapEvent&) {
        if (tmr_ != 0) endStudy();
        return true;
    });
    // TRANSLATORS: a button the child taps when the pattern is learnt, to start drawing: about
    // 9 letters of room.
    ready_.label = rt().newText(view(), tr("ready"), x, y, Font::bold(), 14);
    ready_.label->setColor(furniture::kLabelColor);
    // A switch or the keyboard says it too: Space or Return while the pattern is studied.
    rt().setScreenKeys(this, [this](Key k) {
        if ((k == Key::Space || k == Key::Return) && tmr_ != 0) endStudy();
    });
}

void PuzzleScene::createLevel() {
    for (const auto& s : linesDefined_)
        linesMadeForCompate_.push_back(line(*staticLayer_, at(s.a, Side::Puzzle),
                                            at(s.b, Side::Puzzle), kBlack, kLineWidth * scale_));
}

void PuzzleScene::startInput() {
    inputOn_ = true;
    backgrondTouched_->setTouchListener([this](TouchEvent& e) { return onAnswerTouch(e); });
    // The keyboard picks points whatever the way of drawing.
    rt().setScreenKeys(this, [this](Key k) { onKey(k); });
    // Dwell and scan reach the answer points as they do controls: each the square a touch
    // must land in.
    rt().setScreenSpots(this, [this] {
        std::vector<Box> spots;
        for (int k = 1; k <= kind_.pointCount(); ++k) {
            Vec2 p = at(k, Side::Answer);
            spots.push_back(
                {p.x - kHitTolerance, p.y - kHitTolerance, 2 * kHitTolerance, 2 * kHitTolerance});
        }
        return spots;
    });
}

void PuzzleScene::stopInput() {
    inputOn_ = false;
    backgrondTouched_->setTouchListener(nullptr);
    if (rt().hasFocus()) rt().setFocus(nullptr);
    active_ = false;
    rt().clearScreenKeys(this);
    rt().clearScreenSpots(this);
    setPen(0);
    if (focusMark_) focusMark_->removeSelf();
    focusMark_.reset();
}

void PuzzleScene::clearTrace() {
    if (trace_) trace_->removeSelf();
    trace_.reset();
}

bool PuzzleScene::onAnswerTouch(TouchEvent& e) {
    switch (e.phase) {
        case Phase::Began: {
            rt().setFocus(backgrondTouched_.get(), e.id);
            clearTrace();
            auto k = pointAt(e.x, e.y);
            touchStart_ = k.value_or(0);
            touchDrew_ = false;
            // A close mark sits on a point: its tap removes the line and picks nothing.
            touchOnMark_ = tapMode_ && onMark(e.x, e.y);
            active_ = k.has_value();
            if (active_) {
                startCircle_ = *k;
                tracePos_ = pointCentre(kind_, *k, Side::Answer);
            }
            break;
        }
        case Phase::Moved: {
            if (!active_) break;
            if (!trace_) {
                trace_ = line(*traceLayer_, tracePos_, {e.x, e.y}, kBlack, kLineWidth * scale_);
            } else {
                trace_->append({e.x, e.y});
            }
            tracePos_ = {e.x, e.y};
            auto k = pointAt(e.x, e.y);
            if (!k) break;
            clearTrace();
            endCircle_ = *k;
            if (*k == startCircle_) break;
            int a = startCircle_;
            startCircle_ = *k;
            touchDrew_ = true;
            judge(a, *k, kDrag);
            break;
        }
        case Phase::Ended:
        case Phase::Cancelled:
            if (tapMode_ && e.phase == Phase::Ended && !touchOnMark_) {
                // A drag lifts the pen; a touch that stays on its point (or off the grid) is a
                // tap; one that slid off its point into the gaps does nothing.
                int end = pointAt(e.x, e.y).value_or(0);
                if (touchDrew_)
                    setPen(0);
                else if (end == touchStart_)
                    pick(end, rt().pressBy() == PressBy::Dwell  ? kDwell
                              : rt().pressBy() == PressBy::Scan ? kScan
                                                                : kTap);
            }
            clearTrace();
            rt().setFocus(nullptr, e.id);
            active_ = false;
            break;
    }
    return true;
}

bool PuzzleScene::onMark(float x, float y) const {
    for (const auto& w : falseLine_) {
        const float half = w.mark->width() / 2;
        if (std::abs(x - w.mark->x()) < half && std::abs(y - w.mark->y()) < half) return true;
    }
    return false;
}

std::shared_ptr<DisplayObject> PuzzleScene::dashed(LineShape& whole) {
    // The line as dashes in a group of its own, in place of the solid line.
    auto dashes = std::make_shared<Group>();
    const Vec2 a = whole.points().front(), b = whole.points().back();
    // The gaps grow with the line's width, which its round ends take out of them.
    const float w = whole.strokeWidth(), dash = kDash, want = kDashGap + w;
    const float len = std::hypot(b.x - a.x, b.y - a.y);
    const int n = std::max(1, static_cast<int>(std::round((len + want) / (dash + want))));
    // Dashes at both ends, the gaps shared out evenly between them.
    const float gap = n > 1 ? (len - n * dash) / static_cast<float>(n - 1) : 0;
    for (int i = 0; i < n; ++i) {
        const float t0 = n > 1 ? i * (dash + gap) / len : 0, t1 = n > 1 ? t0 + dash / len : 1;
        auto d = make<LineShape>(*dashes, Vec2{a.x + (b.x - a.x) * t0, a.y + (b.y - a.y) * t0},
                                 Vec2{a.x + (b.x - a.x) * t1, a.y + (b.y - a.y) * t1});
        d->setStroke(whole.stroke(), w);
    }
    dashes->tag = "dashed";
    const auto& kids = linesLayer_->children();
    auto it =
        std::find_if(kids.begin(), kids.end(), [&](const ObjPtr& o) { return o.get() == &whole; });
    linesLayer_->insertAt(static_cast<size_t>(it - kids.begin()), dashes);
    whole.removeSelf();
    return dashes;
}

void PuzzleScene::setPen(int k) {
    pen_ = k;
    if (k == 0) {
        if (penMark_) penMark_->removeSelf();
        penMark_.reset();
        return;
    }
    if (!penMark_) {
        penMark_ = make<CircleShape>(*traceLayer_, kPenRadius + kPointRadius * (scale_ - 1));
        penMark_->setFill(kPen);
    }
    Vec2 p = at(k, Side::Answer);
    penMark_->setPosition(p.x, p.y);
}

void PuzzleScene::pick(int k, How how) {
    if (k == 0 || k == pen_) {
        setPen(0);
        return;
    }
    int a = pen_;
    setPen(k);  // the pen moves on, as a stroke chains
    if (a != 0) judge(a, k, how);
}

void PuzzleScene::showFocus() {
    if (!focusMark_) {
        // A square frame around the point, open in the middle so the point shows.
        focusMark_ = make<Group>(*traceLayer_);
        const float size = kFocusSize + 2 * kPointRadius * (scale_ - 1), h = size / 2, t = 3,
                    w = size + t;
        const float bars[][4] = {{0, -h, w, t}, {0, h, w, t}, {-h, 0, t, w}, {h, 0, t, w}};
        for (const auto& b : bars) {
            auto r = make<RectShape>(*focusMark_, b[2], b[3]);
            r->setPosition(b[0], b[1]);
            r->setFill(kFocus);
        }
    }
    Vec2 p = at(focus_, Side::Answer);
    focusMark_->setPosition(p.x, p.y);
}

void PuzzleScene::onKey(Key k) {
    if (!inputOn_) return;
    const int n = kind_.pointsPerRow, rows = kind_.pointCount() / n;
    if (focus_ == 0) {
        // The first key shows where the focus is (the top-left point) and does nothing more.
        focus_ = 1;
        showFocus();
        return;
    }
    int r = (focus_ - 1) / n, c = (focus_ - 1) % n;
    switch (k) {
        case Key::Left:
            c = std::max(0, c - 1);
            break;
        case Key::Right:
            c = std::min(n - 1, c + 1);
            break;
        case Key::Up:
            r = std::max(0, r - 1);
            break;
        case Key::Down:
            r = std::min(rows - 1, r + 1);
            break;
        case Key::Space:
        case Key::Return:
            pick(focus_, kKeyboard);
            return;
        default:
            return;
    }
    focus_ = r * n + c + 1;
    showFocus();
}

void PuzzleScene::judge(int a, int b, How how) {
    Segment s{a, b};
    judged_.push_back(s);  // closing a wrong line again does not take it out of the play
    bool inPuzzle = false;
    for (const auto& d : linesDefined_) inPuzzle |= d.same(s);
    bool matched = false;
    for (size_t i = 0; i < matchedStartCircle_.size(); ++i)
        matched |= s.same({matchedStartCircle_[i], matchedEndCircle_[i]});
    if (inPuzzle && matched) return;  // a repeat leaves nothing behind
    ++madeBy_[how];
    auto made = line(*linesLayer_, at(a, Side::Answer), at(b, Side::Answer),
                     inPuzzle ? kBlack : kWrong, kLineWidth * scale_);
    std::shared_ptr<DisplayObject> finalLine = made;
    if (inPuzzle) {
        matchedStartCircle_.push_back(a);
        matchedEndCircle_.push_back(b);
        ++trueLine_;
        ++noOfLines_;
        return;
    }
    ++noOfLines_;
    ++wrongLineCount_;
    if (highContrast_) {
        made->setStroke(kWrongHigh, kLineWidth * scale_ * 1.5f);
        finalLine = dashed(*made);
    }
    const float markSize = highContrast_ ? kMarkSizeHigh : kMarkSize;
    auto mark = make<ImageObj>(*linesLayer_, "close.png", markSize, markSize);
    Vec2 p = at(a, Side::Answer);
    mark->setPosition(p.x, p.y);
    ImageObj* raw = mark.get();
    mark->setTapListener([this, raw](TapEvent&) {
        closeWrongLine(raw);
        return true;
    });
    falseLine_.push_back({finalLine, mark});
}

void PuzzleScene::closeWrongLine(ImageObj* mark) {
    for (auto it = falseLine_.begin(); it != falseLine_.end(); ++it) {
        if (it->mark.get() != mark) continue;
        WrongLine w = *it;
        falseLine_.erase(it);
        w.line->removeSelf();
        w.mark->removeSelf();
        --noOfLines_;
        return;
    }
}

void PuzzleScene::gameCopleted() {
    if (static_cast<int>(linesDefined_.size()) != trueLine_ || noOfLines_ != trueLine_ ||
        linesDefined_.empty())
        return;
    rt().cancel(frameTest_);
    frameTest_ = 0;
    stopInput();
    clearTrace();
    complete_ = true;
    if (!g_.soundonoff) g_.audio().play(g_.winSound, 3, 0);
    celebrate();
    bool goalMet = false;
    if (g_.player != "guest") {
        // The play and the points it earned are written together, added to the stored score
        // when they land (the file may be busy just now, even for reading).
        PlayRecord done = record("completed");
        store_.addCompletion(done, 10 - wrongLineCount_);
        afterPlayRecorded(g_);
        goalMet = !goalsMetBy(store_, done).empty();
    }
    if (goalMet) showGoalReached();
    if (studySeconds_ > 0)
        for (auto& l : linesMadeForCompate_) l->setVisible(true);
    double tmChange = studySeconds_ > 0 ? 2000 : kind_.plainDelay;
    // Long enough to see the goal's star come down and rest.
    if (goalMet) tmChange = std::max(tmChange, kGoalReachedMs);
    after(tmChange, [this] { completionStep(); });
}

void PuzzleScene::completionStep() {
    report(g_, name(), Happened::FinishedPuzzle);
}

void PuzzleScene::onBackTapped() {
    // Once complete, the completion step is already on its way out: one scene change, not two.
    if (complete_ || left_) return;
    leave();
    report(g_, name(), Happened::Back);
}

void PuzzleScene::leave() {
    if (complete_ || left_) return;  // a play is recorded once
    left_ = true;
    rt().cancel(frameTest_);
    frameTest_ = 0;
    stopInput();
    stopCountdown();
    if (tmr_ != 0) rt().cancel(tmr_);
    tmr_ = 0;
    hideReady();
    if (g_.player != "guest" && !linesDefined_.empty()) {
        store_.recordPlay(record("left"));
        afterPlayRecorded(g_);
    }
}

PlayRecord PuzzleScene::record(const std::string& result) {
    PlayRecord p;
    p.player = g_.player;
    p.kind = kind_.label;
    p.puzzle = g_.levelDiagram;
    p.started = isoUtc(startedWall_);
    p.ended = isoUtc(g_.wallClockMs ? g_.wallClockMs() : 0);
    p.seconds = (rt().now() - startedAt_) / 1000.0;
    p.correctLines = trueLine_;
    p.wrongLines = wrongLineCount_;
    p.memorySeconds = studySeconds_ > 0 ? studiedWhole() : 0;
    p.outline = !g_.outlineonoff;
    p.result = result;
    ErrorCounts e = classifyPlay(linesDefined_, judged_, kind_.pointsPerRow);
    PlayMistakes m;
    m.wrong = e.wrong;
    m.slanted = e.slanted;
    // A completed puzzle has every line drawn; only a left one can miss some.
    m.missing = e.missing;
    p.mistakes = m;
    // The way most lines were made; a tie goes to the less demanding way (scan, keyboard,
    // dwell, tap, then drag), and a play with no line to the way the child was set to draw.
    int best = needs_.drawing == "scan"    ? kScan
               : needs_.drawing == "dwell" ? kDwell
               : tapMode_                  ? kTap
                                           : kDrag;
    if (madeBy_[kDrag] + madeBy_[kTap] + madeBy_[kKeyboard] + madeBy_[kDwell] + madeBy_[kScan] >
        0) {
        best = kScan;
        for (int h : {kKeyboard, kDwell, kTap, kDrag})
            if (madeBy_[h] > madeBy_[best]) best = h;
    }
    p.drawnBy = kHowNames[best];
    p.hand = needs_.hand;
    p.size = needs_.size;
    p.contrast = needs_.contrast;
    p.motion = lessMotion_ ? "less" : "normal";
    return p;
}

void PuzzleScene::celebrate() {
    // Stars fly out from the middle of the answer board to a ring around it, well within the
    // shortest completion delay.
    constexpr int kStars = 10;
    constexpr double kBurstMs = 400;
    const Vec2 c{(leftHand_ ? 0 : AppGlobals::_HW) + AppGlobals::_HW / 2, AppGlobals::_HH};
    for (int i = 0; i < kStars; ++i) {
        float a = 6.2831853f * static_cast<float>(i) / kStars + 0.3f;
        float r = i % 2 == 0 ? 95.f : 70.f, size = i % 2 == 0 ? 34.f : 24.f;
        auto star = make<ImageObj>(view(), "images/star.png", size, size);
        star->setPosition(c.x, c.y);
        star->tag = "celebration";
        const float x = c.x + r * std::cos(a), y = c.y + r * std::sin(a) * 0.9f;
        if (lessMotion_)
            star->setPosition(x, y);  // the ring of stars, still: seen without the flight
        else
            tween(star, x, y, kBurstMs);
    }
}

void PuzzleScene::showGoalReached() {
    // A ribbon over the pattern's board, away from the stars: a big star and two words, sliding
    // gently down into place.
    const float x = (leftHand_ ? AppGlobals::_HW : 0) + AppGlobals::_HW / 2, y = 36;
    auto ribbon = make<Group>(view());
    ribbon->tag = "goal reached";
    ribbon->setPosition(x, -40);
    auto board = make<ImageObj>(*ribbon, "images/board.png", 196, 52);
    board->setPosition(0, 0);
    auto star = make<ImageObj>(*ribbon, "images/star.png", 40, 40);
    star->setPosition(-68, 0);
    // TRANSLATORS: on a ribbon over the puzzle when a goal an adult set is met; about 14
    // letters (a longer one is made smaller to fit).
    const char* said = tr("Goal reached!");
    float size = 17;
    while (size > 10 && rt().text().measure(Font::bold(), size, said).w > 132) size -= 0.5f;
    auto words = rt().newText(*ribbon, said, 18, 0, Font::bold(), size);
    words->setColor({0.11f, 0.21f, 0.34f, 1});
    tween(ribbon, x, y, 600);
}

void PuzzleScene::startCountdown() {
    // Under the pattern, on the puzzle side: full at the start, gone when drawing begins.
    constexpr float kWidth = AppGlobals::_HW - 62, kY = AppGlobals::_H - 10;  // clear of back
    const float kLeft = leftHand_ ? AppGlobals::_HW + 42 : 42;
    countdownTrack_ = make<RectShape>(view(), kWidth, 8.f);
    countdownTrack_->setAnchor(0, 0.5f);
    countdownTrack_->setPosition(kLeft, kY);
    countdownTrack_->setFill({1, 1, 1, 0.6f});
    countdownTrack_->setCornerRadius(4);
    countdown_ = make<RectShape>(view(), kWidth, 8.f);
    countdown_->setAnchor(0, 0.5f);
    countdown_->setPosition(kLeft, kY);
    countdown_->setFill({0.95f, 0.55f, 0.15f, 1});
    countdown_->setCornerRadius(4);
    const double start = rt().now(), total = studySeconds_ * 1000.0;
    countdownFn_ = onFrame([this, start, total] {
        double left = std::max(0.0, 1 - (rt().now() - start) / total);
        countdown_->setSize(kWidth * static_cast<float>(left), 8);
    });
}

void PuzzleScene::stopCountdown() {
    rt().cancel(countdownFn_);
    countdownFn_ = 0;
    if (countdown_) countdown_->removeSelf();
    if (countdownTrack_) countdownTrack_->removeSelf();
}

}  // namespace qv
