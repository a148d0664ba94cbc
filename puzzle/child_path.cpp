/*
 * Keeps a child's path settings as one line of text in the preferences, and picks the next puzzle
 * from a ladder of kinds ranked by difficulty and the plays made so far. nextForChild works
 * everything out afresh, while PathMemo keeps the ladder and one player's plays between calls.
 * Both end in nextPuzzle with the path's rule.
 */
#include "puzzle/child_path.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <sstream>

namespace qv {

const std::vector<int>& pathStudyTimes() {
    static const std::vector<int> times = {5, 10, 15, 20, 30};  // those the settings offer
    return times;
}

// Nothing means the path sets no study time; 0 means it does, but this band is below its level.
// Bands count from 0: with memoryFromLevel 3, band 1 gives 0 and band 2 gives memorySeconds.
std::optional<int> pathStudySeconds(const ChildPath& path, int band) {
    if (path.memorySeconds <= 0) return std::nullopt;
    return band + 1 >= path.memoryFromLevel ? path.memorySeconds : 0;
}

std::string childPathKey(const std::string& player) {
    // FNV-1a, 64 bits: stable from one version to the next, which std::hash is not.
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : player) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "path %016llx", static_cast<unsigned long long>(h));
    return buf;
}

// Rounded, not truncated: 0.29 * 100 falls just under 29 in binary. A level of 1 is left out, as
// parseChildPath takes 1 when it is missing.
std::string childPathText(const ChildPath& p) {
    return "up=" + std::to_string(static_cast<int>(std::lround(p.rule.upAt * 100))) +
           " down=" + std::to_string(static_cast<int>(std::lround(p.rule.downAt * 100))) +
           " memory=" + std::to_string(p.memorySeconds) +
           (p.memoryFromLevel > 1 ? " from=" + std::to_string(p.memoryFromLevel) : "");
}

std::optional<ChildPath> parseChildPath(const std::string& text) {
    int up = -1, down = -1, memory = -1, from = 1;
    char tail = 0;
    // Written before the level was: the three marks alone, visual memory then from the first.
    int n = std::sscanf(text.c_str(), "up=%d down=%d memory=%d from=%d%c", &up, &down, &memory,
                        &from, &tail);
    // Three marks may also mean that a broken fourth follows, as in "memory=10 from=x"; the second
    // scan refuses the text if even one character is left.
    if (n == 3) {
        char rest = 0;
        if (std::sscanf(text.c_str(), "up=%*d down=%*d memory=%*d%c", &rest) == 1)
            return std::nullopt;
    } else if (n != 4 || from < 1 || from > 1000) {
        return std::nullopt;
    }
    if (up < 1 || up > 100 || down < 0 || down >= up) return std::nullopt;
    bool known = memory == 0;
    for (int t : pathStudyTimes()) known |= memory == t;
    if (!known) return std::nullopt;
    ChildPath p;
    p.rule.upAt = up / 100.0;
    p.rule.downAt = down / 100.0;
    p.memorySeconds = memory;
    p.memoryFromLevel = from;
    return p;
}

// Settings that are absent or that parseChildPath refuses both give the default path.
ChildPath loadChildPath(GameStore& db, const std::string& player) {
    auto stored = db.preference(childPathKey(player));
    if (!stored) return {};
    return parseChildPath(*stored).value_or(ChildPath{});
}

void saveChildPath(GameStore& db, const std::string& player, const ChildPath& p) {
    db.setPreference(childPathKey(player), childPathText(p));
}

std::optional<NextPuzzle> nextForChild(const std::vector<PuzzleKind>& kinds,
                                       const std::vector<PlayRecord>& plays,
                                       const ChildPath& path) {
    Ladder ladder = makeLadder(rankByDifficulty(kinds));
    return nextPuzzle(ladder, pathPlays(plays, kinds), path.rule);
}

}  // namespace qv

namespace qv {

const Ladder& PathMemo::ladder() {
    if (!ladderMade_) ladder_ = makeLadder(rankByDifficulty(kinds_));
    ladderMade_ = true;
    return ladder_;
}

std::optional<NextPuzzle> PathMemo::next(GameStore& db, const std::string& player,
                                         const ChildPath& path) {
    const long long version = db.historyVersion();
    // The rule is no part of this test: it is applied on each call, so changed settings count
    // without reading the plays again.
    if (!loaded_ || player != player_ || version != version_) {
        plays_ = pathPlays(db.playLines(player), kinds_);
        player_ = player;
        version_ = version;
        loaded_ = true;
        ++reads_;
    }
    return nextPuzzle(ladder(), plays_, path.rule);
}

void PathMemo::recorded(const PlayRecord& play) {
    if (!loaded_ || play.player != player_) return;  // read whole when that child is asked about
    // The same conversion as a full read, for one play. version_ stays as it was, so a changed
    // history version still brings a full read in next().
    auto one = pathPlays({play}, kinds_);
    plays_.push_back(one.front());
}

}  // namespace qv
