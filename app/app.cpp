#include "app/app.h"

#include <chrono>
#include <cstdlib>
#include <set>

#include "app/language.h"
#include "puzzle/child_path.h"
#include "puzzle/puzzle_scene.h"
#include "puzzle/puzzle_set.h"
#include "screens/grown_ups_scene.h"
#include "screens/menu_scene.h"

namespace qv {

std::function<int(int, int)> systemRandom() {
    auto gen = std::make_shared<std::mt19937>(std::random_device{}());
    return [gen](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(*gen); };
}

bool offFlag(const std::optional<long long>& stored) {
    return !(stored && *stored == 1);
}

// Every screen made so far made again when next shown; the one on screen too when asked.
void remakeScreens(AppGlobals& g, bool current);

namespace {
constexpr double kStoreRetryMs = 500;

// A store write that could not land yet, or a save another program held at start-up, is tried
// again shortly, without stalling the screen.
void scheduleStoreRetry(AppGlobals& g) {
    if (g.storeRetry != 0 && g.rt.pending(g.storeRetry)) return;
    g.storeRetry = g.rt.after(kStoreRetryMs, [&g] {
        g.storeRetry = 0;
        g.db.retryKeptWrites(true);
        if (g.db.hasKeptWrites() || g.db.waitingForFile()) scheduleStoreRetry(g);
    });
}

void applySettings(AppGlobals& g) {
    StoredSettings s = g.db.loadSettings();
    g.soundonoff = offFlag(s.sound);
    g.outlineonoff = offFlag(s.outline);
    g.timeronoff = offFlag(s.timer);
    g.memoryonoff = offFlag(s.memory);
}
}  // namespace

void startUp(AppGlobals& g) {
    g.gamePlayCount = 0;
    if (!g.wallClockMs)
        g.wallClockMs = [] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                .count();
        };
    std::string seed = Files::readAll(g.resource("dottodot.sql")).value_or("");
    g.db.wallClockMs = g.wallClockMs;
    g.db.openStore(g.files.documentsDir, g.resource(GameStore::kFileName), seed);
    g.db.onWriteKept = [&g] { scheduleStoreRetry(g); };
    // A day's backup, if one is due, as the game starts; a save another program holds is
    // copied once it is free, so that the copy's reading never holds up its migration.
    g.backups.reset();
    if (!g.db.inMemory()) {
        g.backups =
            std::make_unique<SaveBackups>(Files::join(g.files.documentsDir, GameStore::kFileName));
        if (!g.db.waitingForFile()) g.backups->request(g.wallClockMs());
    }
    // A save that was busy at the start is read once it is free: its settings then hold.
    g.db.onOpened = [&g] {
        applySettings(g);
        // The save's language, now known: the menu shown meanwhile is made again in it.
        const std::string before = g.language;
        applyLanguage(g);
        if (g.language != before) remakeScreens(g, g.rt.scenes().current() == scene::menu);
        if (g.backups) g.backups->request(g.wallClockMs());
    };
    if (g.db.waitingForFile() || g.db.hasKeptWrites()) scheduleStoreRetry(g);
    applySettings(g);
    applyLanguage(g);
    g.visualTimer = 5;
    g.player = "guest";
    g.volume = 50;
    g.audio().setMasterVolume(g.volume / 100.f);
    g.winSound = g.audio().loadStream(g.resource("sounds/win.wav"));
    if (!g.random) g.random = systemRandom();
    g.kinds = makeKinds(g.resource("puzzles/kinds.txt"));
    loadPuzzleSets(g.kinds, g.resource("puzzles"));
    g.pathMemo = std::make_shared<PathMemo>(g.kinds);
    g.db.onPlayRecorded = [memo = g.pathMemo](const PlayRecord& p) { memo->recorded(p); };
    registerScenes(g);
    // A player's dwell or scan holds from the first screen after they are chosen.
    g.rt.scenes().onEntered = [&g] { applyAccess(g); };
    g.player = startingPlayer(g);
    // A child who needs less motion gets it on every screen, widgets' slides included.
    g.rt.lessMotionAsked = [&g] { return currentNeeds(g).motion == "less"; };
    g.rt.scenes().gotoScene(scene::menu);
}

void applyLanguage(AppGlobals& g) {
    std::string choice = g.db.preference(kLanguagePreference).value_or("system");
    std::string code = matchLanguage(choice);
    if (choice == "system" || code.empty()) {
        code = pickLanguage(g.systemLanguages ? g.systemLanguages()
                                              : environmentLanguages(std::getenv));
    }
    g.languageWanted = code;
    if (g.languageReady && !g.languageReady(code)) return;
    g.language = useLanguage(g.files, code) ? code : "en";
}

void languageArrived(AppGlobals& g) {
    if (g.languageWanted == g.language) return;
    const std::string before = g.language;
    applyLanguage(g);
    if (g.language != before) remakeScreens(g, true);
}

void remakeScreens(AppGlobals& g, bool current) {
    // Every screen made so far holds its texts: each is made again when next shown.
    auto& scenes = g.rt.scenes();
    const std::string here = scenes.current();
    std::set<std::string> made(scenes.visited().begin(), scenes.visited().end());
    for (const std::string& name : made)
        if (current || name != here) scenes.removeScene(name);
    if (current && !here.empty()) scenes.gotoScene(here);
}

void changeLanguage(AppGlobals& g, const std::string& choice) {
    g.db.setPreference(kLanguagePreference, choice);
    applyLanguage(g);
    remakeScreens(g, true);
}

void shutDown(AppGlobals& g) {
    // A puzzle still on screen is a play left, with the time it has taken so far.
    if (auto* puzzle = dynamic_cast<PuzzleScene*>(g.rt.scenes().get(g.rt.scenes().current())))
        puzzle->leave();
    g.rt.scenes().onEntered = nullptr;
    g.rt.scenes().clear();
    g.rt.lessMotionAsked = nullptr;
    if (auto m = g.rt.modal()) g.rt.closeModal(m.get());
    g.rt.overlay().clear();
    g.db.onWriteKept = nullptr;
    g.backups.reset();  // a copy under way is given up; the next start makes it again
    g.db.onOpened = nullptr;
    g.db.onPlayRecorded = nullptr;
    // One more try at what is kept; what still cannot be written goes to the held-writes file.
    g.db.close();
}

PlayerNeeds currentNeeds(AppGlobals& g) {
    return g.player == "guest" ? PlayerNeeds{} : g.db.needs(g.player);
}

void applyAccess(AppGlobals& g) {
    AccessMode m;
    if (g.player != "guest") {
        PlayerNeeds n = g.db.needs(g.player);
        m.pointing = n.drawing == "dwell"  ? Pointing::Dwell
                     : n.drawing == "scan" ? Pointing::Scan
                                           : Pointing::Press;
        m.dwellMs = n.dwellSeconds * 1000;
        m.scanMs = n.scanSeconds * 1000;
        m.switches = n.switches;
    }
    g.rt.setAccessMode(m);
}

void afterPlayRecorded(AppGlobals& g) {
    // The worker itself counts the plays since the newest backup: nothing is read here. While
    // writes wait for a busy file the copy waits too: it would be behind the game, and its
    // reading would stand in the way of those writes.
    if (g.backups && !g.db.hasKeptWrites() && !g.db.waitingForFile())
        g.backups->request(g.wallClockMs());
}

}  // namespace qv
