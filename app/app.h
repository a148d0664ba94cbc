// The values every screen shares for one run, and start-up.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/scene_names.h"
#include "platform/audio.h"
#include "platform/files.h"
#include "platform/runtime.h"
#include "puzzle/puzzle_kind.h"
#include "store/game_store.h"
#include "store/save_guard.h"

namespace qv {

class PathMemo;

struct AppGlobals {
    AppGlobals(Runtime& runtime, GameStore& store, Files f)
        : rt(runtime), db(store), files(std::move(f)) {}

    // Content size.
    static constexpr float _W = kContentWidth, _H = kContentHeight, _HW = _W / 2, _HH = _H / 2;

    Runtime& rt;
    GameStore& db;  // the start-up and the scene table's; a scene that needs it gets it handed in
    Files files;

    // "Off" flags: false means the feature is on.
    bool soundonoff = false, memoryonoff = true, outlineonoff = false, timeronoff = false;
    int visualTimer = 5;
    std::string player = "guest";
    int gamePlayCount = 0;
    int volume = 50;
    SoundId winSound = 0;

    std::string puzzleToPlay, puzzleName;
    int levelDiagram = 0;
    // Set by Next for the puzzle it opens when the child's path decides visual memory: its study
    // time, 0 for none; -1 (every other puzzle): as the settings say. The puzzle takes it.
    int pathStudySeconds = -1;
    // The path's view of the child's plays (puzzle/child_path.h), made at start-up.
    std::shared_ptr<PathMemo> pathMemo;
    // The child whose goals the goals screen shows, chosen on the progress screen.
    std::string goalsFor;

    std::vector<PuzzleKind> kinds;
    Handle storeRetry = 0;  // the timer that writes kept store writes again
    // The save's automatic backups; none while the session runs in memory.
    std::unique_ptr<SaveBackups> backups;

    // Uniform whole number in [lo, hi]; tests replace it to fix the game's random choices.
    std::function<int(int, int)> random;
    // The wall clock in ms since 1970 (UTC), for the dates the play history keeps; tests fix it.
    // Game timing never reads it: that is the runtime's clock.
    std::function<std::int64_t()> wallClockMs;
    // The languages the system asks for, most wanted first (the environment on the desktop,
    // the browser's list in a page); the environment's when not set. Tests fix it.
    std::function<std::vector<std::string>()> systemLanguages;
    std::string language = "en";  // the one every text is in now
    // The one asked for: the same, or one whose catalogue is still on its way.
    std::string languageWanted = "en";
    // Whether a language's catalogue (and what its script needs) can be read now; when not, it
    // has been asked for, the language in use stays, and languageArrived follows once it is in.
    // Unset (the desktop), every shipped one can.
    std::function<bool(const std::string& code)> languageReady;

    Audio& audio() { return rt.audio(); }
    std::string resource(const std::string& name) const { return files.resource(name); }
};

// The needs of who is playing: the guest's are always the defaults (and nothing is read).
PlayerNeeds currentNeeds(AppGlobals& g);

// A random source seeded from the system, for the real game.
std::function<int(int, int)> systemRandom();

// Flag from a stored setting: false (feature on) exactly when it holds the whole number 1.
bool offFlag(const std::optional<long long>& stored);

// Start-up: store, flags, audio, puzzle sets, scenes, then the first scene "menu".
void startUp(AppGlobals& g);

// The chosen player's way of pointing (press, dwell or scan) for the runtime; the guest presses.
void applyAccess(AppGlobals& g);

// After a play was recorded: a backup of the save if one is due (made off the frame loop).
void afterPlayRecorded(AppGlobals& g);

// The language the save asks for ("system", or none, follows the system), used from now on.
void applyLanguage(AppGlobals& g);
// An adult's choice of language ("system" or a shipped language's code): kept in the save and
// used at once, every screen made again in it (the one on screen included).
void changeLanguage(AppGlobals& g, const std::string& choice);
// A catalogue asked for has come: the language wanted is used now, every screen made again.
void languageArrived(AppGlobals& g);
inline constexpr const char* kLanguagePreference = "language";

// Register every scene of the game with the runtime's scene manager.
void registerScenes(AppGlobals& g);

// The end of a run, in a written-out order: a puzzle on screen is recorded as left, the scenes
// (which refer to g and the store) go, then the open alert; then the store closes, writing
// what it still keeps (or keeping it in its held-writes file for the next start).
void shutDown(AppGlobals& g);

}  // namespace qv
