// The pictures part on its own: which rasters it asks for and lets go of, tiles against one
// whole raster, a raster that fails, and copies let go once not drawn for a while.
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>

#include "platform/files.h"
#include "platform/sdl/raster_queue.h"
#include "platform/sdl/sdl_draw.h"
#include "platform/sdl/sdl_pictures.h"
#include "platform/sdl/sdl_window.h"
#include "tests/test_support.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// A pictures part drawing one picture over a w x h part of a canvas, a frame at a time, as the
// renderer does: rasters landed are taken first, and a new size lets go of the old size's.
struct OnePicture {
    OnePicture(int w, int h, const std::string& resources = test::resources())
        : canvas(w, h), pictures(canvas.renderer, resources) {}
    void draw(const std::string& path, int w, int h) {
        pictures.takeRasters(frame, sharp);
        Target t;
        t.r = canvas.renderer;
        t.w = w;
        t.h = h;
        t.sx = static_cast<float>(w) / kContentWidth;
        t.sy = static_cast<float>(h) / kContentHeight;
        t.frame = ++frame;
        SDL_SetRenderDrawColor(t.r, 0, 0, 0, 255);
        SDL_RenderClear(t.r);
        pictures.draw(t, path, nullptr,
                      SDL_FRect{0, 0, static_cast<float>(w), static_cast<float>(h)}, 1);
        SDL_RenderFlush(t.r);
        if (w != lastW || h != lastH) pictures.cancelUnused(frame);
        lastW = w, lastH = h;
    }
    // Draws on until no raster is being made (making them on `pumped`, a queue with no worker).
    void land(const std::string& path, int w, int h, RasterQueue* pumped = nullptr) {
        for (int i = 0; i < 3000 && pictures.rasterising(); ++i) {
            if (pumped == nullptr || !pumped->pump()) SDL_Delay(2);
            draw(path, w, h);
        }
        draw(path, w, h);
    }
    test::Canvas canvas;
    SdlPictures pictures;
    std::uint64_t frame = 0;
    std::set<std::string> sharp;
    int lastW = 0, lastH = 0;
};

int tilesOf(int w, int h) {
    if (static_cast<long>(w) * h <= DrawTuning::kTiledArea) return 1;
    return ((w + DrawTuning::kTile - 1) / DrawTuning::kTile) *
           ((h + DrawTuning::kTile - 1) / DrawTuning::kTile);
}

// A window edge dragged through many sizes: each new size lets go of the rasters asked at the
// sizes before it, so only the last size (and what had already begun) is rasterised.
TEST(Pictures, SizesNoLongerDrawnAreNeverRasterised) {
    struct Case {
        const char* what;
        int w, h;
    };
    const Case cases[] = {{"a whole picture", 420, 280}, {"a picture in tiles", 1100, 730}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RasterQueue queue(false);  // rasters made only when pumped: none begins in the storm
        OnePicture p(1200, 800);
        p.pictures.setProgressive(&queue);
        for (int k = 8; k >= 1; --k) p.draw("images/mainBg.png", c.w - 9 * k, c.h - 6 * k);
        p.draw("images/mainBg.png", c.w, c.h);
        p.land("images/mainBg.png", c.w, c.h, &queue);
        ASSERT_FALSE(p.pictures.rasterising());
        EXPECT_FALSE(p.sharp.empty()) << "the last size never turned sharp";
        EXPECT_EQ(queue.made(), tilesOf(c.w, c.h)) << "rasters made for sizes left behind";
        p.pictures.setProgressive(nullptr);
    }
}

// While a window edge is dragged, no raster is asked for: each size is drawn from the PNGs,
// and only the size the window ends at, once it has held for a moment, is rasterised; the
// drawing then ends as a fresh one.
TEST(Pictures, AWindowBeingResizedAsksForRastersOnceItsSizeHolds) {
    test::Harness h;
    h.startQuietly();
    h.rt.scenes().gotoScene("menu");
    h.advance(600);
    RasterQueue queue(false);  // made only when pumped: what is asked for stays to be seen
    test::Canvas win(1200, 800);
    win.draw->setProgressive(&queue);
    std::vector<SDL_Rect> changed;
    win.draw->drawChanged(h.rt.stage(), 1111, 777, false, changed);
    ASSERT_TRUE(queue.pump()) << "the first drawing asks for its rasters at once";
    const int sizes[][2] = {{900, 600}, {1000, 650}, {1050, 700}, {1200, 740}, {1150, 777}};
    for (const auto& sz : sizes) win.draw->drawChanged(h.rt.stage(), sz[0], sz[1], false, changed);
    const long madeInTheStorm = queue.made();
    EXPECT_FALSE(queue.pump()) << "a size dragged through asked for rasters";
    EXPECT_TRUE(win.draw->rasterising()) << "the loop must come back to ask for them";
    for (int i = 0; i < 3000 && win.draw->rasterising(); ++i) {
        if (!queue.pump()) SDL_Delay(2);
        win.draw->drawChanged(h.rt.stage(), 1150, 777, false, changed);
    }
    ASSERT_FALSE(win.draw->rasterising());
    EXPECT_GT(queue.made(), madeInTheStorm) << "the size it ended at was never rasterised";
    win.draw->drawChanged(h.rt.stage(), 1150, 777, false, changed);
    const auto fresh = test::freshDrawing(h.rt.stage(), 1150, 777);
    const auto all = win.pixels();
    int diff = 0;
    for (int y = 0; y < 777; ++y)
        for (int x = 0; x < 1150; ++x)
            diff +=
                all[static_cast<size_t>(y * 1200 + x)] != fresh[static_cast<size_t>(y * 1150 + x)];
    EXPECT_EQ(diff, 0);
    win.draw->setProgressive(nullptr);
}

