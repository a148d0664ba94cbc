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
constexpr float kRowTop = 82, kLeft = 48, kRight = 452, kPathY = 287;
// Type an adult reads on the smallest screen: the goals' sentences, and nothing under this.
constexpr float kSentenceSize = 11, kSmallest = 10;
// Where the board's white ends, the notes' last line above it.
constexpr float kBoardBottom = 255;
// In a language written right to left the board mirrors about its middle.
constexpr float kBoardX = 250;

float onBoard(float x) {
    return rightToLeft() ? 2 * kBoardX - x : x;
}

// Shaped Arabic is drawn taller than Latin of the same size (its letters' marks reach above
// and below): its lines need more room.
bool tallScript(const std::string& s) {
    for (unsigned char c : s)
        if (c >= 0xD8 && c <= 0xDB) return true;  // a lead byte of U+0600 to U+06FF
    return false;
}

float lineHeight(TextMeasurer& m, float size, const std::string& s) {
    return std::max(m.measure(Font::regular(), size, s).h, size * (tallScript(s) ? 1.35f : 1.2f));
}
}  // namespace

void GoalsScene::show(ScenePhase phase) {
    if (phase != ScenePhase::Will) return;
    who_ = g_.goalsFor;
    build();
}

std::shared_ptr<TextObj> GoalsScene::text(const std::string& s, float x, float y, float size,
                                          bool bold, Color c, float anchorX) {
    // Placed on a left-to-right board: mirrored, a text's start is its right edge.
    auto t = rt().newText(view(), s, onBoard(x), y, bold ? Font::bold() : Font::regular(), size);
    t->setAnchor(rightToLeft() ? 1 - anchorX : anchorX, 0.5f);
    t->setColor(c);
    return t;
}

GoalsScene::Sentence GoalsScene::sentence(const std::string& s, float start, float y, float size,
                                          float maxWidth,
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
    auto font = [](bool tap) { return tap ? Font::bold() : Font::regular(); };
    auto widthOf = [&](const std::string& t, bool tap, float sz) {
        return rt().text().measure(font(tap), sz, t).w;
    };
    auto widthAt = [&](float sz) {
        float w = 0;
        for (const auto& r : runs) w += widthOf(r.first, r.second, sz);
        return w;
    };
    // Smaller where the language needs more room, down to type still read at arm's length;
    // past that the sentence goes on to a second line, broken between words.
    while (size > kSmallest && widthAt(size) > maxWidth) size -= 0.5f;
    struct Piece {
        std::string text;
        bool tap;
        int line;
        float at;  // from the line's start
    };
    std::vector<Piece> pieces;
    int line = 0;
    float used = 0;
    const float space = widthOf(" ", false, size);
    for (const auto& [words, tap] : runs) {
        // A run's own edge spaces are the gaps between it and the next.
        const size_t a = words.find_first_not_of(' ');
        if (a == std::string::npos) {
            used += space;
            continue;
        }
        const size_t b = words.find_last_not_of(' ');
        used += widthOf(words.substr(0, a), false, size);
        std::string body = words.substr(a, b - a + 1);
        while (!body.empty()) {
            std::string here = body, rest;
            if (used + widthOf(here, tap, size) > maxWidth) {
                // As many of a plain run's words as still fit stay on this line; a tappable
                // part is kept whole.
                std::string fits;
                if (!tap)
                    for (size_t cut = body.find(' '); cut != std::string::npos;
                         cut = body.find(' ', cut + 1)) {
                        if (used + widthOf(body.substr(0, cut), tap, size) > maxWidth) break;
                        fits = body.substr(0, cut);
                    }
                if (!fits.empty()) {
                    here = fits;
                    rest = body.substr(body.find_first_not_of(' ', fits.size()));
                } else if (used > 0) {
                    ++line;
                    used = 0;
                    continue;
                }
            }
            pieces.push_back({here, tap, line, used});
            used += widthOf(here, tap, size);
            if (!rest.empty()) {
                ++line;
                used = 0;
            }
            body = rest;
        }
        used += widthOf(words.substr(b + 1), false, size);
    }
    Sentence out;
    out.pitch = lineHeight(rt().text(), size, s);
    out.lines = line + 1;
    const float ahead = rightToLeft() ? -1 : 1;
    for (const Piece& p : pieces) {
        const float x = start + ahead * p.at, at = y + out.pitch * static_cast<float>(p.line);
        std::shared_ptr<TextObj> t;
        if (p.tap) {
            const size_t i = out.parts.size();
            t = value(p.text, x, at, size, [taps, i] {
                if (i < taps.size()) taps[i]();
            });
            out.parts.push_back(t);
        } else {
            t = rt().newText(view(), p.text, x, at, Font::regular(), size);
            t->setColor(kInk);
        }
        t->setAnchor(rightToLeft() ? 1 : 0, 0.5f);
        out.texts.push_back(t);
    }
    return out;
}

