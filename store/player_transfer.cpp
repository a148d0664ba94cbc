/*
 * Moves a player's record between devices as a text file of tab-separated lines. exportPlayer
 * gathers the score, points, plays, needs and goals from the save, and writePlayerFile turns them
 * into text closed by a line that checks the rest. loadPlayerFile and readPlayerFile take the way
 * back and refuse the file as a whole at the first thing that does not fit. importPlayer then
 * merges the result in one transaction. Plays are matched by id and points by device, so importing
 * the same file again adds neither a second time.
 */
#include "store/player_transfer.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <memory>
#include <sstream>

#include "platform/files.h"
#include "platform/i18n.h"
#include "store/goals.h"
#include "store/store_detail.h"
#include "store/tab_fields.h"

namespace qv {

namespace {

// A file is recognised by these bytes at its very start, with the version number right behind
// them, so the closing space is part of the format.
constexpr const char* kHeader = "quorvel player ";
// A play line's fields after its tag: the first version's eleven, the way of drawing and the
// hand, the mistakes; then the seeing options.
constexpr size_t kPlayFields = 13 + static_cast<size_t>(kMistakeColumns);
// With thirteen mistakes a play line has 11, 26 or 29 fields after its tag, and readPlayerFile
// tells the forms apart by that count alone.
constexpr size_t kSeeingPlayFields = kPlayFields + 3;
// The longest a word of the needs or a play's seeing option can be: far more than any value
// written, far less than a file could carry.
constexpr size_t kMaxWordBytes = 64;

using detail::mistakeCount;
using detail::oneOf;

std::string escaped(const std::string& v) {
    return escapedField(v);
}

std::optional<std::string> unescaped(const std::string& v) {
    return unescapedField(v);
}

// The result is written into the file's last line and compared on reading, so the constants and
// the order of the two steps belong to the format: changing them would make files already exported
// count as damaged. The multiplication wraps modulo 2^64, which unsigned arithmetic defines, and
// unsigned char gives bytes above 127 the same value on every platform.
std::uint64_t fnv1a(const std::string& bytes) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// Sixteen lower-case digits with leading zeros, and one more byte for the end: 255 becomes
// "00000000000000ff". The width must stay fixed because the check compares text, not numbers.
std::string hex64(std::uint64_t v) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

// Accepts a decimal number that fills the whole field and lies from lo to hi, both included; "12x"
// fails because the parse stops before the end. Twenty characters are enough for the longest
// 64-bit value, "-9223372036854775808".
std::optional<long long> whole(const std::string& v, long long lo, long long hi) {
    if (v.empty() || v.size() > 20) return std::nullopt;
    // strtoll sets errno on overflow but does not clear it on success, so an older error would
    // otherwise refuse a good number.
    errno = 0;
    char* end = nullptr;
    long long n = std::strtoll(v.c_str(), &end, 10);
    if (errno != 0 || end != v.c_str() + v.size() || n < lo || n > hi) return std::nullopt;
    return n;
}

// Sixteen bytes as lower-case hex, the form the schema gives to play ids. Capitals are refused, so
// one id cannot arrive in two spellings and count as two.
bool isHexId(const std::string& v) {
    if (v.size() != 32) return false;
    for (char c : v)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// Valid UTF-8 without control characters: what a typed name or label can be.
bool plainText(const std::string& v, size_t maxBytes) {
    if (v.size() > maxBytes) return false;
    for (size_t i = 0; i < v.size();) {
        auto b = static_cast<unsigned char>(v[i]);
        if (b < 0x20 || b == 0x7F) return false;
        // The top bits of the first byte give the length: 0xC3 shifted by 5 is 6, so two bytes. A
        // byte that cannot begin a character, such as 0x80, gives 0 and is refused. The next line
        // makes sure the whole character lies within the text before the loop looks at its other
        // bytes. Empty text passes, so callers that need a word test for that themselves.
        int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + static_cast<size_t>(len) > v.size()) return false;
        for (int k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(v[i + static_cast<size_t>(k)]) & 0xC0) != 0x80)
                return false;
        i += static_cast<size_t>(len);
    }
    return true;
}

// "2026-12-23T13:30:05Z", the form the play history keeps.
bool isoTime(const std::string& v) {
    if (v.size() != 20) return false;
    // A d stands for a digit and everything else for itself. This checks the form, not the
    // calendar. The fixed width is what lets times be compared and sorted as text.
    const char* shape = "dddd-dd-ddTdd:dd:ddZ";
    for (size_t i = 0; i < 20; ++i) {
        if (shape[i] == 'd' ? (v[i] < '0' || v[i] > '9') : v[i] != shape[i]) return false;
    }
    return true;
}

std::vector<std::string> fields(const std::string& line) {
    return splitFields(line);
}

// Lets a check give its reason and leave in one statement; why may be null when the caller does
// not want the reason.
std::optional<PlayerFile> refuse(std::string* why, const std::string& text) {
    if (why != nullptr) *why = text;
    return std::nullopt;
}

// Owns one prepared statement. If preparing fails, s stays null, the bool test is false and
// finalizing does nothing. The blocks in exportPlayer and importPlayer end these statements before
// the transaction is closed.
struct Stmt {
    sqlite3_stmt* s = nullptr;
    Stmt(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) s = nullptr;
    }
    ~Stmt() { sqlite3_finalize(s); }
    explicit operator bool() const { return s != nullptr; }
    // Parameters are counted from 1 here, result columns from 0 in str. SQLite takes its own copy
    // of the text, so v may go away before the step.
    void text(int i, const std::string& v) {
        sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    }
    std::string str(int col) {
        const unsigned char* t = sqlite3_column_text(s, col);
        return t == nullptr ? std::string()
                            : std::string(reinterpret_cast<const char*>(t),
                                          static_cast<size_t>(sqlite3_column_bytes(s, col)));
    }
};

}  // namespace

