// The art as the game rasterises it (SDL_image's SVG loader) against rsvg-convert, which draws
// every SVG feature: a drawing that uses something the game's loader draws otherwise (a
// gradient's units, a dash pattern, a clip path) shows up here, not as a wrong picture on a big
// screen.
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/sdl/sdl_window.h"
#include "platform/sdl/svg_art.h"
#include "test_support.h"

namespace qv {
namespace {

TEST(Art, EveryDrawingRasterisesAsRsvgConvertDrawsIt) {
    initSdl(false);
    test::TempDir tmp;
    int checked = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(std::string(QV_SOURCE_DIR) +
                                                                       "/assets/art")) {
        if (e.path().extension() != ".svg") continue;
        SCOPED_TRACE(e.path().string());
        const SvgSource* s = svgSource(e.path().string());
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
            }
        double pixels = static_cast<double>(w) * h;
        EXPECT_LT(sum / pixels, 4.0) << "drawn differently overall";
        EXPECT_LT(static_cast<double>(far) / pixels, 0.01) << "parts drawn differently";
        SDL_FreeSurface(ours);
        SDL_FreeSurface(ref);
        ++checked;
    }
    EXPECT_GT(checked, 20);
}

// Pictures asked for at a size no longer drawn are cancelled: those not yet begun are never
// made, the others still arrive.
TEST(Art, CancelledRastersAreNotMade) {
    initSdl(false);
    const SvgSource* bg = svgSource(test::resources() + "/images/mainBg.svg");
    ASSERT_NE(bg, nullptr);
    SvgQueue& q = SvgQueue::shared();
    const int client = q.newClient();
    const SDL_FRect all{0, 0, bg->w, bg->h};
    for (int i = 0; i < 8; ++i)  // each some tens of milliseconds
        q.request(client, "old#" + std::to_string(i), *bg, all, 1600, 1000);
    q.request(client, "new", *bg, all, 64, 40);
    q.cancel(client, "old");
    std::vector<std::pair<std::string, SDL_Surface*>> got;
    for (int i = 0; i < 2000 && q.busy(client); ++i) {
        q.pump();  // where there is no worker thread
        q.take(client, got);
        SDL_Delay(2);
    }
    q.take(client, got);
    int old = 0, fresh = 0;
    for (auto& [key, s] : got) {
        (key == "new" ? fresh : old) += 1;
        SDL_FreeSurface(s);
    }
    EXPECT_EQ(fresh, 1);
    EXPECT_LE(old, 1) << "cancelled pictures were made (one may have begun)";
    q.forget(client);
}

}  // namespace
}  // namespace qv
