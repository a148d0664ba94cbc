// quorvel-report's reading of the save and its command line: which plays, which files, and
// the refusals an adult reads.
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/files.h"
#include "platform/i18n.h"
#include "puzzle/puzzle_kind.h"  // the puzzles a kind has, nothing of the game itself
#include "store/play_ways.h"
#include "tools/report/report.h"
#include "tools/report/worksheets.h"

namespace qv::report {

// ---- Reading the save ----
namespace {

// The save read in one read transaction: every player and the plays of those wanted. A failure
// at any step is an error, never a shorter history.
struct SaveContents {
    std::vector<std::string> players;  // in stored order, a name twice if stored twice
    std::vector<PlayRecord> plays;     // oldest first
    std::vector<Goal> goals;           // in the order they were set
};

std::string fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && st.st_size > 0 ? path : std::string();
}

class SaveReader {
  public:
    ~SaveReader() { close(); }
    // Empty when read, else why not.
    std::string read(const std::string& path, SaveContents& out) {
        struct stat st {};
        // TRANSLATORS: the report's reasons a save cannot be read, each said after the save's
        // path and a colon on the console; {error} is the system's or SQLite's own reason.
        if (::stat(path.c_str(), &st) != 0)
            return fill(tr("cannot read it ({error})"), {{"error", std::strerror(errno)}});
        if (!S_ISREG(st.st_mode)) return tr("it is not a regular file");
        int rc = 0;
        std::string problem = readFrom(path, SQLITE_OPEN_READONLY, out, rc);
        int primary = rc & 0xFF;
        if ((primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN) &&
            (!fileExists(path + "-journal").empty() || !fileExists(path + "-wal").empty())) {
            // A journal left by a crash: the save's data is the file with the journal applied,
            // which needs a write. Apply it to a private copy and leave the save itself alone
            // (the game applies it on its next start).
            close();
            out = {};
            return readRecovered(path, out);
        }
        return problem;
    }

  private:
    void close() {
        sqlite3_close(db_);
        db_ = nullptr;
        if (!copyDir_.empty()) {
            for (const char* suffix : {"", "-journal", "-wal", "-shm"})
                std::remove((copyDir_ + "/save.sqlite" + suffix).c_str());
            ::rmdir(copyDir_.c_str());
            copyDir_.clear();
        }
    }

    std::string readRecovered(const std::string& path, SaveContents& out) {
        const char* tmpRoot = std::getenv("TMPDIR");
        std::string dir = std::string(tmpRoot != nullptr && *tmpRoot ? tmpRoot : "/tmp") +
                          "/quorvel-report-XXXXXX";
        if (::mkdtemp(dir.data()) == nullptr)
            return fill(tr("a journal left by a crash needs a copy, and none could be made "
                           "({error}); start the game once to apply it, then try again"),
                        {{"error", std::strerror(errno)}});
        copyDir_ = dir;
        for (const char* suffix : {"", "-journal", "-wal"}) {
            auto bytes = Files::readAll(path + suffix);
            if (!bytes) {
                if (*suffix == '\0')
                    return fill(tr("cannot read it ({error})"), {{"error", std::strerror(errno)}});
                continue;
            }
            if (!Files::writeAll(dir + "/save.sqlite" + suffix, *bytes))
                return fill(tr("a journal left by a crash needs a copy, and none could be made "
                               "({error}); start the game once to apply it, then try again"),
                            {{"error", std::strerror(errno)}});
        }
        int rc = 0;
        return readFrom(dir + "/save.sqlite", SQLITE_OPEN_READWRITE, out, rc);
    }

    std::string why(int rc) {
        int primary = rc & 0xFF;
        if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
            return tr("the save is busy (locked by another program); try again");
        if (primary == SQLITE_CORRUPT)
            return fill(tr("the save is damaged ({error}); its history cannot be reported whole"),
                        {{"error", sqlite3_errmsg(db_)}});
        if (primary == SQLITE_NOTADB)
            return fill(tr("it is not a Quorvel save ({error})"), {{"error", sqlite3_errmsg(db_)}});
        return fill(tr("cannot read it ({error})"), {{"error", sqlite3_errmsg(db_)}});
    }

