// Where the game's files are: the resource folder next to the binary or in the install prefix,
// and the per-user documents folder (SDL's preference path, XDG_DATA_HOME on Linux).
#pragma once

#include <string>

namespace qv {

// The first of <binary>/resources, <binary>/../share/quorvel and installedDir that holds the game.
std::string findResourceDir(const std::string& installedDir);
// The documents folder for the app, with a trailing slash, by the XDG rules (the store makes it
// when it first copies the save file).
std::string findDocumentsDir(const std::string& app);

}  // namespace qv
