// The practice path's choice of the next puzzle over a long history, beside the least any rule
// that looks at every play must do (read each play once); and the classification of one play's
// wrong lines, beside the completion it would be written with.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "puzzle/child_path.h"
#include "puzzle/error_pattern.h"
#include "puzzle/practice_path.h"
#include "puzzle/puzzle_set.h"
#include "store/goals.h"

namespace {

using namespace qv;

struct Shipped {
    std::vector<PuzzleKind> kinds;
    Ladder ladder;
    Shipped() {
        kinds = makeKinds(std::string(QV_RESOURCES) + "/puzzles/kinds.txt");
        loadPuzzleSets(kinds, std::string(QV_RESOURCES) + "/puzzles");
        ladder = makeLadder(rankByDifficulty(kinds));
    }
};

const Shipped& shipped() {
    static Shipped s;
    return s;
}

// Plays of puzzles all over the ladder with accuracies all over the range, from a fixed seed,
// one in fifty with no line drawn.
std::vector<PathPlay> history(size_t n) {
    const auto& rungs = shipped().ladder.rungs;
    std::vector<PathPlay> out;
    out.reserve(n);
    std::uint32_t x = 12345;
    auto next = [&x] { return x = x * 1664525u + 1013904223u; };
    for (size_t i = 0; i < n; ++i) {
        const Rung& r = rungs[next() % rungs.size()];
        std::optional<double> acc;
        if (next() % 50) acc = (next() % 101) / 100.0;
        out.push_back({r.puzzle, acc});
    }
    return out;
}

void BM_NextPuzzle100000Plays(benchmark::State& state) {
    auto plays = history(100000);
    const Ladder& l = shipped().ladder;
    for (auto _ : state) benchmark::DoNotOptimize(nextPuzzle(l, plays));
}
BENCHMARK(BM_NextPuzzle100000Plays)->Unit(benchmark::kMicrosecond);

// The floor: every play read once, its accuracy summed.
void BM_ReadPlays100000(benchmark::State& state) {
    auto plays = history(100000);
    for (auto _ : state) {
        double sum = 0;
        for (const auto& p : plays) sum += p.accuracy.value_or(0) + p.puzzle.number;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ReadPlays100000)->Unit(benchmark::kMicrosecond);

// The busiest play there is: the shipped puzzle with the most lines, every one of them drawn,
// and ten wrong lines besides.
void BM_ClassifyPlay(benchmark::State& state) {
    const PuzzleKind* kind = nullptr;
    const Puzzle* pattern = nullptr;
    for (const auto& k : shipped().kinds)
        for (const auto& p : k.data)
            if (!pattern || p.size() > pattern->size()) kind = &k, pattern = &p;
    std::vector<Segment> drawn(pattern->begin(), pattern->end());
    for (int i = 0; drawn.size() < pattern->size() + 10; ++i) {
        Segment s{1 + i % kind->pointCount(), 1 + (i * 7 + 3) % kind->pointCount()};
        bool inPattern = s.a == s.b;
        for (const auto& d : *pattern) inPattern |= d.same(s);
        if (!inPattern) drawn.push_back(s);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(classifyPlay(*pattern, drawn, kind->pointsPerRow));
}
BENCHMARK(BM_ClassifyPlay)->Unit(benchmark::kMicrosecond);

// A save in a temporary folder holding 100,000 plays of Ann, spread over the five kinds, written
// once; removed with it.
struct SaveWith100000Plays {
    char dir[32] = "/tmp/quorvel-bench-XXXXXX";
    std::string path;
    bool ok = false;
    SaveWith100000Plays() {
        if (mkdtemp(dir) == nullptr) return;
        path = std::string(dir) + "/dottodot.sqlite";
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        GameStore::migrate(db);
        sqlite3_exec(db,
                     "CREATE TABLE IF NOT EXISTS player (name TEXT, score TEXT);"
                     "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < "
                     "99999) INSERT INTO play (player, kind, puzzle, started, ended, seconds, "
                     "correct_lines, wrong_lines, memory_seconds, outline, result, uid) SELECT "
                     "'Ann', CASE i % 5 WHEN 0 THEN 'DOT 3x3' WHEN 1 THEN 'DOT 4x4' WHEN 2 THEN "
                     "'DOT 5x5' WHEN 3 THEN 'BOX 3x3' ELSE 'BOX 4x4' END, 1 + i % 40, "
                     "strftime('%Y-%m-%dT%H:%M:%SZ', 1772355600 + i * 60, 'unixepoch'), '', 30, "
                     "i % 7, i % 3, 0, 1, 'completed', lower(hex(randomblob(16))) FROM n",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
        ok = true;
    }
    ~SaveWith100000Plays() {
        if (!ok) return;
        ::unlink(path.c_str());
        ::rmdir(dir);
    }
};

// What Next on the menu did for a child with 100,000 plays in the save before the path's view
// was kept: read their plays, make the ladder and choose, at every tap. Now the first tap of a
// session (or after the save moved under the game) does as much.
void BM_NextForChildFromSave100000Plays(benchmark::State& state) {
    SaveWith100000Plays save;
    if (!save.ok) {
        state.SkipWithError("no temporary folder");
        return;
    }
    GameStore store;
    store.openFile(save.path);
    const auto& kinds = shipped().kinds;
    for (auto _ : state)
        benchmark::DoNotOptimize(nextForChild(kinds, store.plays("Ann"), ChildPath{}));
}
BENCHMARK(BM_NextForChildFromSave100000Plays)->Unit(benchmark::kMicrosecond);

// The first tap of a session now: the plays read as the path looks at them, the choice made.
void BM_FirstNextFromSave100000Plays(benchmark::State& state) {
    SaveWith100000Plays save;
    if (!save.ok) {
        state.SkipWithError("no temporary folder");
        return;
    }
    GameStore store;
    store.openFile(save.path);
    for (auto _ : state) {
        PathMemo memo(shipped().kinds);
        benchmark::DoNotOptimize(memo.next(store, "Ann", ChildPath{}));
    }
}
BENCHMARK(BM_FirstNextFromSave100000Plays)->Unit(benchmark::kMicrosecond);

// Next as the menu does it now, from the save: the path's view of the 100,000 plays kept since
// the first tap, the save asked whether its history moved, the next puzzle chosen.
void BM_NextFromKeptView100000Plays(benchmark::State& state) {
    SaveWith100000Plays save;
    if (!save.ok) {
        state.SkipWithError("no temporary folder");
        return;
    }
    GameStore store;
    store.openFile(save.path);
    PathMemo memo(shipped().kinds);
    benchmark::DoNotOptimize(memo.next(store, "Ann", ChildPath{}));  // the first tap
    for (auto _ : state) benchmark::DoNotOptimize(memo.next(store, "Ann", ChildPath{}));
    if (memo.reads() != 1) state.SkipWithError("the plays were read again");
}
BENCHMARK(BM_NextFromKeptView100000Plays)->Unit(benchmark::kMicrosecond);

// The same after a completion each time: the play taken into the kept view, then the choice.
void BM_NextAfterACompletion100000Plays(benchmark::State& state) {
    SaveWith100000Plays save;
    if (!save.ok) {
        state.SkipWithError("no temporary folder");
        return;
    }
    GameStore store;
    store.openFile(save.path);
    PathMemo memo(shipped().kinds);
    benchmark::DoNotOptimize(memo.next(store, "Ann", ChildPath{}));
    PlayRecord done{"Ann", "DOT 3x3", 7,          "2026-12-24T08:00:00Z", "", 30, 4, 1,
                    0,     true,      "completed"};
    for (auto _ : state) {
        memo.recorded(done);
        benchmark::DoNotOptimize(memo.next(store, "Ann", ChildPath{}));
    }
    if (memo.reads() != 1) state.SkipWithError("the plays were read again");
}
BENCHMARK(BM_NextAfterACompletion100000Plays)->Unit(benchmark::kMicrosecond);

// What a completion asks of the goals, with 100,000 plays in the save: the child's goals read and
// each one the play counts toward looked at. Met long ago (a goal on each kind, met by its first
// plays): only the first plays that count are read. Not met (the worst there is: a goal on a kind
// none of the 100,000 plays since it was set is of, and the first play of it): every play since
// is looked at.
void goalsAtACompletion(benchmark::State& state, const char* kind) {
    SaveWith100000Plays save;
    if (!save.ok) {
        state.SkipWithError("no temporary folder");
        return;
    }
    GameStore store;
    store.openFile(save.path);
    int n = 0;
    for (const char* k : {"DOT 3x3", "DOT 4x4", "DOT 5x5", "BOX 3x3", "BOX 4x4", "FIRST 3x3"})
        store.setGoal({"goal" + std::to_string(++n), "Ann", k, 50, 3, "2026-01-01T00:00:00Z"});
    // A play that counts toward the goal of its kind.
    PlayRecord done{"Ann", kind, 7, "2026-12-24T08:00:00Z", "", 30, 6, 0, 0, true, "completed"};
    for (auto _ : state) benchmark::DoNotOptimize(goalsMetBy(store, done));
}
void BM_GoalsAtACompletionMetLongAgo(benchmark::State& state) {
    goalsAtACompletion(state, "DOT 3x3");
}
BENCHMARK(BM_GoalsAtACompletionMetLongAgo)->Unit(benchmark::kMicrosecond);
void BM_GoalsAtACompletionNotMet100000Plays(benchmark::State& state) {
    goalsAtACompletion(state, "FIRST 3x3");
}
BENCHMARK(BM_GoalsAtACompletionNotMet100000Plays)->Unit(benchmark::kMicrosecond);

// The most a goal's count can cost: every play of its kind since it was set looked at (20,000 of
// the 100,000 here), none counting (an accuracy none reached).
void BM_GoalCountOverItsKind20000Plays(benchmark::State& state) {
    SaveWith100000Plays save;
    if (!save.ok) {
        state.SkipWithError("no temporary folder");
        return;
    }
    GameStore store;
    store.openFile(save.path);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            store.completedPlays("Ann", "DOT 3x3", "2026-01-01T00:00:00Z", 101, 11));
}
BENCHMARK(BM_GoalCountOverItsKind20000Plays)->Unit(benchmark::kMicrosecond);

// Its floor: the same plays read from the save and nothing done with them.
void BM_ReadPlaysFromSave100000(benchmark::State& state) {
    char dir[] = "/tmp/quorvel-bench-XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string path = std::string(dir) + "/dottodot.sqlite";
    {
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        GameStore::migrate(db);
        sqlite3_exec(db,
                     "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < "
                     "99999) INSERT INTO play (player, kind, puzzle, started, ended, seconds, "
                     "correct_lines, wrong_lines, memory_seconds, outline, result, uid) SELECT "
                     "'Ann', 'DOT 3x3', 1 + i % 40, strftime('%Y-%m-%dT%H:%M:%SZ', 1772355600 + i "
                     "* 60, 'unixepoch'), '', 30, i % 7, i % 3, 0, 1, 'completed', "
                     "lower(hex(randomblob(16))) FROM n",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    GameStore store;
    store.openFile(path);
    for (auto _ : state) benchmark::DoNotOptimize(store.plays("Ann"));
    ::unlink(path.c_str());
    ::rmdir(dir);
}
BENCHMARK(BM_ReadPlaysFromSave100000)->Unit(benchmark::kMicrosecond);

}  // namespace
