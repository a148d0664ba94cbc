#include "puzzle/practice_path.h"

#include <algorithm>
#include <limits>
#include <map>
#include <string>

namespace qv {

Ladder makeLadder(const std::vector<RankedPuzzle>& easiestFirst, int bandSize) {
    bandSize = std::max(bandSize, 1);
    Ladder l;
    int band = 0, inBand = 0;
    for (size_t i = 0; i < easiestFirst.size(); ++i) {
        const auto& p = easiestFirst[i];
        if (inBand >= bandSize && p.difficulty != easiestFirst[i - 1].difficulty)
            ++band, inBand = 0;
        l.rungs.push_back({p.puzzle, p.difficulty, band});
        ++inBand;
    }
    if (band > 0 && inBand * 2 < bandSize)
        for (auto& r : l.rungs)
            if (r.band == band) r.band = band - 1;
    l.bands = l.rungs.empty() ? 0 : l.rungs.back().band + 1;
    return l;
}

namespace {

template <class Play>
std::vector<PathPlay> pathPlaysOf(const std::vector<Play>& oldestFirst,
                                  const std::vector<PuzzleKind>& kinds) {
    std::map<std::string, int> byLabel;
    for (size_t k = 0; k < kinds.size(); ++k)
        if (kinds[k].playable()) byLabel.emplace(kinds[k].label, static_cast<int>(k));
    std::vector<PathPlay> out;
    out.reserve(oldestFirst.size());
    // Plays come in runs of one kind: the last label found is tried first.
    auto last = byLabel.end();
    for (const auto& r : oldestFirst) {
        PathPlay p{{-1, r.puzzle}, std::nullopt};
        auto k = last != byLabel.end() && last->first == r.kind ? last : byLabel.find(r.kind);
        last = k;
        if (k != byLabel.end() && r.puzzle >= 1 &&
            r.puzzle <= kinds[static_cast<size_t>(k->second)].puzzles) {
            p.puzzle.kind = k->second;
            int lines =
                static_cast<int>(kinds[static_cast<size_t>(k->second)].puzzle(r.puzzle).size());
            int right = std::clamp(r.correctLines, 0, lines), wrong = std::max(r.wrongLines, 0);
            if (r.correctLines + r.wrongLines > 0)
                p.accuracy = static_cast<double>(right) / (lines + wrong);
        }
        out.push_back(p);
    }
    return out;
}

}  // namespace

std::vector<PathPlay> pathPlays(const std::vector<PlayRecord>& oldestFirst,
                                const std::vector<PuzzleKind>& kinds) {
    return pathPlaysOf(oldestFirst, kinds);
}

std::vector<PathPlay> pathPlays(const std::vector<PlayLines>& oldestFirst,
                                const std::vector<PuzzleKind>& kinds) {
    return pathPlaysOf(oldestFirst, kinds);
}

namespace {

// Rung index of each puzzle, by a flat table over kind and number (a play lookup is then an
// index, which keeps a history of 100,000 plays well inside a frame).
class RungIndex {
  public:
    explicit RungIndex(const Ladder& l) {
        for (const auto& r : l.rungs) {
            kinds_ = std::max(kinds_, r.puzzle.kind + 1);
            numbers_ = std::max(numbers_, r.puzzle.number + 1);
        }
        table_.assign(static_cast<size_t>(kinds_) * static_cast<size_t>(numbers_), -1);
        for (size_t i = 0; i < l.rungs.size(); ++i) {
            const auto& p = l.rungs[i].puzzle;
            if (p.kind >= 0 && p.number >= 0) table_[slot(p)] = static_cast<int>(i);
        }
    }
    int of(const PuzzleRef& p) const {
        if (p.kind < 0 || p.number < 0 || p.kind >= kinds_ || p.number >= numbers_) return -1;
        return table_[slot(p)];
    }

  private:
    size_t slot(const PuzzleRef& p) const {
        return static_cast<size_t>(p.kind) * static_cast<size_t>(numbers_) +
               static_cast<size_t>(p.number);
    }
    int kinds_ = 0, numbers_ = 0;
    std::vector<int> table_;
};

}  // namespace

std::optional<NextPuzzle> nextPuzzle(const Ladder& ladder, const std::vector<PathPlay>& plays,
                                     const StepRule& rule) {
    if (ladder.rungs.empty()) return std::nullopt;
    const int window = std::max(rule.window, 1);
    RungIndex index(ladder);
    // When each rung was last played (its play's position), and the last play on the ladder.
    std::vector<long> lastPlayed(ladder.rungs.size(), -1);
    int lastRung = -1;
    for (size_t i = 0; i < plays.size(); ++i) {
        int r = index.of(plays[i].puzzle);
        if (r < 0) continue;
        lastPlayed[static_cast<size_t>(r)] = static_cast<long>(i);
        lastRung = r;
    }

    int band = 0;
    Step step = Step::Start;
    if (lastRung >= 0) {
        band = ladder.rungs[static_cast<size_t>(lastRung)].band;
        // The latest plays at this band, back to the first play at another.
        double sum = 0;
        int counted = 0;
        for (size_t i = plays.size(); i-- > 0 && counted < window;) {
            int r = index.of(plays[i].puzzle);
            if (r < 0) continue;
            if (ladder.rungs[static_cast<size_t>(r)].band != band) break;
            if (!plays[i].accuracy) continue;
            sum += std::clamp(*plays[i].accuracy, 0.0, 1.0);
            ++counted;
        }
        step = Step::Same;
        if (counted >= window) {
            // Within rounding: three plays of 85 % average 85 %, not a hair under.
            constexpr double kRounding = 1e-9;
            double mean = sum / counted;
            if (mean >= rule.upAt - kRounding)
                step = band + 1 < ladder.bands ? Step::Up : Step::AtTop;
            else if (mean <= rule.downAt + kRounding)
                step = band > 0 ? Step::Down : Step::AtBottom;
        }
        if (step == Step::Up) ++band;
        if (step == Step::Down) --band;
    }

    // In the band: the easiest never played, else the one played longest ago.
    int best = -1;
    long bestWhen = std::numeric_limits<long>::max();
    for (size_t i = 0; i < ladder.rungs.size(); ++i) {
        if (ladder.rungs[i].band != band) continue;
        if (lastPlayed[i] < bestWhen) best = static_cast<int>(i), bestWhen = lastPlayed[i];
        if (bestWhen < 0) break;
    }
    if (best < 0) best = std::max(lastRung, 0);  // a band with no rung, in a ladder made by hand
    const Rung& r = ladder.rungs[static_cast<size_t>(best)];
    return NextPuzzle{r.puzzle, r.band, step};
}

}  // namespace qv
