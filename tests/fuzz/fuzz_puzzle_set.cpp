// Any bytes as a puzzle-set file, for every kind, and as a kinds file: the loaders accept or
// refuse, never crash, and what they accept meets the rules.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "puzzle/puzzle_set.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const auto kinds = qv::makeKinds(QV_KINDS_FILE);
    std::string text(reinterpret_cast<const char*>(data), size);
    auto parsed = qv::parseKinds(text, "kinds.txt");
    if (parsed.error.empty() == parsed.kinds.empty()) std::abort();
    for (const auto& k : parsed.kinds)
        if (k.columnX.size() != static_cast<size_t>(k.pointsPerRow)) std::abort();
    for (const auto& k : kinds) {
        auto r = qv::parsePuzzleSet(k, text, "fuzz.txt");
        if (r.ok() && r.puzzles.size() != static_cast<size_t>(qv::kPuzzlesPerKind)) std::abort();
        for (const auto& p : r.puzzles)
            if (qv::puzzleFault(k, p)) std::abort();
    }
    return 0;
}