    std::string readFrom(const std::string& file, int flags, SaveContents& out, int& rc) {
        rc = sqlite3_open_v2(file.c_str(), &db_, flags, nullptr);
        if (rc != SQLITE_OK) return why(rc = sqlite3_extended_errcode(db_));
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, 2000);  // the game may be writing a score just now
        // One read transaction for everything, so that a score written meanwhile cannot make
        // the figures disagree with each other.
        if ((rc = exec("BEGIN")) != SQLITE_OK || (rc = exec("SELECT count(*) FROM sqlite_master")))
            return why(rc);
        // Damage found before reading, rather than a history cut short by it.
        std::string check;
        rc = each("PRAGMA quick_check",
                  [&](sqlite3_stmt* s) { check += (check.empty() ? "" : "\n") + text(s, 0); });
        if (rc != SQLITE_OK) return why(rc);
        // The check's first finding, and how many more, on the one line a refusal has.
        if (check != "ok") {
            std::vector<std::string> found;
            size_t at = 0;
            while (at <= check.size()) {
                size_t end = std::min(check.find('\n', at), check.size());
                std::string line = check.substr(at, end - at);
                if (!line.empty() && line.rfind("***", 0) != 0) found.push_back(line);
                at = end + 1;
            }
            if (!found.empty())
                check = found[0] + (found.size() > 1 ? " and " + std::to_string(found.size() - 1) +
                                                           " more findings"
                                                     : "");
        }
        if (check != "ok")
            return fill(tr("the save is damaged ({error}); its history cannot be reported whole"),
                        {{"error", check}});
        int tables = 0, version = 0;
        rc = each(
            "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND lower(name) IN "
            "('setting', 'player')",
            [&](sqlite3_stmt* s) { tables = sqlite3_column_int(s, 0); });
        if (rc == SQLITE_OK)
            rc = each("PRAGMA user_version",
                      [&](sqlite3_stmt* s) { version = sqlite3_column_int(s, 0); });
        if (rc != SQLITE_OK) return why(rc);
        if (tables != 2) return tr("it is not a Quorvel save (no setting and player tables)");
        if (version > GameStore::kSchemaVersion)
            return fill(tr("it was saved by a newer version of the game (schema {n})"),
                        {{"n", std::to_string(version)}});
        rc = each("SELECT name FROM player ORDER BY rowid",
                  [&](sqlite3_stmt* s) { out.players.push_back(text(s, 0)); });
        if (rc != SQLITE_OK) return why(rc);
        if (version < 1) return {};  // a save from before the play history
        // The save is only read, never migrated: one from before the mistakes has none, one
        // from before the ways of drawing holds only dragged, right-handed plays, and one from
        // before the seeing options did not keep them.
        const std::string select =
            "SELECT player, " + playColumns(version) + " FROM play ORDER BY started, rowid";
        rc = each(select.c_str(), [&](sqlite3_stmt* s) {
            PlayRecord p = playFrom(s, 1);
            p.player = text(s, 0);
            out.plays.push_back(std::move(p));
        });
        if (rc != SQLITE_OK) return why(rc);
        if (version >= GameStore::kGoalsVersion)
            rc =
                each("SELECT id, player, kind, accuracy, times, since FROM goal ORDER BY since, id",
                     [&](sqlite3_stmt* s) {
                         out.goals.push_back({text(s, 0), text(s, 1), text(s, 2),
                                              sqlite3_column_int(s, 3), sqlite3_column_int(s, 4),
                                              text(s, 5)});
                     });
        if (rc != SQLITE_OK) return why(rc);
        exec("COMMIT");
        return {};
    }

    int exec(const char* sql) {
        int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
        return rc == SQLITE_OK ? rc : sqlite3_extended_errcode(db_);
    }
    template <class F>
    int each(const char* sql, F row) {
        sqlite3_stmt* s = nullptr;
        int rc = sqlite3_prepare_v2(db_, sql, -1, &s, nullptr);
        if (rc != SQLITE_OK) return sqlite3_extended_errcode(db_);
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) row(s);
        if (rc != SQLITE_DONE) rc = sqlite3_extended_errcode(db_);
        sqlite3_finalize(s);
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }
    static std::string text(sqlite3_stmt* s, int col) {
        const unsigned char* t = sqlite3_column_text(s, col);
        return t == nullptr ? std::string()
                            : std::string(reinterpret_cast<const char*>(t),
                                          static_cast<size_t>(sqlite3_column_bytes(s, col)));
    }

    sqlite3* db_ = nullptr;
    std::string copyDir_;
};

}  // namespace

