// One steady puzzle frame, timed: the DOT 5x5 puzzle in its busiest state, updated and drawn
// whole, many times over, at W x H. The same program runs natively and in a browser (where each
// picture is also handed to a canvas), so the two figures measure the same work.
//   quorvel_frame [W H [N [high]]]  in a browser: bench/frame.html?w=W&h=H&n=N
// With "high", the same puzzle in a child's high contrast at the largest size.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "scenes.h"
#ifdef __EMSCRIPTEN__
#include "platform/sdl/sdl_web.h"
#endif

namespace {
double msSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}
// A browser's clock ticks in tenths of a millisecond: the mean of many frames sees past that.
double mean(const std::vector<double>& v) {
    double sum = 0;
    for (double x : v) sum += x;
    return v.empty() ? 0 : sum / static_cast<double>(v.size());
}
}  // namespace

int main(int argc, char** argv) {
    int w = argc > 2 ? std::atoi(argv[1]) : 1920, h = argc > 2 ? std::atoi(argv[2]) : 1080;
    int n = argc > 3 ? std::atoi(argv[3]) : 200;
    if (w <= 0 || h <= 0 || n <= 0) {
        std::fprintf(stderr, "usage: quorvel_frame [W H [N]]\n");
        return 2;
    }
    Game game;
    Surface surf(w, h);
    SdlDraw draw(surf.r, fonts(), kRes);
    draw.setOutputFormat(Surface::kFormat);
    const bool high = argc > 4 && std::string(argv[4]) == "high";
    auto change = busiest(game, high ? "puzzle-high" : "puzzle");
    double t = game.rt.now();
    // Drawn whole, as after a scene change or a resize; then as the game draws while a stroke
    // goes on: only what changed, handed over as those rectangles.
    for (bool whole : {true, false}) {
        std::vector<double> drawn, shown;
        std::vector<SDL_Rect> rects;
        // The first frames warm the caches (and, in a browser, get the code fully compiled).
        for (int i = -200; i < n; ++i) {
            auto t0 = std::chrono::steady_clock::now();
            change();
            game.rt.frame(t += Runtime::kFrameMs);
            if (whole) {
                game.rt.stage().markDirty();
                draw.draw(game.rt.stage(), w, h);
                rects.assign(1, SDL_Rect{0, 0, w, h});
            } else {
                draw.drawChanged(game.rt.stage(), w, h, false, rects);
            }
            double d = msSince(t0);
#ifdef __EMSCRIPTEN__
            web::present(surf.s, rects.data(), static_cast<int>(rects.size()));
#endif
            if (i >= 0) drawn.push_back(d), shown.push_back(msSince(t0));
        }
        std::printf(
            "puzzle frame%s %dx%d, %s: drawn %.3f ms (median %.3f), drawn and shown "
            "%.3f ms (median %.3f), mean of %d\n",
            high ? " (high contrast, largest)" : "", w, h, whole ? "whole" : "what changed",
            mean(drawn), median(drawn), mean(shown), median(shown), n);
    }
    return 0;
}
