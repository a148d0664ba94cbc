#include "platform/sdl/sdl_paths.h"

#include <SDL.h>
#include <pwd.h>
#include <unistd.h>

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
    // Not SDL's preference path: it takes an empty or relative XDG_DATA_HOME as it is, which the
    // XDG rules say to ignore. The store makes the folder when it first copies the save file.
    std::string home = Files::dataHome(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    if (home.empty()) {
        if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr)
            home = Files::dataHome(nullptr, pw->pw_dir);
    }
    if (home.empty()) home = ".";
    return Files::join(home, app) + "/";
}

}  // namespace qv
