/*
 * Turns an adult's order into file names and program arguments, then runs the report program as a
 * child process and collects its outcome without blocking. The names from reportFiles go into
 * reportArguments, which needs at least one, and the arguments go to ReportJob::start. After a
 * successful start, poll is to be called until it gives a value, since that is where the ended
 * child is reaped. The process id doubles as the running flag. In a browser build no process is
 * started and start gives a reason instead.
 */
#include "screens/report_job.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/files.h"
#include "platform/i18n.h"

#ifndef __EMSCRIPTEN__
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;
#endif

namespace qv {

namespace {
// The name's plain letters and digits, at most 40 of them.
std::string plainName(const std::string& player) {
    // Works byte by byte, so an accented letter in UTF-8 vanishes whole: "Zoë-K" becomes "Zo-K".
    // Slashes and dots go too, and a name with nothing left becomes "player".
    std::string safe;
    for (char c : player) {
        if (safe.size() >= 40) break;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_')
            safe += c;
    }
    return safe.empty() ? "player" : safe;
}

bool taken(const std::string& path) {
    struct stat st {};
    // lstat does not follow links, so a dangling symlink also counts as taken.
    return ::lstat(path.c_str(), &st) == 0;
}
}  // namespace

std::vector<std::string> reportFiles(const ReportOrder& order, const std::string& folder,
                                     const std::string& day) {
    const bool sheets = order.what == ReportOrder::What::Worksheets;
    const std::string stem = std::string(sheets ? "Quorvel worksheets " : "Quorvel report ") +
                             (order.player.empty() ? "every player" : plainName(order.player)) +
                             " " + day;
    std::vector<std::string> exts{".pdf"};
    if (!sheets) exts.push_back(".csv");
    // One number for both files, free for each, so that the two of one report belong together.
    for (int n = 1; n < 1000; ++n) {
        std::string s = n == 1 ? stem : stem + " (" + std::to_string(n) + ")";
        std::vector<std::string> out;
        bool free = true;
        for (const auto& e : exts) {
            out.push_back(Files::join(folder, s + e));
            // With only the .csv of the plain stem present, both files move on to " (2)"; a
            // ".part" beside either name blocks that number as well.
            free = free && !taken(out.back()) && !taken(out.back() + ".part");
        }
        if (free) return out;
    }
    // All 999 numbers were in use. The caller must check for this, as reportArguments throws on an
    // empty list.
    return {};
}

std::vector<std::string> reportArguments(const ReportOrder& order, const std::string& save,
                                         const std::vector<std::string>& files) {
    std::vector<std::string> a;
    if (order.what == ReportOrder::What::Worksheets) {
        a = {"--worksheets", "--player", order.player, "--paper",  order.letter ? "letter" : "a4",
             "--db",         save,       "--pdf",      files.at(0)};
        return a;
    }
    if (order.player.empty())
        a.push_back("--all");
    else
        a.push_back("--player=" + order.player);  // a name may itself begin with "--"
    if (!order.from.empty()) a.push_back("--from=" + order.from);
    a.push_back("--db=" + save);
    a.push_back("--pdf=" + files.at(0));
    if (files.size() > 1) a.push_back("--csv=" + files[1]);
    return a;
}

std::string reportProgramBeside() {
#ifdef __EMSCRIPTEN__
    return "";
#else
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "";
    // readlink adds no terminating zero, so the length comes from n.
    std::string self(buf, static_cast<size_t>(n));
    std::string path = self.substr(0, self.rfind('/') + 1) + "quorvel-report";
    return ::access(path.c_str(), X_OK) == 0 ? path : "";
#endif
}

ReportJob::~ReportJob() {
#ifndef __EMSCRIPTEN__
    // A job still running when the game ends finishes on its own; only the pipe goes.
    if (err_ >= 0) ::close(err_);
#endif
}

bool ReportJob::start(const std::string& program, const std::vector<std::string>& args,
                      std::string& why, const std::string& language) {
#ifdef __EMSCRIPTEN__
    (void)program;
    (void)args;
    (void)language;
    // TRANSLATORS: the reasons below follow "Nothing was saved: ", in lower case.
    why = tr("reports are made by the desktop game");
    return false;
#else
    if (running()) {
        why = tr("a report is being made already");
        return false;
    }
    if (program.empty() || ::access(program.c_str(), X_OK) != 0) {
        why = tr("the report program (quorvel-report) is not installed beside the game");
        return false;
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        why = std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    // The child carries these actions out in order: standard error must be joined to the pipe
    // before everything from 3 up is closed, the pipe's own descriptors included.
    posix_spawn_file_actions_adddup2(&fa, fds[1], 2);
    // Nothing else of the game's goes with it (the window's connection, the save, audio).
    posix_spawn_file_actions_addclosefrom_np(&fa, 3);
    std::vector<char*> argv;
    std::string name = "quorvel-report";
    argv.push_back(name.data());
    // posix_spawn takes non-const char pointers; these point into name and copy, which must stay
    // unchanged until the call returns.
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The game's environment, its language said over the system's where the game has one.
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view v(*e);
        // Old entries are dropped rather than followed by new ones, since a variable given twice
        // leaves it open which value the child reads.
        const bool says = v.rfind("LANGUAGE=", 0) == 0 || v.rfind("LC_ALL=", 0) == 0;
        if (!language.empty() && says) continue;
        env.emplace_back(v);
    }
    // Only a language's code goes in (letters and "_"), never whatever the save held.
    const bool code = !language.empty() && language.size() < 16 &&
                      std::all_of(language.begin(), language.end(), [](char c) {
                          return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
                      });
    if (code) {
        env.push_back("LANGUAGE=" + language);
        env.push_back("LC_ALL=" + language);
    }
    // Pointers are taken only once env is complete, as a growing vector may move its strings.
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), envp.data());
    // The child has its own copy of the write end; if the parent kept one too, the pipe would
    // never report its end.
    posix_spawn_file_actions_destroy(&fa);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        why = std::strerror(rc);
        return false;
    }
    ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    pid_ = pid;
    err_ = fds[0];
    said_.clear();
    return true;
