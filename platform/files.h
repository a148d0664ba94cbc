// The resource directory (read-only game data) and the documents directory (per-user data).
#pragma once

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
    // Whether the file can be opened for reading.
    static bool exists(const std::string& path);
    // The whole file, or nothing when it cannot be read.
    static std::optional<std::string> readAll(const std::string& path);
    // Write the bytes; false when the file cannot be written completely.
    static bool writeAll(const std::string& path, const std::string& bytes);
};

}  // namespace qv
