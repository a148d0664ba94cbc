/*
 * Runs the game without a window so that tests can drive it and check the results. Harness ties a
 * runtime, a store in a temporary folder and scripted random numbers together; tests start it,
 * send touches, then walk the stage's object tree or render it. The fixtures build on that, adding
 * a player before a puzzle is opened or a save is read. Other helpers work outside the running
 * game, through shell commands, a separate SQLite connection or a killed child process.
 */
#include "tests/test_support.h"

#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <tuple>

#include "platform/sdl/sdl_window.h"
#include "puzzle/puzzle_scene.h"

namespace qv::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
    // The process id keeps parallel test processes apart, and this counter separates several
    // directories made within one test.
    static int n = 0;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name =
        info != nullptr ? std::string(info->test_suite_name()) + "." + info->name() : "tmp";
    // Parameterised tests have slashes in their names, which would otherwise become nested
    // folders.
    for (char& c : name)
        if (c == '/') c = '_';
    path = std::string(QV_BUILD_DIR) + "/test_tmp/" + name + "." + std::to_string(::getpid()) +
           "." + std::to_string(n++);
    // A process id can come round again, so a directory left by a killed run may already have this
    // name.
    fs::remove_all(path);
    fs::create_directories(path);
}

TempDir::~TempDir() {
    // The error_code overloads keep the destructor from throwing. Write permission comes back
    // first because a test may have taken it away, and entries can't be removed from a read-only
    // directory.
    std::error_code ec;
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path, ec);
}

std::string fileValue(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    // Also the answer when the file can't be opened or the SQL doesn't compile, so a mistyped
    // query looks like a missing row.
    std::string out = "(none)";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* q = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &q, nullptr) == SQLITE_OK &&
            sqlite3_step(q) == SQLITE_ROW) {
            // SQLite owns this text only until the statement is finalized, so it is copied into
            // out first. The finalize must in turn come before the close, which refuses while a
            // statement is live.
            const unsigned char* t = sqlite3_column_text(q, 0);
            out = t == nullptr ? "(null)" : reinterpret_cast<const char*>(t);
        }
        sqlite3_finalize(q);
    }
    sqlite3_close(db);
    return out;
}

std::string resources() {
    return QV_RESOURCES;
}

std::string smallKindResources(const std::string& dir, int first, int dot) {
    const std::string res = dir + "/resources";
    fs::create_directories(res + "/puzzles");
    // Everything but puzzles/ is linked to the real resources; puzzles/ is a real folder, so the
    // files written below leave the shared ones alone.
    for (const auto& e : fs::directory_iterator(QV_RESOURCES))
        if (e.path().filename() != "puzzles")
            fs::create_directory_symlink(e.path(), res + "/" + e.path().filename().string());
    // Every line between neighbouring points, one a puzzle.
    const char* lines[] = {"1-2", "2-3", "4-5", "5-6", "7-8", "8-9",
                           "1-4", "4-7", "2-5", "5-8", "3-6", "6-9"};
    std::ofstream kinds(res + "/puzzles/kinds.txt");
    for (const auto& [scene, label, count, at] :
         {std::tuple{"level10 3*3", "FIRST 3x3", first, "230 275"},
          std::tuple{"level11 3*3", "DOT 3x3", dot, "160 125"}}) {
        // The file is named after its count: 12 and 9 give 12.txt and 9.txt. Equal counts share
        // one file, which works because each set is the first `count` entries of lines. A count
        // may not exceed the 12 entries.
        const std::string file = std::to_string(count) + ".txt";
        kinds << "kind " << scene << "\nlabel " << label
              << "\nstyle dots\npoints 3\ncolumns 40 120 200\nrows 80 160 240\n"
                 "fill 0 0 0 1\nbackground 480\ndelay 2000\npuzzles "
              << count << "\nfile " << file << "\nselect " << at << "\n\n";
        std::ofstream set(res + "/puzzles/" + file);
        for (int i = 0; i < count; ++i) set << lines[i] << "\n";
    }
    return res;
}

