#include "store/progress.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>

namespace qv {

std::string percentText(double fraction) {
    return std::to_string(static_cast<int>(std::lround(fraction * 100))) + " %";
}

std::string durationText(double seconds, bool compact) {
    long s = std::lround(seconds);
    if (s < 60 && compact) return std::to_string(s) + " s";
    std::string sec = std::to_string(s % 60);
    if (sec.size() < 2) sec = "0" + sec;
    if (compact) return std::to_string(s / 60) + ":" + sec;
    return s < 60 ? std::to_string(s) + " s" : std::to_string(s / 60) + " min " + sec + " s";
}

std::string utcDay(std::int64_t ms) {
    return isoUtc(ms).substr(0, 10);
}

ProgressSummary summarize(const std::vector<PlayRecord>& plays,
                          const std::vector<std::string>& kinds, std::int64_t nowMs) {
    ProgressSummary s;
    s.plays = static_cast<int>(plays.size());
    constexpr std::int64_t kDayMs = 24 * 3600 * 1000LL;
    std::map<std::string, size_t> dayIndex;
    for (int i = kDays - 1; i >= 0; --i) {
        s.days.push_back({utcDay(nowMs - i * kDayMs), {}});
        dayIndex[s.days.back().day] = s.days.size() - 1;
    }
    for (int t : kMemoryTimes) s.memory.push_back({t, {}});
    std::map<std::string, size_t> kindIndex;
    for (const auto& k : kinds) {
        kindIndex[k] = s.kinds.size();
        s.kinds.push_back({k, 0, 0, std::nullopt});
    }
    std::vector<std::vector<double>> times(kinds.size());
    std::vector<std::vector<bool>> done(kinds.size(), std::vector<bool>(100, false));
    for (const auto& p : plays) {
        if (s.first.empty() || p.started < s.first) s.first = p.started;
        if (s.last.empty() || p.started > s.last) s.last = p.started;
        bool completed = p.result == "completed";
        s.completedPlays += completed;
        if (auto k = kindIndex.find(p.kind); k != kindIndex.end()) {
            KindProgress& kp = s.kinds[k->second];
            ++kp.plays;
            if (completed) {
                times[k->second].push_back(p.seconds);
                if (p.puzzle >= 1 && p.puzzle < 100 && !done[k->second][p.puzzle]) {
                    done[k->second][p.puzzle] = true;
                    ++kp.completed;
                }
            }
        }
        auto d = dayIndex.find(p.started.substr(0, 10));
        if (d == dayIndex.end()) continue;  // older than the chart's weeks
        auto add = [&](LineCount& c) {
            c.correct += p.correctLines;
            c.drawn += p.correctLines + p.wrongLines;
            ++c.plays;
        };
        if (p.memorySeconds > 0) {
            auto m = std::find_if(s.memory.begin(), s.memory.end(), [&](const MemoryAccuracy& a) {
                return a.seconds == p.memorySeconds;
            });
            if (m == s.memory.end()) {
                s.memory.push_back({p.memorySeconds, {}});
                std::sort(s.memory.begin(), s.memory.end(),
                          [](const auto& a, const auto& b) { return a.seconds < b.seconds; });
                m = std::find_if(s.memory.begin(), s.memory.end(), [&](const MemoryAccuracy& a) {
                    return a.seconds == p.memorySeconds;
                });
            }
            add(m->lines);
        } else {
            add(s.days[d->second].lines);
            add(s.recent);
        }
    }
    for (size_t i = 0; i < times.size(); ++i) {
        auto& t = times[i];
        if (t.empty()) continue;
        std::sort(t.begin(), t.end());
        size_t n = t.size();
        s.kinds[i].medianSeconds = n % 2 == 1 ? t[n / 2] : (t[n / 2 - 1] + t[n / 2]) / 2;
    }
    return s;
}

}  // namespace qv
