// Start-up of the real game: finds its files, opens the window and runs the frame loop.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "app/app.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_draw.h"
#include "platform/sdl/sdl_window.h"

#ifndef QUORVEL_DATADIR
#define QUORVEL_DATADIR "/usr/local/share/quorvel"
#endif

namespace {

// Game data next to the binary in a build, or in the install prefix.
std::string findResources() {
    std::string base;
    if (char* b = SDL_GetBasePath()) {
        base = b;
        SDL_free(b);
    }
    for (const std::string& dir :
         {base + "resources", base + "../share/quorvel", std::string(QUORVEL_DATADIR)})
        if (qv::Files::exists(qv::Files::join(dir, "dottodot.sqlite"))) return dir;
    return base + "resources";
}

// SDL's per-user preference path (XDG_DATA_HOME/quorvel on Linux).
std::string findDocuments() {
    if (char* p = SDL_GetPrefPath("", "quorvel")) {
        std::string s = p;
        SDL_free(p);
        return s;
    }
    // It could not be created; the store then reports the path it could not write.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (xdg != nullptr && *xdg != '\0') return std::string(xdg) + "/quorvel/";
    return std::string(home != nullptr ? home : ".") + "/.local/share/quorvel/";
}

}  // namespace

int main(int argc, char** argv) {
    auto started = std::chrono::steady_clock::now();
    double quitAfter = 0;           // --quit-after MS: leave the loop by itself (used by tests)
    bool reportFirstFrame = false;  // --report-first-frame: for the start-up benchmark
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--quit-after" && i + 1 < argc) quitAfter = std::atof(argv[++i]);
        if (a == "--report-first-frame") reportFirstFrame = true;
    }

    qv::initSdl(true);
    std::string resources = findResources();
    qv::SdlFonts fonts(resources);
    qv::SdlAudio audio;
    qv::Runtime rt(fonts, audio);
    qv::GameStore store;
    qv::AppGlobals g(rt, store, qv::Files{resources, findDocuments()});
    qv::SdlWindow window("Quorvel", 960, 640, fonts, resources);
    if (!window.ok()) return 1;
    qv::startUp(g);
    if (reportFirstFrame)
        window.onFirstFrame = [started] {
            auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                                started)
                          .count();
            std::fprintf(stderr, "first frame at %.1f ms\n", ms);
        };
    window.run(rt, quitAfter);
    return 0;
}
