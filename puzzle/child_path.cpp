#include "puzzle/child_path.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <sstream>

namespace qv {

namespace {
constexpr int kStudyTimes[] = {5, 10, 15, 20, 30};  // those the settings offer
}  // namespace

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

std::string childPathText(const ChildPath& p) {
    return "up=" + std::to_string(static_cast<int>(std::lround(p.rule.upAt * 100))) +
           " down=" + std::to_string(static_cast<int>(std::lround(p.rule.downAt * 100))) +
           " memory=" + std::to_string(p.memorySeconds);
}

std::optional<ChildPath> parseChildPath(const std::string& text) {
    int up = -1, down = -1, memory = -1;
    char tail = 0;
    if (std::sscanf(text.c_str(), "up=%d down=%d memory=%d%c", &up, &down, &memory, &tail) != 3)
        return std::nullopt;
    if (up < 1 || up > 100 || down < 0 || down >= up) return std::nullopt;
    bool known = memory == 0;
    for (int t : kStudyTimes) known |= memory == t;
    if (!known) return std::nullopt;
    ChildPath p;
    p.rule.upAt = up / 100.0;
    p.rule.downAt = down / 100.0;
    p.memorySeconds = memory;
    return p;
}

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
