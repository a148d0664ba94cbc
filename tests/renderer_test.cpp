// The SDL backend as the player sees it: what the renderer draws (kept pictures, drawing only
// what changed, art rasterised off the frame loop, copies let go), the text it sets, and the
// window's loop (when it sleeps, how soon sharp art follows).
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/alert.h"
#include "platform/sdl/raster_queue.h"
#include "platform/sdl/sdl_draw.h"
#include "platform/sdl/sdl_window.h"
#include "puzzle/puzzle_scene.h"
#include "screens/player_scene.h"
#include "tests/test_support.h"

namespace qv {

// Pieces of laid-out text, as failures print them.
void PrintTo(const SdlFonts::Piece& p, std::ostream* os) {
    *os << "{\"" << p.text << "\"" << (p.rtl ? " rtl" : "") << "}";
}

namespace {

namespace fs = std::filesystem;

// Groups kept as pictures (the puzzle's board and pattern, the progress panel) never show a
// stale picture: frames drawn on after changes equal a fresh full drawing, pixel for pixel.
TEST(Renderer, KeptPicturesFollowEveryChange) {
    test::Harness h;
    h.startQuietly();
    const int w = 960, hgt = 640;
    test::Canvas kept(w, hgt);
    auto same = [&](const char* what) {
        kept.draw->draw(h.rt.stage(), w, hgt);
        EXPECT_TRUE(kept.pixels() == test::freshDrawing(h.rt.stage(), w, hgt)) << what;
    };
    h.g.memoryonoff = false;  // the pattern shows, then hides: the kept board changes
    h.g.visualTimer = 5;
    h.g.puzzleToPlay = h.g.kinds[0].sceneName;
    h.g.levelDiagram = 1;
    h.rt.scenes().gotoScene(h.g.kinds[0].sceneName);
    same("the pattern on show");
    h.advance(5100);
    same("the pattern hidden");
    const PuzzleKind& k = h.g.kinds[0];
    Vec2 a = pointCentre(k, 1, Side::Answer), b = pointCentre(k, 5, Side::Answer);
    h.drag({a, {(a.x + b.x) / 2, (a.y + b.y) / 2}, b});
    same("a line drawn");
    h.tap(20, 310);
    h.rt.scenes().gotoScene("leaderboard");
    h.tap(452, 288);
    same("the progress panel");
    h.tap(262, 38);
    same("another player");
}

// Drawing only what changed gives, after any run of changes, exactly the frame a full drawing
// gives: random screens, touch streams, taps, tweens, sprites, window sizes and idle trims.
TEST(Renderer, DrawingOnlyWhatChangedEqualsAFullDrawing) {
    test::Harness h;
    h.startQuietly();
    std::mt19937 rng(7);
    h.g.random = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const std::pair<int, int> sizes[] = {{960, 640}, {720, 400}, {1280, 800}};
    int w = 960, hgt = 640;
    auto inc = std::make_unique<test::Canvas>(w, hgt);
    const std::vector<std::string> scenes = {
        "menu",        "puzzleSelect", "levelSelect", "options",     "player",
        "leaderboard", "information",  "level11 5*5", "level12 3*3", "level2",
        "level3",      "level4",       "progress"};
    h.g.puzzleToPlay = "level11 5*5";
    h.g.puzzleName = "DOT 5x5";
    std::vector<SDL_Rect> changed;
    int compared = 0, partial = 0;
    for (int round = 0; round < 2; ++round)
        for (const auto& name : scenes) {
            SCOPED_TRACE(name);
            if (auto a = Alert::current(h.rt)) a->close();
            h.g.levelDiagram = 1 + static_cast<int>(rng() % 40);
            h.rt.scenes().gotoScene(name);
            for (int step = 0; step < 40; ++step) {
                float x = static_cast<float>(rng() % 480), y = static_cast<float>(rng() % 320);
                if (name.rfind("level1", 0) == 0 && rng() % 2 == 0) {
                    // A stroke between two answer points, in small steps, as a finger would.
                    const auto* k = kindByScene(h.g.kinds, name);
                    int n = k->pointCount();
                    Vec2 a = pointCentre(*k, 1 + static_cast<int>(rng() % n), Side::Answer),
                         b = pointCentre(*k, 1 + static_cast<int>(rng() % n), Side::Answer);
                    h.rt.touch(Phase::Began, a.x, a.y);
                    for (int f = 1; f <= 6; ++f) {
                        h.rt.touch(Phase::Moved, a.x + (b.x - a.x) * f / 6,
                                   a.y + (b.y - a.y) * f / 6);
                        inc->draw->drawChanged(h.rt.stage(), w, hgt, false, changed);
                    }
                    h.rt.touch(Phase::Ended, b.x, b.y);
                }
                switch (rng() % 6) {
                    case 0:
                        h.tap(x, y);
                        break;
                    case 1:
                        h.drag(
                            {{x, y},
                             {x + static_cast<float>(rng() % 80) - 40, y + 30},
                             {static_cast<float>(rng() % 480), static_cast<float>(rng() % 320)}});
                        break;
                    case 2:
                        h.rt.wheel(x, y, 0, static_cast<float>(rng() % 60) - 30);
                        break;
                    default:
                        h.advance(static_cast<double>(rng() % 400));
                        break;
                }
                if (rng() % 25 == 0) {
                    auto [nw, nh] = sizes[rng() % 3];
                    w = nw, hgt = nh;
                    inc = std::make_unique<test::Canvas>(w, hgt);
                }
                // Now and then the game goes idle, and big pictures keep only their runs.
                if (step % 5 == 4) inc->draw->trimIdle();
                inc->draw->drawChanged(h.rt.stage(), w, hgt, false, changed);
                bool part = !changed.empty() &&
                            !(changed.size() == 1 && changed[0].w == w && changed[0].h == hgt);
                if (!part && step % 8 != 7) continue;  // full drawings: now and then suffices
                partial += part;
                auto a = inc->pixels(), b = test::freshDrawing(h.rt.stage(), w, hgt);
                int diff = 0;
                for (size_t i = 0; i < a.size(); ++i) diff += a[i] != b[i];
                if (diff != 0)  // the frame, to look at
                    IMG_SavePNG(inc->surface,
                                (std::string(QV_BUILD_DIR) + "/screens/changed-only.png").c_str());
                ASSERT_EQ(diff, 0)
                    << "step " << step << " at " << w << "x" << hgt << ", scene " << h.scene();
                ++compared;
            }
        }
    EXPECT_GT(compared, 150);
    EXPECT_GT(partial, 60);  // frames drawn in part, each compared
}

// The browser's canvas takes R, G, B, A bytes, and the renderer draws for it in that order
// throughout (pictures, texts, discs, kept pictures, rasters): every screen, and each frame of a
// stroke drawn only where it changed, is the desktop's drawing with red and blue in each other's
// places, which the canvas takes without a copy. Nothing is see-through: SDL's blending of a
// soft edge onto an opaque pixel leaves its alpha a few steps short of 255 (its arithmetic
// divides by 256), which the canvas, opaque, does not show; a pixel well short of it would.
TEST(Renderer, TheCanvasByteOrderDrawsWhatTheDesktopDraws) {
    test::Harness h;
    h.startQuietly();
    const int w = 960, hgt = 640;
    h.g.puzzleToPlay = "level12 3*3";
    h.g.puzzleName = "DOT 3x3";
    h.g.levelDiagram = 1;
    auto compare = [&](const test::Canvas& desk, const test::Canvas& web, const std::string& what) {
        const auto a = desk.pixels(), b = web.pixels();
        int differ = 0;
        Uint32 minAlpha = 255;
        for (size_t i = 0; i < a.size(); ++i) {
            const Uint32 p = b[i];
            const Uint32 asArgb = (p & 0xff00ff00u) | ((p >> 16) & 0xffu) | ((p & 0xffu) << 16);
            differ += (asArgb & 0xffffffu) != (a[i] & 0xffffffu);
            minAlpha = std::min(minAlpha, p >> 24);
        }
        if (differ != 0)
            IMG_SavePNG(web.surface,
                        (std::string(QV_BUILD_DIR) + "/screens/canvas-order.png").c_str());
        EXPECT_EQ(differ, 0) << what;
        EXPECT_GE(minAlpha, 250u) << what;
    };
    for (const char* name :
         {"menu", "puzzleSelect", "levelSelect", "options", "player", "leaderboard", "information",
          "level12 3*3", "level11 5*5", "level2", "level3", "level4", "progress"}) {
        h.rt.scenes().gotoScene(name);
        h.advance(600);
        test::Canvas desk(w, hgt), web(w, hgt, SDL_PIXELFORMAT_ABGR8888);
        desk.draw->draw(h.rt.stage(), w, hgt);
        web.draw->draw(h.rt.stage(), w, hgt);
        compare(desk, web, name);
    }
    // A stroke on the puzzle, frame by frame, each drawn only where it changed.
    h.rt.scenes().gotoScene("level12 3*3");
    h.advance(600);
    test::Canvas desk(w, hgt), web(w, hgt, SDL_PIXELFORMAT_ABGR8888);
    std::vector<SDL_Rect> changed;
    desk.draw->drawChanged(h.rt.stage(), w, hgt, true, changed);
    web.draw->drawChanged(h.rt.stage(), w, hgt, true, changed);
    const PuzzleKind& k = *kindByScene(h.g.kinds, "level12 3*3");
    const Vec2 a = pointCentre(k, 1, Side::Answer);
    h.rt.touch(Phase::Began, a.x, a.y);
    for (int f = 1; f <= 12; ++f) {
        const float turn = static_cast<float>(f) / 12 * 6.2832f;
        h.rt.touch(Phase::Moved, 400 + 28 * std::cos(turn), 200 + 28 * std::sin(turn));
        desk.draw->drawChanged(h.rt.stage(), w, hgt, false, changed);
        web.draw->drawChanged(h.rt.stage(), w, hgt, false, changed);
        compare(desk, web, "stroke frame " + std::to_string(f));
    }
    h.rt.touch(Phase::Ended, a.x, a.y);
}

// The screen the browser's tests set their canvas beside, pixel for pixel (written to
// build/screens/puzzle-line.rgb, "W H" and then R, G, B bytes): DOT 3x3 puzzle 1 opened from
// the first menu as the guest, its first line drawn by mouse, as the desktop's window shows it.
TEST(Renderer, TheScreenTheBrowserComparesIsDrawnHere) {
    test::Harness h;
    h.startQuietly();
    for (auto [x, y] : {std::pair{230.f, 150.f}, {160.f, 125.f}, {180.f, 80.f}}) {
        h.tap(x, y);  // Play, DOT 3x3, its first puzzle
        h.advance(250);
    }
    const PuzzleKind* k = kindByScene(h.g.kinds, h.scene());
    ASSERT_TRUE(k != nullptr && k->pointCount() == 9) << h.scene();
    std::ifstream in(test::resources() + "/puzzles/dot3x3.txt");
    std::string first;
    while (std::getline(in, first) && (first.empty() || first[0] == '#')) {
    }
    int a = 0, b = 0;
    ASSERT_EQ(std::sscanf(first.c_str(), "%d-%d", &a, &b), 2) << first;
    const Vec2 pa = pointCentre(*k, a, Side::Answer), pb = pointCentre(*k, b, Side::Answer);
    std::vector<Vec2> path;
    for (int i = 0; i <= 8; ++i)
        path.push_back({pa.x + (pb.x - pa.x) * static_cast<float>(i) / 8,
                        pa.y + (pb.y - pa.y) * static_cast<float>(i) / 8});
    h.drag(path);
    h.advance(1500);
    const int w = 960, hgt = 640;
    const auto px = test::freshDrawing(h.rt.stage(), w, hgt);
    std::string out = std::to_string(w) + " " + std::to_string(hgt) + "\n";
    out.reserve(out.size() + px.size() * 3);
    for (Uint32 p : px) {
        out += static_cast<char>((p >> 16) & 0xff);
        out += static_cast<char>((p >> 8) & 0xff);
        out += static_cast<char>(p & 0xff);
    }
    fs::create_directories(std::string(QV_BUILD_DIR) + "/screens");
    std::ofstream(std::string(QV_BUILD_DIR) + "/screens/puzzle-line.rgb", std::ios::binary) << out;
    h.png("puzzle-line");
}

// A window rasterises its art off the frame loop: the first frame at a new size does not wait
// for it, and once the rasters land the frame is, pixel for pixel, the one a renderer that
// rasterised everything at once draws (pictures, sprite-sheet frames, kept group pictures).
TEST(Renderer, ArtRasterisedOffTheFrameLoopEndsAsTheSameFrame) {
    test::Harness h;
    h.startQuietly();
    RasterQueue art;
    for (const char* scene : {"menu", "level11 5*5", "level2"}) {
        SCOPED_TRACE(scene);
        h.g.puzzleName = "DOT 5x5";
        h.g.levelDiagram = 3;
        h.rt.scenes().gotoScene(scene);
        h.advance(600);
        const int w = 1111, hgt = 777;  // no PNG has a size drawn here
        test::Canvas win(w, hgt);
        win.draw->setProgressive(&art);
        std::vector<SDL_Rect> changed;
        win.draw->drawChanged(h.rt.stage(), w, hgt, true, changed);
        EXPECT_TRUE(win.draw->rasterising()) << "the first frame waited for its art";
        auto first = win.pixels();
        for (int i = 0; i < 2000 && win.draw->rasterising(); ++i) {
            SDL_Delay(5);
            win.draw->drawChanged(h.rt.stage(), w, hgt, false, changed);
        }
        ASSERT_FALSE(win.draw->rasterising());
        win.draw->drawChanged(h.rt.stage(), w, hgt, false, changed);
        auto sharp = win.pixels(), fresh = test::freshDrawing(h.rt.stage(), w, hgt);
        int diff = 0, changedPixels = 0;
        for (size_t i = 0; i < sharp.size(); ++i) {
            diff += sharp[i] != fresh[i];
            changedPixels += sharp[i] != first[i];
        }
        EXPECT_EQ(diff, 0);
        EXPECT_GT(changedPixels, 1000) << "the landed rasters changed nothing on screen";
        // The stand-ins lie where the sharp pictures land, up to the output's edges (where
        // they are cropped): on average each colour within a few levels, on every edge.
        auto meanDiff = [&](int x0, int y0, int x1, int y1) {
            double sum = 0;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) {
                    Uint32 a = first[static_cast<size_t>(y * w + x)],
                           b = sharp[static_cast<size_t>(y * w + x)];
                    for (int k = 0; k < 24; k += 8)
                        sum += std::abs(static_cast<int>((a >> k) & 255) -
                                        static_cast<int>((b >> k) & 255));
                }
            return sum / (3.0 * (x1 - x0) * (y1 - y0));
        };
        EXPECT_LT(meanDiff(0, 0, w, hgt), 3);
        EXPECT_LT(meanDiff(0, 0, w, 6), 3) << "top";
        EXPECT_LT(meanDiff(0, hgt - 6, w, hgt), 3) << "bottom";
        EXPECT_LT(meanDiff(0, 0, 6, hgt), 3) << "left";
        EXPECT_LT(meanDiff(w - 6, 0, w, hgt), 3) << "right";
    }
}

// Two renderers of one tree each keep their own record of what they drew: one drawing between
// two drawings of the other leaves the other's kept pictures right, with its changes drawn.
TEST(Renderer, TwoRenderersOfOneTreeEachFollowEveryChange) {
    test::Harness h;
    h.startQuietly();
    const int w = 960, hgt = 640;
    test::Canvas first(w, hgt), second(w, hgt);
    h.g.memoryonoff = false;  // the pattern shows, then hides: the kept board changes
    h.g.visualTimer = 5;
    h.g.puzzleToPlay = h.g.kinds[0].sceneName;
    h.g.levelDiagram = 1;
    h.rt.scenes().gotoScene(h.g.kinds[0].sceneName);
    first.draw->draw(h.rt.stage(), w, hgt);
    h.advance(5100);
    second.draw->draw(h.rt.stage(), w, hgt);
    std::vector<SDL_Rect> changed;
    first.draw->drawChanged(h.rt.stage(), w, hgt, false, changed);
    EXPECT_TRUE(first.pixels() == test::freshDrawing(h.rt.stage(), w, hgt)) << "changed";
    first.draw->draw(h.rt.stage(), w, hgt);
    EXPECT_TRUE(first.pixels() == test::freshDrawing(h.rt.stage(), w, hgt)) << "whole";
}

// A raster that lands makes again only the kept pictures that held its stand-in: a kept group
// of shapes beside it stays as it was, and the drawing still ends as a fresh one.
TEST(Renderer, ALandedRasterRemakesOnlyThePicturesThatHoldIt) {
    Group stage;
    auto art = std::make_shared<Group>(), shapes = std::make_shared<Group>();
    art->setCacheAsPicture(true);
    shapes->setCacheAsPicture(true);
    auto board = std::make_shared<ImageObj>("images/play.png", 240.f, 160.f);
    board->setPosition(120, 160);
    art->insert(board);
    auto dot = std::make_shared<CircleShape>(30.f);
    dot->setPosition(360, 160);
    dot->setFill({0.2f, 0.5f, 0.9f, 1});
    shapes->insert(dot);
    stage.insert(art);
    stage.insert(shapes);
    const int w = 1111, hgt = 777;  // no PNG has a size drawn here
    RasterQueue queue;
    test::Canvas win(w, hgt);
    win.draw->setProgressive(&queue);
    std::vector<SDL_Rect> changed;
    win.draw->drawChanged(stage, w, hgt, true, changed);
    ASSERT_TRUE(win.draw->rasterising());
    EXPECT_EQ(win.draw->picturesMade(), 2u);
    for (int i = 0; i < 2000 && win.draw->rasterising(); ++i) {
        SDL_Delay(5);
        win.draw->drawChanged(stage, w, hgt, false, changed);
    }
    ASSERT_FALSE(win.draw->rasterising());
    win.draw->drawChanged(stage, w, hgt, false, changed);
    EXPECT_EQ(win.draw->picturesMade(), 3u) << "only the board's picture is made again";
    EXPECT_TRUE(win.pixels() == test::freshDrawing(stage, w, hgt));
}

// The window's way: one progressive renderer kept through a storm of sizes, each frame asking
// for rasters the next size makes useless, ends pixel for pixel as a fresh drawing once its
// art has landed.
TEST(Renderer, OneProgressiveRendererThroughAResizeStormEndsAsAFreshDrawing) {
    test::Harness h;
    h.startQuietly();
    h.g.memoryonoff = true;
    h.g.levelDiagram = 1;
    h.rt.scenes().gotoScene(h.g.kinds[0].sceneName);
    h.advance(600);
    const int w = 1111, hgt = 777;  // no PNG has this size
    RasterQueue art;
    test::Canvas win(w, hgt);
    win.draw->setProgressive(&art);
    std::vector<SDL_Rect> changed;
    const int sizes[][2] = {{300, 200}, {1111, 777}, {640, 427}, {1000, 300},
                            {517, 777}, {1111, 740}, {222, 148}, {1111, 777}};
    for (const auto& s : sizes) {
        win.draw->drawChanged(h.rt.stage(), s[0], s[1], false, changed);
        SDL_Delay(3);  // a raster or two begun, and left behind by the next size
    }
    for (int i = 0; i < 2000 && win.draw->rasterising(); ++i) {
        SDL_Delay(5);
        win.draw->drawChanged(h.rt.stage(), w, hgt, false, changed);
    }
    ASSERT_FALSE(win.draw->rasterising());
    win.draw->drawChanged(h.rt.stage(), w, hgt, false, changed);
    EXPECT_TRUE(win.pixels() == test::freshDrawing(h.rt.stage(), w, hgt));
}

// Copies made for a huge window are let go when the window shrinks, and whatever the last frame
// did not use goes when the game is idle; big pictures then keep only a compact form.
TEST(Renderer, ABigWindowsCopiesGoWhenTheWindowShrinks) {
    test::Harness h;
    h.startQuietly();
    // A named player's menu: its one short line of text leaves the pictures the bulk of what is
    // kept, which is what this measures.
    h.g.player = "Ann";
    h.rt.scenes().gotoScene("information");
    h.rt.scenes().gotoScene("menu");
    test::Canvas big(3000, 2000);
    SdlDraw& d = *big.draw;
    d.draw(h.rt.stage(), 3000, 2000);
    EXPECT_GT(d.cachedBytes(), size_t{3000} * 2000 * 4);  // the background alone, scaled
    // Idle, the big pictures keep only their runs: a fraction of their pixels.
    auto before = big.pixels();
    d.trimIdle();
    EXPECT_LT(d.cachedBytes(), size_t{3000} * 2000 * 4 / 8);
    std::vector<SDL_Rect> changed;
    d.drawChanged(h.rt.stage(), 3000, 2000, true, changed);
    EXPECT_TRUE(big.pixels() == before) << "the pictures came back otherwise from their runs";
    d.draw(h.rt.stage(), 480, 320);
    EXPECT_LT(d.cachedBytes(), size_t{480} * 320 * 4 * 4);
    h.tap(160, 200);  // another screen: its copies, then idle lets the menu's go
    d.draw(h.rt.stage(), 480, 320);
    d.trimIdle();
    EXPECT_LT(d.cachedBytes(), size_t{480} * 320 * 4 * 4);
}

// A font file that is missing or not a font: its text is drawn with a face that can be read,
// and the console names the file and why it was not used, once.
TEST(Text, ABrokenFontIsNamedWithWhyAndAnotherFaceDrawsItsText) {
    struct Case {
        const char* file;
        std::string bytes;  // what lies there; empty: nothing
        Font font;
        const char* says;
        const char* why;
        const char* instead;
    };
    // A font's header with junk after it: the library's own reason.
    const std::string truncated = std::string("\x00\x01\x00\x00", 4) + std::string(600, '\x01');
    const Case cases[] = {
        {"LiberationSans-Bold.ttf", std::string(5000, '\x5a'), Font::bold(), "font unreadable: ",
         "(not a TrueType or OpenType font)", "fonts/DejaVuSans-Bold.ttf instead"},
        {"LiberationSans-Bold.ttf", "", Font::bold(), "font missing: ", "(no such file)",
         "fonts/DejaVuSans-Bold.ttf instead"},
        {"LiberationSans-Bold.ttf", truncated, Font::bold(),
         "font unreadable: ", "(Couldn't load font file)", "fonts/DejaVuSans-Bold.ttf instead"},
        {"LiberationSans-Regular.ttf", "<html>not a font</html>", Font::regular(),
         "font unreadable: ", "(not a TrueType or OpenType font)", "fonts/DejaVuSans.ttf instead"},
    };
    for (const Case& c : cases) {
        test::TempDir res;
        fs::create_directory(res.path + "/fonts");
        for (const auto& e : fs::directory_iterator(test::resources() + "/fonts"))
            if (e.path().filename() != c.file && e.path().extension() == ".ttf")
                fs::copy_file(e.path(), res.path + "/fonts/" + e.path().filename().string());
        if (!c.bytes.empty()) Files::writeAll(res.path + "/fonts/" + c.file, c.bytes);
        SdlFonts fonts(res.path);
        testing::internal::CaptureStderr();
        SDL_Surface* s = fonts.render(c.font, 40, "Player", SDL_Color{0, 0, 0, 255});
        SDL_FreeSurface(fonts.render(c.font, 20, "Score", SDL_Color{0, 0, 0, 255}));
        std::string err = testing::internal::GetCapturedStderr();
        ASSERT_NE(s, nullptr) << c.file << ": " << err;
        SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
        int ink = 0;
        for (int i = 0; i < argb->w * argb->h; ++i)
            ink += (static_cast<const Uint32*>(argb->pixels)[i] >> 24) > 128;
        EXPECT_GT(ink, 100) << c.file;
        EXPECT_GT(fonts.measure(c.font, 14, "Player").w, 20) << c.file;
        SDL_FreeSurface(argb);
        SDL_FreeSurface(s);
        const std::string line = c.says + res.path + "/fonts/" + c.file + " " + c.why;
        auto at = err.find(line);
        EXPECT_NE(at, std::string::npos) << err;
        EXPECT_EQ(err.find(line, at + 1), std::string::npos) << err;  // once, for every size
        EXPECT_NE(err.find(c.instead), std::string::npos) << err;
    }
}

// Text drawn at every size a window is resized through keeps neither a file nor a face per size
// open: a few sizes of each font stay, and going idle closes those no longer asked for.
TEST(Text, AResizeStormKeepsAFewFontSizesOpen) {
    auto openFiles = [] {
        return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator{});
    };
    SdlFonts fonts(test::resources());
    const SDL_Color ink{0, 0, 0, 255};
    SDL_FreeSurface(fonts.render(Font::regular(), 20, "Menu", ink));
    const auto before = openFiles();
    for (int px = 4; px <= 400; px += 3) {
        for (const Font& f : {Font::regular(), Font::bold()})
            SDL_FreeSurface(fonts.render(f, px, "Stats", ink));
        SDL_FreeSurface(fonts.render(Font::regular(), px, "\xD8\xB9\xD9\x84\xD9\x8A 12", ink));
        fonts.measure(Font::bold(), static_cast<float>(px), "Level");
    }
    EXPECT_LE(openFiles(), before);
    // Regular, bold, the fallback that draws the Arabic and the emoji font of the same chain.
    EXPECT_LE(fonts.openSizes(), 4 * SdlFonts::kSizesPerFile);
    fonts.trim();
    SDL_Surface* s = fonts.render(Font::regular(), 20, "Menu", ink);
    EXPECT_NE(s, nullptr);
    SDL_FreeSurface(s);
    fonts.trim();
    EXPECT_EQ(fonts.openSizes(), 1u);
    s = fonts.render(Font::bold(), 300, "Stats", ink);  // a closed size opens again
    ASSERT_NE(s, nullptr);
    EXPECT_GT(s->h, 200);
    SDL_FreeSurface(s);
}

