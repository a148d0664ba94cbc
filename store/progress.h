// What a player's play history adds up to: the figures the progress screen draws and the report
// prints, worked out once from the recorded plays. Plays are stored in UTC; days are counted in
// the reader's local time zone.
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
    std::optional<double> medianDrawingSeconds;  // the same plays, the study time left out
    // The mistakes of the plays that had them counted (not those recorded before they were).
    PlayMistakes mistakes;
    int mistakePlays = 0;
    // In the kind's set: the callers set it from their kinds, the game's usual until they do.
    int puzzles = 40;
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
    std::string day;  // "2026-03-01", a day in the local time zone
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
    LineCount all;                       // every play given, with and without visual memory
};

inline constexpr int kDays = 28;
inline constexpr int kMemoryTimes[] = {5, 10, 15, 20, 30};

// The summary of plays (any order) for the kinds named, as of nowMs. The day chart and the
// memory figures cover the last kDays local days; the kinds' figures cover every play. A
// visual-memory play left during the study time with no line drawn says nothing of the child's
// memory and is left out of the memory figures.
ProgressSummary summarize(const std::vector<PlayRecord>& plays,
                          const std::vector<std::string>& kinds, std::int64_t nowMs);

// What the mistakes come to, in the words a therapist reads, the most frequent first (equal ones
// in the classifier's order): "draws mirror images of diagonals in 30 % of wrong lines", then
// the pattern lines of left puzzles never drawn. Empty when there is nothing to say.
std::vector<std::string> mistakeSentences(const PlayMistakes& m);

// The time spent drawing: after the study time, in visual-memory mode.
double drawingSeconds(const PlayRecord& p);

// "88 %".
std::string percentText(double fraction);
// The one way durations are written: "41 s", "1 min 04 s".
std::string durationText(double seconds);

// "2026-03-01" of a moment, in UTC.
std::string utcDay(std::int64_t ms);
// "2026-03-01" of a moment, in the local time zone.
std::string localDay(std::int64_t ms);
// A stored time ("2026-03-01T09:00:00Z") as ms since 1970; nullopt when it is no such time.
std::optional<std::int64_t> isoMs(const std::string& iso);
// A stored time as the local "2026-03-01 10:00"; the stored text when it cannot be read.
std::string localTime(const std::string& iso);
// The local day of a stored time; the text's own first ten characters when it cannot be read.
std::string localDayOf(const std::string& iso);
// The local time zone at a moment, for saying which one the figures use: "UTC+01:00 (CET)".
std::string zoneText(std::int64_t ms);
// A calendar day ("2026-03-01") moved by n days; empty when day is no real date.
std::string addDays(const std::string& day, int n);
// Whether a text is a real calendar day written YYYY-MM-DD ("2026-02-30" is not).
bool isDay(const std::string& day);
// The first moment of a local day, or of the day `later` days after it, in ms since 1970.
std::int64_t localDayStartMs(const std::string& day, int later = 0);

}  // namespace qv