// A big picture kept in tiles, each rasterised on its own, shows what one raster of the whole
// picture at that size shows: no seam at the tiles' edges, none on the picture's last row and
// column (whole tiles and cut ones).
TEST(Pictures, TilesShowWhatOneWholeRasterShows) {
    initSdl(false);
    SvgSources sources;
    const SvgSource* bg = sources.get(test::resources() + "/images/mainBg.svg");
    ASSERT_NE(bg, nullptr);
    const std::pair<int, int> sizes[] = {{1100, 730}, {777, 1024}, {1536, 512}};
    for (auto [w, h] : sizes) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        ASSERT_GT(tilesOf(w, h), 1);
        OnePicture p(w, h);
        p.draw("images/mainBg.png", w, h);
        SDL_Surface* whole = rasteriseSvg(*bg, SDL_FRect{0, 0, bg->w, bg->h}, w, h);
        ASSERT_NE(whole, nullptr);
        const auto drawn = p.canvas.pixels();
        int off = 0, worst = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const Uint32 a = drawn[static_cast<size_t>(y * w + x)];
                const Uint32 b =
                    static_cast<const Uint32*>(whole->pixels)[y * whole->pitch / 4 + x];
                int d = 0;
                for (int k = 0; k < 24; k += 8)
                    d = std::max(d, std::abs(static_cast<int>((a >> k) & 255) -
                                             static_cast<int>((b >> k) & 255)));
                worst = std::max(worst, d);
                off += d > 2;
            }
        SDL_FreeSurface(whole);
        // A seam would be a tile's whole edge; rounding in the loader's edges, a few pixels.
        EXPECT_LE(off, 16) << "pixels off by more than rounding";
        EXPECT_LE(worst, 8);
    }
}

// A drawing that scatters a path over thousands of points: SDL_image's loader takes seconds.
std::string scribble(int n) {
    std::string d =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"480\" height=\"320\" "
        "viewBox=\"0 0 480 320\"><path fill=\"#3a7\" d=\"M";
    std::minstd_rand r(5);
    for (int i = 0; i < n; ++i)
        d += std::to_string(r() % 480) + "," + std::to_string(r() % 320) + " ";
    return d + "Z\"/></svg>";
}

// A raster that fails (here: given up on as too slow) leaves the picture drawn from its PNG,
// as it was while it was awaited, and is not asked for again: the window's loop, which draws
// while rasters are being made, can go idle.
TEST(Pictures, AFailedRasterLeavesItsStandInAndIsNotAskedAgain) {
    initSdl(false);
    test::TempDir res;
    fs::create_directories(res.path + "/images");
    fs::copy_file(test::resources() + "/images/mainBg.png", res.path + "/images/slow.png");
    Files::writeAll(res.path + "/images/slow.svg", scribble(kSvgMaxNumbers / 2 - 100));
    struct Case {
        const char* what;
        int w, h;
    };
    const Case cases[] = {{"a whole picture", 420, 280}, {"a picture in tiles", 1100, 730}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RasterQueue queue;
        queue.setTimeLimit(40);
        OnePicture p(c.w, c.h, res.path);
        p.pictures.setProgressive(&queue);
        testing::internal::CaptureStderr();
        p.draw("images/slow.png", c.w, c.h);
        const auto awaited = p.canvas.pixels();
        p.land("images/slow.png", c.w, c.h);
        testing::internal::GetCapturedStderr();
        ASSERT_FALSE(p.pictures.rasterising());
        for (int i = 0; i < 5; ++i) {
            p.draw("images/slow.png", c.w, c.h);
            EXPECT_FALSE(p.pictures.rasterising()) << "asked for again";
        }
        const auto after = p.canvas.pixels();
        double sum = 0;
        for (size_t i = 0; i < after.size(); ++i)
            for (int k = 0; k < 24; k += 8)
                sum += std::abs(static_cast<int>((after[i] >> k) & 255) -
                                static_cast<int>((awaited[i] >> k) & 255));
        EXPECT_LT(sum / (3.0 * static_cast<double>(after.size())), 1.0)
            << "the picture is not its PNG any more";
        p.pictures.setProgressive(nullptr);
    }
}