// The status is the raw one from pclose: 0 means success, but another exit code has to be taken
// out with WEXITSTATUS. It stays -1 if the command couldn't be started. Standard error is captured
// only if the command redirects it.
CommandResult run(const std::string& command) {
    CommandResult r{"", -1};
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) return r;
    char buf[512];
    while (fgets(buf, sizeof buf, p) != nullptr) r.out += buf;
    r.status = pclose(p);
    return r;
}

SdlFonts& fonts() {
    static SdlFonts f(QV_RESOURCES);
    return f;
}

// Members are built in the order they are declared, so g comes after the runtime, store and docs
// that it is given here.
Harness::Harness() : rt(fonts(), audio), g(rt, store, Files{QV_RESOURCES, docs.path + "/quorvel"}) {
    // With 5 queued, a call for 1 to 3 gives 3, the queued value clamped to the range; the next
    // call finds the queue empty and gives 1.
    g.random = [this](int lo, int hi) {
        if (randomQueue.empty()) return lo;
        int v = randomQueue.front();
        randomQueue.erase(randomQueue.begin());
        return std::clamp(v, lo, hi);
    };
    // The game in its source texts whatever the machine's locale; a test sets its own.
    g.systemLanguages = [] { return std::vector<std::string>{}; };
}

void Harness::start() {
    startUp(g);
}

void Harness::startQuietly() {
    // GoogleTest allows one capture of standard output at a time, so a test must not already be
    // capturing when it calls this.
    testing::internal::CaptureStdout();
    startUp(g);
    testing::internal::GetCapturedStdout();
}

Canvas::Canvas(int width, int height, Uint32 format) : w(width), h(height) {
    initSdl(false);
    surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format);
    renderer = SDL_CreateSoftwareRenderer(surface);
    draw = std::make_unique<SdlDraw>(renderer, fonts(), QV_RESOURCES);
    draw->setOutputFormat(format);
}

Canvas::~Canvas() {
    draw.reset();  // its textures belong to the renderer
    // The software renderer draws into the surface's memory, so it has to go before the surface.
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
}

std::vector<std::uint32_t> Canvas::pixels() const {
    const auto* p = static_cast<const std::uint32_t*>(surface->pixels);
    // Reading w * h pixels in one run relies on rows without padding, which holds as four-byte
    // pixels already meet SDL's row alignment.
    return {p, p + static_cast<size_t>(w) * static_cast<size_t>(h)};
}

std::vector<std::uint32_t> freshDrawing(Group& stage, int w, int h) {
    Canvas c(w, h);
    c.draw->draw(stage, w, h);
    return c.pixels();
}

void killMidWrite(const std::string& dir, int ms, const std::function<void(GameStore&)>& writes) {
    const std::string path = dir + "/dottodot.sqlite";
    fs::copy_file(resources() + "/dottodot.sqlite", path);
    {
        GameStore s;
        ASSERT_TRUE(s.openFile(path));
        ASSERT_TRUE(s.addPlayer("Ann"));
    }
    pid_t child = fork();
    if (child == 0) {
        GameStore s;
        s.openFile(path);
        writes(s);
        // Leaves without running the exit handlers or flushing the output buffers inherited from
        // the test process.
        _exit(0);
    }
    usleep(static_cast<useconds_t>(ms) * 1000);
    kill(child, SIGKILL);
    int status = 0;
    // Waiting ensures the child is gone, and its file locks with it, before the caller opens the
    // save.
    waitpid(child, &status, 0);
}

void Harness::tap(float x, float y) {
    rt.touch(Phase::Began, x, y);
    rt.touch(Phase::Ended, x, y);
}

