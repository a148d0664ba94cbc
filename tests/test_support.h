// A headless game for tests: the real scenes on a virtual clock, with injected touches.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "platform/sdl/sdl_draw.h"

namespace qv {
class PuzzleScene;
}  // namespace qv

namespace qv::test {

// A fresh directory under the build folder, removed at the end of the test.
struct TempDir {
    TempDir();
    ~TempDir();
    std::string path;
};

// Fonts shared by every test in the process (opening them is the slow part).
SdlFonts& fonts();

struct Harness {
    Harness();
    RecordingAudio audio;
    Runtime rt;
    GameStore store;
    TempDir docs;
    AppGlobals g;
    std::vector<int>
        randomQueue;  // answers for g.random, used first; then the low end of the range

    // Start the game as the binary does (store, flags, scenes, menu).
    void start();
    // The same, with the first-run console lines kept off the test's output.
    void startQuietly();
    void tap(float x, float y);
    // Began at the first point, moved through the others, ended at the last.
    void drag(const std::vector<Vec2>& path);
    void advance(double ms) { rt.advance(ms); }
    const std::string& scene() { return rt.scenes().current(); }
    // Save the stage as PNG in the build folder's screens/ directory; returns the path.
    std::string png(const std::string& name, int w = 960, int h = 640);
};

// A page of up to 40 puzzle thumbnails, 8 a row, each with a short label at its top left, saved
// as build/screens/NAME.png; returns the path.
struct SheetCell {
    const PuzzleKind* kind;
    int number;  // 1..40
    std::string label;
};
std::string contactSheet(Harness& h, const std::vector<SheetCell>& cells, const std::string& name);

// A text measurer for the runtime's own objects without fonts: half the size wide a byte, the
// size high.
struct FixedMeasure : TextMeasurer {
    TextSize measure(const Font&, float size, const std::string& t) override {
        return {static_cast<float>(t.size()) * size / 2, size};
    }
};

// Every visible object on screen, depth first in drawing order.
std::vector<DisplayObject*> onScreen(Runtime& rt);
// The visible text objects whose text equals s.
std::vector<TextObj*> texts(Runtime& rt, const std::string& s);
// Whether a visible text with exactly this content is on screen.
bool showsText(Runtime& rt, const std::string& s);
// Count of visible objects of one kind on screen.
int countKind(Runtime& rt, DisplayObject::Kind k);
// An object's box on the stage: its own box moved and scaled by every group above it.
Box onStage(const DisplayObject& o);
// Whether p is inside a box that may not be there (the keyboard's focus, dwell's, scan's).
inline bool inBox(const std::optional<Box>& b, Vec2 p) {
    return b && b->contains(p.x, p.y);
}

// An output drawn off screen as the window's surface is: SDL's software renderer on an ARGB
// surface (or one of `format`, as the browser's canvas is ABGR), with the game's renderer over it.
struct Canvas {
    Canvas(int w, int h, Uint32 format = SDL_PIXELFORMAT_ARGB8888);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    std::vector<std::uint32_t> pixels() const;
    const int w, h;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<SdlDraw> draw;
};
// A full drawing of the stage by a renderer that has drawn nothing before.
std::vector<std::uint32_t> freshDrawing(Group& stage, int w, int h);

// A copy of the shipped save in dir holding the player Ann, then writes to it by `writes` (given
// the open store, looping for ever) in a child process killed after ms: a game killed mid-write.
void killMidWrite(const std::string& dir, int ms, const std::function<void(GameStore&)>& writes);

std::string resources();
// One value (the first column of the first row) from a save file, read by a connection of its
// own: "(none)" when there is no row, "(null)" for NULL.
std::string fileValue(const std::string& path, const std::string& sql);
// A resources folder at dir/resources like the game's, whose puzzles/ holds two small kinds:
// FIRST 3x3 of `first` puzzles and DOT 3x3 of `dot` (1..12 each), at their buttons' places;
// returns its path.
std::string smallKindResources(const std::string& dir, int first, int dot);
// Run a shell command; its standard output and its exit status.
struct CommandResult {
    std::string out;
    int status;
};
CommandResult run(const std::string& command);
// A named child's puzzle, with the needs given: Ann playing in the game's own save, a kind's
// first puzzle replaced by `puzzle` and opened as the level select would. With stubScreens (the
// default) the screens the puzzle leads to are empty stand-ins and Ann plays from the start;
// without, the game's own screens are there and Ann plays from open() on, so that a test may
// choose her through them first.
struct ChildPuzzle : ::testing::Test {
    Harness h;
    const PuzzleKind* kind = nullptr;
    std::string save;
    // DOT 3x3, four segments: a square's corner and a hook.
    Puzzle puzzle = {{1, 2}, {2, 3}, {3, 6}, {6, 9}};
    bool stubScreens = true;

    void SetUp() override;
    PuzzleScene* open(const PlayerNeeds& needs, const std::string& label = "DOT 3x3");
    PuzzleScene* scene();
    // Where the answer grid's point k is on screen, as the scene lays it out.
    Vec2 at(int k);
    // A column of the play stored last, as the file holds it.
    std::string lastPlay(const std::string& column);
};

// The first column of the first row as a number, read through the store's own connection.
long long storeNumber(GameStore& store, const std::string& sql);

// 2026-03-01T09:00:00Z, the wall clock of a MorningGame until its test moves it.
constexpr std::int64_t kMorning = 1772355600000;

// The game started on a wall clock the test sets (`wall`), with the player Ann: the tests of
// what plays leave in the save and what an adult reads of them.
struct MorningGame : ::testing::Test {
    Harness h;
    std::int64_t wall = kMorning;

    void SetUp() override;
    std::string save() const { return h.g.files.documentsDir + "/dottodot.sqlite"; }
    long long rows(const std::string& sql) { return storeNumber(h.store, sql); }
};
}  // namespace qv::test