// Copies of a picture no longer drawn go once unused for DrawTuning::kUnusedAge frames (looked
// for every kEvictEvery), and not before.
TEST(Pictures, CopiesNotDrawnForAWhileGoAndNotBefore) {
    using T = DrawTuning;
    struct Case {
        std::uint64_t framesAway;
        bool kept;
    };
    const Case cases[] = {{T::kUnusedAge - T::kEvictEvery, true},
                          {T::kUnusedAge + T::kEvictEvery, false}};
    const int w = 1111, h = 777;  // the background in tiles, the board one scaled copy
    for (const Case& c : cases) {
        SCOPED_TRACE(c.framesAway);
        Group stage;
        auto bg = std::make_shared<ImageObj>("images/mainBg.png", 480.f, 320.f);
        bg->setPosition(240, 160);
        auto board = std::make_shared<ImageObj>("images/play.png", 200.f, 150.f);
        board->setPosition(240, 160);
        stage.insert(bg);
        stage.insert(board);
        test::Canvas canvas(w, h);
        canvas.draw->draw(stage, w, h);
        const size_t drawn = canvas.draw->cachedBytes();
        ASSERT_GT(drawn, size_t{w} * h * 4);
        bg->setVisible(false);
        board->setVisible(false);
        for (std::uint64_t i = 0; i < c.framesAway; ++i) canvas.draw->draw(stage, w, h);
        if (c.kept)
            EXPECT_GE(canvas.draw->cachedBytes(), drawn);
        else
            EXPECT_LT(canvas.draw->cachedBytes(), size_t{w} * h / 10);
    }
}

// The browser's first download ships the menu's pictures raw (tools/web/pixels.py), read in
// place of their PNGs: the same pixels, in any format asked for; a damaged one is not used.
TEST(Pictures, RawPicturesHoldThePixelsOfTheirPngs) {
    test::TempDir dir;
    auto same = [](SDL_Surface* a, SDL_Surface* b) {
        if (a == nullptr || b == nullptr || a->w != b->w || a->h != b->h) return false;
        for (int y = 0; y < a->h; ++y)
            if (std::memcmp(static_cast<Uint8*>(a->pixels) + y * a->pitch,
                            static_cast<Uint8*>(b->pixels) + y * b->pitch, a->w * 4) != 0)
                return false;
        return true;
    };
    // An opaque picture (RGB), pictures with soft edges (RGBA), one of them wider than tall.
    for (const char* name : {"mainBg", "cloud", "button", "info"}) {
        SCOPED_TRACE(name);
        const std::string png = test::resources() + "/images/" + name + ".png";
        const std::string px = dir.path + "/" + name + ".px";
        ASSERT_EQ(
            test::run("python3 " QV_SOURCE_DIR "/tools/web/pixels.py " + png + " " + px).status, 0);
        for (Uint32 format : {SDL_PIXELFORMAT_ABGR8888, SDL_PIXELFORMAT_ARGB8888}) {
            SDL_Surface* want = loadPicture(png, format);  // no raw one beside it: decoded
            SDL_Surface* raw = loadPicture(dir.path + "/" + name + ".png", format);
            ASSERT_NE(raw, nullptr) << SDL_GetError();
            EXPECT_EQ(raw->format->format, format);
            EXPECT_TRUE(same(want, raw));
            SDL_FreeSurface(want);
            SDL_FreeSurface(raw);
        }
    }
    // Short of pixels: the PNG beside it is read instead, and without one there is no picture.
    const std::string cut = dir.path + "/cloud.px";
    fs::resize_file(cut, fs::file_size(cut) - 6);  // a whole run short
    EXPECT_EQ(loadPicture(dir.path + "/cloud.png", SDL_PIXELFORMAT_ABGR8888), nullptr);
    fs::copy_file(test::resources() + "/images/cloud.png", dir.path + "/cloud.png");
    SDL_Surface* png =
        loadPicture(test::resources() + "/images/cloud.png", SDL_PIXELFORMAT_ABGR8888);
    SDL_Surface* beside = loadPicture(dir.path + "/cloud.png", SDL_PIXELFORMAT_ABGR8888);
    EXPECT_TRUE(same(png, beside));
    SDL_FreeSurface(png);
    SDL_FreeSurface(beside);
}

}  // namespace
}  // namespace qv
