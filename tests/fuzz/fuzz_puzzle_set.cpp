// Any bytes as a puzzle-set file, for every kind: the loader accepts or refuses, never crashes,
// and what it accepts meets the rules.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "puzzle/puzzle_set.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const auto kinds = qv::makeKinds();
    std::string text(reinterpret_cast<const char*>(data), size);
    for (const auto& k : kinds) {
        auto r = qv::parsePuzzleSet(k, text, "fuzz.txt");
        if (r.ok() && r.puzzles.size() != 40) std::abort();
        for (const auto& p : r.puzzles)
            if (qv::puzzleFault(k, p)) std::abort();
    }
    return 0;
}
