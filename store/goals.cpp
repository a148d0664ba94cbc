#include "store/goals.h"

#include <algorithm>

#include "platform/i18n.h"
#include "store/progress.h"

namespace qv {

bool countsToward(const Goal& goal, const PlayRecord& play) {
    if (play.result != "completed" || play.kind != goal.kind || play.player != goal.player ||
        play.started < goal.since)
        return false;
    const long long right = std::max(play.correctLines, 0),
                    drawn = right + std::max(play.wrongLines, 0);
    // In whole numbers: 4 of 5 lines is 80 %, not a hair under it.
    return drawn > 0 && right * 100 >= static_cast<long long>(goal.accuracy) * drawn;
}

GoalProgress goalProgress(const Goal& goal, const std::vector<PlayRecord>& oldestFirst) {
    GoalProgress out;
    for (const auto& p : oldestFirst) {
        if (!countsToward(goal, p)) continue;
        if (++out.done == goal.times) {
            out.metAt = p.ended.empty() ? p.started : p.ended;
            break;
        }
    }
    return out;
}

GoalProgress goalProgress(GameStore& db, const Goal& goal) {
    // Only the first plays that count: a goal set long ago does not read its whole history.
    return goalProgress(goal, db.completedPlays(goal.player, goal.kind, goal.since, goal.accuracy,
                                                static_cast<size_t>(std::max(goal.times, 1))));
}

std::vector<Goal> goalsMetBy(GameStore& db, const PlayRecord& play) {
    std::vector<Goal> out;
    for (const auto& g : db.goals(play.player)) {
        if (!countsToward(g, play)) continue;
        // Met now when this play is the one that brings the count to the goal's times: one
        // more than that would show it met before.
        const size_t times = static_cast<size_t>(std::max(g.times, 1));
        if (db.completedPlays(g.player, g.kind, g.since, g.accuracy, times + 1).size() == times)
            out.push_back(g);
    }
    return out;
}

std::string goalText(const Goal& goal) {
    // TRANSLATORS: a goal in the PDF, after a bullet: {accuracy} a number of percent, {kind} a
    // puzzle kind such as "Shapes", {n} the number of puzzles to complete.
    // xgettext:no-c-format
    return fill(trn("accuracy of {accuracy} % on {kind} puzzles, {n} time",
                    "accuracy of {accuracy} % on {kind} puzzles, {n} times",
                    static_cast<std::uint64_t>(std::max(goal.times, 0))),
                {{"accuracy", std::to_string(goal.accuracy)},
                 {"kind", trc("puzzle kind", goal.kind.c_str())},
                 {"n", std::to_string(goal.times)}});
}

std::string goalProgressText(const Goal& goal, const GoalProgress& p) {
    // TRANSLATORS: a goal met; {day} is the day, such as "2026-03-14".
    if (p.metAt) return fill(tr("met on {day}"), {{"day", localDayOf(*p.metAt)}});
    // TRANSLATORS: how far a child has come toward a goal: {done} puzzles counted of the {n}
    // the goal asks for.
    return fill(trn("{done} of {n} so far", "{done} of {n} so far",
                    static_cast<std::uint64_t>(std::max(goal.times, 0))),
                {{"done", std::to_string(p.done)}, {"n", std::to_string(goal.times)}});
}

}  // namespace qv
