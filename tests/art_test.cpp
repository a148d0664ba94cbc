// The art as the game rasterises it (SDL_image's SVG loader) against rsvg-convert, which draws
// every SVG feature: a drawing that uses something the game's loader draws otherwise (a
// gradient's units, a dash pattern, a clip path) shows up here, not as a wrong picture on a big
// screen.
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <vector>

#include "platform/files.h"
#include "platform/sdl/raster_queue.h"
#include "platform/sdl/sdl_window.h"
#include "platform/sdl/svg_art.h"
#include "test_support.h"

namespace qv {
namespace {

// Pixels at the centre of a kPatch x kPatch square whose every pixel differs by kFaint levels or
// more.
int fadedPatches(const std::vector<int>& diff, int w, int h) {
    constexpr int kPatch = 7, kFaint = 8;
    int found = 0;
    for (int y = 0; y + kPatch <= h; ++y)
        for (int x = 0; x + kPatch <= w; ++x) {
            bool all = true;
            for (int j = 0; j < kPatch && all; ++j)
                for (int i = 0; i < kPatch && all; ++i)
                    all = diff[static_cast<size_t>(y + j) * static_cast<size_t>(w) +
                               static_cast<size_t>(x + i)] >= kFaint;
            found += all;
        }
    return found;
}

TEST(Art, EveryDrawingRasterisesAsRsvgConvertDrawsIt) {
    initSdl(false);
    test::TempDir tmp;
    int checked = 0;
    SvgSources sources;
    for (const auto& e : std::filesystem::recursive_directory_iterator(std::string(QV_SOURCE_DIR) +
                                                                       "/assets/art")) {
        if (e.path().extension() != ".svg") continue;
        SCOPED_TRACE(e.path().string());
        const SvgSource* s = sources.get(e.path().string());
        ASSERT_NE(s, nullptr);
        // Three times its size. (Stretched unevenly, strokes differ a little: the game's loader
        // widens a stroke by the mean of the two scales, rsvg-convert by each.)
        int w = static_cast<int>(s->w * 3), h = static_cast<int>(s->h * 3);
        SDL_Surface* ours = rasteriseSvg(*s, SDL_FRect{0, 0, s->w, s->h}, w, h);
        ASSERT_NE(ours, nullptr);
        std::string png = tmp.path + "/ref.png";
        ASSERT_EQ(test::run("rsvg-convert -w " + std::to_string(w) + " -h " + std::to_string(h) +
                            " -o '" + png + "' '" + e.path().string() + "'")
                      .status,
                  0);
        SDL_Surface* raw = IMG_Load(png.c_str());
        ASSERT_NE(raw, nullptr);
        SDL_Surface* ref = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(raw);
        // Compared premultiplied, so that the colour of what is transparent does not count.
        double sum = 0;
        long far = 0;
        std::vector<int> diff(static_cast<size_t>(w) * static_cast<size_t>(h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                auto px = [x, y](SDL_Surface* f) {
                    return reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(f->pixels) +
                                                           y * f->pitch)[x];
                };
                Uint32 p = px(ours), q = px(ref);
                int pa = static_cast<int>(p >> 24), qa = static_cast<int>(q >> 24),
                    d = std::abs(pa - qa);
                for (int k = 0; k < 24; k += 8)
                    d = std::max(d, std::abs(static_cast<int>((p >> k) & 255) * pa / 255 -
                                             static_cast<int>((q >> k) & 255) * qa / 255));
                sum += d;
                far += d > 64;
                diff[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] = d;
            }
        double pixels = static_cast<double>(w) * h;
        EXPECT_LT(sum / pixels, 4.0) << "drawn differently overall";
        EXPECT_LT(static_cast<double>(far) / pixels, 0.01) << "parts drawn differently";
        // A faint difference over an area, not along an edge: an edge's smoothing differs in a
        // line a pixel or two wide, while a wrongly blended overlap (a group's opacity applied
        // to each shape) is a patch a few levels off.
        EXPECT_EQ(fadedPatches(diff, w, h), 0) << "an area blended differently";
        SDL_FreeSurface(ours);
        SDL_FreeSurface(ref);
        ++checked;
    }
    EXPECT_GT(checked, 20);
}

// Pictures asked for at a size no longer drawn are cancelled by letting go of their requests:
// those not yet begun are never made, one being made is thrown away.
TEST(Art, CancelledRastersAreNotMade) {
    initSdl(false);
    SvgSources sources;
    const SvgSource* bg = sources.get(test::resources() + "/images/mainBg.svg");
    ASSERT_NE(bg, nullptr);
    RasterQueue q;
    const int client = q.newClient();
    const SDL_FRect all{0, 0, bg->w, bg->h};
    std::vector<RasterRequest> old;
    for (int i = 0; i < 8; ++i)  // each some tens of milliseconds
        old.push_back(q.ask(client, "old#" + std::to_string(i), *bg, all, 1600, 1000));
    RasterRequest fresh = q.ask(client, "new", *bg, all, 64, 40);
    SDL_Delay(5);  // the first old one begun
    old.clear();
    std::vector<std::pair<std::string, SDL_Surface*>> got;
    for (int i = 0; i < 2000 && q.busy(client); ++i) {
        q.pump();  // where there is no worker thread
        q.take(client, got);
        SDL_Delay(2);
    }
    q.take(client, got);
    EXPECT_FALSE(q.busy(client)) << "a cancelled raster still counts as being made";
    int made = 0;
    for (auto& [key, s] : got) {
        EXPECT_EQ(key, "new") << "a cancelled picture arrived";
        made += s != nullptr;
        SDL_FreeSurface(s);
    }
    EXPECT_EQ(made, 1);
    fresh.landed();
    // The worker ends what it began, and what it made for no one is let go.
    for (int i = 0; i < 2000 && q.making() > 0; ++i) SDL_Delay(2);
    EXPECT_EQ(q.making(), 0);
    q.forget(client);
}

// A drawing of one path through n scattered points: every scan line crosses most of its edges,
// so SDL_image's loader takes seconds over a few thousand of them.
std::string scribble(int n, unsigned seed) {
    std::string d =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"480\" height=\"320\" "
        "viewBox=\"0 0 480 320\"><path fill=\"#3a7\" d=\"M";
    d.reserve(static_cast<size_t>(n) * 9 + 200);
    std::minstd_rand r(seed);
    for (int i = 0; i < n; ++i)
        d += std::to_string(r() % 480) + "," + std::to_string(r() % 320) + " ";
    return d + "Z\"/></svg>";
}

// What a drawing may cost is bounded before the loader sees it: too big or too many numbers,
// and there is no drawing (its PNG is drawn instead), said once with why.
TEST(Art, DrawingsOverTheirCostAreRefusedBeforeTheLoaderSeesThem) {
    initSdl(false);
    test::TempDir dir;
    struct Case {
        const char* name;
        std::string text;
        bool kept;
        const char* says;
    };
    const Case cases[] = {
        {"big.svg", scribble(300000, 1), false, "drawing too big: "},
        {"busy.svg", scribble(kSvgMaxNumbers / 2 + 100, 2), false, "drawing too complex: "},
        {"fine.svg", scribble(kSvgMaxNumbers / 2 - 100, 3), true, nullptr},
    };
    for (const Case& c : cases) {
        const std::string path = dir.path + "/" + c.name;
        Files::writeAll(path, c.text);
        SvgSources sources;
        testing::internal::CaptureStderr();
        const SvgSource* s = sources.get(path);
        sources.get(path);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(s != nullptr, c.kept) << c.name;
        if (c.says != nullptr) {
            EXPECT_EQ(err.find(c.says + path), 0u) << err;
            EXPECT_NE(err.find("its PNG is drawn instead"), std::string::npos) << err;
            EXPECT_EQ(err.find(c.says, 1), std::string::npos) << err;  // once
        } else {
            EXPECT_EQ(err, "");
        }
    }
}

// A raster that runs past its time is given up: its client gets no picture (its PNG stays), the
// other jobs are made by a new worker meanwhile, the drawing fails at once when asked again, and
// the one left rasterising frees what it makes when it ends (a leak AddressSanitizer would see).
TEST(Art, ARasterPastItsTimeIsGivenUpWithoutWaitingForIt) {
    initSdl(false);
    test::TempDir dir;
    Files::writeAll(dir.path + "/slow.svg", scribble(kSvgMaxNumbers / 2 - 100, 4));
    SvgSources sources;
    const SvgSource* slow = sources.get(dir.path + "/slow.svg");
    const SvgSource* quick = sources.get(test::resources() + "/images/play.svg");
    ASSERT_TRUE(slow && quick);
    // The limit: well past what the quick drawing takes on this machine (a sanitiser's build on
    // two busy cores takes many times longer), far short of the slow one.
    const Uint64 before = SDL_GetTicks64();
    SDL_FreeSurface(rasteriseSvg(*quick, SDL_FRect{0, 0, quick->w, quick->h}, 64, 64));
    const int limit =
        static_cast<int>(std::clamp<Uint64>(10 * (SDL_GetTicks64() - before), 150, 600));
    RasterQueue q;
    q.setTimeLimit(limit);
    const int client = q.newClient();
    const SDL_FRect all{0, 0, slow->w, slow->h};
    RasterRequest asked[] = {
        q.ask(client, "slow", *slow, all, 240, 160),
        q.ask(client, "slow again", *slow, all, 480, 320),
        q.ask(client, "quick", *quick, SDL_FRect{0, 0, quick->w, quick->h}, 64, 64)};
    testing::internal::CaptureStderr();
    const Uint64 start = SDL_GetTicks64();
    std::map<std::string, SDL_Surface*> got;
    std::vector<std::pair<std::string, SDL_Surface*>> taken;
    while (q.busy(client) && SDL_GetTicks64() - start < 20000) {
        q.take(client, taken);
        SDL_Delay(5);
    }
    const Uint64 took = SDL_GetTicks64() - start;
    RasterRequest again = q.ask(client, "slow once more", *slow, all, 100, 60);
    q.take(client, taken);
    std::string err = testing::internal::GetCapturedStderr();
    for (auto& [k, s] : taken) got[k] = s;
    EXPECT_LT(took, static_cast<Uint64>(limit) + 1350) << "the queue waited for the slow raster";
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got["slow"], nullptr);
    EXPECT_EQ(got["slow again"], nullptr);
    EXPECT_EQ(got["slow once more"], nullptr);
    ASSERT_NE(got["quick"], nullptr);
    EXPECT_EQ(got["quick"]->w, 64);
    SDL_FreeSurface(got["quick"]);
    EXPECT_NE(err.find("drawing too slow to rasterise: " + dir.path + "/slow.svg"),
              std::string::npos)
        << err;
    q.forget(client);
    q.setTimeLimit(kSvgMaxRasterMs);
    // The raster given up on ends in its own time and frees its picture.
    for (int i = 0; i < 6000 && q.making() > 0; ++i) SDL_Delay(10);
    EXPECT_EQ(q.making(), 0);
}

}  // namespace
}  // namespace qv
