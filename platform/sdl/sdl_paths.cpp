#include "platform/sdl/sdl_paths.h"

#include <SDL.h>

#include <cstdlib>

#include "platform/files.h"

namespace qv {

std::string findResourceDir(const std::string& installedDir) {
    std::string base;
    if (char* b = SDL_GetBasePath()) {
        base = b;
        SDL_free(b);
    }
    for (const std::string& dir : {base + "resources", base + "../share/quorvel", installedDir})
        if (Files::exists(Files::join(dir, "dottodot.sqlite"))) return dir;
    return base + "resources";
}

std::string findDocumentsDir(const std::string& app) {
    if (char* p = SDL_GetPrefPath("", app.c_str())) {
        std::string s = p;
        SDL_free(p);
        return s;
    }
    // It could not be created; the store then reports the path it could not write.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (xdg != nullptr && *xdg != '\0') return std::string(xdg) + "/" + app + "/";
    return std::string(home != nullptr ? home : ".") + "/.local/share/" + app + "/";
}

}  // namespace qv