// The path needs at least one point. The last point is sent as a move and then again as the end.
void Harness::drag(const std::vector<Vec2>& path) {
    rt.touch(Phase::Began, path.front().x, path.front().y);
    for (size_t i = 1; i < path.size(); ++i) rt.touch(Phase::Moved, path[i].x, path[i].y);
    rt.touch(Phase::Ended, path.back().x, path.back().y);
}

std::string Harness::png(const std::string& name, int w, int h) {
    fs::create_directories(std::string(QV_BUILD_DIR) + "/screens");
    std::string out = std::string(QV_BUILD_DIR) + "/screens/" + name + ".png";
    renderToPng(rt.stage(), w, h, fonts(), QV_RESOURCES, out);
    return out;
}

static void collect(Group& g, std::vector<DisplayObject*>& out) {
    for (auto& c : g.children()) {
        // A hidden group hides its whole subtree, so its children are not visited even if they are
        // visible themselves.
        if (!c->visible()) continue;
        out.push_back(c.get());
        if (c->kind() == DisplayObject::Kind::Group) collect(static_cast<Group&>(*c), out);
    }
}

std::vector<DisplayObject*> onScreen(Runtime& rt) {
    std::vector<DisplayObject*> out;
    collect(rt.stage(), out);
    return out;
}

std::vector<TextObj*> texts(Runtime& rt, const std::string& s) {
    std::vector<TextObj*> out;
    for (auto* o : onScreen(rt))
        if (o->kind() == DisplayObject::Kind::Text && static_cast<TextObj*>(o)->text() == s)
            out.push_back(static_cast<TextObj*>(o));
    return out;
}

bool showsText(Runtime& rt, const std::string& s) {
    return !texts(rt, s).empty();
}

int countKind(Runtime& rt, DisplayObject::Kind k) {
    int n = 0;
    for (auto* o : onScreen(rt)) n += o->kind() == k;
    return n;
}

// Works outwards from the nearest group. A box at 10,20 of size 30x40, in a group at 100,50 with
// scale 2, becomes 120,90 of size 60x80.
Box onStage(const DisplayObject& o) {
    Box b = o.bounds();
    for (const Group* p = o.parent(); p != nullptr; p = p->parent())
        b = {p->x() + b.x * p->xScale(), p->y() + b.y * p->yScale(), b.w * p->xScale(),
             b.h * p->yScale()};
    return b;
}

// Replaces whatever the overlay held and leaves the sheet there afterwards. Cells past the
// fortieth are dropped.
std::string contactSheet(Harness& h, const std::vector<SheetCell>& cells, const std::string& name) {
    Group& root = h.rt.overlay();
    root.clear();
    auto bg = make<RectShape>(root, kContentWidth, kContentHeight);
    bg->setAnchor(0, 0);
    for (size_t i = 0; i < cells.size() && i < 40; ++i) {
        const PuzzleKind& k = *cells[i].kind;
        // Cell 13 goes in column 5 of row 1, at x 300, y 64. Eight columns of 60 by five rows of
        // 64 make 480x320, the same shape as the 1440x960 picture.
        float x = static_cast<float>(i % 8) * 60, y = static_cast<float>(i / 8) * 64;
        auto cell = make<Group>(root);
        cell->setPosition(x, y);
        cell->setScale(0.22f, 0.18f);
        for (int p = 1; p <= k.pointCount(); ++p) {
            auto c = make<CircleShape>(*cell, 5.f);
            Vec2 v = pointCentre(k, p, Side::Puzzle);
            // The same shift of 20 is applied to the lines below, so they still meet the dots.
            c->setPosition(v.x, v.y + 20);
            c->setFill({0.6f, 0.6f, 0.6f, 1});
        }
        for (auto& s : k.boxedDesign) {  // the outline a BOX kind draws in place of its points
            Vec2 a = pointCentre(k, s.a, Side::Puzzle), b = pointCentre(k, s.b, Side::Puzzle);
            auto l = make<LineShape>(*cell, Vec2{a.x, a.y + 20}, Vec2{b.x, b.y + 20});
            l->setStroke({0.75f, 0.75f, 0.75f, 1}, 3);
        }
        for (auto& s : k.puzzle(cells[i].number)) {
            Vec2 a = pointCentre(k, s.a, Side::Puzzle), b = pointCentre(k, s.b, Side::Puzzle);
            auto l = make<LineShape>(*cell, Vec2{a.x, a.y + 20}, Vec2{b.x, b.y + 20});
            l->setStroke({0, 0, 0, 1}, 8);
        }
        // The label belongs to the root, not the cell, so the cell's scale doesn't shrink it.
        auto n = h.rt.newText(root, cells[i].label, x + 2, y + 6, Font::bold(), 8);
        n->setAnchor(0, 0.5f);
        n->setColor({0.8f, 0.1f, 0.1f, 1});
    }
    return h.png(name, 1440, 960);
}