#endif
}

void ReportJob::drain() {
#ifndef __EMSCRIPTEN__
    char buf[1024];
    ssize_t n;
    // The read end is non-blocking, so this stops when the pipe is empty or at its end. Output
    // past the limit is still read and dropped, because a full pipe would stall the child; said_
    // can reach 4095 + 1024 = 5119 bytes.
    while (err_ >= 0 && (n = ::read(err_, buf, sizeof buf)) > 0)
        if (said_.size() < 4096) said_.append(buf, static_cast<size_t>(n));
#endif
}

std::optional<std::string> ReportJob::poll() {
#ifdef __EMSCRIPTEN__
    return std::nullopt;
#else
    if (!running()) return std::nullopt;
    drain();
    int status = 0;
    pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == 0) return std::nullopt;
    // From here running() is false, so the outcome is given once. The second drain picks up what
    // the child wrote between the first one and its end.
    pid_ = -1;
    drain();
    ::close(err_);
    err_ = -1;
    if (r < 0) return std::string(tr("the report program could not be followed"));
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return std::string();
    // Its own line says why: "quorvel-report: the save is busy ...".
    std::string line = said_.substr(0, said_.find('\n'));
    // The prefix is 16 characters long: "quorvel-report: disk full" is given as "disk full".
    if (line.rfind("quorvel-report: ", 0) == 0) line.erase(0, 16);
    if (!line.empty()) return line;
    return WIFSIGNALED(status) ? fill(tr("the report program was stopped (signal {n})"),
                                      {{"n", std::to_string(WTERMSIG(status))}})
                               : fill(tr("the report program failed (exit status {n})"),
                                      {{"n", std::to_string(WEXITSTATUS(status))}});
#endif
}

}  // namespace qv