// ---- The command line ----
namespace {

// TRANSLATORS: quorvel-report --help: keep the options, the column names and the layout (the
// descriptions aligned under each other, lines of at most about 90 letters).
const char* const kUsage = N_(
    "usage: quorvel-report (--player NAME ... | --all) [--db PATH] [--pdf FILE] [--csv FILE]\n"
    "                      [--from DATE] [--until DATE]\n"
    "\n"
    "Writes the play history of players of Quorvel, read from the game's save file.\n"
    "\n"
    "  --player NAME  a player, exactly as named in the game; give it again for more players\n"
    "                 (--player=NAME for a name that begins with --)\n"
    "  --all          every player: the PDF starts with a page of a line a player\n"
    "  --db PATH      the save file; by default the game's own\n"
    "                 ($XDG_DATA_HOME/quorvel/dottodot.sqlite, or ~/.local/share/quorvel/...)\n"
    "  --pdf FILE     an A4 report for printing: the player, the period covered, puzzles\n"
    "                 completed per kind, accuracy per day over four weeks, visual-memory\n"
    "                 accuracy by study time, median times, and every play\n"
    "  --csv FILE     every play, one row each, with the columns\n"
    "                 player,kind,puzzle,started,seconds,correct_lines,wrong_lines,\n"
    "                 memory_seconds,outline,result,drawing_seconds, then the wrong lines\n"
    "                 by kind of mistake: wrong_length,missed_diagonal,shifted,mirrored,\n"
    "                 rotated,other_wrong, the same again for the lines drawn on a slant\n"
    "                 (wrong_length_slanted...), and missing_lines (pattern lines of a left\n"
    "                 puzzle never drawn; empty for plays recorded before they were counted),\n"
    "                 then drawn_by (drag, tap, keyboard, dwell or scan, the way most of\n"
    "                 the play's lines were made) and hand (right, or left for the\n"
    "                 mirrored boards)\n"
    "                 (UTF-8 with a byte-order mark; RFC 4180 quoting; a text cell that\n"
    "                 begins with = + - @, a tab\n"
    "                 or a carriage return gets a leading apostrophe; 'started' in UTC)\n"
    "  --from DATE    only plays from this day on (YYYY-MM-DD, local time)\n"
    "  --until DATE   only plays up to this day, the last of the four weeks charted; by\n"
    "                 default today\n"
    "  --help         this text\n"
    "\n"
    "At least one of --pdf and --csv is needed. Days and times in the PDF are the local time\n"
    "(TZ). The save is only read: the report can be made while the game is running, and never\n"
    "changes the file; an output that is the save, or a file beside it that the game uses, is\n"
    "refused. Both files are written whole under temporary names and put in place together.\n"
    "\n"
    "Exit status: 0 when written; 2, with one line saying why and nothing written, for an\n"
    "unknown player, a file that cannot be read, is damaged or is not a Quorvel save, an output\n"
    "that cannot be written, or a wrong command.\n");

int fail(const std::string& why) {
    std::cerr << "quorvel-report: " << why << "\n";
    return 2;
}

// Where an output path really leads, links followed; empty, with why, when it cannot be one.
std::string outputPlace(const std::string& path, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path abs = fs::absolute(path, ec);
    // A link is followed even when what it names does not exist yet (a link to a journal).
    std::error_code linkEc;  // a path that does not exist is simply no link
    for (int hops = 0; !ec && hops < 40 && fs::is_symlink(fs::symlink_status(abs, linkEc));
         ++hops) {
        fs::path target = fs::read_symlink(abs, ec);
        abs = target.is_absolute() ? target : abs.parent_path() / target;
    }
    fs::path real = ec ? fs::path() : fs::weakly_canonical(abs, ec);
    fs::path folder = real.parent_path();
    if (ec || path.empty() || real.filename().empty() || !fs::is_directory(folder, ec)) {
        // TRANSLATORS: the report's refusals, one line on the console each.
        error = fill(tr("cannot write {file}: no such folder"), {{"file", path}});
        return {};
    }
    if (fs::is_directory(real, ec)) {
        error = fill(tr("cannot write {file}: it is a folder"), {{"file", path}});
        return {};
    }
    return real.string();
}

// The files the game keeps beside its save (the journals, its backups): named after it.
bool gameFile(const std::string& out, const std::string& save) {
    if (save.empty()) return false;
    if (out == save) return true;
    return out.size() > save.size() && out.compare(0, save.size(), save) == 0 &&
           (out[save.size()] == '-' || out[save.size()] == '.');
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// A file being made beside its final place, renamed into it once everything is written.
struct PendingFile {
    std::string place, temp;
    ~PendingFile() {
        if (!temp.empty()) std::remove(temp.c_str());
    }
    bool make(std::string& error) {
        std::string t = place + ".part-XXXXXX";
        int fd = ::mkstemp(t.data());
        if (fd < 0) {
            error = std::strerror(errno);
            return false;
        }
        temp = t;
        mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);  // as an ordinary new file, not mkstemp's private one
        ::close(fd);
        return true;
    }
};

bool parseDate(const std::string& d, std::string& error, const char* option) {
    if (isDay(d)) return true;
    error = fill(tr("{option} takes a date written YYYY-MM-DD that exists, not '{date}'"),
                 {{"option", option}, {"date", d}});
    return false;
}

}  // namespace

