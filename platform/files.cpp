#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace qv {

std::string Files::join(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

bool Files::exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), R_OK) == 0;
}

std::optional<std::string> Files::readAll(const std::string& path, size_t maxBytes) {
    // Opened without blocking and checked before reading: a FIFO or a device where a file should
    // be must not hang the game, nor /dev/zero fill its memory.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<size_t>(st.st_size) > maxBytes) {
        ::close(fd);
        errno = EINVAL;
        return std::nullopt;
    }
    std::string out;
    out.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < out.size()) {
        ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    out.resize(got);  // a file that shrank while being read gives what was there
    return out;
}

bool Files::writeAll(const std::string& path, const std::string& bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = writeFd(fd, bytes);
    int saved = errno;
    ok = ::close(fd) == 0 && ok;
    if (!ok) errno = saved;
    return ok;
}

bool Files::writeFd(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool Files::writeWhole(const std::string& path, const std::string& bytes) {
    std::string dir = ".", tmpl;
    if (auto slash = path.rfind('/'); slash != std::string::npos)
        dir = slash == 0 ? "/" : path.substr(0, slash);
    tmpl = path + ".part-XXXXXX";
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0) return false;
    bool ok = writeFd(fd, bytes) && ::fsync(fd) == 0;
    int saved = errno;
    ok = ::close(fd) == 0 && ok;
    if (ok) {
        // link() never replaces: a copy another instance made meanwhile is kept as it is.
        if (::link(tmpl.c_str(), path.c_str()) != 0 && errno != EEXIST)
            ok = ::rename(tmpl.c_str(), path.c_str()) == 0;
        saved = errno;
    }
    ::unlink(tmpl.c_str());
    if (ok) {
        int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (d >= 0) {
            ::fsync(d);  // the new name lasts too
            ::close(d);
        }
    } else {
        errno = saved;
    }
    return ok;
}

std::string Files::dataHome(const char* xdgDataHome, const char* home) {
    // The XDG rules: only an absolute XDG_DATA_HOME counts; otherwise ~/.local/share.
    if (xdgDataHome != nullptr && xdgDataHome[0] == '/') return xdgDataHome;
    std::string h = home != nullptr && home[0] == '/' ? home : "";
    if (h.empty()) return "";
    return join(h, ".local/share");
}

}  // namespace qv
