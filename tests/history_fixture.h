// The play history's tests: Ann's puzzles opened, drawn and left as a child does them, and the
// progress screen's texts tapped as an adult does.
#pragma once

#include <string>

#include "platform/files.h"
#include "puzzle/puzzle_scene.h"
#include "tests/test_support.h"

namespace qv::test {

struct History : MorningGame {
    const PuzzleKind* kind = nullptr;
    void SetUp() override {
        MorningGame::SetUp();
        h.g.memoryonoff = true;
        h.g.timeronoff = true;  // no bird games in between
    }
    void open(int n) {
        kind = kindByScene(h.g.kinds, "level11 3*3");  // DOT 3x3
        h.g.puzzleToPlay = kind->sceneName;
        h.g.puzzleName = kind->label;
        h.g.levelDiagram = n;
        h.rt.scenes().gotoScene(kind->sceneName);
    }
    PuzzleScene* scene() { return dynamic_cast<PuzzleScene*>(h.rt.scenes().get(kind->sceneName)); }
    void segment(int a, int b) {
        Vec2 p = pointCentre(*kind, a, Side::Answer), q = pointCentre(*kind, b, Side::Answer);
        h.drag({p, {(p.x + q.x) / 2, (p.y + q.y) / 2}, q});
    }
    // Draws puzzle n's pattern, with `wrong` wrong lines first, each removed by its mark.
    void solve(int n, int wrong = 0) {
        for (int i = 0; i < wrong; ++i) {
            const auto& p = kind->puzzle(n);
            int a = 1, b = 2;
            for (; b <= 9; ++b) {
                bool inPattern = false;
                for (auto& s : p) inPattern |= s.same({a, b});
                if (!inPattern && !passesThrough(a, b)) break;
            }
            segment(a, b);
            for (auto* o : onScreen(h.rt))
                if (o->kind() == DisplayObject::Kind::Image &&
                    static_cast<ImageObj*>(o)->path() == "close.png") {
                    Vec2 m = stagePosition(*o);
                    h.tap(m.x, m.y);
                    break;
                }
        }
        for (const auto& s : kind->puzzle(n)) segment(s.a, s.b);
    }
    // A tab of the progress screen's board, or any other text there, tapped.
    void tapText(const std::string& t) {
        auto found = texts(h.rt, t);
        ASSERT_FALSE(found.empty()) << t;
        Vec2 at = stagePosition(*found[0]);
        h.tap(at.x + (0.5f - found[0]->anchorX()) * found[0]->width(), at.y);
    }
    static bool passesThrough(int a, int b) {
        return (a == 1 && b == 3) || (a == 1 && b == 7) || (a == 1 && b == 9);
    }
};

// The database that ships with the game, as SQL: a first run's save before any migration.
inline std::string seedSql() {
    return *Files::readAll(resources() + "/dottodot.sql");
}

}  // namespace qv::test