// The order of the fields in each line is the format: readPlayerFile finds them by position, so a
// new field needs a new count or version there. Play lines are written in the longest form, with
// 29 fields.
std::string writePlayerFile(const PlayerFile& f) {
    std::ostringstream out;
    out << kHeader << PlayerFile::kVersion << "\n";
    out << "device\t" << escaped(f.device) << "\n";
    out << "exported\t" << escaped(f.exported) << "\n";
    out << "player\t" << escaped(f.name) << "\n";
    out << "score\t" << f.score << "\n";
    for (const auto& [device, points] : f.points)
        out << "points\t" << escaped(device) << "\t" << points << "\n";
    for (const auto& play : f.plays) {
        const PlayRecord& p = play.record;
        char secs[40];
        // Seventeen significant digits are enough to read back exactly the same double; 0.1 is
        // written as 0.10000000000000001.
        std::snprintf(secs, sizeof secs, "%.17g", p.seconds);
        out << "play\t" << escaped(play.uid) << "\t" << escaped(p.kind) << "\t" << p.puzzle << "\t"
            << escaped(p.started) << "\t" << escaped(p.ended) << "\t" << secs << "\t"
            << p.correctLines << "\t" << p.wrongLines << "\t" << p.memorySeconds << "\t"
            << (p.outline ? 1 : 0) << "\t" << escaped(p.result) << "\t" << escaped(p.drawnBy)
            << "\t" << escaped(p.hand);
        // The mistakes, or as many empty fields for a play recorded before they were counted
        // (none counted is not none made).
        for (int i = 0; i < kMistakeColumns; ++i) {
            // The tab is written in either case, so a play without counts keeps the same number of
            // fields.
            out << "\t";
            if (p.mistakes) out << mistakeCount(*p.mistakes, i);
        }
        out << "\t" << escaped(p.size) << "\t" << escaped(p.contrast) << "\t" << escaped(p.motion)
            << "\n";
    }
    if (f.needs) {
        const PlayerNeeds& n = *f.needs;
        out << "needs\t" << escaped(drawingText(n)) << "\t" << escaped(n.hand) << "\t"
            << escaped(n.size) << "\t" << escaped(n.contrast) << "\t" << escaped(n.motion) << "\t"
            << n.study << "\t" << (n.ready ? 1 : 0) << "\t" << escaped(n.rewards) << "\n";
    }
    for (const Goal& g : f.goals)
        out << "goal\t" << escaped(g.id) << "\t" << escaped(g.kind) << "\t" << g.accuracy << "\t"
            << g.times << "\t" << escaped(g.since) << "\n";
    // The last line holds the number of lines before it and their hash, the header included. A
    // header, device, exported, player and score line with one points line and two plays make
    // eight lines, so it begins with "end", a tab and 8.
    std::string body = out.str();
    size_t lines = 0;
    for (char c : body) lines += c == '\n';
    return body + "end\t" + std::to_string(lines) + "\t" + hex64(fnv1a(body)) + "\n";
}

