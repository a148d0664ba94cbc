// What a player's play history adds up to: the figures the progress screen draws and the report
// prints, worked out once from the recorded plays.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/game_store.h"

namespace qv {

struct KindProgress {
    std::string kind;
    int completed = 0;                    // different puzzles of the kind completed at least once
    int plays = 0;                        // completed and left
    std::optional<double> medianSeconds;  // over completed plays
};

// Lines drawn and how many were right, for accuracy (correct among all drawn).
struct LineCount {
    int correct = 0, drawn = 0;
    int plays = 0;
    std::optional<double> accuracy() const {
        if (drawn == 0) return std::nullopt;
        return static_cast<double>(correct) / drawn;
    }
};

struct DayAccuracy {
    std::string day;  // "2026-03-01" (UTC)
    LineCount lines;
};

struct MemoryAccuracy {
    int seconds = 0;
    LineCount lines;
};

struct ProgressSummary {
    int plays = 0, completedPlays = 0;
    std::string first, last;          // the period covered: first and last play's start, or empty
    std::vector<KindProgress> kinds;  // in the order given
    std::vector<DayAccuracy> days;    // the last kDays days up to today, oldest first
    LineCount recent;                 // the plays of those days without visual memory
    std::vector<MemoryAccuracy> memory;  // visual-memory plays of those days, by memory time
};

inline constexpr int kDays = 28;
inline constexpr int kMemoryTimes[] = {5, 10, 15, 20, 30};

// The summary of plays (any order) for the kinds named, as of nowMs. The day chart and the
// memory figures cover the last kDays days; the kinds' figures cover every play.
ProgressSummary summarize(const std::vector<PlayRecord>& plays,
                          const std::vector<std::string>& kinds, std::int64_t nowMs);

// "88 %".
std::string percentText(double fraction);
// "41 s", or "1:04" (minutes and seconds) when compact, "1 min 04 s" when not.
std::string durationText(double seconds, bool compact);

// "2026-03-01" of a moment, in UTC.
std::string utcDay(std::int64_t ms);

}  // namespace qv
