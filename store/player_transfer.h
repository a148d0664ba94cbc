// One player's record in a file of its own, to carry it from one device to another.
//
// The file is plain UTF-8 text, a record a line, fields split by tabs (tabs, line ends and
// backslashes escaped), the form the held-writes file has too:
//
//   quorvel player 1
//   device  <id of the exporting device>
//   exported  <UTC time>
//   player  <name>
//   score  <the score on the exporting device>
//   points  <device id>  <points earned on that device>      one a device the player played on
//   play  <uid>  <kind>  <puzzle>  <started>  <ended>  <seconds>  <correct>  <wrong>  <memory
//         seconds>  <outline>  <result>  <drawn by>  <hand>  <the 13 mistake counts, in the
//         play table's order, or 13 empty fields when never counted>  <size>  <contrast>
//         <motion> (each empty when the play was recorded before they were kept)    one a play
//   needs  <drawing, as the save keeps it>  <hand>  <size>  <contrast>  <motion>  <study
//          seconds>  <ready>  <rewards>                                    at most one
//   goal  <id>  <kind>  <accuracy>  <times>  <since>                       one a goal
//   end  <lines before this one>  <FNV-1a 64 of those lines, hex>
//
// Text rather than a database file: an adult can look into it, a reader for it is short enough
// to check line by line, and nothing from outside runs through SQLite's file parser. A section
// added later is one more record kind under a higher version in the first line; a game that
// does not know the version refuses the file instead of dropping what it cannot read. A value
// this game does not know in a known field (a size a later version added) reads as the default,
// as the save's own reader does; a value no version writes (control characters, a number out of
// range, a field too long) refuses the file.
//
// The score is merged by device: each device keeps, for each player, the points the player
// earned on every other device as the last file from there said (the exchange table). An
// import raises each of those to the file's figure where the file's is higher, and adds the
// difference to the score. So the score is this device's own points plus every other device's
// latest points: the sum of the two devices' scores since they last exchanged, the same file
// imported twice changes nothing, and an older file after a newer one changes nothing either.
//
// The needs and goals an adult set are merged so that an adult's choice here is never undone
// by a file: the file's needs apply only while this device has none set for the player (all
// the defaults), else this device's stay. A goal joins by its id: one this device already has
// stays as it is here (a goal keeps the moment it was first set, so both copies share it; the
// terms may have been changed here), one it does not have is added, oldest first, while the
// player has fewer than the goals screen shows. The same file twice changes nothing.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "store/game_store.h"

namespace qv {

struct PlayerFile {
    // 2: each play's way of drawing, hand and mistakes after the first version's fields. A
    // file of version 1 is read as ever: dragged, right-handed, mistakes never counted.
    // 3: each play's seeing options, the child's needs and goals. A file of an earlier version
    // brings none: its plays' seeing options are not known, and this device's needs and goals
    // stay as they are.
    static constexpr int kVersion = 3;
    // The largest file read at all, and the longest name; a file beyond either is refused.
    static constexpr size_t kMaxBytes = size_t{32} << 20;
    static constexpr size_t kMaxNameBytes = 1000;
    static constexpr const char* kExtension = ".quorvel-player";

    std::string device;    // the exporting device's id
    std::string exported;  // UTC, ISO 8601
    std::string name;
    long long score = 0;
    std::map<std::string, long long> points;  // by device id
    struct Play {
        std::string uid;
        PlayRecord record;  // its player is the file's name
    };
    std::vector<Play> plays;
    std::optional<PlayerNeeds> needs;  // nothing from a file of an earlier version
    std::vector<Goal> goals;           // their player is the file's name
};

// The file's text.
std::string writePlayerFile(const PlayerFile& file);
// The file read back; nothing, and why in words for an adult, when it is not such a file (wrong
// type, cut short, changed, from a newer version, values out of range).
std::optional<PlayerFile> readPlayerFile(const std::string& bytes, std::string* why);
// Read from a path: a file larger than kMaxBytes, or anything but a regular file, is not read.
std::optional<PlayerFile> loadPlayerFile(const std::string& path, std::string* why);

// Where the desktop puts exports: the user's documents folder (xdg-user-dir DOCUMENTS), else
// the home folder; empty when neither is known.
std::string userDocumentsFolder();
// A file name for the player's export made of the name's plain letters and digits and the
// date ("Ann 2026-12-24.quorvel-player"): no name a child types can reach another folder.
std::string exportFileName(const std::string& player, const std::string& isoDate);

}  // namespace qv