int run(const std::vector<std::string>& args) {
    std::vector<std::string> players;
    std::string db, pdf, csvPath, from, until;
    bool all = false;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string a = args[i];
        if (a == "--help" || a == "-h") {
            std::cout << tr(kUsage);
            return 0;
        }
        if (a == "--all") {
            all = true;
            continue;
        }
        // --player=NAME also names a player whose name itself begins with "--".
        std::optional<std::string> inlineValue;
        if (size_t eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = a.substr(eq + 1);
            a.resize(eq);
        }
        const char* needs = a == "--player"                   ? tr("{option} needs a name")
                            : a == "--db"                     ? tr("{option} needs a path")
                            : a == "--pdf" || a == "--csv"    ? tr("{option} needs a file")
                            : a == "--from" || a == "--until" ? tr("{option} needs a date")
                                                              : nullptr;
        if (needs == nullptr)
            return fail(fill(tr("'{option}' is not understood; see --help"), {{"option", a}}));
        // An option in a value's place means the value was left out.
        if (!inlineValue &&
            (i + 1 >= args.size() || args[i + 1].empty() || args[i + 1].rfind("--", 0) == 0))
            return fail(fill(needs, {{"option", a}}));
        const std::string v = inlineValue ? *inlineValue : args[++i];
        if (v.empty()) return fail(fill(needs, {{"option", a}}));
        if (a == "--player")
            players.push_back(v);
        else
            (a == "--db"     ? db
             : a == "--pdf"  ? pdf
             : a == "--csv"  ? csvPath
             : a == "--from" ? from
                             : until) = v;
    }
    if (all && !players.empty()) return fail(tr("give --all or --player NAME, not both"));
    if (!all && players.empty()) return fail(tr("--player NAME is needed (or --all); see --help"));
    if (pdf.empty() && csvPath.empty())
        return fail(tr("nothing to write: give --pdf FILE or --csv FILE"));
    std::string error;
    if ((!from.empty() && !parseDate(from, error, "--from")) ||
        (!until.empty() && !parseDate(until, error, "--until")))
        return fail(error);
    if (!from.empty() && !until.empty() && from > until)
        return fail(
            fill(tr("--from {from} is after --until {until}"), {{"from", from}, {"until", until}}));

    std::string home = Files::dataHome(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    std::string ownSave =
        Files::join(Files::join(home.empty() ? "." : home, "quorvel"), GameStore::kFileName);
    if (db.empty()) db = ownSave;

    // The outputs: never the save or a file the game keeps beside it, never one file twice.
    std::vector<PendingFile> outs;
    outs.reserve(2);
    std::string saves[2];
    {
        std::error_code ec;
        saves[0] = std::filesystem::weakly_canonical(std::filesystem::absolute(db), ec).string();
        saves[1] =
            std::filesystem::weakly_canonical(std::filesystem::absolute(ownSave), ec).string();
    }
    for (const std::string* given : {&csvPath, &pdf}) {
        if (given->empty()) continue;
        std::string place = outputPlace(*given, error);
        if (place.empty()) return fail(error);
        for (const auto& save : saves)
            if (gameFile(place, save) || sameFile(place, save))
                return fail(
                    fill(place == save || sameFile(place, save)
                             ? tr("will not write {file}: it is the save file ({save})")
                             : tr("will not write {file}: it is a file the game uses ({save})"),
                         {{"file", *given}, {"save", save}}));
        for (const auto& o : outs)
            if (o.place == place || sameFile(o.place, place))
                return fail(
                    fill(tr("--pdf and --csv name the same file ({file})"), {{"file", *given}}));
        outs.push_back({place, {}});
    }

    SaveContents save;
    {
        SaveReader reader;
        if (std::string problem = reader.read(db, save); !problem.empty())
            return fail(db + ": " + problem);
    }
    if (all) {
        std::unordered_set<std::string> seen;
        for (const auto& n : save.players)
            if (seen.insert(n).second) players.push_back(n);
    } else {
        std::unordered_set<std::string> stored(save.players.begin(), save.players.end()), seen;
        std::vector<std::string> once;
        for (const auto& p : players) {
            if (stored.count(p) == 0)
                return fail(
                    fill(tr("no player named \"{name}\" in {save}"), {{"name", p}, {"save", db}}));
            if (seen.insert(p).second) once.push_back(p);
        }
        players = once;
    }

    std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    // The period, in local days: from the first moment of one to the first of the day after
    // the other.
    const std::int64_t fromMs = from.empty() ? INT64_MIN : localDayStartMs(from);
    const std::int64_t untilMs = until.empty() ? INT64_MAX : localDayStartMs(until, 1);
    const std::int64_t chartEnd = until.empty() ? now : localDayStartMs(until) + 12 * 3600 * 1000;

    std::unordered_map<std::string, size_t> index;
    PdfInput in;
    for (const auto& p : players) {
        index[p] = in.players.size();
        in.players.push_back({p, {}, {}, {}});
    }
    std::vector<PlayRecord> rows;  // the CSV's, player after player
    // Goals are counted from the day they were set up to the end of the period.
    for (const auto& g : save.goals) {
        auto at = index.find(g.player);
        if (at == index.end()) continue;
        std::vector<PlayRecord> upToEnd;
        for (const auto& p : save.plays) {
            if (p.player != g.player || p.kind != g.kind) continue;
            auto ms = isoMs(p.started);
            if (!until.empty() && (!ms || *ms >= untilMs)) continue;
            upToEnd.push_back(p);
        }
        in.players[at->second].goals.push_back({g, goalProgress(g, upToEnd)});
    }
    for (auto& p : save.plays) {
        auto at = index.find(p.player);
        if (at == index.end()) continue;
        if (!from.empty() || !until.empty()) {
            auto ms = isoMs(p.started);
            if (!ms || *ms < fromMs || *ms >= untilMs) continue;
        }
        in.players[at->second].plays.push_back(std::move(p));
    }
    // The game's kinds (its kinds.txt) in the order of its puzzle select first, then any other
    // name the history holds.
    std::vector<std::string> kinds;
    std::unordered_map<std::string, int> puzzles;  // a kind the game no longer has: the usual
    for (const auto& k : shippedKinds()) {
        kinds.push_back(k.label);
        puzzles[k.label] = k.puzzles;
    }
    for (const auto& r : in.players)
        for (const auto& p : r.plays)
            if (std::find(kinds.begin(), kinds.end(), p.kind) == kinds.end())
                kinds.push_back(p.kind);
    for (auto& r : in.players) {
        r.summary = summarize(r.plays, kinds, chartEnd);
        for (auto& k : r.summary.kinds) {
            auto n = puzzles.find(k.kind);
            k.puzzles = n == puzzles.end() ? kPuzzlesPerKind : n->second;
        }
    }
    in.caseload = all || in.players.size() > 1;
    in.period = from.empty() && until.empty() ? std::string()
                // TRANSLATORS: the period a report covers, after "Period:"; the days are
                // written YYYY-MM-DD.
                : from.empty() ? fill(tr("every play up to {until}"), {{"until", until}})
                : until.empty()
                    ? fill(tr("from {from} to {until}"), {{"from", from}, {"until", localDay(now)}})
                    : fill(tr("{from} to {until}"), {{"from", from}, {"until", until}});
    in.zone = zoneText(now);
    in.madeOn = localDay(now);

    // Everything is made under temporary names first; only then is anything put in place, so
    // that a failure leaves every earlier file as it was.
    for (auto& o : outs)
        if (!o.make(error))
            return fail(
                fill(tr("cannot write {file}: {error}"), {{"file", o.place}, {"error", error}}));
    size_t o = 0;
    if (!csvPath.empty()) {
        for (const auto& r : in.players) rows.insert(rows.end(), r.plays.begin(), r.plays.end());
        if (!Files::writeAll(outs[o].temp, csv(rows)))
            return fail(fill(tr("cannot write {file}: {error}"),
                             {{"file", csvPath}, {"error", std::strerror(errno)}}));
        ++o;
    }
    if (!pdf.empty() && !writePdf(in, outs[o].temp, error))
        return fail(fill(tr("cannot write {file}: {error}"), {{"file", pdf}, {"error", error}}));
    for (auto& out : outs) {
        if (std::rename(out.temp.c_str(), out.place.c_str()) != 0)
            return fail(fill(tr("cannot write {file}: {error}"),
                             {{"file", out.place}, {"error", std::strerror(errno)}}));
        out.temp.clear();
    }
    return 0;
}

}  // namespace qv::report
