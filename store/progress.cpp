/*
 * Turns stored play records into the figures and texts of a progress report. Times arrive as UTC
 * text; isoMs reads them into milliseconds, and localTm moves those into the device's time zone,
 * so plays are grouped by the local calendar day. summarize makes one pass over the plays, adding
 * to totals, per-day, per-kind and per-memory-time counts, and takes the medians only once that
 * pass has filled its lists. mistakeSentences then words one set of mistake counts as shares.
 * Nothing here keeps state between calls.
 */
#include "store/progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>

#include "platform/i18n.h"

namespace qv {

namespace {

// Days since 1970-01-01 of a calendar date, and back (proleptic Gregorian).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // January and February count as the end of the previous year, which puts the leap day last and
    // lets one formula give every month's offset. For 1970-01-01: y becomes 1969, era 4, yoe 369,
    // doy 306, doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    // Division truncates toward zero, so a negative day is shifted first to round down; otherwise
    // doe would be negative and wrap when made unsigned.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    // Undoes the shift of daysFromCivil: January and February belong to the year after the
    // March-based one.
    y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
}

// Reads exactly n digits from position at; a sign, a space or the end of the string fails. On
// failure out may hold a partial number.
bool digits(const std::string& s, size_t at, size_t n, int& out) {
    out = 0;
    for (size_t i = at; i < at + n; ++i) {
        if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
        out = out * 10 + (s[i] - '0');
    }
    return true;
}

// Checks only the first ten characters and ignores what follows, so a full timestamp passes too;
// isDay adds the length check. February 29 passes only in a leap year.
bool parseDay(const std::string& s, int& y, int& m, int& d) {
    if (s.size() < 10 || s[4] != '-' || s[7] != '-') return false;
    if (!digits(s, 0, 4, y) || !digits(s, 5, 2, m) || !digits(s, 8, 2, d)) return false;
    if (m < 1 || m > 12 || d < 1) return false;
    static const int kLength[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= kLength[m - 1] + (m == 2 && leap ? 1 : 0);
}

std::tm localTm(std::int64_t ms) {
    // Rounds down before 1970 as well: -1 ms gives second -1, where plain division would give 0.
    std::time_t t = static_cast<std::time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

std::string format(const std::tm& tm, const char* f) {
    char buf[64];
    std::strftime(buf, sizeof buf, f, &tm);
    return buf;
}

// Sorts the caller's list in place. An even count gives the mean of the middle two: 40, 10, 30, 20
// gives 25. An empty list gives no value rather than 0.
std::optional<double> median(std::vector<double>& t) {
    if (t.empty()) return std::nullopt;
    std::sort(t.begin(), t.end());
    size_t n = t.size();
    return n % 2 == 1 ? t[n / 2] : (t[n / 2 - 1] + t[n / 2]) / 2;
}

}  // namespace

std::string percentText(double fraction) {
    // TRANSLATORS: a percentage, such as "85 %".
    return fill(tr("{n} %"),
                {{"n", std::to_string(static_cast<int>(std::lround(fraction * 100)))}});
}

std::string durationText(double seconds) {
    // Rounding comes before the choice of form, so 59.6 reads "1 min 00 s" and never "60 s".
    long s = std::lround(seconds);
    // TRANSLATORS: a time in seconds, short ("41 s"), in the progress screen's narrow columns.
    if (s < 60) return fill(tr("{s} s"), {{"s", std::to_string(s)}});
    std::string sec = std::to_string(s % 60);
    if (sec.size() < 2) sec = "0" + sec;
    // TRANSLATORS: minutes and seconds, short ("1 min 04 s").
    return fill(tr("{m} min {s} s"), {{"m", std::to_string(s / 60)}, {"s", sec}});
}

// The time left after the study time. A negative study time counts as none, and a play shorter
// than its study time gives 0.
double drawingSeconds(const PlayRecord& p) {
    return std::max(0.0, p.seconds - std::max(0, p.memorySeconds));
}

std::string utcDay(std::int64_t ms) {
    return isoUtc(ms).substr(0, 10);
}

std::string localDay(std::int64_t ms) {
    return format(localTm(ms), "%Y-%m-%d");
}

// Reads the first 19 characters as UTC; a fraction or zone suffix after them is ignored. Second
// 60, a leap second, is accepted and lands on the first second of the next minute.
std::optional<std::int64_t> isoMs(const std::string& iso) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (!parseDay(iso, y, mo, d) || iso.size() < 19 || iso[10] != 'T' || iso[13] != ':' ||
        iso[16] != ':' || !digits(iso, 11, 2, h) || !digits(iso, 14, 2, mi) ||
        !digits(iso, 17, 2, s) || h > 23 || mi > 59 || s > 60)
        return std::nullopt;
    std::int64_t days = daysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d));
    return ((days * 24 + h) * 60 + mi) * 60000LL + s * 1000LL;
}

