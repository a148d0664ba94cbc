// Start-up of the real game: finds its files, opens the window and runs the frame loop.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "app/app.h"
#include "platform/sdl/raster_queue.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_draw.h"
#include "platform/sdl/sdl_paths.h"
#include "platform/sdl/sdl_window.h"

#ifdef __EMSCRIPTEN__
// In a browser: the same game, started by the page and called back once per display frame. The
// files come preloaded under /resources; the save lives in /save on the browser's storage.
#include <emscripten.h>
#include <emscripten/html5.h>

#include "platform/sdl/sdl_web.h"

namespace {

constexpr const char* kResources = "/resources";
constexpr const char* kSaveDir = "/save";

// Everything lives as long as the page does: main returns while the browser goes on calling.
struct Page {
    qv::SdlFonts fonts{kResources};
    qv::SdlAudio audio{false};  // opened once the first menu is on the canvas
    qv::Runtime rt{fonts, audio};
    qv::GameStore store;
    qv::AppGlobals g{rt, store, qv::Files{kResources, std::string(kSaveDir) + "/"}};
    qv::RasterQueue art;  // pictures are made between frames: a page has no threads
    qv::SdlWindow window{"Quorvel", 960, 640, fonts, kResources, art};
    bool started = false, ended = false;
    long long saved = 0;   // the store's change count at the last sync asked for
    std::string scene;     // the scene the page was last told of
    double startedAt = 0;  // when the game started, in the page's clock (ms)
};
Page* page = nullptr;

// The parts of the page's download a screen needs beyond the first (tools/web/parts.txt): the
// menu comes with the first; every other screen needs the code the menu does not run ("code",
// tools/web/split.sh) and the pictures; the bird games have their own pictures and sounds. The
// fallback fonts are waited for by no screen.
const char* partsFor(const std::string& scene) {
    if (scene == qv::scene::menu) return "";
    if (scene == qv::scene::cageGame || scene == qv::scene::wormGame ||
        scene == qv::scene::knockGame)
        return "art,birds,code";
    return "art,code";
}

// The first menu waits this long for the language's catalogue; then it comes in the language
// there is (a page offline without it), and is made again once the catalogue lands.
constexpr double kLanguageWaitMs = 15000;

// Whether a scene's parts are in: the first menu's include the language's.
bool sceneReady(const std::string& scene) {
    std::string list = partsFor(scene);
    const qv::AppGlobals& g = page->g;
    if (g.languageWanted != g.language && page->rt.scenes().visited().empty() &&
        emscripten_get_now() - page->startedAt < kLanguageWaitMs) {
        const std::string more = qv::web::languageParts(g.languageWanted);
        if (!more.empty()) list += (list.empty() ? "" : ",") + more;
    }
    return qv::web::partsReady(list.c_str());
}

// Every write reaches the browser's storage soon after it happens.
void syncWrites() {
    if (long long n = page->store.changeCount(); n != page->saved) {
        page->saved = n;
        qv::web::requestSync();
    }
}

// The browser's own list of languages, most wanted first: its C library has no locale.
std::vector<std::string> browserLanguages() {
    std::string list = emscripten_run_script_string(
        "(navigator.languages || [navigator.language || '']).join(':')");
    std::vector<std::string> out;
    for (std::size_t at = 0; at < list.size();) {
        std::size_t end = std::min(list.find(':', at), list.size());
        if (end > at) out.push_back(list.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

void frame(void*) {
    if (page->ended) return;
    if (!page->started) {
        if (qv::web::saveState() == 0) return;  // the save folder is still being read back
        page->g.systemLanguages = browserLanguages;
        page->g.languageReady = [](const std::string& code) {
            qv::web::keepLanguage(
                page->g.db.preference(qv::kLanguagePreference).value_or("system"));
            return qv::web::needParts(qv::web::languageParts(code), true);
        };
        // The fallback fonts come when a text needs them (a name typed in Arabic in another
        // language): drawn with boxes until they land, then again with them.
        page->fonts.coming = [](const std::string& file) {
            if (!file.starts_with("fonts/DejaVu")) return false;
            return !qv::web::needParts(file.ends_with("-Arabic.ttf") ? "arabic" : "fallback",
                                       false);
        };
        // The puzzles' sound comes with their pictures ("art"), after the menu, and its decoder
        // with the code the menu does not run: it is loaded once both are in.
        page->audio.coming = [](const std::string&) {
            return !qv::web::needParts("art,code", false);
        };
        page->startedAt = emscripten_get_now();
        page->rt.scenes().setReady(sceneReady);
        qv::startUp(page->g);
        page->window.begin(page->rt);
        page->started = true;
        page->saved = page->store.changeCount();
        qv::web::requestSync();  // a first-run copy, a migration
    }
    // The page's loading screen stays until the first screen is made (its language's
    // catalogue may still be on its way), rather than an empty sky under the note.
    if (page->rt.scenes().current().empty()) {
        page->rt.scenes().flush();
        if (page->rt.scenes().current().empty()) return;
    }
    // The frame after the first picture: nothing can sound before the first tap anyway.
    if (!page->audio.opened() && !page->scene.empty()) page->audio.open();
    page->window.step(page->rt);
    // No threads in a page: a backup advances a few pages a frame, and once in place it is
    // copied to the browser's storage like any write.
    if (page->g.backups && page->g.backups->pump()) qv::web::requestSync();
    syncWrites();
    if (const std::string& s = page->rt.scenes().current(); s != page->scene) {
        page->scene = s;
        qv::web::sceneShown(s);
        // Any screen after the menu has waited for its parts: the sounds that were on their way
        // are there, and are decoded now rather than when first played.
        if (s != qv::scene::menu) page->audio.arrived();
    }
}

// The tab closing ends the run as closing the window does (a puzzle on screen is a play left),
// before the page's own sync on hiding writes the folder back.
const char* onUnload(int, const void*, void*) {
    if (page != nullptr && page->started && !page->ended) {
        // A puzzle completed in the last frame is recorded as completed, not as left: its
        // frame check runs first.
        page->window.step(page->rt);
        page->rt.frame(page->rt.now());
        page->ended = true;
        qv::shutDown(page->g);
        qv::web::requestSync();
    }
    return nullptr;  // nothing to ask the user
}

}  // namespace

// The page's text field, which brings up a tablet's keyboard, types through these.
extern "C" EMSCRIPTEN_KEEPALIVE void qv_web_text(const char* utf8) {
    if (page != nullptr && page->started) page->rt.textInput(utf8);
}

// The page is being hidden or closed, and no frame may come again: the input already given is
// taken in and the frame checks run once more without moving the clock, so that a completion
// drawn in the last frame is recorded, and what was written goes to storage.
extern "C" EMSCRIPTEN_KEEPALIVE void qv_web_flush() {
    if (page == nullptr || !page->started) return;
    if (!page->ended) {  // after the tab's end only the writes are left to go
        page->window.step(page->rt);
        page->rt.frame(page->rt.now());
    }
    syncWrites();
}

// The whole fonts have arrived in place of the first screens' cut ones: texts from here on are
// set with them (and with the fallback for other scripts).
extern "C" EMSCRIPTEN_KEEPALIVE void qv_web_fonts_arrived() {
    if (page != nullptr) page->fonts.reopen();
}

// A part fetched on demand has landed: a language waiting for it is used now, and texts drawn
// before the fallback fonts came are drawn again with them.
extern "C" EMSCRIPTEN_KEEPALIVE void qv_web_part_arrived(const char* name) {
    if (page == nullptr) return;
    if (std::string(name) == "fallback" || std::string(name) == "arabic") {
        page->fonts.reopen();
        if (page->started) page->window.fontsChanged(page->rt);
    }
    if (page->started) qv::languageArrived(page->g);
}

extern "C" EMSCRIPTEN_KEEPALIVE void qv_web_key(int key) {
    static constexpr qv::Key keys[] = {qv::Key::Backspace, qv::Key::Return, qv::Key::Escape};
    if (page != nullptr && page->started && key >= 0 && key < 3) page->rt.keyInput(keys[key]);
}

// For the page's tests: a line of text as this page draws it, its ink (alpha, a byte a pixel)
// written to path after a "W H" line, to be set beside the desktop's drawing of it.
extern "C" EMSCRIPTEN_KEEPALIVE int qv_web_draw_text(const char* utf8, int px, const char* path) {
    if (page == nullptr) return 0;
    SDL_Surface* s = page->fonts.render(qv::Font::regular(), px, utf8, SDL_Color{0, 0, 0, 255});
    if (s == nullptr) return 0;
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(s);
    if (argb == nullptr) return 0;
    std::string out = std::to_string(argb->w) + " " + std::to_string(argb->h) + "\n";
    for (int y = 0; y < argb->h; ++y)
        for (int x = 0; x < argb->w; ++x)
            out += static_cast<char>(
                static_cast<const Uint32*>(argb->pixels)[y * argb->pitch / 4 + x] >> 24);
    SDL_FreeSurface(argb);
    FILE* f = std::fopen(path, "wb");
    if (f == nullptr) return 0;
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    return std::fclose(f) == 0 && ok ? 1 : 0;
}

// The page holds the game while the child cannot see it: under the turn-the-tablet picture, or
// while the page is hidden.
extern "C" EMSCRIPTEN_KEEPALIVE void qv_web_hold(int on) {
    if (page != nullptr) page->window.hold(on != 0);
}

int main() {
    qv::initSdl(true);
    page = new Page;
    if (!page->window.ok()) return 1;
    qv::web::mountSave(kSaveDir);
    emscripten_set_beforeunload_callback(nullptr, onUnload);
    emscripten_set_main_loop_arg(frame, nullptr, 0, 0);
    return 0;
}

#else

#ifndef QUORVEL_DATADIR
#define QUORVEL_DATADIR "/usr/local/share/quorvel"
#endif

namespace {

double msSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

// For the big-screen benchmark: on stderr, how long the first frame after each change of size
// took to be presented, from the moment the game learnt of the size.
void reportResizes(qv::WindowHooks& hooks) {
    auto since = std::make_shared<std::chrono::steady_clock::time_point>();
    hooks.newSize = [since] { *since = std::chrono::steady_clock::now(); };
    hooks.presented = [since](int w, int h) {
        std::fprintf(stderr, "frame after resize to %dx%d: %.1f ms\n", w, h, msSince(*since));
    };
}

}  // namespace

int main(int argc, char** argv) {
    auto started = std::chrono::steady_clock::now();
    double quitAfter = 0;           // --quit-after MS: leave the loop by itself (used by tests)
    bool reportFirstFrame = false;  // --report-first-frame: for the start-up benchmark
    bool reportResize = false;      // --report-resize: for the big-screen benchmark
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--quit-after" && i + 1 < argc) quitAfter = std::atof(argv[++i]);
        if (a == "--report-first-frame") reportFirstFrame = true;
        if (a == "--report-resize") reportResize = true;
    }

#ifdef __GLIBC__
    // Pictures the size of a big window are mapped on their own and handed back whole when
    // they go, instead of leaving the heap as large as it once was.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
    // A file-size limit makes a write fail, which the store reports, instead of ending the game.
    std::signal(SIGXFSZ, SIG_IGN);
    qv::initSdl(true);
    // Without a display the game would run unseen until killed: say so and stop instead.
    if (std::string why = qv::missingDisplay(); !why.empty()) {
        std::cerr << "no display: " << why << "\n";
        return 1;
    }
    std::string resources = qv::findResourceDir(QUORVEL_DATADIR);
    qv::SdlFonts fonts(resources);
    qv::SdlAudio audio;
    qv::Runtime rt(fonts, audio);
    qv::GameStore store;
    qv::AppGlobals g(rt, store, qv::Files{resources, qv::findDocumentsDir("quorvel")});
    // The art's rasteriser, a worker thread, outlives the window and every renderer of it.
    qv::RasterQueue art;
    auto window = std::make_unique<qv::SdlWindow>("Quorvel", 960, 640, fonts, resources, art);
    if (!window->ok()) return 1;
    if (reportResize) reportResizes(window->hooks);
    qv::startUp(g);
    if (reportFirstFrame)
        window->hooks.firstFrame = [started] {
            std::fprintf(stderr, "first frame at %.1f ms\n", msSince(started));
        };
    window->run(rt, quitAfter);
    qv::shutDown(g);
    // The teardown, in order: the window and its renderer, then the rasteriser they asked of.
    window.reset();
    art.stop();
    return 0;
}

#endif
