// The minimal SDL2 program: opens the same kind of window and renderer as the game, draws one
// image and a given number of lines, circles and texts, and reports its first frame.
//   quorvel_floor RESOURCE_DIR [--lines N --circles N --texts N] [--quit-after MS]
#include <SDL.h>
#include <SDL_image.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "floor.h"

int main(int argc, char** argv) {
    auto start = std::chrono::steady_clock::now();
    if (argc < 2) return 2;
    FloorCounts n;
    double quitAfter = 0;
    for (int i = 2; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        int v = std::atoi(argv[i + 1]);
        if (a == "--lines") n.lines = v;
        if (a == "--circles") n.circles = v;
        if (a == "--texts") n.texts = v;
        if (a == "--quit-after") quitAfter = v;
    }
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Init(SDL_INIT_VIDEO);
    IMG_Init(IMG_INIT_PNG);
    SDL_Window* w = SDL_CreateWindow("Quorvel floor", SDL_WINDOWPOS_CENTERED,
                                     SDL_WINDOWPOS_CENTERED, 960, 640, SDL_WINDOW_RESIZABLE);
    SDL_Renderer* r = SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE);  // the game's renderer
    {
        FloorDraw d(r, argv[1]);
        bool first = true, quit = false;
        Uint64 t0 = SDL_GetTicks64();
        while (!quit) {
            SDL_Event e;
            while (SDL_PollEvent(&e))
                if (e.type == SDL_QUIT) quit = true;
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
