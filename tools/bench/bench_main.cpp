// Per-frame cost of every scene in its busiest state, drawn with SDL's software renderer at a
// small and a large window, against the floor program's cost for the same drawing; store costs.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>

#include "app/app.h"
#include "floor.h"
#include "minigames/cage_game.h"
#include "platform/sdl/sdl_draw.h"
#include "platform/sdl/sdl_window.h"
#include "platform/text_field.h"
#include "puzzle/puzzle_scene.h"

// Every allocation in the process is counted, so a steady frame can show that it makes none.
// (The replacement pair uses malloc and free; GCC cannot see that they belong together.)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
static std::atomic<long> g_allocs{0};
void* operator new(std::size_t n) {
    ++g_allocs;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using namespace qv;
const std::string kRes = QV_RESOURCES;

SdlFonts& fonts() {
    static SdlFonts f(kRes);
    return f;
}

struct Game {
    RecordingAudio audio;
    Runtime rt{fonts(), audio};
    GameStore store;
    std::string docs;
    AppGlobals g;
    explicit Game(int players = 0)
        : docs(std::filesystem::temp_directory_path() /
               ("quorvel-bench-" + std::to_string(::getpid()))),
          g(rt, store, Files{kRes, docs}) {
        std::filesystem::remove_all(docs);
        g.random = [](int lo, int) { return lo; };
        std::fflush(stdout);
        startUp(g);
        if (players > 0) {
            // Every third player has a score (i % 97), the rest 0, written in one go.
            sqlite3_exec(store.handleForTests(), "BEGIN", nullptr, nullptr, nullptr);
            std::string sql =
                "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                std::to_string(players - 1) +
                ") INSERT INTO player (name, score) SELECT 'Player ' || i, CASE WHEN i % 3 = 0 "
                "THEN CAST(i % 97 AS TEXT) ELSE '0' END FROM n";
            sqlite3_exec(store.handleForTests(), sql.c_str(), nullptr, nullptr, nullptr);
            // A list this long also holds a name far longer than any row can show.
            if (players >= 100000) store.addPlayer(std::string(100000, 'W'));
            sqlite3_exec(store.handleForTests(), "COMMIT", nullptr, nullptr, nullptr);
        }
    }
    ~Game() { std::filesystem::remove_all(docs); }
    void tap(float x, float y) {
        rt.touch(Phase::Began, x, y);
        rt.touch(Phase::Ended, x, y);
    }
};

// Objects on screen, counted as the floor draws them.
FloorCounts countDrawing(Group& g) {
    FloorCounts n;
    for (auto& c : g.children()) {
        if (!c->visible()) continue;
        switch (c->kind()) {
            case DisplayObject::Kind::Group: {
                auto k = countDrawing(static_cast<Group&>(*c));
                n.lines += k.lines, n.circles += k.circles, n.texts += k.texts;
                break;
            }
            case DisplayObject::Kind::Line:
                n.lines += static_cast<int>(static_cast<LineShape&>(*c).points().size()) - 1;
                break;
            case DisplayObject::Kind::Circle:
                n.circles++;
                break;
            case DisplayObject::Kind::Text:
                n.texts++;
                break;
            default:
                break;
        }
    }
    return n;
}

struct Surface {
    SDL_Surface* s;
    SDL_Renderer* r;
    Surface(int w, int h) {
        initSdl(false);
        s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        r = SDL_CreateSoftwareRenderer(s);
    }
    ~Surface() {
        SDL_DestroyRenderer(r);
        SDL_FreeSurface(s);
    }
};

// Ten thousand plays of one player, spread over eight weeks.
void addPlays(Game& game, int n) {
    std::string sql =
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
        std::to_string(n - 1) +
        ") INSERT INTO play SELECT 'Player 0', CASE i % 5 WHEN 0 THEN 'DOT 3x3' WHEN 1 THEN "
        "'DOT 4x4' WHEN 2 THEN 'DOT 5x5' WHEN 3 THEN 'BOX 3x3' ELSE 'BOX 4x4' END, 1 + i % 37, "
        "strftime('%Y-%m-%dT%H:%M:%SZ', 1772355600 - (i % 56) * 86400 + i % 3600, 'unixepoch'), "
        "'', 20 + i % 90, 5 + i % 4, i % 3, CASE WHEN i % 4 = 0 THEN 5 * (1 + i % 3) ELSE 0 END, "
        "1, CASE WHEN i % 9 = 0 THEN 'left' ELSE 'completed' END FROM n";
    sqlite3_exec(game.store.handleForTests(), sql.c_str(), nullptr, nullptr, nullptr);
    game.g.player = "Player 0";
    game.g.wallClockMs = [] { return std::int64_t{1772355600000}; };
}

// Drive the game into a scene's busiest state; returns what changes every frame.
std::function<void()> busiest(Game& game, const std::string& which) {
    auto& rt = game.rt;
    if (which == "puzzle") {
        game.g.memoryonoff = true;
        game.g.levelDiagram = 1;
        const PuzzleKind& k = *kindByScene(game.g.kinds, "level11 5*5");
        rt.scenes().gotoScene(k.sceneName);
        auto drag = [&](int a, int b) {
            Vec2 p = pointCentre(k, a, Side::Answer), q = pointCentre(k, b, Side::Answer);
            rt.touch(Phase::Began, p.x, p.y);
            rt.touch(Phase::Moved, (p.x + q.x) / 2, (p.y + q.y) / 2);
            rt.touch(Phase::Moved, q.x, q.y);
            rt.touch(Phase::Ended, q.x, q.y);
        };
        const Puzzle& pz = k.puzzle(1);
        for (int w = 0; w < 10; ++w) drag(1, 2 + w % 3 == 2 ? 7 : 6);  // wrong lines with marks
        for (size_t i = 0; i + 1 < pz.size(); ++i) drag(pz[i].a, pz[i].b);  // all but the last line
        for (int w = 0; w < 10; ++w) drag(21, 22);
        Vec2 s = pointCentre(k, 13, Side::Answer);
        rt.touch(Phase::Began, s.x, s.y);
        float t = 0;
        return [&rt, s, t]() mutable {  // the stroke in progress, begun again now and then
            t += 1;
            if (static_cast<int>(t) % 30 == 0) {
                rt.touch(Phase::Ended, s.x, s.y + 20);
                rt.touch(Phase::Began, s.x, s.y);
            }
            rt.touch(Phase::Moved, s.x + 4 * std::sin(t), s.y + 20 + 4 * std::cos(t));
        };
    }
    if (which == "levelSelect") {
        game.g.puzzleToPlay = "level11 3*3";
        game.g.puzzleName = "DOT 3x3";
        rt.scenes().gotoScene("levelSelect");
        int n = 0;
        return [&game, n]() mutable {
            if (n++ % 24 == 0) game.tap(400, 160);  // keep it scrolling
        };
    }
    if (which == "progress") addPlays(game, 10000);
    rt.scenes().gotoScene(which);
    // A bird game ends after a while: start the visit again to stay mid-animation.
    return [&game, which] {
        if (game.rt.scenes().current() == which) return;
        game.rt.scenes().gotoScene(which);
    };
}

void sceneFrame(benchmark::State& state, const std::string& which, int w, int h, int players) {
    Game game(players);
    Surface surf(w, h);
    SdlDraw draw(surf.r, fonts(), kRes);
    auto change = busiest(game, which);
    double t = game.rt.now();
    for (int i = 0; i < 5; ++i) {  // warm the caches
        change();
        game.rt.frame(t += Runtime::kFrameMs);
        draw.draw(game.rt.stage(), w, h);
    }
    for (auto _ : state) {
        change();
        game.rt.frame(t += Runtime::kFrameMs);
        game.rt.stage().markDirty();  // the busiest state redraws every frame
        draw.draw(game.rt.stage(), w, h);
    }
    auto n = countDrawing(game.rt.stage());
    state.counters["lines"] = n.lines;
    state.counters["circles"] = n.circles;
    state.counters["texts"] = n.texts;
}

void floorFrame(benchmark::State& state, const std::string& which, int w, int h, int players) {
    Game game(players);
    busiest(game, which);
    game.rt.frame(game.rt.now() + Runtime::kFrameMs);
    FloorCounts n = countDrawing(game.rt.stage());
    Surface surf(w, h);
    FloorDraw d(surf.r, kRes);
    d.draw(n, w, h);
    for (auto _ : state) d.draw(n, w, h);
}

// A frame of the puzzle scene that changes nothing: update and draw, and count allocations.
void BM_PuzzleSteadyFrameAllocations(benchmark::State& state) {
    Game game;
    Surface surf(1920, 1080);
    SdlDraw draw(surf.r, fonts(), kRes);
    busiest(game, "puzzle");
    double t = game.rt.now();
    for (int i = 0; i < 5; ++i) {
        game.rt.frame(t += Runtime::kFrameMs);
        game.rt.stage().markDirty();
        draw.draw(game.rt.stage(), 1920, 1080);
    }
    long before = g_allocs, frames = 0;
    for (auto _ : state) {
        game.rt.frame(t += Runtime::kFrameMs);
        game.rt.stage().markDirty();
        draw.draw(game.rt.stage(), 1920, 1080);
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(g_allocs - before) / static_cast<double>(frames);
}
BENCHMARK(BM_PuzzleSteadyFrameAllocations)->Unit(benchmark::kMicrosecond);

void BM_ScoreWrite(benchmark::State& state) {
    Game game(1);
    long long s = 0;
    for (auto _ : state) {
        auto v = game.store.readScore("Player 0");
        game.store.writeScore("Player 0", v.value_or(0) + 10 + (++s % 2));
    }
}
BENCHMARK(BM_ScoreWrite)->Unit(benchmark::kMicrosecond);

void BM_ListPlayersByScore10000(benchmark::State& state) {
    Game game(10000);
    for (auto _ : state) benchmark::DoNotOptimize(game.store.listPlayersByScore());
}
BENCHMARK(BM_ListPlayersByScore10000)->Unit(benchmark::kMillisecond);

// One key typed into a name field that already holds 10,000 characters (typing and deleting
// in turn, so the length stays).
void BM_KeystrokeAt10000Chars(benchmark::State& state) {
    RecordingAudio audio;
    Runtime rt(fonts(), audio);
    TextField field(rt, rt.overlay(), 230, 150, 200, 30, "Name");
    field.beginEditing();
    rt.textInput(std::string(10000, 'w'));
    bool add = true;
    for (auto _ : state) {
        if (add)
            rt.textInput("x");
        else
            rt.keyInput(Key::Backspace);
        add = !add;
    }
}
BENCHMARK(BM_KeystrokeAt10000Chars)->Unit(benchmark::kMicrosecond);

// The stats screen opened (read, ranked, laid out) and its first frame drawn, with 100,000
// players, one of them with a 100,000-character name.
void BM_StatsOpen100000Players(benchmark::State& state) {
    Game game(100000);
    Surface surf(1920, 1080);
    SdlDraw draw(surf.r, fonts(), kRes);
    for (auto _ : state) {
        game.rt.scenes().gotoScene("leaderboard");
        draw.draw(game.rt.stage(), 1920, 1080);
        state.PauseTiming();
        game.rt.scenes().gotoScene("menu");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StatsOpen100000Players)->Unit(benchmark::kMillisecond);

// A completion as a named player makes it: the score and the play in one transaction.
void BM_RecordCompletion(benchmark::State& state) {
    Game game(1);
    long long s = 0;
    PlayRecord p{
        "Player 0", "DOT 3x3", 1,          "2026-03-01T09:00:00Z", "2026-03-01T09:00:41Z", 41, 4, 1,
        0,          true,      "completed"};
    for (auto _ : state) {
        auto v = game.store.readScore("Player 0");
        game.store.recordCompletion(p, v.value_or(0) + 10 + (++s % 2));
    }
}
BENCHMARK(BM_RecordCompletion)->Unit(benchmark::kMicrosecond);

// The progress screen opened for a player with 10,000 plays: read, summed up, laid out and its
// first frame drawn at 1920 x 1080.
void BM_ProgressOpen10000Plays(benchmark::State& state) {
    Game game(1);
    addPlays(game, 10000);
    Surface surf(1920, 1080);
    SdlDraw draw(surf.r, fonts(), kRes);
    for (auto _ : state) {
        game.rt.scenes().gotoScene("progress");
        draw.draw(game.rt.stage(), 1920, 1080);
        state.PauseTiming();
        game.rt.scenes().gotoScene("leaderboard");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ProgressOpen10000Plays)->Unit(benchmark::kMillisecond);

const int registered = [] {
    struct S {
        const char* name;
        const char* scene;
        int players;
    };
    const S scenes[] = {{"Menu", "menu", 0},
                        {"Puzzle5x5", "puzzle", 0},
                        {"LevelSelect", "levelSelect", 0},
                        {"Stats1000", "leaderboard", 1000},
                        {"Stats100000", "leaderboard", 100000},
                        {"Information", "information", 0},
                        {"Progress10000", "progress", 1},
                        {"Cage", "level2", 0},
                        {"Worm", "level3", 0},
                        {"Knock", "level4", 0}};
    for (auto& s : scenes)
        for (auto [w, h] : {std::pair{480, 320}, std::pair{1920, 1080}}) {
            std::string size = std::to_string(w) + "x" + std::to_string(h);
            std::string scene = s.scene;
            int players = s.players;
            benchmark::RegisterBenchmark(
                ("Frame/" + std::string(s.name) + "/" + size).c_str(),
                [=](benchmark::State& st) { sceneFrame(st, scene, w, h, players); })
                ->Unit(benchmark::kMicrosecond);
            if (players > 1000) continue;  // the floor draws every row: minutes a frame
            benchmark::RegisterBenchmark(
                ("Floor/" + std::string(s.name) + "/" + size).c_str(),
                [=](benchmark::State& st) { floorFrame(st, scene, w, h, players); })
                ->Unit(benchmark::kMicrosecond);
        }
    return 0;
}();

}  // namespace

BENCHMARK_MAIN();
