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

#include "scenes.h"

namespace {

using namespace qv;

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

// A screen opened and its first frame drawn at 1920 x 1080, timed; then left (not timed).
void openScreen(benchmark::State& state, Game& game, const char* scene, const char* leaveTo) {
    Surface surf(1920, 1080);
    SdlDraw draw(surf.r, fonts(), kRes);
    for (auto _ : state) {
        game.rt.scenes().gotoScene(scene);
        draw.draw(game.rt.stage(), 1920, 1080);
        state.PauseTiming();
        game.rt.scenes().gotoScene(leaveTo);
        state.ResumeTiming();
    }
}

// The stats screen opened (read, ranked, laid out) and its first frame drawn, with 100,000
// players, one of them with a 100,000-character name.
void BM_StatsOpen100000Players(benchmark::State& state) {
    Game game(100000);
    openScreen(state, game, "leaderboard", "menu");
}
BENCHMARK(BM_StatsOpen100000Players)->Unit(benchmark::kMillisecond);

// A completion as a named player makes it: the play and its points in one transaction.
void BM_RecordCompletion(benchmark::State& state) {
    Game game(1);
    long long s = 0;
    PlayRecord p{
        "Player 0", "DOT 3x3", 1,          "2026-03-01T09:00:00Z", "2026-03-01T09:00:41Z", 41, 4, 1,
        0,          true,      "completed"};
    for (auto _ : state) game.store.addCompletion(p, 10 + (++s % 2));
}
BENCHMARK(BM_RecordCompletion)->Unit(benchmark::kMicrosecond);

// The progress screen opened for a player with 10,000 plays: read, summed up, laid out and its
// first frame drawn at 1920 x 1080.
void BM_ProgressOpen10000Plays(benchmark::State& state) {
    Game game(1);
    addPlays(game, 10000);
    openScreen(state, game, "progress", "leaderboard");
}
BENCHMARK(BM_ProgressOpen10000Plays)->Unit(benchmark::kMillisecond);

// A line of text measured as a layout measures it (the fonts warm): an English name, and an
// Arabic one with a number, which also goes through the bidirectional pass and shaping.
void BM_MeasureLine(benchmark::State& state, const std::string& text) {
    static SdlFonts fonts(QV_RESOURCES);
    fonts.measure(Font::bold(), 14, text);
    for (auto _ : state) benchmark::DoNotOptimize(fonts.measure(Font::bold(), 14, text));
}
BENCHMARK_CAPTURE(BM_MeasureLine, English, std::string("Player 12"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_MeasureLine, Arabic,
                  std::string("\xD8\xA3\xD8\xAD\xD9\x85\xD8\xAF \xD8\xB9\xD9\x84\xD9\x8A 12"))
    ->Unit(benchmark::kMicrosecond);

// The menu's words set with a face just opened at a new size, as each size of a face is the
// first time the game draws or measures with it: the face's tables, its HarfBuzz font and, when
// hinted, its TrueType programs run for the size and for every glyph (Arabic's face holds far
// more hinting than the Latin one). Unhinted is for comparison only: it changes the widths.
void BM_WordsAtANewSize(benchmark::State& state, const char* file, bool arabic, bool hinted) {
    static const char* const english[] = {"Menu", "Play", "Settings", "LeaderBoard",
                                          "Guest: scores are not kept"};
    static const char* const words[] = {
        "\xD8\xA7\xD9\x84\xD9\x82\xD8\xA7\xD8\xA6\xD9\x85\xD8\xA9",
        "\xD8\xA7\xD9\x84\xD8\xB9\xD8\xA8",
        "\xD8\xA7\xD9\x84\xD8\xA5\xD8\xB9\xD8\xAF\xD8\xA7\xD8\xAF\xD8\xA7\xD8\xAA",
        "\xD8\xA7\xD9\x84\xD9\x86\xD9\x82\xD8\xA7\xD8\xB7",
        "\xD8\xB6\xD9\x8A\xD9\x81: \xD9\x84\xD8\xA7 \xD8\xAA\xD9\x8F\xD8\xAD\xD9\x81\xD8\xB8 "
        "\xD8\xA7\xD9\x84\xD9\x86\xD9\x82\xD8\xA7\xD8\xB7"};
    if (TTF_WasInit() == 0) TTF_Init();
    const std::string bytes =
        Files::readAll(std::string(QV_RESOURCES) + "/fonts/" + file).value_or("");
    int px = 64;
    for (auto _ : state) {
        TTF_Font* f =
            TTF_OpenFontRW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1, px);
        if (f == nullptr) {
            state.SkipWithError("cannot open the font");
            break;
        }
        if (!hinted) TTF_SetFontHinting(f, TTF_HINTING_NONE);
        if (arabic) {
            TTF_SetFontDirection(f, TTF_DIRECTION_RTL);
            TTF_SetFontScriptName(f, "Arab");
        }
        for (const char* w : arabic ? words : english) {
            int w0 = 0, h0 = 0;
            TTF_SizeUTF8(f, w, &w0, &h0);
            benchmark::DoNotOptimize(w0);
        }
        TTF_CloseFont(f);
        px = px == 64 ? 65 : 64;  // a size the library has not just set
    }
}
BENCHMARK_CAPTURE(BM_WordsAtANewSize, English, "LiberationSans-Regular.ttf", false, true)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WordsAtANewSize, Arabic, "NotoSansArabic-Regular.ttf", true, true)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WordsAtANewSize, ArabicUnhinted, "NotoSansArabic-Regular.ttf", true, false)
    ->Unit(benchmark::kMicrosecond);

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
