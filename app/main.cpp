// Start-up of the real game: finds its files, opens the window and runs the frame loop.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "app/app.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_draw.h"
#include "platform/sdl/sdl_paths.h"
#include "platform/sdl/sdl_window.h"

#ifndef QUORVEL_DATADIR
#define QUORVEL_DATADIR "/usr/local/share/quorvel"
#endif

int main(int argc, char** argv) {
    auto started = std::chrono::steady_clock::now();
    double quitAfter = 0;           // --quit-after MS: leave the loop by itself (used by tests)
    bool reportFirstFrame = false;  // --report-first-frame: for the start-up benchmark
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--quit-after" && i + 1 < argc) quitAfter = std::atof(argv[++i]);
        if (a == "--report-first-frame") reportFirstFrame = true;
    }

    // A file-size limit makes a write fail, which the store reports, instead of ending the game.
    std::signal(SIGXFSZ, SIG_IGN);
    qv::initSdl(true);
    std::string resources = qv::findResourceDir(QUORVEL_DATADIR);
    qv::SdlFonts fonts(resources);
    qv::SdlAudio audio;
    qv::Runtime rt(fonts, audio);
    qv::GameStore store;
    qv::AppGlobals g(rt, store, qv::Files{resources, qv::findDocumentsDir("quorvel")});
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
    qv::shutDown(g);
    return 0;
}
