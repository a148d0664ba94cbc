#include "screens/progress_scene.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "platform/widgets.h"
#include "puzzle/child_path.h"
#include "screens/furniture.h"
#include "store/goals.h"

namespace qv {

namespace {
const Color kInk = furniture::kLabelColor;
const Color kMuted{0.45f, 0.47f, 0.52f, 1};
const Color kTrack{0.88f, 0.85f, 0.78f, 1};
const Color kDone{0.36f, 0.77f, 0.42f, 1};
const Color kDay{0.23f, 0.53f, 1.0f, 1};
const Color kMemory{0.95f, 0.55f, 0.15f, 1};

std::shared_ptr<RectShape> box(Group& g, float x, float y, float w, float h, Color c,
                               float radius = 0) {
    auto r = make<RectShape>(g, std::max(w, 0.f), std::max(h, 0.f));
    r->setAnchor(0, 0);
    r->setPosition(x, y);
    r->setFill(c);
    if (radius > 0) r->setCornerRadius(std::min(radius, std::min(w, h) / 2));
    return r;
}
}  // namespace

void ProgressScene::create() {
    Group& v = view();
    furniture::background(v);
    furniture::titleCloud(v, rt(), "Progress");
    // The board and everything on it are one picture for the renderer until another player is
    // chosen: the charts stay put.
    panel_ = make<Group>(v);
    panel_->setCacheAsPicture(true);
    furniture::board(*panel_, "images/leaderboard.png", 444, 214, 250, 170);
    furniture::backArrow(v, rt(), furniture::Corner::BottomLeft,
                         [this] { rt().scenes().gotoScene(scene::leaderboard); });
    // The player being looked at, chosen with the arrows on either side.
    furniture::image(v, "images/leftArrow.png", 26, 26, 28, 38)->setTapListener([this](TapEvent&) {
        onPreviousTapped();
        return true;
    });
    furniture::image(v, "images/rightArrow.png", 26, 26, 262, 38)
        ->setTapListener([this](TapEvent&) {
            onNextTapped();
            return true;
        });
    name_ = rt().newText(v, "", 145, 38, Font::bold(), 15);
    name_->setColor(kInk);
    // The child's practice path: when Next steps up and down, set by the adult for this child.
    pathTitle_ = label(v, "Next steps up at", 150, 300, 10, false, 0);
    upMark_ = label(v, "", 0, 300, 10, true, 0);
    downMark_ = label(v, "", 0, 300, 10, true, 0);
    for (bool up : {true, false}) {
        auto& mark = up ? upMark_ : downMark_;
        mark->setColor(kDay);
        mark->setTapListener([this, up](TapEvent&) {
            onPathMarkTapped(up);
            return true;
        });
    }
    // The child's goals, on a screen of their own: here how many are met.
    goals_ = label(v, "", 466, 287, 10, true, 1);  // clear of the flowers below
    goals_->setColor(kDay);
    goals_->setTapListener([this](TapEvent&) {
        if (player_.empty()) return true;
        g_.goalsFor = player_;
        rt().scenes().gotoScene(scene::goals);
        return true;
    });
    toggle_ = label(v, "Show mistakes", 236, 250, 9, true, 1);
    toggle_->setColor(kDay);
    toggle_->setTapListener([this](TapEvent&) {
        mistakesShown_ = !mistakesShown_;
        showPlayer(index_);
        return true;
    });
}

void ProgressScene::show(ScenePhase phase) {
    if (phase != ScenePhase::Will) return;
    // Each name once, in stored order (a name may be stored twice); a long list stays quick.
    players_.clear();
    std::unordered_set<std::string> seen;
    for (auto& n : g_.db.listPlayers())
        if (seen.insert(n).second) players_.push_back(n);
    // Start with the player of this session when there is one, or, back from their goals, with
    // the child the adult was looking at.
    auto at =
        std::find(players_.begin(), players_.end(), g_.goalsFor.empty() ? g_.player : g_.goalsFor);
    g_.goalsFor.clear();
    showPlayer(at == players_.end() ? 0 : static_cast<size_t>(at - players_.begin()));
}

void ProgressScene::onPreviousTapped() {
    if (players_.empty()) return;
    showPlayer((index_ + players_.size() - 1) % players_.size());
}

void ProgressScene::onNextTapped() {
    if (players_.empty()) return;
    showPlayer((index_ + 1) % players_.size());
}

void ProgressScene::showPath() {
    const bool any = !player_.empty();
    for (auto* t : {pathTitle_.get(), upMark_.get(), downMark_.get()}) t->setVisible(any);
    if (!any) return;
    ChildPath p = loadChildPath(g_.db, player_);
    pathTitle_->setText("Next steps up at");
    upMark_->setText(percentText(p.rule.upAt));
    downMark_->setText(percentText(p.rule.downAt));
    // "Next steps up at 85 %, down at 40 %": the marks are the tappable parts.
    float x = pathTitle_->x() + pathTitle_->width() + 4;
    upMark_->setPosition(x, 300);
    x += upMark_->width() + 1;
    if (!downLabel_) downLabel_ = label(view(), ", down at", 0, 300, 10, false, 0);
    downLabel_->setPosition(x, 300);
    x += downLabel_->width() + 4;
    downMark_->setPosition(x, 300);
}

void ProgressScene::showGoals() {
    goals_->setVisible(!player_.empty());
    if (player_.empty()) return;
    auto goals = g_.db.goals(player_);
    size_t met = 0;
    for (const auto& goal : goals) met += goalProgress(g_.db, goal).metAt ? 1 : 0;
    goals_->setText(goals.empty() ? "Goals: none set"
                                  : "Goals: " + std::to_string(met) + " of " +
                                        std::to_string(goals.size()) + " met");
}

void ProgressScene::onPathMarkTapped(bool up) {
    if (player_.empty()) return;
    ChildPath p = loadChildPath(g_.db, player_);
    // Whole fives, each mark round its own range, the step-down mark always under the step-up.
    auto pct = [](double f) { return static_cast<int>(std::lround(f * 100)); };
    int u = pct(p.rule.upAt), d = pct(p.rule.downAt);
    if (up) {
        u = u >= 100 ? 60 : (u / 5 + 1) * 5;
        if (u <= d) u = (d / 5 + 1) * 5;
    } else {
        d = d >= 60 ? 10 : (d / 5 + 1) * 5;
        if (d >= u) d = 10;
    }
    p.rule.upAt = u / 100.0;
    p.rule.downAt = d / 100.0;
    saveChildPath(g_.db, player_, p);
    showPath();
}

std::shared_ptr<TextObj> ProgressScene::label(Group& g, const std::string& s, float x, float y,
                                              float size, bool bold, float anchorX) {
    auto t = rt().newText(g, s, x, y, bold ? Font::bold() : Font::regular(), size);
    t->setAnchor(anchorX, 0.5f);
    t->setColor(kInk);
    return t;
}

void ProgressScene::showPlayer(size_t index) {
    index_ = index;
    player_ = players_.empty() ? std::string() : players_[index];
    name_->setText(players_.empty() ? "No players yet"
                                    : ellipsize(rt().text(), Font::bold(), 15, player_, 200));
    std::vector<std::string> kinds;
    for (const auto& k : g_.kinds) kinds.push_back(k.label);
    summary_ = summarize(player_.empty() ? std::vector<PlayRecord>{} : g_.db.plays(player_), kinds,
                         g_.wallClockMs ? g_.wallClockMs() : 0);
    showPath();
    showGoals();
    if (content_) content_->removeSelf();
    content_ = make<Group>(*panel_);
    drawKinds(*content_);
    drawDays(*content_);
    drawMemory(*content_);
}

// Left: a bar per kind, filled by the share of its 40 puzzles completed; the count and the
// median times beside it; what the times mean below.
void ProgressScene::drawKinds(Group& g) {
    float y = 108;
    // Rows close up a little when more kinds than five share the column.
    const float pitch =
        std::min(23.f, 115.f / static_cast<float>(std::max<size_t>(1, summary_.kinds.size())));
    // The switch between the puzzles done and the mistakes, under the rows (kept outside the
    // rows, which its tap draws again).
    toggle_->setText(mistakesShown_ ? "Show times" : "Show mistakes");
    toggle_->setPosition(236, y + pitch * static_cast<float>(summary_.kinds.size()) - 2);
    if (mistakesShown_) {
        drawMistakes(g, y, pitch);
        return;
    }
    label(g, "Puzzles done", 48, 86, 12, true);
    label(g, "median time", 236, 88, 8, false, 1)->setColor(kMuted);
    for (const auto& k : summary_.kinds) {
        label(g, k.kind, 48, y, 10);
        const float x0 = 92, w = 40;
        box(g, x0, y - 5, w, 10, kTrack, 5);
        float f = static_cast<float>(k.completed) / kPuzzlesPerKind;
        if (k.completed > 0) box(g, x0, y - 5, std::max(10.f, w * f), 10, kDone, 5);
        label(g, std::to_string(k.completed) + "/" + std::to_string(kPuzzlesPerKind), 136, y, 9);
        label(g, k.medianSeconds ? durationText(*k.medianSeconds) : "-", 236,
              k.medianDrawingSeconds ? y - 4 : y, 9, false, 1);
        if (k.medianDrawingSeconds)
            label(g, "drawing " + durationText(*k.medianDrawingSeconds), 236, y + 6, 7, false, 1)
                ->setColor(kMuted);
        y += pitch;
    }
    label(g,
          std::to_string(summary_.plays) + (summary_.plays == 1 ? " play" : " plays") + " recorded",
          48, y - 2, 9)
        ->setColor(kMuted);
    // What the figures mean, for the adult reading them.
    const char* notes[] = {"Time: from the puzzle's appearing, study time",
                           "included. Drawing: after the study time only.",
                           "Accuracy: correct lines among all lines drawn."};
    for (const char* n : notes) {
        y += 9;
        label(g, n, 48, y, 7)->setColor(kMuted);
    }
}

void ProgressScene::drawMistakes(Group& g, float y, float pitch) {
    label(g, "Mistakes", 48, 86, 12, true);
    label(g, "the most frequent, of every play", 236, 88, 8, false, 1)->setColor(kMuted);
    for (const auto& k : summary_.kinds) {
        label(g, k.kind, 48, y - 3, 9, true);
        auto said = mistakeSentences(k.mistakes);
        std::string what = said.empty() ? (k.mistakePlays > 0 ? "no wrong lines" : "-") : said[0];
        label(g, ellipsize(rt().text(), Font::regular(), 7, what, 188), 48, y + 6, 7)
            ->setColor(kMuted);
        y += pitch;
    }
    label(g,
          std::to_string(summary_.plays) + (summary_.plays == 1 ? " play" : " plays") + " recorded",
          48, y - 2, 9)
        ->setColor(kMuted);
    const char* notes[] = {"Each wrong line counts once, as the first kind",
                           "of mistake it fits. Plays recorded before",
                           "mistakes were counted are left out."};
    for (const char* n : notes) {
        y += 9;
        label(g, n, 48, y, 7)->setColor(kMuted);
    }
}

// Top right: a column a day for the last four weeks, as high as that day's accuracy, a dot where
// nothing was played; under it a grey strip as high as that day's number of plays, so that a
// day of one play does not look like a day of fifty.
void ProgressScene::drawDays(Group& g) {
    label(g, "Accuracy, last 4 weeks", 256, 86, 12, true);
    int most = 0;
    for (const auto& d : summary_.days) most = std::max(most, d.lines.plays);
    label(g,
          most > 0 ? "grey: plays a day (most " + std::to_string(most) + ")"
                   : "correct lines among all lines drawn",
          258, 99, 7)
        ->setColor(kMuted);
    const float x0 = 258, base = 142, h = 34, step = 7, strip = 8;
    box(g, x0, base, step * kDays, 1, kTrack);
    for (size_t i = 0; i < summary_.days.size(); ++i) {
        float x = x0 + step * static_cast<float>(i);
        const LineCount& l = summary_.days[i].lines;
        if (auto a = l.accuracy()) {
            float bh = std::max(2.f, h * static_cast<float>(*a));
            box(g, x, base - bh, step - 2, bh, kDay);
        } else {
            box(g, x + 1.5f, base - 2, 2, 2, kTrack);
        }
        if (l.plays > 0)
            box(g, x, base + 2, step - 2,
                std::max(1.5f, strip * static_cast<float>(l.plays) / static_cast<float>(most)),
                kMuted);
    }
    label(g, "4 weeks ago", x0, base + 17, 8)->setColor(kMuted);
    label(g, "today", x0 + step * kDays - 2, base + 17, 8, false, 1)->setColor(kMuted);
    // Days are the reader's local days; say in which zone.
    label(g, zoneText(g_.wallClockMs ? g_.wallClockMs() : 0), x0 + step * kDays / 2, base + 17, 7,
          false, 0.5f)
        ->setColor(kMuted);
    auto a = summary_.recent.accuracy();
    label(g,
          a ? percentText(*a) + " of " + std::to_string(summary_.recent.drawn) + " lines right"
            : "No puzzles in these weeks",
          x0, base + 30, 10);
}

// Bottom right: visual-memory plays of the same weeks, a column per study time.
void ProgressScene::drawMemory(Group& g) {
    label(g, "Visual memory", 256, 190, 12, true);
    bool any = false;
    for (const auto& m : summary_.memory) any |= m.lines.drawn > 0;
    if (!any) {
        label(g, "No visual-memory plays in these weeks", 258, 216, 10)->setColor(kMuted);
        return;
    }
    const float base = 248, h = 32;
    float x = 262;
    for (const auto& m : summary_.memory) {
        if (auto a = m.lines.accuracy()) {
            float bh = std::max(2.f, h * static_cast<float>(*a));
            box(g, x, base - bh, 18, bh, kMemory, 3);
            label(g, percentText(*a), x + 9, base - bh - 7, 8, false, 0.5f);
        } else {
            box(g, x, base - 1, 18, 1, kTrack);
        }
        label(g, std::to_string(m.seconds) + " s", x + 9, base + 8, 8, false, 0.5f)
            ->setColor(kMuted);
        x += 38;
    }
}

}  // namespace qv