std::string localTime(const std::string& iso) {
    auto ms = isoMs(iso);
    return ms ? format(localTm(*ms), "%Y-%m-%d %H:%M") : iso;
}

// A time that can't be read falls back to its own first ten characters, so the result is not
// certain to be a valid day.
std::string localDayOf(const std::string& iso) {
    auto ms = isoMs(iso);
    return ms ? localDay(*ms) : iso.substr(0, 10);
}

std::string zoneText(std::int64_t ms) {
    std::tm tm = localTm(ms);
    long off = tm.tm_gmtoff / 60;
    std::string name = tm.tm_zone != nullptr ? tm.tm_zone : "";
    // A zero offset under another name keeps both parts, such as "UTC+00:00 (WET)".
    if (off == 0 && (name.empty() || name == "UTC" || name == "GMT")) return "UTC";
    char buf[32];
    // The sign is printed apart from the absolute values, so -210 minutes gives "UTC-03:30", with
    // no second minus in the minutes.
    std::snprintf(buf, sizeof buf, "UTC%c%02ld:%02ld", off < 0 ? '-' : '+', std::labs(off) / 60,
                  std::labs(off) % 60);
    // A zone given only as an offset is named by it; a name of letters says more.
    bool letters = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    });
    return letters ? std::string(buf) + " (" + name + ")" : std::string(buf);
}

bool isDay(const std::string& day) {
    int y = 0, m = 0, d = 0;
    return day.size() == 10 && parseDay(day, y, m, d);
}

// Counts in whole calendar days, with no time zone involved: "2026-12-31" plus 1 is "2027-01-01".
// An unreadable day gives an empty string.
std::string addDays(const std::string& day, int n) {
    int y = 0, m = 0, d = 0;
    if (!parseDay(day, y, m, d)) return {};
    std::int64_t yy = 0;
    unsigned mm = 0, dd = 0;
    civilFromDays(daysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d)) + n, yy, mm,
                  dd);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u", static_cast<long long>(yy), mm, dd);
    return buf;
}

// Finds local midnight through the calendar instead of adding 24 hours, so it stays right after a
// day of 23 or 25 hours.
std::int64_t localDayStartMs(const std::string& day, int later) {
    int y = 0, m = 0, d = 0;
    parseDay(day, y, m, d);
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = m - 1;
    tm.tm_mday = d + later;  // mktime carries it into the next month or year
    tm.tm_isdst = -1;        // whatever holds on that day
    return static_cast<std::int64_t>(std::mktime(&tm)) * 1000;
}

std::vector<std::string> mistakeSentences(const PlayMistakes& m) {
    // The kinds of mistake in the classifier's order; a mirror image or a turn is told apart by
    // whether it is of a diagonal, as that reversal is what a therapist looks for.
    struct Part {
        const char* what;
        long long lines;
    };
    auto w = [&](int k) { return static_cast<long long>(m.wrong[static_cast<size_t>(k)]); };
    auto sl = [&](int k) {
        // Capped at the kind's own count, so the straight-line remainder w(k) - sl(k) can't go
        // below zero. With 10 mirror images, 4 of them slanted, the parts are 4 and 6.
        return std::min(w(k), static_cast<long long>(m.slanted[static_cast<size_t>(k)]));
    };
    // TRANSLATORS: what a child tends to do wrong, said of the child (no subject: "Ann" stands
    // above it); {percent} is a percentage such as "30 %".
    const Part parts[] = {
        {N_("draws lines one point too short or too long in {percent} of wrong lines"), w(0)},
        {N_("draws diagonals as straight lines in {percent} of wrong lines"), w(1)},
        {N_("draws the right line one point off in {percent} of wrong lines"), w(2)},
        {N_("draws mirror images of diagonals in {percent} of wrong lines"), sl(3)},
        {N_("draws mirror images of straight lines in {percent} of wrong lines"), w(3) - sl(3)},
        {N_("draws diagonals turned a quarter or half turn in {percent} of wrong lines"), sl(4)},
        {N_("draws straight lines turned a quarter or half turn in {percent} of wrong lines"),
         w(4) - sl(4)},
        {N_("draws other wrong lines in {percent} of wrong lines"), w(5)},
    };
    // Undrawn lines stay out of this total, since the percentages are shares of wrong lines only.
    long long total = 0;
    for (int k = 0; k < kMistakeKinds; ++k) total += w(k);
    std::vector<const Part*> order;
    for (const auto& p : parts)
        if (p.lines > 0) order.push_back(&p);
    // Most frequent first; equal counts keep the order of the table above.
    std::stable_sort(order.begin(), order.end(),
                     [](const Part* a, const Part* b) { return a->lines > b->lines; });
    std::vector<std::string> out;
    // Each share is rounded by itself, so they need not add up to 100: three equal parts read 33 %
    // each.
    for (const Part* p : order)
        out.push_back(fill(tr(p->what), {{"percent", percentText(static_cast<double>(p->lines) /
                                                                 static_cast<double>(total))}}));
    if (m.missing > 0)
        out.push_back(fill(trn("left {n} line of unfinished puzzles undrawn",
                               "left {n} lines of unfinished puzzles undrawn",
                               static_cast<std::uint64_t>(m.missing)),
                           {{"n", std::to_string(m.missing)}}));
    return out;
}

