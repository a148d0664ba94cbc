// The fixed scene names. Puzzle scenes are named by their kinds (puzzle/puzzle_kind.h).
#pragma once

#include <string>

namespace qv::scene {

inline constexpr const char* menu = "menu";
inline constexpr const char* puzzleSelect = "puzzleSelect";
inline constexpr const char* levelSelect = "levelSelect";
inline constexpr const char* leaderboard = "leaderboard";
inline constexpr const char* information = "information";
inline constexpr const char* options = "options";
inline constexpr const char* player = "player";
inline constexpr const char* progress = "progress";
inline constexpr const char* grownUps = "grownUps";
inline constexpr const char* needs = "needs";
inline constexpr const char* seeing = "seeing";
inline constexpr const char* goals = "goals";
inline constexpr const char* cageGame = "level2";
inline constexpr const char* wormGame = "level3";
inline constexpr const char* knockGame = "level4";

// The reward game for a draw of 2 to 4: "level" and the number.
inline std::string birdGame(int n) {
    return "level" + std::to_string(n);
}

}  // namespace qv::scene