// Checks from the outside in: size, header, version, the closing line, and only then the single
// lines. The version comes before the closing line, so a file from a newer version gets that
// reason and is not called damaged. The result is built in a local value, so a refusal hands
// nothing half-read to the caller.
std::optional<PlayerFile> readPlayerFile(const std::string& bytes, std::string* why) {
    // TRANSLATORS: the reasons a player file is refused, each said after "This file cannot be
    // imported:" (and before ". Nothing was changed."): a clause in small letters.
    const char* kNotOurs = tr("it is not a player file exported by Quorvel");
    const char* kDamaged = tr("the file is damaged or was changed after it was exported");
    if (bytes.size() > PlayerFile::kMaxBytes) return refuse(why, tr("the file is too large"));
    if (bytes.compare(0, std::strlen(kHeader), kHeader) != 0) return refuse(why, kNotOurs);
    size_t firstEnd = bytes.find('\n');
    if (firstEnd == std::string::npos || firstEnd > 40) return refuse(why, kNotOurs);
    auto version =
        whole(bytes.substr(std::strlen(kHeader), firstEnd - std::strlen(kHeader)), 1, 1000000);
    if (!version) return refuse(why, kNotOurs);
    if (*version > PlayerFile::kVersion)
        return refuse(why,
                      tr("it was exported by a newer version of Quorvel; update this one first"));
    // The last line checks the others: a file cut short or changed is refused as a whole.
    size_t endAt = bytes.rfind("\nend\t");
    if (endAt == std::string::npos || bytes.back() != '\n') return refuse(why, kDamaged);
    // The newline found at endAt stays with the body, since the writer counted and hashed it too.
    // The closing line begins after it and loses its own newline: with endAt 100 and 126 bytes,
    // the 24 bytes from 101 to 124 are split.
    const std::string body = bytes.substr(0, endAt + 1);
    auto check = fields(bytes.substr(endAt + 1, bytes.size() - endAt - 2));
    size_t lines = 0;
    for (char c : body) lines += c == '\n';
    if (check.size() != 3 || check[1] != std::to_string(lines) || check[2] != hex64(fnv1a(body)))
        return refuse(why, kDamaged);

    PlayerFile f;
    bool hasDevice = false, hasName = false, hasScore = false;
    std::istringstream in(body);
    std::string line;
    std::getline(in, line);  // the header
    // The ids of the plays read so far; a second play with the same id refuses the file.
    std::map<std::string, bool> uids;
    // Each branch tests the tag together with the number of fields and, for most tags, that the
    // line is no repeat. A line that fits no branch reaches the last else, so an unknown tag
    // refuses the file and is not skipped.
    while (std::getline(in, line)) {
        auto raw = fields(line);
        std::vector<std::string> v;
        for (size_t i = 1; i < raw.size(); ++i) {
            auto u = unescaped(raw[i]);
            if (!u) return refuse(why, kDamaged);
            v.push_back(std::move(*u));
        }
        const std::string& tag = raw[0];
        if (tag == "device" && v.size() == 1 && isHexId(v[0]) && !hasDevice) {
            f.device = v[0];
            hasDevice = true;
        } else if (tag == "exported" && v.size() == 1 && isoTime(v[0])) {
            f.exported = v[0];
        } else if (tag == "player" && v.size() == 1 && !hasName) {
            // Length is tested apart from the other rules so that a name that is too long gets a
            // reason of its own.
            if (v[0].size() > PlayerFile::kMaxNameBytes)
                return refuse(why, tr("the player's name in it is far too long"));
            if (!plainText(v[0], PlayerFile::kMaxNameBytes) || v[0].empty() || v[0] == "guest")
                return refuse(why, tr("the player's name in it is not a name"));
            f.name = v[0];
            hasName = true;
        } else if (tag == "score" && v.size() == 1 && whole(v[0], INT64_MIN, INT64_MAX)) {
            f.score = *whole(v[0], INT64_MIN, INT64_MAX);
            hasScore = true;
        } else if (tag == "points" && v.size() == 2 && isHexId(v[0]) &&
                   whole(v[1], INT64_MIN, INT64_MAX) && f.points.count(v[0]) == 0) {
            f.points[v[0]] = *whole(v[1], INT64_MIN, INT64_MAX);
        } else if (tag == "play" && (v.size() == 11 || v.size() == kPlayFields ||
                                     (*version >= 3 && v.size() == kSeeingPlayFields))) {
            PlayerFile::Play play;
            PlayRecord& p = play.record;
            // These stay optional until ok has been settled below; they are dereferenced only
            // after that test.
            auto puzzle = whole(v[2], 1, 1000), correct = whole(v[6], 0, 1000000),
                 wrong = whole(v[7], 0, 1000000), memory = whole(v[8], 0, 100000),
                 outline = whole(v[9], 0, 1);
            char* end = nullptr;
            // strtod also accepts words such as "inf" and "nan", which is why the value must be
            // finite besides lying in its range.
            p.seconds = std::strtod(v[5].c_str(), &end);
            bool ok = isHexId(v[0]) && uids.count(v[0]) == 0 && plainText(v[1], 64) &&
                      !v[1].empty() && puzzle && isoTime(v[3]) && isoTime(v[4]) &&
                      end == v[5].c_str() + v[5].size() && !v[5].empty() &&
                      std::isfinite(p.seconds) && p.seconds >= 0 && p.seconds <= 1e7 && correct &&
                      wrong && memory && outline && (v[10] == "completed" || v[10] == "left");
            // A file of the first version has no way of drawing, hand or mistakes: the play
            // was then dragged, right-handed, its mistakes never counted.
            if (ok && v.size() >= kPlayFields) {
                ok = (v[11] == "drag" || v[11] == "tap" || v[11] == "keyboard" ||
                      v[11] == "dwell" || v[11] == "scan") &&
                     (v[12] == "right" || v[12] == "left");
                p.drawnBy = v[11];
                p.hand = v[12];
                // The mistakes are all there or all empty. With none empty each is read as a
                // number, with all thirteen empty the play has no counts, and a mixture refuses
                // the file.
                size_t empty = 0;
                for (size_t i = 13; i < kPlayFields; ++i) empty += v[i].empty();
                if (empty == 0) {
                    PlayMistakes m;
                    for (int i = 0; ok && i < kMistakeColumns; ++i) {
                        auto n = whole(v[13 + static_cast<size_t>(i)], 0, 1000000);
                        ok = n.has_value();
                        if (ok) mistakeCount(m, i) = static_cast<int>(*n);
                    }
                    p.mistakes = m;
                } else {
                    ok = ok && empty == static_cast<size_t>(kMistakeColumns);
                }
            }
            // The seeing options: empty when not known, a value of a later version the default.
            if (ok && v.size() == kSeeingPlayFields) {
                const std::string* seeing[] = {&v[kPlayFields], &v[kPlayFields + 1],
                                               &v[kPlayFields + 2]};
                for (const std::string* s : seeing) ok = ok && plainText(*s, kMaxWordBytes);
                auto known = [](const std::string& s, std::initializer_list<const char*> k) {
                    return s.empty() ? s : oneOf(s, k);
                };
                p.size = known(*seeing[0], {"normal", "larger", "largest"});
                p.contrast = known(*seeing[1], {"normal", "high"});
                p.motion = known(*seeing[2], {"normal", "less"});
            }
            if (!ok) return refuse(why, kDamaged);
            uids[v[0]] = true;
            play.uid = v[0];
            p.kind = v[1];
            p.puzzle = static_cast<int>(*puzzle);
            p.started = v[3];
            p.ended = v[4];
            p.correctLines = static_cast<int>(*correct);
            p.wrongLines = static_cast<int>(*wrong);
            p.memorySeconds = static_cast<int>(*memory);
            p.outline = *outline != 0;
            p.result = v[10];
            f.plays.push_back(std::move(play));
        } else if (tag == "needs" && *version >= 3 && v.size() == 8 && !f.needs) {
            // Words as the save reads them: one it does not know is the default. Numbers no
            // version writes, or text that is no word, refuse the file.
            bool ok = whole(v[5], 0, 1000000) && whole(v[6], 0, 1);
            for (const auto& word : v) ok = ok && plainText(word, kMaxWordBytes);
            if (!ok) return refuse(why, kDamaged);
            PlayerNeeds n;
            readDrawing(v[0], n);
            n.hand = oneOf(v[1], {"right", "left"});
            n.size = oneOf(v[2], {"normal", "larger", "largest"});
            n.contrast = oneOf(v[3], {"normal", "high"});
            n.motion = oneOf(v[4], {"normal", "less"});
            long long study = *whole(v[5], 0, 1000000);
            // A study time above the longest one allowed becomes 0 and does not refuse the file,
            // as with a word this version does not know.
            n.study = study <= kLongestStudy ? static_cast<int>(study) : 0;
            n.ready = v[6] == "1";
            n.rewards = oneOf(v[7], {"all", "untimed", "none"});
            f.needs = n;
        } else if (tag == "goal" && *version >= 3 && v.size() == 5) {
            auto accuracy = whole(v[2], 1, 100), times = whole(v[3], 1, 1000);
            // Goal ids must differ within the file, like play ids. A goal's accuracy has to be 1
            // to 100 and its times 1 to 1000.
            bool seen = std::any_of(f.goals.begin(), f.goals.end(),
                                    [&](const Goal& g) { return g.id == v[0]; });
            if (!isHexId(v[0]) || seen || !plainText(v[1], kMaxWordBytes) || v[1].empty() ||
                !accuracy || !times || !isoTime(v[4]))
                return refuse(why, kDamaged);
            f.goals.push_back(
                Goal{v[0], "", v[1], static_cast<int>(*accuracy), static_cast<int>(*times), v[4]});
        } else {
            return refuse(why, kDamaged);
        }
    }
    if (!hasDevice || !hasName || !hasScore) return refuse(why, kDamaged);
    // The name is handed out after the loop because the player line may stand anywhere among the
    // others; until then plays and goals carry an empty player.
    for (auto& play : f.plays) play.record.player = f.name;
    for (auto& goal : f.goals) goal.player = f.name;
    return f;
}

