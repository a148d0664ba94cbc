#include "app/app.h"

#include <chrono>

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

namespace {
constexpr double kStoreRetryMs = 500;

// A store write that could not land yet is tried again shortly, without stalling the screen.
void scheduleStoreRetry(AppGlobals& g) {
    if (g.storeRetry != 0 && g.rt.pending(g.storeRetry)) return;
    g.storeRetry = g.rt.after(kStoreRetryMs, [&g] {
        g.storeRetry = 0;
        g.db.retryKeptWrites(true);
        if (g.db.hasKeptWrites()) scheduleStoreRetry(g);
    });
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
    // A day's backup, if one is due, as the game starts.
    g.backups.reset();
    if (!g.db.inMemory()) {
        g.backups =
            std::make_unique<SaveBackups>(Files::join(g.files.documentsDir, GameStore::kFileName));
        g.backups->request(g.wallClockMs());
    }
    StoredSettings s = g.db.loadSettings();
    g.soundonoff = offFlag(s.sound);
    g.outlineonoff = offFlag(s.outline);
    g.timeronoff = offFlag(s.timer);
    g.memoryonoff = offFlag(s.memory);
    g.visualTimer = 5;
    g.player = "guest";
    g.volume = 50;
    g.audio().setMasterVolume(g.volume / 100.f);
    g.winSound = g.audio().loadStream(g.resource("sounds/win.wav"));
    if (!g.random) g.random = systemRandom();
    g.kinds = makeKinds(g.resource("puzzles/kinds.txt"));
    loadPuzzleSets(g.kinds, g.resource("puzzles"));
    registerScenes(g);
    g.player = startingPlayer(g);
    g.rt.scenes().gotoScene(scene::menu);
}

void shutDown(AppGlobals& g) {
    g.rt.scenes().clear();
    if (auto m = g.rt.modal()) g.rt.closeModal(m.get());
    g.rt.overlay().clear();
    g.db.onWriteKept = nullptr;
    g.backups.reset();  // a copy under way is given up; the next start makes it again
}

void afterPlayRecorded(AppGlobals& g) {
    // The worker itself counts the plays since the newest backup: nothing is read here.
    if (g.backups) g.backups->request(g.wallClockMs());
}

}  // namespace qv