std::shared_ptr<TextObj> GoalsScene::value(const std::string& s, float x, float y, float size,
                                           std::function<void()> onTap) {
    auto t = rt().newText(view(), s, x, y, Font::bold(), size);
    t->setAnchor(0, 0.5f);
    t->setColor(kTap);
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
    furniture::board(v, "images/leaderboard.png", 444, 214, 250, 170);
    furniture::backArrow(v, rt(), furniture::Corner::BottomLeft,
                         [this] { report(g_, name(), Happened::Back); });
    const std::string& who = who_;
    // TRANSLATORS: the title of the screen of a child's goals, about 12 letters.
    auto title = furniture::titleCloud(v, rt(), tr("Goals"));
    // The child's name on the side the title's cloud leaves free.
    auto name = rt().newText(
        v, who.empty() ? tr("No players yet") : ellipsize(rt().text(), Font::bold(), 15, who, 200),
        title->x() > kContentWidth / 2 ? 145 : kContentWidth - 145, 38, Font::bold(), 15);
    name->setColor(kInk);
    if (who.empty()) return;
    // A text placed by its start on the left-to-right board, mirrored with it.
    auto startAt = [](TextObj& t, float x, float anchorX = 0) {
        t.setX(onBoard(x));
        t.setAnchor(rightToLeft() ? 1 - anchorX : anchorX, 0.5f);
    };

    goals_ = store_.goals(who);
    float y = kRowTop;  // the centre of the next line
    for (size_t i = 0; i < goals_.size() && i < static_cast<size_t>(kGoalsPerChild); ++i) {
        const Goal& goal = goals_[i];
        // TRANSLATORS: a button at the end of a goal's line, about 8 letters.
        auto remove = value(tr("Remove"), 0, y, kSmallest, [this, i] { change(i, Part::Remove); });
        startAt(*remove, kRight, 1);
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
        Sentence laid =
            sentence(line, onBoard(kLeft), y, kSentenceSize, kRight - remove->width() - 8 - kLeft,
                     {[this, i] { change(i, Part::Accuracy); },
                      [this, i] { change(i, Part::Kind); }, [this, i] { change(i, Part::Times); }});
        std::vector<std::shared_ptr<TextObj>> row = laid.parts;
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
        const float under = lineHeight(rt().text(), kSmallest, said);
        y += laid.pitch * static_cast<float>(laid.lines - 1) + (laid.pitch + under) / 2;
        auto t = text(said, kLeft, y, kSmallest, p.metAt.has_value(), p.metAt ? kMet : kMuted);
        if (p.metAt)
            furniture::image(v, "images/star.png", 12, 12, onBoard(kLeft + t->width() + 9), y);
        // A little air between one goal and the next.
        y += (under + laid.pitch) / 2 + 2;
    }
    if (goals_.empty()) {
        // TRANSLATORS: on the goals screen of a child with none; {name} is the child's.
        const std::string none =
            fill(tr("No goals yet for {name}."),
                 {{"name", ellipsize(rt().text(), Font::regular(), kSentenceSize, who, 200)}});
        text(none, kLeft, y, kSentenceSize, false, kInk);
        y += lineHeight(rt().text(), kSentenceSize, none) + 8;
    }
    if (goals_.size() < static_cast<size_t>(kGoalsPerChild)) {
        add_ = value(tr("Add a goal"), 0, y + 2, 12, [this] { onAddTapped(); });
        startAt(*add_, kLeft);
        y += lineHeight(rt().text(), 12, add_->text()) + 2;
    }
    // TRANSLATORS: under the goals, wrapped to three short lines.
    const char* notes =
        tr("A puzzle counts when it is completed with at least that share of its lines right, from "
           "the day the goal is set; a puzzle left does not. Tap a blue part to change it.");
    // At the board's foot, or under the goals where they reach lower.
    const auto lines = wrapToWidth(rt().text(), Font::regular(), kSmallest, notes, kRight - kLeft);
    const float pitch = lineHeight(rt().text(), kSmallest, notes);
    float at = std::max(y - pitch / 2, kBoardBottom - pitch * static_cast<float>(lines.size())) +
               pitch / 2;
    for (const std::string& n : lines) {
        text(n, kLeft, at, kSmallest, false, kMuted);
        at += pitch;
    }

    // Next's visual memory for this child: off (the settings decide), or a study time from a
    // level of the ladder on.
    const ChildPath path = loadChildPath(store_, who);
    // Beside the back arrow, which a right-to-left language puts in the other corner.
    const float pathStart = furniture::mirrorX(120), pathWidth = 350;
    // Under the board, on two lines where one is not room enough.
    auto foot = [&](const std::string& said, const std::vector<std::function<void()>>& taps) {
        Sentence laid = sentence(said, pathStart, kPathY, kSmallest, pathWidth, taps);
        const float up = laid.pitch * static_cast<float>(laid.lines - 1) / 2;
        for (auto& t : laid.texts) t->setY(t->y() - up);
        laid.parts.resize(taps.size());
        return laid.parts;
    };
    if (path.memorySeconds <= 0) {
        // TRANSLATORS: at the goals screen's foot; [off] is tapped to give a study time.
        memoryTime_ =
            foot(tr("Next in visual memory: [off]"), {[this] { onMemoryTapped(false); }})[0];
        return;
    }
    const int levels = std::max(g_.pathMemo ? g_.pathMemo->ladder().bands : 1, 1);
    // TRANSLATORS: at the goals screen's foot, one line of about 55 letters: {s} seconds to
    // look at the pattern, from level {level} of {levels} on. Keep the [brackets] (tapped to
    // change) and the {places}; "s" is the short form of seconds.
    auto parts = foot(fill(tr("Next in visual memory: [{s} s] to study, from level [{level}] "
                              "of {levels}"),
                           {{"s", std::to_string(path.memorySeconds)},
                            {"level", std::to_string(std::min(path.memoryFromLevel, levels))},
                            {"levels", std::to_string(levels)}}),
                      {[this] { onMemoryTapped(false); }, [this] { onMemoryTapped(true); }});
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
