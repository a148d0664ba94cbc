#include "puzzle/puzzle_kind.h"

namespace qv {

std::vector<PuzzleKind> makeKinds() {
    const Color black{0, 0, 0, 1}, faint{0, 0, 0, 0.01f};
    std::vector<PuzzleKind> k;
    k.push_back({"level11 3*3",
                 "DOT 3x3",
                 Style::Dots,
                 3,
                 {40, 120, 200},
                 {80, 160, 240},
                 black,
                 480,
                 {},
                 2000,
                 "dot3x3.txt",
                 {}});
    k.push_back({"level11 4*4",
                 "DOT 4x4",
                 Style::Dots,
                 4,
                 {30, 90, 150, 210},
                 {64, 128, 192, 256},
                 black,
                 480,
                 {},
                 500,
                 "dot4x4.txt",
                 {}});
    k.push_back({"level11 5*5",
                 "DOT 5x5",
                 Style::Dots,
                 5,
                 {24, 72, 120, 168, 216},
                 {53, 106, 159, 212, 265},
                 black,
                 500,
                 {},
                 500,
                 "dot5x5.txt",
                 {}});
    k.push_back({"level12 3*3",
                 "BOX 3x3",
                 Style::Boxes,
                 4,
                 {30, 90, 150, 210},
                 {64, 128, 192, 256},
                 faint,
                 480,
                 boxOutline(4),
                 500,
                 "box3x3.txt",
                 {}});
    k.push_back({"level12 4*4",
                 "BOX 4x4",
                 Style::Boxes,
                 5,
                 {24, 72, 120, 168, 216},
                 {53, 106, 159, 212, 265},
                 faint,
                 500,
                 boxOutline(5),
                 500,
                 "box4x4.txt",
                 {}});
    return k;
}

const PuzzleKind* kindByScene(const std::vector<PuzzleKind>& kinds, const std::string& sceneName) {
    for (const auto& k : kinds)
        if (k.sceneName == sceneName) return &k;
    return nullptr;
}

Vec2 pointCentre(const PuzzleKind& kind, int k, Side side) {
    int n = kind.pointsPerRow;
    int r = (k - 1) / n, c = (k - 1) % n;
    float x = static_cast<float>(kind.columnX[static_cast<size_t>(c)]);
    if (side == Side::Answer) x += kAnswerOffset;
    return {x, static_cast<float>(kind.rowY[static_cast<size_t>(r)])};
}

std::optional<int> hitPoint(const PuzzleKind& kind, float x, float y) {
    for (int k = 1; k <= kind.pointCount(); ++k) {
        Vec2 c = pointCentre(kind, k, Side::Answer);
        if (c.x - kHitTolerance <= x && x < c.x + kHitTolerance && c.y - kHitTolerance <= y &&
            y < c.y + kHitTolerance)
            return k;
    }
    return std::nullopt;
}

std::vector<Segment> boxOutline(int n) {
    std::vector<Segment> out;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c + 1 < n; ++c) out.push_back({r * n + c + 1, r * n + c + 2});
    for (int c = 0; c < n; ++c)
        for (int r = 0; r + 1 < n; ++r) out.push_back({r * n + c + 1, (r + 1) * n + c + 1});
    return out;
}

}  // namespace qv
