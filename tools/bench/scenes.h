// The benchmarks' game: the real scenes, headless, driven into their busiest states. Shared by
// quorvel_bench and quorvel_frame (which runs natively and in a browser alike).
#pragma once

#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "app/app.h"
#include "floor.h"
#include "minigames/cage_game.h"
#include "platform/sdl/sdl_draw.h"
#include "platform/sdl/sdl_window.h"
#include "puzzle/puzzle_scene.h"

namespace bench {

using namespace qv;
inline const std::string kRes = QV_RESOURCES;

inline SdlFonts& fonts() {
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
inline FloorCounts countDrawing(Group& g) {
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

// An output as the game's: ARGB as the desktop's window, in a browser the canvas's byte order
// (what a renderer drawing on it is told with setOutputFormat(kFormat)).
struct Surface {
#ifdef __EMSCRIPTEN__
    static constexpr Uint32 kFormat = SDL_PIXELFORMAT_ABGR8888;
#else
    static constexpr Uint32 kFormat = SDL_PIXELFORMAT_ARGB8888;
#endif
    SDL_Surface* s;
    SDL_Renderer* r;
    Surface(int w, int h) {
        initSdl(false);
        s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, kFormat);
        r = SDL_CreateSoftwareRenderer(s);
    }
    ~Surface() {
        SDL_DestroyRenderer(r);
        SDL_FreeSurface(s);
    }
};

// Ten thousand plays of one player, spread over eight weeks.
inline void addPlays(Game& game, int n) {
    std::string sql =
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
        std::to_string(n - 1) +
        ") INSERT INTO play (player, kind, puzzle, started, ended, seconds, correct_lines, "
        "wrong_lines, memory_seconds, outline, result, uid) SELECT 'Player 0', CASE i % 5 WHEN 0 "
        "THEN 'DOT 3x3' WHEN 1 THEN "
        "'DOT 4x4' WHEN 2 THEN 'DOT 5x5' WHEN 3 THEN 'BOX 3x3' ELSE 'BOX 4x4' END, 1 + i % 37, "
        "strftime('%Y-%m-%dT%H:%M:%SZ', 1772355600 - (i % 56) * 86400 + i % 3600, 'unixepoch'), "
        "'', 20 + i % 90, 5 + i % 4, i % 3, CASE WHEN i % 4 = 0 THEN 5 * (1 + i % 3) ELSE 0 END, "
        "1, CASE WHEN i % 9 = 0 THEN 'left' ELSE 'completed' END, lower(hex(randomblob(16))) "
        "FROM n";
    sqlite3_exec(game.store.handleForTests(), sql.c_str(), nullptr, nullptr, nullptr);
    game.g.player = "Player 0";
    game.g.wallClockMs = [] { return std::int64_t{1772355600000}; };
}

// Drive the game into a scene's busiest state; returns what changes every frame.
inline std::function<void()> busiest(Game& game, const std::string& which) {
    auto& rt = game.rt;
    if (which == "puzzle" || which == "puzzle-high") {
        if (which == "puzzle-high") {
            // A named player in high contrast at the largest size: every wrong line in dashes.
            game.store.addPlayer("Bench");
            PlayerNeeds n;
            n.contrast = "high";
            n.size = "largest";
            game.store.setNeeds("Bench", n);
            game.g.player = "Bench";
        }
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

}  // namespace bench

using namespace bench;
