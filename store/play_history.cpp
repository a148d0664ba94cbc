// The play history: each play written (or kept while the file is busy) and read back, with its
// mistakes' columns.
#include <sqlite3.h>

#include <algorithm>
#include <iostream>

#include "store/game_store.h"
#include "store/store_detail.h"

namespace qv {

using namespace detail;

// The position in this array is also the index mistakeCount takes: six kinds of wrong line, the
// same six for slanted lines, then the missing lines. Moving a name without moving its counter
// there would file the stored counts under another kind.
const char* const kMistakeColumnNames[kMistakeColumns] = {"wrong_length",
                                                          "missed_diagonal",
                                                          "shifted",
                                                          "mirrored",
                                                          "rotated",
                                                          "other_wrong",
                                                          "wrong_length_slanted",
                                                          "missed_diagonal_slanted",
                                                          "shifted_slanted",
                                                          "mirrored_slanted",
                                                          "rotated_slanted",
                                                          "other_wrong_slanted",
                                                          "missing_lines"};

// Joins the names into "wrong_length, missed_diagonal, ... , missing_lines". Both the select and
// the insert take their list from here, so the i-th column means the same count on the way in and
// on the way out.
std::string mistakeColumnList() {
    std::string out;
    for (const char* c : kMistakeColumnNames) out += (out.empty() ? "" : ", ") + std::string(c);
    return out;
}

// Reads the counts from consecutive result columns, the first at index first. A single NULL among
// them makes the whole answer empty, because a play whose mistakes were not counted must not pass
// for one with none.
std::optional<PlayMistakes> mistakesFrom(sqlite3_stmt* s, int first) {
    PlayMistakes m;
    for (int i = 0; i < kMistakeColumns; ++i) {
        // sqlite3_column_int would turn NULL into 0, so the type has to be asked before the value
        // is read.
        if (sqlite3_column_type(s, first + i) == SQLITE_NULL) return std::nullopt;
        // A count is never below 0, whatever a tool may have stored.
        mistakeCount(m, i) = std::max(0, sqlite3_column_int(s, first + i));
    }
    return m;
}

// Gives a select list with the same number of columns in the same order for every schema version,
// so that playFrom can read by position. Where the table lacks a column, a constant stands in its
// place: NULL for the mistakes and the seeing options, 'drag' and 'right' for the way and the
// hand, the same values the migrations give to older plays.
std::string playColumns(int version) {
    std::string mistakes;
    if (version >= GameStore::kMistakesVersion)
        mistakes = mistakeColumnList();
    else
        for (int i = 0; i < kMistakeColumns; ++i) mistakes += i == 0 ? "NULL" : ", NULL";
    return "kind, puzzle, started, ended, seconds, correct_lines, wrong_lines, memory_seconds, "
           "outline, result, " +
           mistakes +
           (version >= GameStore::kWaysVersion ? ", drawn_by, hand" : ", 'drag', 'right'") +
           (version >= GameStore::kSeeingVersion ? ", size, contrast, motion"
                                                 : ", NULL, NULL, NULL");
}

// Expects the columns of playColumns in their order, starting at first. Both callers put one
// column of their own ahead of them (the player in readPlays, the uid in exportPlayer) and pass 1.
// The record's player is left for the caller to fill in.
PlayRecord playFrom(sqlite3_stmt* s, int first) {
    // The length comes from sqlite3_column_bytes, asked after the text so that it counts the UTF-8
    // form. NULL becomes an empty string, which is how an unknown size, contrast or motion is held
    // in a record.
    auto text = [s, first](int i) {
        const unsigned char* t = sqlite3_column_text(s, first + i);
        return t == nullptr ? std::string()
                            : std::string(reinterpret_cast<const char*>(t),
                                          static_cast<size_t>(sqlite3_column_bytes(s, first + i)));
    };
    auto number = [s, first](int i) { return sqlite3_column_int(s, first + i); };
    PlayRecord p;
    p.kind = text(0);
    p.puzzle = number(1);
    p.started = text(2);
    p.ended = text(3);
    p.seconds = sqlite3_column_double(s, first + 4);
    p.correctLines = number(5);
    p.wrongLines = number(6);
    p.memorySeconds = number(7);
    p.outline = number(8) != 0;
    p.result = text(9);
    p.mistakes = mistakesFrom(s, first + 10);
    // Ten plain columns and thirteen mistakes come before: the way of drawing is at 23, the hand
    // at 24 and the seeing options at 25 to 27, all counted from first.
    const int after = 10 + kMistakeColumns;
    p.drawnBy = text(after);
    p.hand = text(after + 1);
    p.size = text(after + 2);
    p.contrast = text(after + 3);
    p.motion = text(after + 4);
    return p;
}

namespace detail {

// Thirty placeholders: fourteen named columns, thirteen mistakes, three seeing options. A uid
// already in the table makes the insert do nothing and still succeed, so whoever needs to know
// whether a row was added must ask sqlite3_changes.
std::string insertPlaySql() {
    return "INSERT INTO play (player, kind, puzzle, started, ended, seconds, correct_lines, "
           "wrong_lines, memory_seconds, outline, result, uid, drawn_by, hand, " +
           mistakeColumnList() +
           ", size, contrast, motion) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
           "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (uid) DO NOTHING";
}

// Fills the placeholders of insertPlaySql, whose order it must follow. The player is passed apart
// from the record because an import may store the play under another name than the file's.
void bindPlay(sqlite3_stmt* s, const PlayRecord& p, const std::string& player,
              const std::string& uid) {
    auto text = [s](int i, const std::string& v) {
        sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    };
    text(1, player);
    text(2, p.kind);
    sqlite3_bind_int64(s, 3, p.puzzle);
    text(4, p.started);
    text(5, p.ended);
    sqlite3_bind_double(s, 6, p.seconds);
    sqlite3_bind_int64(s, 7, p.correctLines);
    sqlite3_bind_int64(s, 8, p.wrongLines);
    sqlite3_bind_int64(s, 9, p.memorySeconds);
    sqlite3_bind_int64(s, 10, p.outline ? 1 : 0);
    text(11, p.result);
    text(12, uid);
    text(13, p.drawnBy);
    text(14, p.hand);
    // Parameters 15 to 27. An empty p.mistakes is stored as thirteen NULLs, which mistakesFrom
    // reads back as empty.
    for (int i = 0; i < kMistakeColumns; ++i) {
        if (p.mistakes)
            sqlite3_bind_int64(s, 15 + i, mistakeCount(*p.mistakes, i));
        else
            sqlite3_bind_null(s, 15 + i);
    }
    // Not known (a play from before they were kept, or another device's file of an earlier
    // version): NULL.
    const std::string* seeing[] = {&p.size, &p.contrast, &p.motion};
    for (int i = 0; i < 3; ++i) {
        if (seeing[i]->empty())
            sqlite3_bind_null(s, 15 + kMistakeColumns + i);
        else
            text(15 + kMistakeColumns + i, *seeing[i]);
    }
}

}  // namespace detail

// Returns SQLITE_OK also when the uid was there already; inserted, if given, tells the two apart
// and is left untouched on failure. The extended error code is returned when the step fails, and
// quiet silences the message for that case.
int GameStore::insertPlay(const PlayRecord& p, const std::string& uid, bool quiet, bool* inserted) {
    Stmt q(db_, insertPlaySql().c_str());
    ++statements_;
    if (!q) return sqlite3_errcode(db_);
    bindPlay(q.s, p, p.player, uid);
    if (q.step() == SQLITE_DONE) {
        if (inserted != nullptr) *inserted = sqlite3_changes(db_) > 0;
        return SQLITE_OK;
    }
    int rc = sqlite3_extended_errcode(db_);
    if (!quiet) std::cerr << "dottodot.sqlite: " << sqlite3_errmsg(db_) << "\n";
    return rc;
}

// The play gets its id as it joins keptPlays_, before the write is tried, so that a repeated
// attempt carries the same uid and cannot store it twice. Its points are kept in the same entry.
// The callback runs before the write and so hears of the play even if the file is busy.
void GameStore::addCompletion(const PlayRecord& play, long long points) {
    if (db_ == nullptr) return;
    keptPlays_.push_back({play, newPlayId(), points});
    if (onPlayRecorded) onPlayRecorded(play);
    writeKept("the play and its score are");
}

// Takes the same path as addCompletion, with 0 points to add.
void GameStore::recordPlay(const PlayRecord& play) {
    if (db_ == nullptr) return;
    keptPlays_.push_back({play, newPlayId(), 0});
    if (onPlayRecorded) onPlayRecorded(play);
    writeKept("the play is");
}

// Plays still waiting to be written are appended after the stored ones, in the order they were
// kept and not sorted in by their start.
std::vector<PlayRecord> GameStore::plays(const std::string& player) {
    auto out = readPlays("player = ? ORDER BY started, rowid", {player});
    for (const auto& k : keptPlays_)
        if (k.play.player == player) out.push_back(k.play);
    return out;
}

// Finds up to limit plays with at least percent of their drawn lines right, the oldest stored ones
// first. The share is compared by multiplying, without a division to round: at 90 percent, 9 right
// and 1 wrong give 900 >= 900 and count, while 8 and 2 give 800 < 900 and do not. A play with no
// lines drawn is left out.
std::vector<PlayRecord> GameStore::completedPlays(const std::string& player,
                                                  const std::string& kind, const std::string& since,
                                                  int percent, size_t limit) {
    // The percent is a whole number this game chose, bound as text and cast, never spliced in.
    auto out = readPlays(
        "player = ? AND kind = ? AND started >= ? AND result = 'completed' AND "
        "max(correct_lines, 0) + max(wrong_lines, 0) > 0 AND max(correct_lines, 0) * 100 >= "
        "CAST(? AS INTEGER) * (max(correct_lines, 0) + max(wrong_lines, 0)) "
        "ORDER BY started LIMIT " +
            std::to_string(limit),
        {player, kind, since, std::to_string(percent)});
    // The same conditions as in the SQL above, for plays not yet in the table; a change to one
    // must be made in the other. They fill what room the stored plays left under limit.
    for (const auto& k : keptPlays_) {
        const PlayRecord& p = k.play;
        const long long right = std::max(p.correctLines, 0),
                        drawn = right + std::max(p.wrongLines, 0);
        if (out.size() < limit && p.player == player && p.kind == kind && p.started >= since &&
            p.result == "completed" && drawn > 0 &&
            right * 100 >= static_cast<long long>(percent) * drawn)
            out.push_back(p);
    }
    return out;
}

// Reads four columns that exist since the first schema step, so version 1 is enough and
// playColumns is not needed. The order is that of plays, with the kept ones last.
std::vector<PlayLines> GameStore::playLines(const std::string& player) {
    std::vector<PlayLines> out;
    if (db_ != nullptr && !waitingForFile() && userVersion(db_) >= 1) {
        Stmt q(db_,
               "SELECT kind, puzzle, correct_lines, wrong_lines FROM play WHERE player = ? "
               "ORDER BY started, rowid");
        ++statements_;
        if (q) {
            q.text(1, player);
            int rc = 0;
            while ((rc = q.step()) == SQLITE_ROW) {
                PlayLines p;
                const unsigned char* k = sqlite3_column_text(q.s, 0);
                if (k != nullptr)
                    p.kind.assign(reinterpret_cast<const char*>(k),
                                  static_cast<size_t>(sqlite3_column_bytes(q.s, 0)));
                p.puzzle = sqlite3_column_int(q.s, 1);
                p.correctLines = sqlite3_column_int(q.s, 2);
                p.wrongLines = sqlite3_column_int(q.s, 3);
                out.push_back(std::move(p));
            }
            noteBusy(rc);
        }
    }
    for (const auto& k : keptPlays_)
        if (k.play.player == player)
            out.push_back({k.play.kind, k.play.puzzle, k.play.correctLines, k.play.wrongLines});
    return out;
}

// A number to compare with one taken earlier: if it differs, the history may have changed. Several
// commits by others between two calls raise it by one, and changes made through this connection
// have to raise it themselves, as importPlayer does.
long long GameStore::historyVersion() {
    // Another connection's commit moves SQLite's data version; this one's own do not.
    if (db_ != nullptr && !waitingForFile()) {
        Stmt q(db_, "PRAGMA data_version");
        ++statements_;
        if (q && q.step() == SQLITE_ROW) {
            long long v = sqlite3_column_int64(q.s, 0);
            if (v != dataVersion_) ++historyVersion_;
            dataVersion_ = v;
        }
    }
    return historyVersion_;
}

// The where text becomes part of the SQL, so it must be fixed text with a ? for each of the
// values, which are bound in their order. No open save, a busy file or an unreadable version gives
// an empty list.
std::vector<PlayRecord> GameStore::readPlays(const std::string& where,
                                             const std::vector<std::string>& values) {
    std::vector<PlayRecord> out;
    int version = db_ == nullptr || waitingForFile() ? 0 : userVersion(db_);
    if (version >= 1) {  // a save from before the history has none
        // A save opened only to read may be of a schema from before the mistakes, or before
        // the ways of drawing (only dragged, right-handed plays then).
        Stmt q(db_,
               ("SELECT player, " + playColumns(version) + " FROM play WHERE " + where).c_str());
        ++statements_;
        if (q) {
            for (size_t i = 0; i < values.size(); ++i) q.text(static_cast<int>(i) + 1, values[i]);
            int rc = 0;
            while ((rc = q.step()) == SQLITE_ROW) {
                PlayRecord p = playFrom(q.s, 1);
                p.player = q.str(0);
                out.push_back(std::move(p));
            }
            // The code that ended the loop: SQLITE_DONE after a full read, otherwise the error.
            // Rows read before an error are still returned.
            noteBusy(rc);
        }
    }
    return out;
}

// The stored puzzles come without repeats and in rising order. A kept play adds its puzzle at the
// end if it is not there yet, so the whole list need not be sorted.
std::vector<int> GameStore::completedPuzzles(const std::string& player, const std::string& kind) {
    std::vector<int> out;
    if (db_ == nullptr) return out;
    if (!waitingForFile()) {
        Stmt q(db_,
               "SELECT DISTINCT puzzle FROM play WHERE player = ? AND kind = ? AND result = "
               "'completed' ORDER BY puzzle");
        ++statements_;
        if (q) {
            q.text(1, player);
            q.text(2, kind);
            int rc = 0;
            while ((rc = q.step()) == SQLITE_ROW) out.push_back(sqlite3_column_int(q.s, 0));
            noteBusy(rc);
        }
    }
    for (const auto& k : keptPlays_)
        if (k.play.player == player && k.play.kind == kind && k.play.result == "completed" &&
            std::find(out.begin(), out.end(), k.play.puzzle) == out.end())
            out.push_back(k.play.puzzle);
    return out;
}

}  // namespace qv
