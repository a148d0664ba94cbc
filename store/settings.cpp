// The settings, the preferences and each player's needs: read from the save with what is kept
// over them, and written (or kept while the file is busy).
#include <sqlite3.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include "store/game_store.h"
#include "store/store_detail.h"

namespace qv {

using namespace detail;

namespace detail {

// The seeing and time needs as stored (a row's text, a held line's fields): only the values
// this game knows, anything else the default.
void seeingNeeds(PlayerNeeds& n, const std::string& contrast, const std::string& motion,
                 const std::string& study, const std::string& ready, const std::string& rewards) {
    n.contrast = oneOf(contrast, {"normal", "high"});
    n.motion = oneOf(motion, {"normal", "less"});
    auto s = wholeNumber(study);
    n.study = s && *s > 0 && *s <= kLongestStudy ? static_cast<int>(*s) : 0;
    n.ready = wholeNumber(ready).value_or(0) == 1;
    n.rewards = oneOf(rewards, {"all", "untimed", "none"});
}

const char* settingColumn(const std::string& name) {
    for (const char* c : kSettingColumns)
        if (name == c) return c;
    return nullptr;
}

}  // namespace detail

StoredSettings GameStore::loadSettings() {
    StoredSettings out;
    if (db_ != nullptr && !waitingForFile()) {
        Stmt q(db_, "SELECT * FROM setting WHERE rowid = 1");
        ++statements_;
        int rc = q ? q.step() : sqlite3_errcode(db_);
        noteBusy(rc);
        if (rc == SQLITE_ROW) {
            auto whole = [&](const char* name) -> std::optional<long long> {
                int c = q.column(name);
                // Only a stored whole number counts; text such as '1' does not.
                if (c < 0 || sqlite3_column_type(q.s, c) != SQLITE_INTEGER) return std::nullopt;
                return sqlite3_column_int64(q.s, c);
            };
            out.sound = whole("sound");
            out.memory = whole("memory");
            out.outline = whole("outline");
            out.timer = whole("timer");
        }
    }
    for (const auto& [column, value] : keptSettings_) {
        if (column == "sound") out.sound = value;
        if (column == "memory") out.memory = value;
        if (column == "outline") out.outline = value;
        if (column == "timer") out.timer = value;
    }
    return out;
}

void GameStore::saveSetting(const std::string& column, long long value) {
    // The column name cannot be bound; it is chosen from a fixed list, never from input.
    const char* c = settingColumn(column);
    if (c == nullptr || db_ == nullptr) return;
    keptSettings_[c] = value;  // behind whatever is kept already, so that writes land in order
    writeKept("the setting is");
}

int GameStore::updateSetting(const char* column, long long value, bool quiet) {
    std::string sql = std::string("UPDATE setting SET ") + column + " = ? WHERE rowid = 1";
    Stmt q(db_, sql.c_str());
    ++statements_;
    if (!q) return sqlite3_errcode(db_);
    q.integer(1, value);
    if (q.step() == SQLITE_DONE) return SQLITE_OK;
    int rc = sqlite3_extended_errcode(db_);
    if (!quiet) std::cerr << "dottodot.sqlite: " << sqlite3_errmsg(db_) << "\n";
    return rc;
}

std::optional<std::string> GameStore::preference(const std::string& name) {
    if (auto kept = keptPreferences_.find(name); kept != keptPreferences_.end())
        return kept->second;
    if (db_ == nullptr || waitingForFile()) return std::nullopt;
    Stmt q(db_, "SELECT value FROM preference WHERE name = ?");
    ++statements_;
    if (!q) return std::nullopt;
    q.text(1, name);
    int rc = q.step();
    noteBusy(rc);
    if (rc != SQLITE_ROW) return std::nullopt;
    return q.str(0);
}

int GameStore::upsertPreference(const std::string& name, const std::string& value) {
    Stmt q(db_,
           "INSERT INTO preference (name, value) VALUES (?, ?) "
           "ON CONFLICT (name) DO UPDATE SET value = excluded.value");
    ++statements_;
    if (!q) return sqlite3_errcode(db_);
    q.text(1, name);
    q.text(2, value);
    return q.step() == SQLITE_DONE ? SQLITE_OK : sqlite3_extended_errcode(db_);
}

void GameStore::setPreference(const std::string& name, const std::string& value) {
    if (db_ == nullptr) return;
    keptPreferences_[name] = value;  // behind whatever is kept already, as a setting is
    writeKept("the choice is");
}

std::string drawingText(const PlayerNeeds& n) {
    // Written by hand, not through the C library: a locale's decimal comma stays out of the save.
    auto secs = [](double s) {
        long tenths = std::lround(s * 10);
        return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
    };
    if (n.drawing == "dwell") return "dwell time=" + secs(n.dwellSeconds);
    if (n.drawing == "scan")
        return "scan switches=" + std::to_string(n.switches) + " pace=" + secs(n.scanSeconds);
    return n.drawing;
}

void readDrawing(const std::string& text, PlayerNeeds& n) {
    std::istringstream in(text);
    std::string way, item;
    in >> way;
    if (way != "tap" && way != "dwell" && way != "scan") return;
    n.drawing = way;
    // Half seconds from 0.5 to 3; a value out of that range or unreadable keeps the default.
    auto secs = [](const std::string& v, double& to) {
        if (v.size() != 3 || !std::isdigit(static_cast<unsigned char>(v[0])) || v[1] != '.' ||
            !std::isdigit(static_cast<unsigned char>(v[2])))
            return;
        double s = (v[0] - '0') + (v[2] - '0') / 10.0;
        if (s >= 0.5 && s <= 3) to = std::round(s * 2) / 2;
    };
    while (in >> item) {
        auto eq = item.find('=');
        if (eq == std::string::npos) continue;
        std::string k = item.substr(0, eq), v = item.substr(eq + 1);
        if (k == "time") secs(v, n.dwellSeconds);
        if (k == "pace") secs(v, n.scanSeconds);
        if (k == "switches" && (v == "1" || v == "2")) n.switches = v == "2" ? 2 : 1;
    }
}

PlayerNeeds GameStore::needs(const std::string& player) {
    if (auto kept = keptNeeds_.find(player); kept != keptNeeds_.end()) return kept->second;
    PlayerNeeds out;
    if (db_ == nullptr || waitingForFile() || userVersion(db_) < 4) return out;
    Stmt q(db_,
           "SELECT drawing, hand, size, contrast, motion, study, ready, rewards FROM player_need "
           "WHERE player = ?");
    ++statements_;
    if (!q) return out;
    q.text(1, player);
    int rc = q.step();
    noteBusy(rc);
    if (rc != SQLITE_ROW) return out;
    // Only the values this game knows; anything else is the default.
    readDrawing(q.str(0), out);
    if (std::string h = q.str(1); h == "left") out.hand = h;
    if (std::string z = q.str(2); z == "larger" || z == "largest") out.size = z;
    seeingNeeds(out, q.str(3), q.str(4), q.str(5), q.str(6), q.str(7));
    return out;
}

int GameStore::upsertNeeds(const std::string& player, const PlayerNeeds& needs) {
    Stmt q(db_,
           "INSERT INTO player_need (player, drawing, hand, size, contrast, motion, study, ready, "
           "rewards) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) "
           "ON CONFLICT (player) DO UPDATE SET drawing = excluded.drawing, hand = excluded.hand, "
           "size = excluded.size, contrast = excluded.contrast, motion = excluded.motion, "
           "study = excluded.study, ready = excluded.ready, rewards = excluded.rewards");
    ++statements_;
    if (!q) return sqlite3_errcode(db_);
    q.text(1, player);
    q.text(2, drawingText(needs));
    q.text(3, needs.hand);
    q.text(4, needs.size);
    q.text(5, needs.contrast);
    q.text(6, needs.motion);
    q.integer(7, needs.study);
    q.integer(8, needs.ready ? 1 : 0);
    q.text(9, needs.rewards);
    return q.step() == SQLITE_DONE ? SQLITE_OK : sqlite3_extended_errcode(db_);
}

void GameStore::setNeeds(const std::string& player, const PlayerNeeds& needs) {
    if (db_ == nullptr) return;
    keptNeeds_[player] = needs;
    writeKept("the needs are");
}

}  // namespace qv
