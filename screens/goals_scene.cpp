#include "screens/goals_scene.h"

#include <algorithm>

#include "app/routes.h"
#include "platform/widgets.h"
#include "puzzle/child_path.h"
#include "screens/furniture.h"
#include "store/goals.h"
#include "store/progress.h"

namespace qv {

namespace {
const Color kInk = furniture::kLabelColor;
const Color kMuted{0.45f, 0.47f, 0.52f, 1};
const Color kTap{0.23f, 0.53f, 1.0f, 1};
const Color kMet{0.16f, 0.55f, 0.25f, 1};
constexpr float kRowTop = 94, kRowPitch = 27, kLeft = 48, kRight = 452, kPathY = 287;
}  // namespace

void GoalsScene::show(ScenePhase phase) {
    if (phase != ScenePhase::Will) return;
    who_ = g_.goalsFor;
    build();
}

std::shared_ptr<TextObj> GoalsScene::text(const std::string& s, float x, float y, float size,
                                          bool bold, Color c, float anchorX) {
    auto t = rt().newText(view(), s, x, y, bold ? Font::bold() : Font::regular(), size);
    t->setAnchor(anchorX, 0.5f);
    t->setColor(c);
    return t;
}

float GoalsScene::words(const std::string& s, float x, float y, float size) {
    auto t = text(s, x, y, size, false, kInk);
    return x + t->width() + 3;
}

std::shared_ptr<TextObj> GoalsScene::value(const std::string& s, float x, float y, float size,
                                           std::function<void()> onTap) {
    auto t = text(s, x, y, size, true, kTap);
    t->setTapListener([onTap](TapEvent&) {
        onTap();
        return true;
    });
    return t;
}

const TextObj* GoalsScene::part(size_t goal, Part p) const {
    if (goal >= parts_.size()) return nullptr;
    return parts_[goal][static_cast<size_t>(p)].get();
}

void GoalsScene::build() {
    Group& v = view();
    v.clear();
    parts_.clear();
    add_.reset();
    memoryTime_.reset();
    memoryLevel_.reset();
    furniture::background(v);
    furniture::titleCloud(v, rt(), "Goals");
    furniture::board(v, "images/leaderboard.png", 444, 214, 250, 170);
    furniture::backArrow(v, rt(), furniture::Corner::BottomLeft,
                         [this] { report(g_, name(), Happened::Back); });
    const std::string& who = who_;
    auto name = rt().newText(
        v, who.empty() ? "No players yet" : ellipsize(rt().text(), Font::bold(), 15, who, 200), 145,
        38, Font::bold(), 15);
    name->setColor(kInk);
    if (who.empty()) return;

    goals_ = store_.goals(who);
    for (size_t i = 0; i < goals_.size() && i < static_cast<size_t>(kGoalsPerChild); ++i) {
        const Goal& goal = goals_[i];
        const float y = kRowTop + kRowPitch * static_cast<float>(i);
        std::vector<std::shared_ptr<TextObj>> row;
        float x = words("Accuracy of", kLeft, y, 11);
        row.push_back(value(std::to_string(goal.accuracy) + " %", x, y, 11,
                            [this, i] { change(i, Part::Accuracy); }));
        x = words("on", x + row.back()->width() + 3, y, 11);
        row.push_back(value(goal.kind, x, y, 11, [this, i] { change(i, Part::Kind); }));
        x = words("puzzles,", x + row.back()->width() + 3, y, 11);
        row.push_back(value(std::to_string(goal.times) + (goal.times == 1 ? " time" : " times"), x,
                            y, 11, [this, i] { change(i, Part::Times); }));
        auto remove = value("Remove", kRight, y, 9, [this, i] { change(i, Part::Remove); });
        remove->setAnchor(1, 0.5f);
        row.push_back(remove);
        parts_.push_back(row);
        GoalProgress p = goalProgress(store_, goal);
        std::string said = goalProgressText(goal, p);
        if (!p.metAt) said += ", since " + localDayOf(goal.since);
        auto t = text(said, kLeft, y + 12, 9, p.metAt.has_value(), p.metAt ? kMet : kMuted);
        if (p.metAt) {
            auto star =
                furniture::image(v, "images/star.png", 12, 12, kLeft + t->width() + 9, y + 12);
            (void)star;
        }
    }
    const float end =
        kRowTop + kRowPitch * static_cast<float>(std::min<size_t>(
                                  goals_.size(), static_cast<size_t>(kGoalsPerChild)));
    if (goals_.empty())
        text("No goals yet for " + ellipsize(rt().text(), Font::regular(), 11, who, 200) + ".",
             kLeft, kRowTop, 11, false, kInk);
    if (goals_.size() < static_cast<size_t>(kGoalsPerChild))
        add_ = value("Add a goal", kLeft, goals_.empty() ? kRowTop + 24 : end, 12,
                     [this] { onAddTapped(); });
    const char* notes[] = {"A puzzle counts when it is completed with at least that share",
                           "of its lines right, from the day the goal is set; a puzzle left",
                           "does not. Tap a blue part to change it."};
    float y = 232;
    for (const char* n : notes) {
        text(n, kLeft, y, 9, false, kMuted);
        y += 11;
    }

    // Next's visual memory for this child: off (the settings decide), or a study time from a
    // level of the ladder on.
    const ChildPath path = loadChildPath(store_, who);
    float x = words("Next in visual memory:", 120, kPathY, 10);
    if (path.memorySeconds <= 0) {
        memoryTime_ = value("off", x, kPathY, 10, [this] { onMemoryTapped(false); });
        return;
    }
    memoryTime_ = value(std::to_string(path.memorySeconds) + " s", x, kPathY, 10,
                        [this] { onMemoryTapped(false); });
    x = words("to study, from level", x + memoryTime_->width() + 3, kPathY, 10);
    const int levels = std::max(g_.pathMemo ? g_.pathMemo->ladder().bands : 1, 1);
    memoryLevel_ = value(std::to_string(std::min(path.memoryFromLevel, levels)), x, kPathY, 10,
                         [this] { onMemoryTapped(true); });
    words("of " + std::to_string(levels), x + memoryLevel_->width() + 3, kPathY, 10);
}

void GoalsScene::change(size_t i, Part p) {
    if (i >= goals_.size()) return;
    Goal goal = goals_[i];
    switch (p) {
        case Part::Accuracy:
            goal.accuracy =
                goal.accuracy >= 100
                    ? kGoalAccuracyLowest
                    : std::max(kGoalAccuracyLowest,
                               (goal.accuracy / kGoalAccuracyStep + 1) * kGoalAccuracyStep);
            break;
        case Part::Kind: {
            std::vector<std::string> labels;
            for (const auto& k : g_.kinds)
                if (k.playable()) labels.push_back(k.label);
            if (labels.empty()) return;
            auto at = std::find(labels.begin(), labels.end(), goal.kind);
            goal.kind = at == labels.end() || at + 1 == labels.end() ? labels.front() : *(at + 1);
            break;
        }
        case Part::Times:
            goal.times = goal.times >= kGoalTimesMost ? 1 : goal.times + 1;
            break;
        case Part::Remove:
            store_.removeGoal(goal.id);
            build();
            return;
    }
    store_.setGoal(goal);
    build();
}

void GoalsScene::onAddTapped() {
    if (who_.empty() || goals_.size() >= static_cast<size_t>(kGoalsPerChild)) return;
    Goal goal;
    goal.id = newPlayId();
    goal.player = who_;
    goal.since = isoUtc(g_.wallClockMs ? g_.wallClockMs() : 0);
    // The kind the child played last, where the adult most likely wants to go on.
    auto plays = store_.plays(goal.player);
    for (auto it = plays.rbegin(); it != plays.rend() && goal.kind.empty(); ++it)
        for (const auto& k : g_.kinds)
            if (k.playable() && k.label == it->kind) goal.kind = k.label;
    for (const auto& k : g_.kinds)
        if (goal.kind.empty() && k.playable()) goal.kind = k.label;
    if (goal.kind.empty()) return;
    store_.setGoal(goal);
    build();
}

void GoalsScene::onMemoryTapped(bool level) {
    if (who_.empty()) return;
    ChildPath path = loadChildPath(store_, who_);
    const auto& times = pathStudyTimes();
    if (level) {
        const int levels = std::max(g_.pathMemo ? g_.pathMemo->ladder().bands : 1, 1);
        path.memoryFromLevel = path.memoryFromLevel >= levels ? 1 : path.memoryFromLevel + 1;
    } else {
        // off, then each study time in turn, then off again
        auto at = std::find(times.begin(), times.end(), path.memorySeconds);
        path.memorySeconds = path.memorySeconds <= 0                      ? times.front()
                             : at == times.end() || at + 1 == times.end() ? 0
                                                                          : *(at + 1);
    }
    saveChildPath(store_, who_, path);
    build();
}

}  // namespace qv
