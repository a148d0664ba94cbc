// The resource directory (read-only game data) and the documents directory (per-user data).
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace qv {

struct Files {
    std::string resourceDir;
    std::string documentsDir;

    // Path of a resource, such as "images/play.png".
    std::string resource(const std::string& name) const { return join(resourceDir, name); }
    // Path of a file in the documents directory.
    std::string document(const std::string& name) const { return join(documentsDir, name); }

    static std::string join(const std::string& dir, const std::string& name);
    // Whether a regular file is there and can be read.
    static bool exists(const std::string& path);
    // The whole of a regular file of at most maxBytes, or nothing (a FIFO, a device or a folder
    // gives nothing at once).
    static std::optional<std::string> readAll(const std::string& path,
                                              size_t maxBytes = size_t{64} << 20);
    // Write the bytes; false (with errno) when the file cannot be written completely.
    static bool writeAll(const std::string& path, const std::string& bytes);
    // Write the bytes under a temporary name beside path, flush them and only then give them
    // the name: path is afterwards whole or absent, never partly written. An existing path is
    // left as it is. False (with errno) when that failed; no temporary file stays.
    static bool writeWhole(const std::string& path, const std::string& bytes);
    // The per-user data folder by the XDG rules: XDG_DATA_HOME when it is an absolute path,
    // otherwise HOME/.local/share; empty when neither gives an absolute path.
    static std::string dataHome(const char* xdgDataHome, const char* home);

  private:
    static bool writeFd(int fd, const std::string& bytes);
};

}  // namespace qv
