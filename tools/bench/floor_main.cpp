// The minimal SDL2 program: opens the same kind of window and renderer as the game, draws one
// image and a given number of lines, circles and texts, and reports its first frame.
//   quorvel_floor RESOURCE_DIR [--lines N --circles N --texts N] [--quit-after MS] [--follow 1]
//                 [--report-resize 1] [--rtl 1] [--words "FONT_FILE PX TEXT"]...
// Each --words is a line drawn with that font of the resource directory at PX pixels (shaped
// right to left as Arabic with --rtl 1): a first screen's own words, as a plain program draws
// them.
// With --follow 1 it is the plain program a stroke is measured against: at each mouse move it
// redraws and presents everything, with a line from the press to the pointer.
#include <SDL.h>
#include <SDL_image.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "floor.h"

int main(int argc, char** argv) {
    auto start = std::chrono::steady_clock::now();
    if (argc < 2) return 2;
    FloorCounts n;
    double quitAfter = 0;
    bool follow = false, reportResize = false, rtl = false;
    std::vector<std::string> words;
    for (int i = 2; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        int v = std::atoi(argv[i + 1]);
        if (a == "--lines") n.lines = v;
        if (a == "--circles") n.circles = v;
        if (a == "--texts") n.texts = v;
        if (a == "--quit-after") quitAfter = v;
        if (a == "--follow") follow = v != 0;
        if (a == "--report-resize") reportResize = v != 0;
        if (a == "--rtl") rtl = v != 0;
        if (a == "--words") words.push_back(argv[i + 1]);
    }
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Init(SDL_INIT_VIDEO);
    IMG_Init(IMG_INIT_PNG);
    SDL_Window* w = SDL_CreateWindow("Quorvel floor", SDL_WINDOWPOS_CENTERED,
                                     SDL_WINDOWPOS_CENTERED, 960, 640, SDL_WINDOW_RESIZABLE);
    SDL_Renderer* r = SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE);  // the game's renderer
    {
        FloorDraw d(r, argv[1]);
        for (const std::string& line : words) {
            const size_t a = line.find(' '), b = a == std::string::npos ? a : line.find(' ', a + 1);
            if (b != std::string::npos)
                d.addWords(line.substr(0, a), std::atoi(line.c_str() + a + 1), line.substr(b + 1),
                           rtl);
        }
        bool first = true, quit = false, down = false;
        int x0 = 0, y0 = 0;
        Uint64 t0 = SDL_GetTicks64();
        while (!quit) {
            SDL_Event e;
            while (SDL_PollEvent(&e)) {
                if (e.type == SDL_QUIT) quit = true;
                // A new size: everything drawn again at it, and the time that took.
                if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED &&
                    reportResize) {
                    auto t = std::chrono::steady_clock::now();
                    int ow = 0, oh = 0;
                    SDL_GetRendererOutputSize(r, &ow, &oh);
                    d.draw(n, ow, oh);
                    SDL_RenderPresent(r);
                    std::fprintf(stderr, "frame after resize to %dx%d: %.1f ms\n", ow, oh,
                                 std::chrono::duration<double, std::milli>(
                                     std::chrono::steady_clock::now() - t)
                                     .count());
                }
                if (!follow) continue;
                if (e.type == SDL_MOUSEBUTTONDOWN) down = true, x0 = e.button.x, y0 = e.button.y;
                if (e.type == SDL_MOUSEBUTTONUP) down = false;
                if (e.type == SDL_MOUSEMOTION && down) {
                    int ow = 0, oh = 0;
                    SDL_GetRendererOutputSize(r, &ow, &oh);
                    d.draw(n, ow, oh);
                    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
                    for (int k = -2; k <= 2; ++k)
                        SDL_RenderDrawLine(r, x0, y0 + k, e.motion.x, e.motion.y + k);
                    SDL_RenderPresent(r);
                }
            }
            if (first) {
                int ow = 0, oh = 0;
                SDL_GetRendererOutputSize(r, &ow, &oh);
                d.draw(n, ow, oh);
                SDL_RenderPresent(r);
                auto ms = std::chrono::duration<double, std::milli>(
                              std::chrono::steady_clock::now() - start)
                              .count();
                std::fprintf(stderr, "first frame at %.1f ms\n", ms);
                first = false;
            }
            if (quitAfter > 0 && SDL_GetTicks64() - t0 >= quitAfter) break;
            SDL_WaitEventTimeout(nullptr, 33);
        }
    }
    SDL_DestroyRenderer(r);
    SDL_DestroyWindow(w);
    SDL_Quit();
    return 0;
}