ProgressSummary summarize(const std::vector<PlayRecord>& plays,
                          const std::vector<std::string>& kinds, std::int64_t nowMs) {
    ProgressSummary s;
    s.plays = static_cast<int>(plays.size());
    // Calendar days back from today, not 24-hour steps, which skip a day across a clock change.
    const std::string today = localDay(nowMs);
    // Holds positions rather than pointers, as the vector may move its elements while it grows.
    std::map<std::string, size_t> dayIndex;
    for (int i = kDays - 1; i >= 0; --i) {
        s.days.push_back({addDays(today, -i), {}});
        dayIndex[s.days.back().day] = s.days.size() - 1;
    }
    for (int t : kMemoryTimes) s.memory.push_back({t, {}});
    std::map<std::string, size_t> kindIndex;
    for (const auto& k : kinds) {
        kindIndex[k] = s.kinds.size();
        s.kinds.emplace_back();
        s.kinds.back().kind = k;
    }
    std::vector<std::vector<double>> times(kinds.size()), drawing(kinds.size());
    // Indexed by puzzle number, with slot 0 unused; it makes a puzzle completed twice count once
    // in kp.completed.
    std::vector<std::vector<bool>> done(kinds.size(), std::vector<bool>(100, false));
    auto add = [](LineCount& c, const PlayRecord& p) {
        c.correct += p.correctLines;
        c.drawn += p.correctLines + p.wrongLines;
        ++c.plays;
    };
    for (const auto& p : plays) {
        // Compares the times as text, which matches time order as long as they share one ISO
        // format.
        if (s.first.empty() || p.started < s.first) s.first = p.started;
        if (s.last.empty() || p.started > s.last) s.last = p.started;
        bool completed = p.result == "completed";
        s.completedPlays += completed;
        add(s.all, p);
        // A play of a kind not in the list still counts in the overall, daily and memory figures.
        if (auto k = kindIndex.find(p.kind); k != kindIndex.end()) {
            KindProgress& kp = s.kinds[k->second];
            ++kp.plays;
            // Plays whose mistakes were never counted are left out of mistakePlays, so they aren't
            // taken for plays without mistakes.
            if (p.mistakes) {
                ++kp.mistakePlays;
                for (size_t i = 0; i < kp.mistakes.wrong.size(); ++i) {
                    kp.mistakes.wrong[i] += p.mistakes->wrong[i];
                    kp.mistakes.slanted[i] += p.mistakes->slanted[i];
                }
                kp.mistakes.missing += p.mistakes->missing;
            }
            if (completed) {
                times[k->second].push_back(p.seconds);
                drawing[k->second].push_back(drawingSeconds(p));
                if (p.puzzle >= 1 && p.puzzle < 100 && !done[k->second][p.puzzle]) {
                    done[k->second][p.puzzle] = true;
                    ++kp.completed;
                }
            }
        }
        auto d = dayIndex.find(localDayOf(p.started));
        // Only the daily, recent and memory figures are limited to these days; the totals and
        // kinds above already include the play.
        if (d == dayIndex.end()) continue;  // outside the chart's weeks
        if (p.memorySeconds > 0) {
            if (p.result != "completed" && p.correctLines + p.wrongLines == 0 &&
                p.seconds <= p.memorySeconds)
                continue;  // left while studying: no line was ever asked of the memory
            auto m = std::find_if(s.memory.begin(), s.memory.end(), [&](const MemoryAccuracy& a) {
                return a.seconds == p.memorySeconds;
            });
            // A study time outside the preset ones gets its own entry, kept in ascending order.
            if (m == s.memory.end()) {
                s.memory.push_back({p.memorySeconds, {}});
                std::sort(s.memory.begin(), s.memory.end(),
                          [](const auto& a, const auto& b) { return a.seconds < b.seconds; });
                // Searched again because adding and sorting may have moved the entries, leaving
                // the earlier iterator unusable.
                m = std::find_if(s.memory.begin(), s.memory.end(), [&](const MemoryAccuracy& a) {
                    return a.seconds == p.memorySeconds;
                });
            }
            add(m->lines, p);
        } else {
            // Plays from memory never reach the daily or recent figures, so the two accuracies
            // stay apart.
            add(s.days[d->second].lines, p);
            add(s.recent, p);
        }
    }
    // A kind with no completed play keeps both medians empty.
    for (size_t i = 0; i < times.size(); ++i) {
        s.kinds[i].medianSeconds = median(times[i]);
        s.kinds[i].medianDrawingSeconds = median(drawing[i]);
    }
    return s;
}

}  // namespace qv