// Names in scripts the game's font lacks, and emoji, are drawn from the fallback fonts instead
// of as boxes; the emoji in colour.
TEST(Text, TextTheFontCannotDrawComesFromTheFallbackChain) {
    auto pixels = [](SDL_Surface* s) {
        SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
        std::vector<Uint32> px(static_cast<const Uint32*>(c->pixels),
                               static_cast<const Uint32*>(c->pixels) + c->w * c->h);
        SDL_FreeSurface(c);
        return px;
    };
    SDL_Color ink{0, 0, 0, 255};
    auto& f = test::fonts();
    SDL_Surface* boxes = f.render(Font::regular(), 32, "\xEE\x80\x80\xEE\x80\x80\xEE\x80\x80", ink);
    SDL_Surface* arabic = f.render(Font::regular(), 32, "\xD8\xB9\xD9\x84\xD9\x8A", ink);
    SDL_Surface* emoji = f.render(Font::regular(), 32, "Zo\xC3\xAB \xF0\x9F\x90\xA6", ink);
    ASSERT_TRUE(boxes && arabic && emoji);
    // In the one format the painter counts on, set in one run or in several.
    SDL_Surface* plain = f.render(Font::regular(), 32, "Ann", ink);
    ASSERT_TRUE(plain);
    for (const SDL_Surface* s : {plain, boxes, arabic, emoji})
        EXPECT_EQ(s->format->format, SdlFonts::kFormat)
            << SDL_GetPixelFormatName(s->format->format);
    SDL_FreeSurface(plain);
    EXPECT_NE(pixels(arabic), pixels(boxes));
    EXPECT_GT(f.measure(Font::regular(), 14, "\xD8\xB9\xD9\x84\xD9\x8A").w, 5);
    bool coloured = false;
    for (Uint32 p : pixels(emoji)) {
        Uint8 a = p >> 24, rr = (p >> 16) & 0xFF, gg = (p >> 8) & 0xFF, bb = p & 0xFF;
        if (a > 200 && (std::abs(rr - bb) > 60 || std::abs(gg - bb) > 60)) coloured = true;
    }
    EXPECT_TRUE(coloured);
    EXPECT_LE(emoji->h, 32 * 2);  // the emoji is scaled to the line, not its 109 px picture
    SDL_FreeSurface(boxes);
    SDL_FreeSurface(arabic);
    SDL_FreeSurface(emoji);
}