void MorningGame::SetUp() {
    // Set before the start so that the game never sees the real time from here on. It reads wall
    // at each call, so a test moves the clock by assigning to it.
    h.g.wallClockMs = [this] { return wall; };
    h.startQuietly();
    ASSERT_TRUE(h.store.addPlayer("Ann"));
}
long long storeNumber(GameStore& store, const std::string& sql) {
    // Stays -1 if the query fails or gives no row.
    long long n = -1;
    sqlite3_exec(
        store.handleForTests(), sql.c_str(),
        [](void* out, int, char** v, char**) {
            *static_cast<long long*>(out) = std::atoll(v[0]);
            return 0;
        },
        &n, nullptr);
    return n;
}

void ChildPuzzle::SetUp() {
    h.startQuietly();
    save = h.docs.path + "/quorvel/" + GameStore::kFileName;
    ASSERT_TRUE(h.store.addPlayer("Ann"));
    for (auto& k : h.g.kinds)
        if (k.label == "DOT 3x3") kind = &k;
    // For this to take effect, a derived fixture must clear stubScreens before SetUp runs, for
    // example in its constructor.
    if (!stubScreens) return;
    for (const char* n : {"levelSelect", "level2", "level3", "level4"})
        if (!h.rt.scenes().has(n)) h.rt.scenes().add(n, [] { return std::make_unique<Scene>(); });
    h.g.memoryonoff = true;
    h.g.player = "Ann";
}
PuzzleScene* ChildPuzzle::open(const PlayerNeeds& needs, const std::string& label) {
    if (!stubScreens) {  // chosen now, after whatever the test did through the screens
        h.g.memoryonoff = true;
        h.g.player = "Ann";
    }
    h.store.setNeeds("Ann", needs);
    for (auto& k : h.g.kinds)
        if (k.label == label) kind = &k;
    // Entry 0 is puzzle number 1, which levelDiagram selects below. The swap has to come before
    // gotoScene, and it changes the game's own list, since kind points into h.g.kinds.
    const_cast<PuzzleKind*>(kind)->data[0] = puzzle;
    h.g.puzzleToPlay = kind->sceneName;
    h.g.levelDiagram = 1;
    h.rt.scenes().gotoScene(kind->sceneName);
    return scene();
}
PuzzleScene* ChildPuzzle::scene() {
    // Gives null if the scene is not a PuzzleScene. at() uses the result unchecked, so open() must
    // come first.
    return dynamic_cast<PuzzleScene*>(h.rt.scenes().get(kind->sceneName));
}
Vec2 ChildPuzzle::at(int k) {
    return scene()->at(k, Side::Answer);
}
std::string ChildPuzzle::lastPlay(const std::string& column) {
    // The highest rowid is the newest play. A separate connection reads it, so only committed
    // plays are seen.
    return fileValue(save, "SELECT " + column + " FROM play ORDER BY rowid DESC LIMIT 1");
}

}  // namespace qv::test
