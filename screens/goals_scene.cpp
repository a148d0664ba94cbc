#include "screens/goals_scene.h"

#include <algorithm>

#include "app/routes.h"
#include "platform/i18n.h"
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

std::vector<std::shared_ptr<TextObj>> GoalsScene::sentence(
    const std::string& s, float x, float y, float size, float maxWidth,
    const std::vector<std::function<void()>>& taps) {
    // The runs of plain words and of [tappable] parts, as the translator ordered them.
    std::vector<std::pair<std::string, bool>> runs;
    std::string run;
    bool inTap = false;
    for (char c : s) {
        if (c == (inTap ? ']' : '[')) {
            if (!run.empty()) runs.push_back({run, inTap});
            run.clear();
            inTap = !inTap;
        } else {
            run += c;
        }
    }
    if (!run.empty()) runs.push_back({run, inTap});
    auto widthAt = [&](float sz) {
        float w = 0;
        for (const auto& r : runs)
            w += rt().text().measure(r.second ? Font::bold() : Font::regular(), sz, r.first).w;
        return w;
    };
    while (size > 7 && widthAt(size) > maxWidth) size -= 0.5f;
    // A language read from the right starts at the line's right end.
    const Catalogue* cat = currentCatalogue();
    const std::string lang = cat ? cat->header("Language") : "";
    const bool fromRight = lang.rfind("ar", 0) == 0 || lang.rfind("he", 0) == 0;
    if (fromRight) x += maxWidth;
    std::vector<std::shared_ptr<TextObj>> out;
    for (const auto& r : runs) {
        // A run's own edge spaces are the gaps between it and the next.
        const size_t a = r.first.find_first_not_of(' ');
        if (a == std::string::npos) {
            x += rt().text().measure(Font::regular(), size, " ").w;
            continue;
        }
        const size_t b = r.first.find_last_not_of(' ');
        const float lead = rt().text().measure(Font::regular(), size, r.first.substr(0, a)).w;
        const std::string body = r.first.substr(a, b - a + 1);
        const float trail = rt().text().measure(Font::regular(), size, r.first.substr(b + 1)).w;
        const float at = fromRight ? x - lead : x + lead;
        std::shared_ptr<TextObj> t;
        if (r.second) {
            const size_t i = out.size();
            t = value(body, at, y, size, [taps, i] {
                if (i < taps.size()) taps[i]();
            });
            out.push_back(t);
        } else {
            t = text(body, at, y, size, false, kInk);
        }
        if (fromRight) t->setAnchor(1, 0.5f);
        x += (fromRight ? -1 : 1) * (lead + t->width() + trail);
    }
    return out;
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
    // TRANSLATORS: the title of the screen of a child's goals, about 12 letters.
    furniture::titleCloud(v, rt(), tr("Goals"));
    furniture::board(v, "images/leaderboard.png", 444, 214, 250, 170);
    furniture::backArrow(v, rt(), furniture::Corner::BottomLeft,
                         [this] { report(g_, name(), Happened::Back); });
    const std::string& who = who_;
    auto name = rt().newText(
        v, who.empty() ? tr("No players yet") : ellipsize(rt().text(), Font::bold(), 15, who, 200),
        145, 38, Font::bold(), 15);
    name->setColor(kInk);
    if (who.empty()) return;

    goals_ = store_.goals(who);
    for (size_t i = 0; i < goals_.size() && i < static_cast<size_t>(kGoalsPerChild); ++i) {
        const Goal& goal = goals_[i];
        const float y = kRowTop + kRowPitch * static_cast<float>(i);
        // TRANSLATORS: a button at the end of a goal's line, about 8 letters.
        auto remove = value(tr("Remove"), kRight, y, 9, [this, i] { change(i, Part::Remove); });
        remove->setAnchor(1, 0.5f);
        const std::string line = fill(
            // TRANSLATORS: a goal on the goals screen, one line of about 60 letters. The parts in
            // [brackets] are tapped to change them: keep the brackets and the {places}, in the
            // order your language needs. {accuracy} is a number of percent, {kind} a puzzle kind
            // such as "Shapes", {n} the number of puzzles to complete.
            // xgettext:no-c-format
            trn("Accuracy of [{accuracy} %] on [{kind}] puzzles, [{n} time]",
                "Accuracy of [{accuracy} %] on [{kind}] puzzles, [{n} times]",
                static_cast<std::uint64_t>(std::max(goal.times, 0))),
            {{"accuracy", std::to_string(goal.accuracy)},
             {"kind", trc("puzzle kind", goal.kind.c_str())},
             {"n", std::to_string(goal.times)}});
        std::vector<std::shared_ptr<TextObj>> row =
            sentence(line, kLeft, y, 11, kRight - remove->width() - 8 - kLeft,
                     {[this, i] { change(i, Part::Accuracy); },
                      [this, i] { change(i, Part::Kind); }, [this, i] { change(i, Part::Times); }});
        row.resize(3);  // a catalogue that lost a bracket still leaves Remove in its place
        row.push_back(remove);
        parts_.push_back(row);
        GoalProgress p = goalProgress(store_, goal);
        std::string said = goalProgressText(goal, p);
        // TRANSLATORS: under a goal not met yet: {progress} such as "1 of 3 so far", {day}
        // the day the goal was set.
        if (!p.metAt)
            said = fill(tr("{progress}, since {day}"),
                        {{"progress", said}, {"day", localDayOf(goal.since)}});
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
        // TRANSLATORS: on the goals screen of a child with none; {name} is the child's.
        text(fill(tr("No goals yet for {name}."),
                  {{"name", ellipsize(rt().text(), Font::regular(), 11, who, 200)}}),
             kLeft, kRowTop, 11, false, kInk);
    if (goals_.size() < static_cast<size_t>(kGoalsPerChild))
        add_ = value(tr("Add a goal"), kLeft, goals_.empty() ? kRowTop + 24 : end, 12,
                     [this] { onAddTapped(); });
    // TRANSLATORS: under the goals, wrapped to three short lines.
    const char* notes =
        tr("A puzzle counts when it is completed with at least that share of its lines right, from "
           "the day the goal is set; a puzzle left does not. Tap a blue part to change it.");
    float y = 232;
    for (const std::string& n :
         wrapToWidth(rt().text(), Font::regular(), 9, notes, kRight - kLeft - 60)) {
        if (y > 232 + 11 * 2) break;  // three lines above the visual memory's
        text(n, kLeft, y, 9, false, kMuted);
        y += 11;
    }

    // Next's visual memory for this child: off (the settings decide), or a study time from a
    // level of the ladder on.
    const ChildPath path = loadChildPath(store_, who);
    // Beside the back arrow, which a right-to-left language puts in the other corner.
    const float kPathLeft = rightToLeft() ? 10 : 120, kPathWidth = 350;
    if (path.memorySeconds <= 0) {
        // TRANSLATORS: at the goals screen's foot; [off] is tapped to give a study time.
        auto off = sentence(tr("Next in visual memory: [off]"), kPathLeft, kPathY, 10, kPathWidth,
                            {[this] { onMemoryTapped(false); }});
        off.resize(1);
        memoryTime_ = off[0];
        return;
    }
    const int levels = std::max(g_.pathMemo ? g_.pathMemo->ladder().bands : 1, 1);
    // TRANSLATORS: at the goals screen's foot, one line of about 55 letters: {s} seconds to
    // look at the pattern, from level {level} of {levels} on. Keep the [brackets] (tapped to
    // change) and the {places}; "s" is the short form of seconds.
    auto parts = sentence(fill(tr("Next in visual memory: [{s} s] to study, from level [{level}] "
                                  "of {levels}"),
                               {{"s", std::to_string(path.memorySeconds)},
                                {"level", std::to_string(std::min(path.memoryFromLevel, levels))},
                                {"levels", std::to_string(levels)}}),
                          kPathLeft, kPathY, 10, kPathWidth,
                          {[this] { onMemoryTapped(false); }, [this] { onMemoryTapped(true); }});
    parts.resize(2);
    memoryTime_ = parts[0];
    memoryLevel_ = parts[1];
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