// A line that starts in Arabic is set from the right: its runs go right to left, so a shortened
// name's ellipsis, at its logical end, is at its left, and the space between a name and a number
// stays between them. A line that starts in a left-to-right script is set as before.
TEST(Text, RightToLeftNamesAreSetFromTheRightWithTheirSpaces) {
    auto& f = test::fonts();
    const std::string ahmad = "\xD8\xA3\xD8\xAD\xD9\x85\xD8\xAF", ali = "\xD8\xB9\xD9\x84\xD9\x8A";
    const std::string dots = "\xE2\x80\xA6";
    using P = SdlFonts::Piece;
    struct Case {
        const char* what;
        std::string text;
        std::vector<P> pieces;  // left to right
    };
    const Case cases[] = {
        {"a name and a number", ahmad + " 12", {{"12", false}, {" ", false}, {ahmad, true}}},
        {"a number and a name", "12 " + ahmad, {{ahmad, true}, {" ", false}, {"12", false}}},
        {"two words", ahmad + " " + ali, {{ahmad + " " + ali, true}}},
        {"shortened", ahmad + ali + dots, {{dots, false}, {ahmad + ali, true}}},
        {"a name, a number, a name",
         ahmad + " 2 " + ali,
         {{ali, true}, {" ", false}, {"2", false}, {" ", false}, {ahmad, true}}},
        {"Latin first",
         "Ann " + ahmad + " Bo",
         {{"Ann ", false}, {ahmad, true}, {" ", false}, {"Bo", false}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(f.layout(Font::regular(), 32, c.text), c.pieces) << c.what;

    // On the pixels: "أحمد 12" has a space's width of blank columns between its two parts.
    SDL_Surface* s = f.render(Font::regular(), 32, ahmad + " 12", SDL_Color{0, 0, 0, 255});
    ASSERT_TRUE(s);
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    std::vector<bool> ink(static_cast<size_t>(argb->w), false);
    for (int y = 0; y < argb->h; ++y)
        for (int x = 0; x < argb->w; ++x) {
            Uint32 p = static_cast<const Uint32*>(argb->pixels)[y * argb->pitch / 4 + x];
            if ((p >> 24) > 64) ink[static_cast<size_t>(x)] = true;
        }
    int first = -1, last = -1, gap = 0, run = 0;
    for (int x = 0; x < argb->w; ++x)
        if (ink[static_cast<size_t>(x)]) {
            if (first < 0) first = x;
            last = x;
        }
    for (int x = first; x <= last; ++x) {
        run = ink[static_cast<size_t>(x)] ? 0 : run + 1;
        gap = std::max(gap, run);
    }
    EXPECT_GE(gap, 6) << "the space between the name and the number";
    EXPECT_LE(first, 3) << "no space left over at the left end";
    SDL_FreeSurface(argb);
    SDL_FreeSurface(s);
}

// The window's loop run in short turns until the screen's rasters have all landed (as long as
// they take: a busy machine, a sanitiser).
void runUntilSharp(SdlWindow& window, Runtime& rt) {
    for (int i = 0; i < 400 && window.waitingForArt(); ++i) window.run(rt, 10);
    ASSERT_FALSE(window.waitingForArt());
}

// Left alone, the puzzle screen and an open name field let the window's loop sleep: the
// puzzle's completion check asks for no frame by itself, the caret wakes the loop only to blink,
// and no sleep ends short of its frame to spin until the frame is due.
TEST(WindowLoop, UntouchedScreensLetTheWindowLoopSleep) {
    test::Harness h;
    h.startQuietly();
    RasterQueue art;
    SdlWindow window("Quorvel", 960, 640, test::fonts(), test::resources(), art);
    ASSERT_TRUE(window.ok());
    std::uint64_t wakes = 0;  // each time the loop comes round: a wake from its sleep
    window.hooks.woke = [&] { ++wakes; };
    // A new screen's rasters wake the loop as each lands, for as long as they take to make (a
    // busy machine, a sanitiser): the counting starts once the screen is sharp.
    auto sharp = [&] {
        runUntilSharp(window, h.rt);
        wakes = 0;
    };
    h.g.memoryonoff = true;
    h.g.levelDiagram = 1;
    h.rt.scenes().gotoScene(h.g.kinds[0].sceneName);
    h.advance(200);
    window.run(h.rt, 10);
    sharp();
    std::uint64_t frames = h.rt.frameCount();
    window.run(h.rt, 1000);
    EXPECT_LE(h.rt.frameCount() - frames, 2u) << "frames on an untouched puzzle";
    EXPECT_LE(wakes, 15u) << "wakes on an untouched puzzle";

    h.rt.scenes().gotoScene("menu");
    h.tap(160, 200);  // Settings
    h.tap(230, 279);  // Select Player
    h.tap(230, 200);  // Add New
    h.tap(230, 150);  // the name field takes the keyboard
    auto* player = dynamic_cast<PlayerScene*>(h.rt.scenes().get("player"));
    ASSERT_TRUE(player && player->nameField() && player->nameField()->editing());
    const RectShape* caret = nullptr;
    for (const auto& c : player->nameField()->root()->children())
        if (c->kind() == DisplayObject::Kind::Rect && c->width() < 2)
            caret = static_cast<const RectShape*>(c.get());
    ASSERT_NE(caret, nullptr);
    h.advance(500);  // the buttons' answers to the taps are over
    window.run(h.rt, 10);
    sharp();
    frames = h.rt.frameCount();
    bool shown = false, hidden = false;  // looked at in the frames that run, asking for none
    h.rt.onFrameCheck([&] { (caret->visible() ? shown : hidden) = true; });
    window.run(h.rt, 1200);
    EXPECT_TRUE(shown && hidden) << "the caret blinks";
    EXPECT_LE(h.rt.frameCount() - frames, 5u) << "frames with the name field open";
    EXPECT_LE(wakes, 8u) << "wakes with the name field open";
}

// Sharp art follows a change of screen as soon as its rasters are made: the loop does not
// sleep its idle wait after the frame that asks for them. Untimed (as the game runs), the wait
// on an untouched screen is a second. The rasters themselves may take as long (a slow or busy
// machine, a sanitiser), and so may a frame: what is checked is that no sleep of the loop
// while they are made is longer than a frame's wait.
TEST(WindowLoop, SharpArtFollowsAChangeOfScreenWithoutAnIdleWait) {
    test::Harness h;
    h.startQuietly();
    RasterQueue art;
    SdlWindow window("Quorvel", 1920, 1080, test::fonts(), test::resources(), art);
    ASSERT_TRUE(window.ok());
    h.g.memoryonoff = true;
    h.g.levelDiagram = 1;
    h.rt.scenes().gotoScene(h.g.kinds[0].sceneName);
    window.run(h.rt, 100);
    runUntilSharp(window, h.rt);  // a puzzle is up and sharp
    h.rt.scenes().gotoScene("menu");
    Uint64 landed = 0;
    Uint64 longest = 0;  // the loop's longest sleep until it landed (a slow frame is not one)
    window.hooks.slept = [&](Uint64 ms) {
        if (landed == 0) longest = std::max(longest, ms);
    };
    window.hooks.artLanded = [&] {
        landed = SDL_GetTicks64();
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    };
    const Uint64 start = SDL_GetTicks64();
    SDL_TimerID stop = SDL_AddTimer(
        5000,
        [](Uint32, void*) -> Uint32 {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
            return 0;
        },
        nullptr);
    window.run(h.rt);
    SDL_RemoveTimer(stop);
    ASSERT_NE(landed, 0u) << "the menu's art never sharpened";
    std::fprintf(stderr, "sharp after %llu ms, the loop's longest sleep %llu ms\n",
                 static_cast<unsigned long long>(landed - start),
                 static_cast<unsigned long long>(longest));
    EXPECT_LT(longest, 700u) << "the loop slept while the rasters were made";
}

// A long slanted opaque line is drawn piece by piece, each clipped to a part of its bounds
// (cheaper for the software rasteriser): on a tablet-sized output, long, slanted, steep,
// short, thin, upright and level lines cover every pixel of their stroke and nothing beyond
// it, round caps included, and exactly the pixels that one drawing of the line covers (a line
// not quite opaque is drawn whole).
TEST(Renderer, LinesInPiecesLeaveNoGapAndSpillNothing) {
    struct Case {
        const char* what;
        Vec2 a, b;
        float width;
    };
    const Case cases[] = {
        {"across the answer board", {280, 80}, {440, 240}, 6},
        {"long and shallow", {40, 100}, {440, 131}, 4},
        {"long and steep", {200, 10}, {214, 310}, 8},
        {"short", {100, 100}, {110, 104}, 3},
        {"thin, at 45 degrees", {30, 30}, {290, 290}, 1.5f},
        {"upright", {40.3f, 80.1f}, {40.3f, 239.7f}, 3},
        {"level", {120.2f, 160.4f}, {200.9f, 160.4f}, 3},
    };
    const int w = 2048, hgt = 1536;
    const float sx = w / kContentWidth, sy = hgt / kContentHeight;
    auto drawLine = [&](const Case& c, float alpha) {
        Group stage;
        auto paper = make<RectShape>(stage, kContentWidth, kContentHeight);
        paper->setAnchor(0, 0);
        paper->setFill({1, 1, 1, 1});
        make<LineShape>(stage, c.a, c.b)->setStroke({0, 0, 0, alpha}, c.width);
        test::Canvas canvas(w, hgt);
        canvas.draw->draw(stage, w, hgt);
        SDL_RenderPresent(canvas.renderer);
        auto px = canvas.pixels();
        for (auto& p : px) p = (p & 0xffffff) != 0xffffff;  // ink or paper
        return px;
    };
    for (const Case& c : cases) {
        const auto px = drawLine(c, 1);
        EXPECT_TRUE(px == drawLine(c, 254 / 255.f)) << c.what << ": not the pixels of one drawing";
        // Distance in output pixels from a pixel's centre to the drawn segment.
        const float ax = c.a.x * sx, ay = c.a.y * sy, bx = c.b.x * sx, by = c.b.y * sy;
        const float half = c.width * (sx + sy) / 4;
        int gaps = 0, spills = 0;
        for (int y = 0; y < hgt; ++y)
            for (int x = 0; x < w; ++x) {
                float px0 = x + 0.5f - ax, py0 = y + 0.5f - ay, dx = bx - ax, dy = by - ay;
                float t = std::clamp((px0 * dx + py0 * dy) / (dx * dx + dy * dy), 0.f, 1.f);
                float d = std::hypot(px0 - t * dx, py0 - t * dy);
                bool ink = px[static_cast<size_t>(y) * w + x] != 0;
                if (d < half - 1.5f && !ink) ++gaps;
                if (d > half + 1.5f && ink) ++spills;
            }
        EXPECT_EQ(gaps, 0) << c.what << ": pixels inside the stroke left unpainted";
        EXPECT_EQ(spills, 0) << c.what << ": pixels painted outside the stroke";
    }
}

}  // namespace
}  // namespace qv
