// How far a child has come toward each goal an adult set (store/game_store.h keeps the goals).
//
// A play counts toward a goal when it is a completed puzzle of the goal's kind, started at or
// after the moment the goal was first set, with at least the goal's accuracy: correct lines
// among all the lines drawn, as the progress screen counts them. A puzzle left unfinished never
// counts. The goal is met by the play that makes the count reach its number of times, and its
// date is that play's. Changing a goal keeps the moment it was set: the plays since then are
// counted again by the new terms, so a goal made harder may no longer be met.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "store/game_store.h"

namespace qv {

struct GoalProgress {
    int done = 0;                      // plays that counted, at most the goal's times
    std::optional<std::string> metAt;  // when the play that met it ended (UTC ISO 8601)
};

bool countsToward(const Goal& goal, const PlayRecord& play);
// Over plays given oldest first (any plays: those that do not count are passed over).
GoalProgress goalProgress(const Goal& goal, const std::vector<PlayRecord>& oldestFirst);
// From the save: the plays of the goal's player and kind since it was set.
GoalProgress goalProgress(GameStore& db, const Goal& goal);
// The goals of the play's player that this play, just recorded, has met.
std::vector<Goal> goalsMetBy(GameStore& db, const PlayRecord& play);

// "accuracy of 80 % on BOX 4x4 puzzles, 3 times"
std::string goalText(const Goal& goal);
// "2 of 3 so far" or "met on 2026-03-01" (the local day).
std::string goalProgressText(const Goal& goal, const GoalProgress& p);

// The ranges an adult chooses from.
constexpr int kGoalAccuracyLowest = 50, kGoalAccuracyStep = 5;
constexpr int kGoalTimesMost = 10;
// The most goals one child has at a time (what the goals screen shows).
constexpr int kGoalsPerChild = 5;

}  // namespace qv