// The kind and size are looked at before opening, so that a pipe, which could block, or a huge
// file is turned away unread. The limit is passed to the reading too, since the file may have
// grown in between.
std::optional<PlayerFile> loadPlayerFile(const std::string& path, std::string* why) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        // TRANSLATORS: {error} is the system's own reason, such as "Permission denied".
        return refuse(why,
                      fill(tr("it cannot be read ({error})"), {{"error", std::strerror(errno)}}));
    if (!S_ISREG(st.st_mode)) return refuse(why, tr("it is not a regular file"));
    if (static_cast<unsigned long long>(st.st_size) > PlayerFile::kMaxBytes)
        return refuse(why, tr("the file is too large"));
    auto bytes = Files::readAll(path, PlayerFile::kMaxBytes);
    if (!bytes) return refuse(why, tr("it cannot be read"));
    return readPlayerFile(*bytes, why);
}

// Asks xdg-user-dir and takes its answer only if it is an absolute path to an existing folder. If
// the program is absent or answers otherwise, HOME serves, and without an absolute HOME the result
// is empty.
std::string userDocumentsFolder() {
    // A fixed command line: nothing from outside goes into it.
    std::string out;
    if (FILE* p = ::popen("xdg-user-dir DOCUMENTS 2>/dev/null", "r")) {
        char buf[4096];
        while (std::fgets(buf, sizeof buf, p) != nullptr) out += buf;
        ::pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    struct stat st {};
    if (!out.empty() && out[0] == '/' && ::stat(out.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return out;
    const char* home = std::getenv("HOME");
    return home != nullptr && home[0] == '/' ? home : "";
}

// Keeps only ASCII letters, digits, "-" and "_" of the name, at most 40 of them, so that no path
// separator gets through. "Zoë B." with "2026-12-23T13:30:05Z" gives "ZoB 2026-12-23" and the
// extension. A name with none of these characters becomes "player".
std::string exportFileName(const std::string& player, const std::string& isoDate) {
    std::string safe;
    for (char c : player) {
        if (safe.size() >= 40) break;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_')
            safe += c;
    }
    if (safe.empty()) safe = "player";
    return safe + " " + isoDate.substr(0, 10) + PlayerFile::kExtension;
}

// ---- The store's side ----

std::string GameStore::deviceId() {
    // Other devices record points under this id, so it must stay the same: with a new one, this
    // device's earlier exports would look like another device's and their points would be added on
    // import. A stored value that is not a proper id is replaced.
    if (auto id = preference("device_id"); id && isHexId(*id)) return *id;
    std::string id = newPlayId();
    setPreference("device_id", id);
    return id;
}

// Collects what the save holds for the name. It refuses while writes are still waiting, since the
// reads below see only what is in the database and the file would lack those plays.
std::optional<PlayerFile> GameStore::exportPlayer(const std::string& name, std::string* why) {
    // TRANSLATORS: the reasons a player is not exported, each said after "Nothing was
    // exported:": a clause in small letters.
    if (db_ == nullptr) return refuse(why, tr("there is no save"));
    retryKeptWrites(false);
    if (hasKeptWrites() || waitingForFile())
        return refuse(why, tr("the save is busy just now (another program is using it)"));
    if (name.size() > PlayerFile::kMaxNameBytes)
        return refuse(why, tr("the name is too long to export; rename the player first"));
    PlayerFile f;
    // Asked before the transaction begins because it may have to store a new id.
    f.device = deviceId();
    f.name = name;
    auto ms = wallClockMs ? wallClockMs() : static_cast<std::int64_t>(std::time(nullptr)) * 1000;
    f.exported = isoUtc(ms);
    // Read in one transaction, so that the score and the history agree.
    int rc = sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
    f.score = readScore(name).value_or(0);
    long long others = 0;
    {
        Stmt q(db_, "SELECT device, points FROM exchange WHERE player = ?");
        ++statements_;
        if (q) {
            q.text(1, name);
            while ((rc = sqlite3_step(q.s)) == SQLITE_ROW) {
                std::string device = q.str(0);
                // This device's own share is worked out below from the score. An id in another
                // form is left out because readPlayerFile would refuse the whole file for it.
                if (device == f.device || !isHexId(device)) continue;
                long long pts = sqlite3_column_int64(q.s, 1);
                f.points[device] = pts;
                others = saturatingAdd(others, pts);
            }
        }
    }
    // What the other devices did not earn was earned here: with a score of 120 and 30 and 50 from
    // two others, this device's line says 40. INT64_MIN has no positive counterpart, so the
    // largest value stands in for its negation.
    f.points[f.device] = saturatingAdd(f.score, others == INT64_MIN ? INT64_MAX : -others);
    // SQLITE_DONE here means the points were read to their end; otherwise the plays are not read
    // and the export is refused below.
    if (rc == SQLITE_DONE) {
        Stmt q(db_, ("SELECT uid, " + playColumns() +
                     " FROM play WHERE player = ? ORDER BY started, rowid")
                        .c_str());
        ++statements_;
        if (q) {
            q.text(1, name);
            while ((rc = sqlite3_step(q.s)) == SQLITE_ROW) {
                PlayerFile::Play play;
                play.uid = q.str(0);
                play.record = playFrom(q.s, 1);
                play.record.player = name;
                f.plays.push_back(std::move(play));
            }
        }
    }
    if (rc == SQLITE_DONE) {
        f.needs = needs(name);
        f.goals = goals(name);
    }
    sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    noteBusy(rc);
    if (rc != SQLITE_DONE)
        return refuse(why, tr("the save is busy just now (another program is using it)"));
    return f;
}

// Tells whether the stored player and the file are already connected: either points from the
// file's device were recorded for this player, or one of the file's plays is in this player's
// history. It answers false when the save cannot be asked.
bool GameStore::sharesHistory(const PlayerFile& file, const std::string& stored) {
    if (db_ == nullptr || waitingForFile()) return false;
    {
        Stmt q(db_, "SELECT 1 FROM exchange WHERE player = ? AND device = ?");
        ++statements_;
        if (!q) return false;
        q.text(1, stored);
        q.text(2, file.device);
        if (sqlite3_step(q.s) == SQLITE_ROW) return true;
    }
    Stmt q(db_, "SELECT 1 FROM play WHERE uid = ? AND player = ?");
    ++statements_;
    if (!q) return false;
    for (const auto& play : file.plays) {
        // A statement that has been stepped must be reset before new values can be bound. The same
        // holds for the loops in importPlayer.
        sqlite3_reset(q.s);
        q.text(1, play.uid);
        q.text(2, stored);
        if (sqlite3_step(q.s) == SQLITE_ROW) return true;
    }
    return false;
}

// Merges the file into the player named by into, who may have another name than the file's. From
// BEGIN on, rc carries the first error: the later steps are passed over and the transaction is
// rolled back. done is set only after the commit, and a failure returns an empty result.
GameStore::ImportResult GameStore::importPlayer(const PlayerFile& file, const std::string& into) {
    ImportResult out;
    if (db_ == nullptr) return out;
    const std::string self = deviceId();
    // What was kept must land first, as for a rename: it belongs to the save as it was.
    retryKeptWrites(false);
    if (hasKeptWrites() || waitingForFile()) return out;
    int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    // Runs one statement with the texts bound first and the numbers after them, so the SQL must
    // have its placeholders in that order. After an error it does nothing, which lets calls follow
    // one another without a test between them.
    auto run = [&](const char* sql, const std::vector<std::string>& values,
                   std::vector<long long> numbers = {}) {
        if (rc != SQLITE_OK) return;
        Stmt q(db_, sql);
        ++statements_;
        if (!q) {
            rc = sqlite3_errcode(db_);
            return;
        }
        int i = 1;
        for (const auto& v : values) q.text(i++, v);
        for (long long n : numbers) sqlite3_bind_int64(q.s, i++, n);
        int r = sqlite3_step(q.s);
        if (r != SQLITE_DONE && r != SQLITE_ROW) rc = sqlite3_extended_errcode(db_);
    };
    bool exists = false;
    if (rc == SQLITE_OK) {
        Stmt q(db_, "SELECT 1 FROM player WHERE name = ?");
        ++statements_;
        q.text(1, into);
        int r = q ? sqlite3_step(q.s) : SQLITE_ERROR;
        exists = r == SQLITE_ROW;
        if (r != SQLITE_ROW && r != SQLITE_DONE) rc = sqlite3_extended_errcode(db_);
    }
    if (!exists) {
        // The player has to exist before points are added at the end. created is also used below,
        // to decide whether this device's own points are taken from the file.
        run("INSERT INTO player (name, score) VALUES (?, '0')", {into});
        out.created = true;
    }
    {
        // One statement for every play: a history of thousands is merged in a blink.
        Stmt q(db_, detail::insertPlaySql().c_str());
        ++statements_;
        if (rc == SQLITE_OK && !q) rc = sqlite3_errcode(db_);
        for (size_t i = 0; rc == SQLITE_OK && i < file.plays.size(); ++i) {
            sqlite3_reset(q.s);
            // Every parameter is bound anew, with NULL where nothing is known, so no value of the
            // play before is left in the statement.
            detail::bindPlay(q.s, file.plays[i].record, into, file.plays[i].uid);
            if (sqlite3_step(q.s) != SQLITE_DONE)
                rc = sqlite3_extended_errcode(db_);
            else if (sqlite3_changes(db_) > 0)
                ++out.newPlays;
        }
    }
    // The file's needs only where none were set here: an adult's choice on this device stays.
    if (rc == SQLITE_OK && file.needs && *file.needs != PlayerNeeds{} &&
        needs(into) == PlayerNeeds{})
        rc = upsertNeeds(into, *file.needs);
    if (rc == SQLITE_OK && !file.goals.empty()) {
        std::vector<Goal> have = goals(into);
        std::vector<Goal> fromFile = file.goals;
        // Oldest first, with the id to settle equal times, so that the choice does not depend on
        // the order in the file when there is not room for all.
        std::stable_sort(fromFile.begin(), fromFile.end(), [](const Goal& a, const Goal& b) {
            return a.since != b.since ? a.since < b.since : a.id < b.id;
        });
        // A goal this device has, under any player, is left as it is: the id is never moved to
        // another child, and terms changed here are not undone.
        Stmt q(db_,
               "INSERT INTO goal (id, player, kind, accuracy, times, since) VALUES (?, ?, ?, ?, "
               "?, ?) ON CONFLICT (id) DO NOTHING");
        ++statements_;
        if (!q) rc = sqlite3_errcode(db_);
        size_t count = have.size();
        for (size_t i = 0; rc == SQLITE_OK && i < fromFile.size(); ++i) {
            // Only goals really inserted are counted, so one that is here already takes no place.
            // With two places free, the two oldest new goals go in and the rest are left out.
            if (count >= static_cast<size_t>(kGoalsPerChild)) break;
            const Goal& g = fromFile[i];
            sqlite3_reset(q.s);
            q.text(1, g.id);
            q.text(2, into);
            q.text(3, g.kind);
            sqlite3_bind_int64(q.s, 4, g.accuracy);
            sqlite3_bind_int64(q.s, 5, g.times);
            q.text(6, g.since);
            if (sqlite3_step(q.s) != SQLITE_DONE)
                rc = sqlite3_extended_errcode(db_);
            else if (sqlite3_changes(db_) > 0)
                ++count;
        }
    }
    long long added = 0;
    for (const auto& [device, points] : file.points) {
        if (rc != SQLITE_OK) break;
        if (device == self) {
            // This device knows its own points best; only a player it no longer holds (deleted,
            // or a save started afresh) takes them back from the file.
            if (out.created && points > 0) added = saturatingAdd(added, points);
            continue;
        }
        // What was last recorded for that device, 0 if nothing was. Only the growth is added: with
        // 30 recorded and 50 in the file, the score gains 20 and 50 is stored, so the same file
        // brings 0 the next time.
        long long before = 0;
        {
            Stmt q(db_, "SELECT points FROM exchange WHERE player = ? AND device = ?");
            ++statements_;
            q.text(1, into);
            q.text(2, device);
            int r = q ? sqlite3_step(q.s) : SQLITE_ERROR;
            if (r == SQLITE_ROW) before = sqlite3_column_int64(q.s, 0);
            if (r != SQLITE_ROW && r != SQLITE_DONE) rc = sqlite3_extended_errcode(db_);
        }
        if (points <= before) continue;  // an older or the same file: nothing new from there
        run("INSERT INTO exchange (player, device, points) VALUES (?, ?, ?) "
            "ON CONFLICT (player, device) DO UPDATE SET points = excluded.points",
            {into, device}, {points});
        // Both are within the 64-bit range and points > before.
        long long delta = points - before;
        if ((before < 0 && points > INT64_MAX + before)) delta = INT64_MAX;
        added = saturatingAdd(added, delta);
    }
    // The score changes in the same transaction as the exchange rows. If one could be saved
    // without the other, points would be lost or added again at the next import.
    if (rc == SQLITE_OK && added != 0) rc = addPoints(into, added);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    noteBusy(rc);
    if (rc != SQLITE_OK) {
        std::cerr << "dottodot.sqlite: the import could not be written (" << sqlite3_errstr(rc)
                  << "); nothing was changed\n";
        // Some errors make SQLite roll back by itself, and a failed BEGIN opens nothing.
        // Autocommit is off only while a transaction is still open, so ROLLBACK is sent just then.
        if (sqlite3_get_autocommit(db_) == 0)
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return ImportResult{};
    }
    // Called after the commit, so that the players are read as the import left them.
    readPlayers();
    ++historyVersion_;  // older plays may have joined the history anywhere in it
    out.done = true;
    out.pointsAdded = added;
    out.score = readScore(into).value_or(0);
    return out;
}

}  // namespace qv
