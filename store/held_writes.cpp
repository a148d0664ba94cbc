// The held-writes file: the writes the save could not take before the game ended (the file
// busy or the disk full), kept beside it and written in at the next start.
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <iostream>
#include <limits>
#include <sstream>

#include "platform/files.h"
#include "store/game_store.h"
#include "store/store_detail.h"
#include "store/tab_fields.h"

namespace qv {

using namespace detail;

namespace {

// Only exactly 1 takes the singular, so 0 gives "0 plays"; describe leaves such parts out before
// they get here.
std::string plural(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// "3 plays, 1 new player and 2 settings"
std::string describe(size_t plays, size_t players, size_t scores, size_t settings) {
    // Only counts above zero become parts, so when all four are zero the result is an empty
    // string.
    std::vector<std::string> parts;
    if (plays != 0) parts.push_back(plural(plays, "play", "plays"));
    if (players != 0) parts.push_back(plural(players, "new player", "new players"));
    if (scores != 0) parts.push_back(plural(scores, "score", "scores"));
    if (settings != 0) parts.push_back(plural(settings, "setting", "settings"));
    std::string out;
    // The joiner goes before each part and depends on its place: none before the first, " and "
    // before the last, ", " before those between. With 3 plays, 1 new player and 2 settings, i = 0
    // adds "3 plays", i = 1 adds ", 1 new player" and i = 2 adds " and 2 settings".
    for (size_t i = 0; i < parts.size(); ++i)
        out += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
    return out;
}

// The held-writes file: one write a line, fields split by tabs, tabs, line ends and
// backslashes escaped; the last line "end" shows it whole.
constexpr const char* kHeldHeader = "quorvel held writes 1";

std::string escaped(const std::string& v) {
    return escapedField(v);
}

// An empty optional means the field is not validly escaped; takeHeldFiles then refuses the whole
// file, not just the line.
std::optional<std::string> unescaped(const std::string& v) {
    return unescapedField(v);
}

// Splitting has to come before unescaping: a tab inside a player's name is still escaped at this
// point, so it cannot be taken for a field border.
std::vector<std::string> fields(const std::string& line) {
    return splitFields(line);
}

}  // namespace

namespace detail {
// Why a write has to wait, in words for the person at the computer.
std::string reason(int rc) {
    if (busy(rc)) return "another program is using the save just now";
    // SQLite's extended result codes keep the primary code in the low byte, so the mask also
    // catches extended forms of SQLITE_FULL.
    if ((rc & 0xFF) == SQLITE_FULL) return "the disk is full or the file may not grow";
    return std::string("the save cannot be written just now (") + sqlite3_errstr(rc) + ")";
}

// Said once for each write that is kept; the retries are quiet.
void sayKept(int rc, const char* what) {
    std::cerr << "dottodot.sqlite: " << reason(rc) << "; " << what
              << " kept and written again shortly\n";
}
}  // namespace detail

// Marks the held file as out of date, so that the next saveHeld writes it anew, then tells the
// listener if one is set. It neither writes the file nor tries the save itself.
void GameStore::kept() {
    heldDirty_ = true;
    if (onWriteKept) onWriteKept();
}

// Tries at once to put the waiting writes into the save. Only when that fails is the person told,
// with `what` naming the write, and the held file marked out of date through kept.
void GameStore::writeKept(const char* what) {
    if (int rc = flushKept(); rc != SQLITE_OK) {
        sayKept(rc, what);
        kept();
    }
}

// Brings the held file in line with the writes still in memory: removes it when none wait,
// rewrites it when it is out of date, and otherwise leaves it. With atExit set it also says where
// the writes are, or that they are lost. Without a held path it does nothing.
void GameStore::saveHeld(bool atExit) {
    if (heldPath_.empty()) return;
    if (!hasKeptWrites()) {
        // Unlinks only what this object wrote itself; heldWritten_ is the record of that, and it
        // is cleared together with heldDirty_ so that later writes start from a clean state.
        if (heldWritten_) ::unlink(heldPath_.c_str());
        heldWritten_ = heldDirty_ = false;
        return;
    }
    // Preferences, needs and goals are all counted as "settings" in the message. The total in
    // `count` serves only to choose between "is" and "are".
    const std::string what = describe(
        keptPlays_.size(), keptPlayers_.size(), keptScores_.size(),
        keptSettings_.size() + keptPreferences_.size() + keptNeeds_.size() + keptGoals_.size());
    const size_t count = keptPlays_.size() + keptPlayers_.size() + keptScores_.size() +
                         keptSettings_.size() + keptPreferences_.size() + keptNeeds_.size() +
                         keptGoals_.size();
    // A file that is already current is not written again, so a call at exit may come here only to
    // print the closing message.
    if (heldDirty_ || !heldWritten_) {
        std::ostringstream out;
        out << kHeldHeader << "\n";
        for (const auto& k : keptPlayers_) out << "player\t" << escaped(k.name) << "\n";
        for (const auto& [name, v] : keptScores_)
            out << "score\t" << escaped(name) << "\t" << v << "\n";
        for (const auto& k : keptPlays_) {
            const PlayRecord& p = k.play;
            char secs[40];
            // 17 significant digits are enough for a double to come back from text as exactly the
            // same value.
            std::snprintf(secs, sizeof secs, "%.17g", p.seconds);
            // takeHeldFiles reads these fields by position, from the uid at 0 to the hand at 14,
            // and knows the form of the line by its number of fields. A new field therefore
            // belongs at the end and needs a count of its own there.
            out << "play\t" << escaped(k.uid) << "\t" << k.points << "\t" << escaped(p.player)
                << "\t" << escaped(p.kind) << "\t" << p.puzzle << "\t" << escaped(p.started) << "\t"
                << escaped(p.ended) << "\t" << secs << "\t" << p.correctLines << "\t"
                << p.wrongLines << "\t" << p.memorySeconds << "\t" << (p.outline ? 1 : 0) << "\t"
                << escaped(p.result) << "\t" << escaped(p.drawnBy) << "\t" << escaped(p.hand);
            // The mistakes after the fields an earlier version wrote; none when never counted.
            if (p.mistakes)
                for (int i = 0; i < kMistakeColumns; ++i)
                    out << "\t" << mistakeCount(*p.mistakes, i);
            // Then the seeing options, when known; empty mistakes' fields stand for none counted.
            if (!p.size.empty() || !p.contrast.empty() || !p.motion.empty()) {
                // Empty fields hold the mistakes' places, so the line still has 15 +
                // kMistakeColumns + 3 fields after its tag. Without them the three seeing options
                // would stand where mistakes are read.
                if (!p.mistakes)
                    for (int i = 0; i < kMistakeColumns; ++i) out << "\t";
                out << "\t" << escaped(p.size) << "\t" << escaped(p.contrast) << "\t"
                    << escaped(p.motion);
            }
            out << "\n";
        }
        // The column name goes out unescaped; on the way back in it must pass settingColumn, or
        // the file is refused.
        for (const auto& [column, v] : keptSettings_)
            out << "setting\t" << column << "\t" << v << "\n";
        for (const auto& [name, v] : keptPreferences_)
            out << "preference\t" << escaped(name) << "\t" << escaped(v) << "\n";
        for (const auto& [name, n] : keptNeeds_)
            out << "needs\t" << escaped(name) << "\t" << escaped(drawingText(n)) << "\t"
                << escaped(n.hand) << "\t" << escaped(n.size) << "\t" << escaped(n.contrast) << "\t"
                << escaped(n.motion) << "\t" << n.study << "\t" << (n.ready ? 1 : 0) << "\t"
                << escaped(n.rewards) << "\n";
        // A goal as set, or its id alone for one removed.
        for (const auto& [id, g] : keptGoals_) {
            // After the tag a removed goal has 1 field and a goal that is set has 6; the reader
            // tells them apart by that count alone.
            out << "goal\t" << escaped(id);
            if (g)
                out << "\t" << escaped(g->player) << "\t" << escaped(g->kind) << "\t" << g->accuracy
                    << "\t" << g->times << "\t" << escaped(g->since);
            out << "\n";
        }
        // Has to be the last line: a file cut short lacks it, and takeHeldFiles then takes nothing
        // from that file.
        out << "end\n";
        if (replaceWhole(heldPath_, out.str())) {
            heldWritten_ = true;
            heldDirty_ = false;
            heldFailSaid_ = false;
        } else {
            // Kept before any output, since writing to a stream may change errno.
            int e = errno;
            // While the file keeps failing this is said once, until a write succeeds and clears
            // heldFailSaid_. At exit it is said regardless, because the writes in memory go with
            // the process.
            if (atExit || !heldFailSaid_)
                std::cerr << heldPath_ << ": cannot write it (" << std::strerror(e) << "); " << what
                          << " not yet in the save " << (count == 1 ? "is" : "are")
                          << (atExit ? " lost" : " kept in memory only for now") << "\n";
            heldFailSaid_ = true;
            // The flags that led to this attempt are unchanged, so the next call tries the file
            // again.
            return;
        }
    }
    if (atExit)
        std::cerr << "dottodot.sqlite: the save could not be written before the end (busy or "
                     "full); "
                  << what << (count == 1 ? " is" : " are") << " kept in " << heldPath_
                  << " and written into the save at the next start\n";
}

// Takes in the held files that other runs left in the save's directory. Each file is read whole
// into its own containers, joined with the others only if every line was good, then merged under
// this run's waiting writes and flushed to the save. If the flush fails, this run's held file
// takes the writes over.
void GameStore::takeHeldFiles() {
    const std::string prefix = std::string(kFileName) + ".held-";
    std::vector<KeptPlay> plays;
    std::vector<KeptPlayer> players;
    std::map<std::string, long long> scores, settings;
    std::map<std::string, std::string> preferences;
    std::map<std::string, PlayerNeeds> needs;
    std::map<std::string, std::optional<Goal>> goals;
    std::vector<std::string> taken;
    for (const auto& name : namesIn(dir_)) {
        std::string path = Files::join(dir_, name);
        // Passes over names without the prefix, names with ".part-" in them and this run's own
        // held file, whose writes are already in memory.
        if (!startsWith(name, prefix) || name.find(".part-") != std::string::npos ||
            path == heldPath_)
            continue;
        // The limit given is 16 * 2^20 = 16777216 bytes. When no text comes back, ok is false
        // below and the file is left alone.
        auto text = Files::readAll(path, size_t{16} << 20);
        std::istringstream in(text.value_or(""));
        std::string line;
        bool ok = text.has_value() && std::getline(in, line) && line == kHeldHeader;
        bool ended = false;
        // Collected per file, so that a bad line far down throws away everything read from that
        // file before it.
        std::vector<KeptPlay> filePlays;
        std::vector<std::string> filePlayers;
        std::map<std::string, long long> fileScores, fileSettings;
        std::map<std::string, std::string> filePreferences;
        std::map<std::string, PlayerNeeds> fileNeeds;
        std::map<std::string, std::optional<Goal>> fileGoals;
        while (ok && !ended && std::getline(in, line)) {
            auto f = fields(line);
            std::vector<std::string> v;
            // Starts at 1 because f[0] is the tag, which is compared as it stands; so v[0] is the
            // first field after the tag.
            for (size_t i = 1; ok && i < f.size(); ++i) {
                auto u = unescaped(f[i]);
                ok = u.has_value();
                if (ok) v.push_back(*u);
            }
            if (!ok) break;
            if (f[0] == "end" && v.empty()) {
                // Ends the loop, so whatever follows the "end" line is not read.
                ended = true;
            } else if (f[0] == "player" && v.size() == 1) {
                filePlayers.push_back(v[0]);
            } else if (f[0] == "score" && v.size() == 2 && wholeNumber(v[1])) {
                // For a name that comes twice in a file the later line wins, here and in the other
                // maps.
                fileScores[v[0]] = *wholeNumber(v[1]);
            } else if (f[0] == "setting" && v.size() == 2 && settingColumn(v[0]) &&
                       wholeNumber(v[1])) {
                fileSettings[v[0]] = *wholeNumber(v[1]);
            } else if (f[0] == "preference" && v.size() == 2 && v[0].size() < 64 &&
                       v[1].size() < 4096) {
                filePreferences[v[0]] = v[1];
            } else if (f[0] == "needs" && (v.size() == 4 || v.size() == 9) && v[0].size() < 4096) {
                PlayerNeeds n;
                readDrawing(v[1], n);
                if (v[2] == "left") n.hand = v[2];
                if (v[3] == "larger" || v[3] == "largest") n.size = v[3];
                // An earlier version's line has no seeing and time needs: the defaults.
                if (v.size() == 9) seeingNeeds(n, v[4], v[5], v[6], v[7], v[8]);
                fileNeeds[v[0]] = n;
            } else if (f[0] == "goal" && v.size() == 1 && !v[0].empty() && v[0].size() < 64) {
                // An empty optional stands for a goal that was removed, and it travels through the
                // merge like any other value.
                fileGoals[v[0]] = std::nullopt;
            } else if (f[0] == "goal" && v.size() == 6 && !v[0].empty() && v[0].size() < 64 &&
                       wholeNumber(v[3]) && wholeNumber(v[4])) {
                long long accuracy = *wholeNumber(v[3]), times = *wholeNumber(v[4]);
                // A goal outside these ranges refuses the whole file. The check also makes the
                // casts to int below harmless, since both values are at most 1000.
                ok = accuracy >= 1 && accuracy <= 100 && times >= 1 && times <= 1000;
                if (!ok) break;
                fileGoals[v[0]] = Goal{
                    v[0], v[1], v[2], static_cast<int>(accuracy), static_cast<int>(times), v[5]};
            } else if (f[0] == "play" && (v.size() == 13 || v.size() == 15 ||
                                          v.size() == 15 + size_t{kMistakeColumns} ||
                                          v.size() == 18 + size_t{kMistakeColumns})) {
                // The four lengths let through are 13 fields without drawing way and hand, 15 with
                // them, 15 + kMistakeColumns with mistakes as well, and 18 + kMistakeColumns with
                // the three seeing options too.
                KeptPlay k;
                PlayRecord& p = k.play;
                auto points = wholeNumber(v[1]), puzzle = wholeNumber(v[4]),
                     correct = wholeNumber(v[8]), wrong = wholeNumber(v[9]),
                     memory = wholeNumber(v[10]), outline = wholeNumber(v[11]);
                char* end = nullptr;
                p.seconds = std::strtod(v[7].c_str(), &end);
                // The end pointer must stand at the end of the field, so "12.5x" is refused.
                // strtod also reads "inf" and "nan", which is why isfinite is asked as well.
                ok = points && puzzle && correct && wrong && memory && outline && !v[0].empty() &&
                     end == v[7].c_str() + v[7].size() && std::isfinite(p.seconds) &&
                     (v[12] == "completed" || v[12] == "left");
                if (!ok) break;
                // Clamps instead of cutting off high bits: with a 32-bit int, 3000000000 becomes
                // 2147483647 and not a negative number.
                auto asInt = [](long long n) {
                    return static_cast<int>(std::clamp<long long>(
                        n, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
                };
                k.uid = v[0];
                k.points = *points;
                p.player = v[2];
                p.kind = v[3];
                p.puzzle = asInt(*puzzle);
                p.started = v[5];
                p.ended = v[6];
                p.correctLines = asInt(*correct);
                p.wrongLines = asInt(*wrong);
                p.memorySeconds = asInt(*memory);
                p.outline = *outline != 0;
                p.result = v[12];
                // Files of an earlier version have no drawing way and hand, and no mistakes.
                if (v.size() >= 15) {
                    // An unknown drawing way does not refuse the file; the record just keeps its
                    // default.
                    if (v[13] == "tap" || v[13] == "keyboard" || v[13] == "dwell" ||
                        v[13] == "scan")
                        p.drawnBy = v[13];
                    if (v[14] == "left") p.hand = v[14];
                }
                // The seeing options after the mistakes, whose fields are then empty when none
                // were counted.
                bool counted = v.size() > 15;
                if (v.size() == 18 + size_t{kMistakeColumns}) {
                    const size_t s = 15 + kMistakeColumns;
                    p.size = oneOf(v[s], {"normal", "larger", "largest"});
                    p.contrast = oneOf(v[s + 1], {"normal", "high"});
                    p.motion = oneOf(v[s + 2], {"normal", "less"});
                    // The writer either fills all the mistakes' fields or leaves them all empty,
                    // so the first one decides for the rest.
                    counted = !v[15].empty();
                }
                if (counted) {
                    PlayMistakes m;
                    // A count that is missing, not whole or negative clears ok. The break leaves
                    // only this inner loop, so ok is tested again after it to leave the reading of
                    // the file too.
                    for (int i = 0; ok && i < kMistakeColumns; ++i) {
                        auto n = wholeNumber(v[15 + static_cast<size_t>(i)]);
                        ok = n && *n >= 0;
                        if (!ok) break;
                        mistakeCount(m, i) = asInt(*n);
                    }
                    if (!ok) break;
                    p.mistakes = m;
                }
                filePlays.push_back(std::move(k));
            } else {
                ok = false;
            }
        }
        // Both are needed: ok shows that every line read was good, ended that the file was not cut
        // short. A refused file is not added to `taken`, so this function does not delete it.
        if (!ok || !ended) {
            std::cerr << path
                      << ": not a held-writes file this game can read; it is left as it is\n";
            continue;
        }
        // Plays and players add up across files, while for the maps a file read later replaces the
        // same key from one read earlier.
        plays.insert(plays.end(), filePlays.begin(), filePlays.end());
        for (const auto& name : filePlayers) players.push_back({name, true});
        for (auto& [k, v] : fileScores) scores[k] = v;
        for (auto& [k, v] : fileSettings) settings[k] = v;
        for (auto& [k, v] : filePreferences) preferences[k] = v;
        for (auto& [k, v] : fileNeeds) needs[k] = v;
        for (auto& [k, v] : fileGoals) goals[k] = v;
        taken.push_back(path);
    }
    if (taken.empty()) return;
    // An earlier run's writes come before this run's; a value this run set stays the newer.
    keptPlays_.insert(keptPlays_.begin(), plays.begin(), plays.end());
    keptPlayers_.insert(keptPlayers_.begin(), players.begin(), players.end());
    // emplace does nothing when the key is there already, which is what keeps this run's value. If
    // this run set a score of 50 and an old file says 30, 50 stays.
    for (auto& [k, v] : scores) keptScores_.emplace(k, v);
    for (auto& [k, v] : settings) keptSettings_.emplace(k, v);
    for (auto& [k, v] : preferences) keptPreferences_.emplace(k, v);
    for (auto& [k, v] : needs) keptNeeds_.emplace(k, v);
    for (auto& [k, v] : goals) keptGoals_.emplace(k, v);
    ++historyVersion_;  // plays of an earlier run join the history
    takenHeld_.insert(takenHeld_.end(), taken.begin(), taken.end());
    std::string save = Files::join(dir_, kFileName);
    if (flushKept() == SQLITE_OK) {
        std::cerr << save << ": wrote what an earlier run could not ("
                  << describe(plays.size(), players.size(), scores.size(),
                              settings.size() + preferences.size() + needs.size() + goals.size())
                  << ")\n";
        return;
    }
    // Still not writable: this run's own held file takes them over.
    heldDirty_ = true;
    saveHeld(false);
    if (heldWritten_) {
        // The old files go only after their writes stand in this run's held file. In the other
        // order, a stop in between would leave them in memory alone.
        for (const auto& f : takenHeld_) ::unlink(f.c_str());
        takenHeld_.clear();
    }
    // Tells the listener that writes are waiting, just as when one of this run's own writes cannot
    // be saved.
    kept();
}

}  // namespace qv
