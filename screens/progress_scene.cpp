#include "screens/progress_scene.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <unordered_set>

#include "app/routes.h"
#include "platform/alert.h"
#include "platform/i18n.h"
#include "platform/widgets.h"
#include "puzzle/child_path.h"
#include "screens/furniture.h"
#include "screens/web_report.h"
#include "store/goals.h"
#include "store/play_ways.h"
#include "store/player_transfer.h"
#ifdef __EMSCRIPTEN__
#include "platform/sdl/sdl_web.h"
#endif

namespace qv {

namespace {
const Color kInk = furniture::kLabelColor;
const Color kMuted{0.45f, 0.47f, 0.52f, 1};
const Color kTrack{0.88f, 0.85f, 0.78f, 1};
const Color kDone{0.36f, 0.77f, 0.42f, 1};
const Color kDay{0.23f, 0.53f, 1.0f, 1};
const Color kMemory{0.95f, 0.55f, 0.15f, 1};
// The pages' frame inside the board: the tabs' line, the first line under them, the last line,
// the left and right edges of the text.
constexpr float kTabY = 84, kTop = 114, kBottom = 256, kLeft = 46, kRight = 454;

std::shared_ptr<RectShape> box(Group& g, float x, float y, float w, float h, Color c,
                               float radius = 0) {
    auto r = make<RectShape>(g, std::max(w, 0.f), std::max(h, 0.f));
    r->setAnchor(0, 0);
    r->setPosition(x, y);
    r->setFill(c);
    if (radius > 0) r->setCornerRadius(std::min(radius, std::min(w, h) / 2));
    return r;
}
}  // namespace

void ProgressScene::create() {
    Group& v = view();
    furniture::background(v);
    furniture::titleCloud(v, rt(), "Progress");
    // The board and everything on it are one picture for the renderer until another player is
    // chosen: the charts stay put.
    panel_ = make<Group>(v);
    panel_->setCacheAsPicture(true);
    // Drawn at its own shape: the other screens' board stretched this wide squashes its border.
    furniture::board(*panel_, "images/progressBoard.png", 444, 214, 250, 170);
    furniture::backArrow(v, rt(), furniture::Corner::BottomLeft,
                         [this] { report(g_, name(), Happened::Back); });
    // The player being looked at, chosen with the arrows on either side.
    furniture::image(v, "images/leftArrow.png", 26, 26, 28, 38)->setTapListener([this](TapEvent&) {
        onPreviousTapped();
        return true;
    });
    furniture::image(v, "images/rightArrow.png", 26, 26, 262, 38)
        ->setTapListener([this](TapEvent&) {
            onNextTapped();
            return true;
        });
    name_ = rt().newText(v, "", 145, 38, Font::bold(), 15);
    name_->setColor(kInk);
    // The child's practice path: when Next steps up and down, set by the adult for this child.
    pathTitle_ = label(v, "Next steps up at", 88, 300, 11, false, 0);
    upMark_ = label(v, "", 0, 300, 11, true, 0);
    downMark_ = label(v, "", 0, 300, 11, true, 0);
    for (bool up : {true, false}) {
        auto& mark = up ? upMark_ : downMark_;
        mark->setColor(kDay);
        mark->setTapListener([this, up](TapEvent&) {
            onPathMarkTapped(up);
            return true;
        });
    }
    // What the adult takes away: the report (PDF and CSV) and worksheets for the pencil.
    furniture::button(v, rt(), "Report", 80, 318, 300, [this] { onReportTapped(); });
    furniture::button(v, rt(), "Worksheets", 110, 420, 300, [this] { onWorksheetsTapped(); });
    // The board's pages, one at a time, in type an adult reads on the smallest screen.
    const char* names[] = {"Puzzles", "Accuracy", "Memory", "Mistakes", "How"};
    constexpr int kPages = static_cast<int>(std::size(names));
    const float tabW = (kRight - kLeft + 24) / kPages;
    for (int i = 0; i < kPages; ++i) {
        const float x = kLeft - 12 + tabW * (static_cast<float>(i) + 0.5f);
        auto t = label(v, names[i], x, kTabY, 13, true, 0.5f);
        tabs_.push_back(t);
        auto hit = box(v, x - tabW / 2, kTabY - 13, tabW, 26, {1, 1, 1, 0});
        hit->setTapListener([this, i](TapEvent&) {
            showPage(static_cast<Page>(i));
            return true;
        });
    }
    box(v, kLeft - 8, kTabY + 13, kRight - kLeft + 16, 1, kTrack);
    tabMark_ = box(v, 0, 0, 48, 3, kDay, 1.5f);
    // The child's goals, on a screen of their own: here how many are met, under the name.
    goals_ = label(v, "", 145, 57, 10, true, 0.5f);
    goals_->setColor(kDay);
    goals_->setTapListener([this](TapEvent&) {
        if (player_.empty()) return true;
        g_.goalsFor = player_;
        report(g_, name(), Happened::ChoseScreen, scene::goals);
        return true;
    });
}

void ProgressScene::show(ScenePhase phase) {
    if (phase != ScenePhase::Will) return;
    // Each name once, in stored order (a name may be stored twice); a long list stays quick.
    players_.clear();
    std::unordered_set<std::string> seen;
    for (auto& n : g_.db.listPlayers())
        if (seen.insert(n).second) players_.push_back(n);
    // Start with the player of this session when there is one, or, back from their goals, with
    // the child the adult was looking at.
    auto at =
        std::find(players_.begin(), players_.end(), g_.goalsFor.empty() ? g_.player : g_.goalsFor);
    g_.goalsFor.clear();
    showPlayer(at == players_.end() ? 0 : static_cast<size_t>(at - players_.begin()));
}

void ProgressScene::onPreviousTapped() {
    if (players_.empty()) return;
    showPlayer((index_ + players_.size() - 1) % players_.size());
}

void ProgressScene::onNextTapped() {
    if (players_.empty()) return;
    showPlayer((index_ + 1) % players_.size());
}

void ProgressScene::showPath() {
    const bool any = !player_.empty();
    for (auto* t : {pathTitle_.get(), upMark_.get(), downMark_.get()}) t->setVisible(any);
    if (!any) return;
    ChildPath p = loadChildPath(g_.db, player_);
    pathTitle_->setText("Next steps up at");
    upMark_->setText(percentText(p.rule.upAt));
    downMark_->setText(percentText(p.rule.downAt));
    // "Next steps up at 85 %, down at 40 %": the marks are the tappable parts.
    float x = pathTitle_->x() + pathTitle_->width() + 4;
    upMark_->setPosition(x, 300);
    x += upMark_->width() + 1;
    if (!downLabel_) downLabel_ = label(view(), ", down at", 0, 300, 11, false, 0);
    downLabel_->setPosition(x, 300);
    x += downLabel_->width() + 4;
    downMark_->setPosition(x, 300);
}

void ProgressScene::showGoals() {
    goals_->setVisible(!player_.empty());
    if (player_.empty()) return;
    auto goals = g_.db.goals(player_);
    size_t met = 0;
    for (const auto& goal : goals) met += goalProgress(g_.db, goal).metAt ? 1 : 0;
    goals_->setText(goals.empty() ? "Goals: none set"
                                  : "Goals: " + std::to_string(met) + " of " +
                                        std::to_string(goals.size()) + " met");
}

void ProgressScene::onPathMarkTapped(bool up) {
    if (player_.empty()) return;
    ChildPath p = loadChildPath(g_.db, player_);
    // Whole fives, each mark round its own range, the step-down mark always under the step-up.
    auto pct = [](double f) { return static_cast<int>(std::lround(f * 100)); };
    int u = pct(p.rule.upAt), d = pct(p.rule.downAt);
    if (up) {
        u = u >= 100 ? 60 : (u / 5 + 1) * 5;
        if (u <= d) u = (d / 5 + 1) * 5;
    } else {
        d = d >= 60 ? 10 : (d / 5 + 1) * 5;
        if (d >= u) d = 10;
    }
    p.rule.upAt = u / 100.0;
    p.rule.downAt = d / 100.0;
    saveChildPath(g_.db, player_, p);
    showPath();
}

namespace {
std::string quotedName(const std::string& name) {
    return "\u201C" + name + "\u201D";
}
}  // namespace

#ifdef __EMSCRIPTEN__
namespace {
// The document with the name its PDF is saved under (the file names are made of plain letters
// and digits, nothing to escape): the print dialog offers the page's title.
std::string named(const std::string& file, const std::string& json) {
    std::string stem = file.substr(file.rfind('/') + 1);
    stem = stem.substr(0, stem.rfind('.'));
    return "{\"file\":\"" + stem + "\"," + json.substr(1);
}

// In the browser there is no report program and no documents folder: the report is laid out
// as print pages beside the game and offered to the browser's print dialog, the CSV comes as a
// download, both from the save the page has open.
void printInBrowser(AppGlobals& g, const std::vector<std::string>& players,
                    const ReportOrder& order) {
    const std::int64_t now = g.wallClockMs ? g.wallClockMs() : 0;
    const std::string day = localDay(now);
    if (order.what == ReportOrder::What::Worksheets) {
        const ChildPath path = loadChildPath(g.db, order.player);
        auto sheets = nextSheets(g.kinds, g.db.plays(order.player), path, kSheetsAtOnce);
        // The sheets are drawn from memory when the path plays the child's puzzles so.
        web::print("worksheets",
                   named(reportFiles(order, "", day).front(),
                         worksheetDocument(g.kinds, order.player, sheets, order.letter,
                                           path.memorySeconds > 0, day)));
        return;
    }
    std::vector<std::string> kinds;
    for (const auto& k : g.kinds) kinds.push_back(k.label);
    const std::vector<std::string> who =
        order.player.empty() ? players : std::vector<std::string>{order.player};
    const auto files = reportFiles(order, "", day);
    web::print("report", named(files.front(), reportDocument(g.db, who, kinds, order.from, now)));
    std::vector<PlayRecord> rows;
    const std::int64_t fromMs = order.from.empty() ? INT64_MIN : localDayStartMs(order.from);
    for (const auto& name : who)
        for (auto& r : g.db.plays(name)) {
            auto ms = isoMs(r.started);
            if (order.from.empty() || (ms && *ms >= fromMs)) rows.push_back(std::move(r));
        }
    web::download(files.back().substr(files.back().rfind('/') + 1), reportCsv(rows));
}
}  // namespace
#endif

void ProgressScene::onReportTapped() {
    if (job_.running()) return;
    if (player_.empty()) {
        Alert::show(rt(), "Quorvel", "There is no player to report on yet.", {"OK"});
        return;
    }
    const std::string who = player_;
    Alert::show(rt(), "Save a report",
                "A PDF to print and a CSV for a spreadsheet, of the plays of " + quotedName(who) +
                    " or of every player.",
                {"This child", "Everyone", "Cancel"}, [this, who](int button) {
                    if (button == 2) return;
                    ReportOrder order;
                    order.player = button == 0 ? who : std::string();
                    Alert::show(rt(), "Save a report",
                                "Which plays: those of the last 4 weeks, as on this screen, or "
                                "every play recorded?",
                                {"4 weeks", "Every play", "Cancel"}, [this, order](int b) {
                                    if (b == 2) return;
                                    ReportOrder o = order;
                                    // The chart's weeks: today and the 27 local days before.
                                    if (b == 0) {
                                        std::int64_t now = g_.wallClockMs ? g_.wallClockMs() : 0;
                                        o.from = addDays(localDay(now), 1 - kDays);
                                    }
                                    startReport(o);
                                });
                });
}

void ProgressScene::onWorksheetsTapped() {
    if (job_.running()) return;
    if (player_.empty()) {
        Alert::show(rt(), "Quorvel", "Worksheets follow a child's path: add a player first.",
                    {"OK"});
        return;
    }
    const std::string who = player_;
    Alert::show(rt(), "Worksheets",
                "The next ten puzzles on the path of " + quotedName(who) +
                    ", each beside an empty grid to copy with a pencil, with an answer key. "
                    "Which paper?",
                {"A4", "Letter", "Cancel"}, [this, who](int button) {
                    if (button == 2) return;
                    ReportOrder order;
                    order.what = ReportOrder::What::Worksheets;
                    order.player = who;
                    order.letter = button == 1;
                    startReport(order);
                });
}

void ProgressScene::startReport(const ReportOrder& order) {
#ifdef __EMSCRIPTEN__
    return printInBrowser(g_, players_, order);
#endif
    auto refuse = [this](const std::string& why) {
        Alert::show(rt(), "Quorvel", "Nothing was saved: " + why + ".", {"OK"});
    };
    if (g_.db.inMemory() || g_.files.documentsDir.empty())
        return refuse("this session's plays are not kept in a save file");
    const std::string folder = reportFolder.empty() ? userDocumentsFolder() : reportFolder;
    if (folder.empty()) return refuse("there is no documents folder");
    const std::string day = localDay(g_.wallClockMs ? g_.wallClockMs() : 0);
    auto files = reportFiles(order, folder, day);
    if (files.empty()) return refuse("the documents folder holds too many reports of this day");
    // The report reads the save file: what the game still keeps for it goes in first, and
    // while anything stays kept the report would be short of it, so none is made.
    g_.db.retryKeptWrites(true);
    if (g_.db.hasKeptWrites() || g_.db.waitingForFile())
        return refuse(
            "the save is busy (another program is using it), and the latest plays "
            "are not in it yet; try again in a moment");
    const std::string save = Files::join(g_.files.documentsDir, GameStore::kFileName);
    std::string why;
    if (!job_.start(reportProgram.empty() ? reportProgramBeside() : reportProgram,
                    reportArguments(order, save, files), why))
        return refuse(why);
    const bool sheets = order.what == ReportOrder::What::Worksheets;
    std::string what = sheets                 ? "The worksheets of " + quotedName(order.player)
                       : order.player.empty() ? "The report of every player"
                                              : "The report of " + quotedName(order.player);
    if (!sheets) what += order.from.empty() ? " (every play)" : " (the last 4 weeks)";
    after(100, [this, files, what] { pollReport(files, what); });
}

void ProgressScene::pollReport(const std::vector<std::string>& files, const std::string& what) {
    auto ended = job_.poll();
    if (!ended) {
        after(100, [this, files, what] { pollReport(files, what); });
        return;
    }
    if (!ended->empty()) {
        Alert::show(rt(), "Quorvel", "Nothing was saved: " + *ended + ".", {"OK"});
        return;
    }
    std::string where;
    for (const auto& f : files) where += (where.empty() ? "" : "\nand\n") + f;
    std::cout << "saved " << (files.size() > 1 ? files[0] + " and " + files[1] : files[0])
              << std::endl;
    Alert::show(rt(), "Saved", what + " is saved as\n" + where, {"OK"});
}

std::shared_ptr<TextObj> ProgressScene::label(Group& g, const std::string& s, float x, float y,
                                              float size, bool bold, float anchorX) {
    auto t = rt().newText(g, s, x, y, bold ? Font::bold() : Font::regular(), size);
    t->setAnchor(anchorX, 0.5f);
    t->setColor(kInk);
    return t;
}

void ProgressScene::showPlayer(size_t index) {
    index_ = index;
    player_ = players_.empty() ? std::string() : players_[index];
    name_->setText(players_.empty() ? "No players yet"
                                    : ellipsize(rt().text(), Font::bold(), 15, player_, 200));
    std::vector<std::string> kinds;
    for (const auto& k : g_.kinds) kinds.push_back(k.label);
    const auto plays = player_.empty() ? std::vector<PlayRecord>{} : g_.db.plays(player_);
    summary_ = summarize(plays, kinds, g_.wallClockMs ? g_.wallClockMs() : 0);
    ways_ = plays.empty() ? std::vector<std::string>{} : waysSummary(plays);
    showPath();
    showGoals();
    drawPage();
}

void ProgressScene::showPage(Page page) {
    page_ = page;
    mistakeKind_.reset();
    drawPage();
}

void ProgressScene::drawPage() {
    for (size_t i = 0; i < tabs_.size(); ++i) {
        const bool on = static_cast<size_t>(page_) == i;
        tabs_[i]->setColor(on ? kInk : kDay);
    }
    tabMark_->setPosition(tabs_[static_cast<size_t>(page_)]->x() - tabMark_->width() / 2,
                          kTabY + 9);
    if (content_) content_->removeSelf();
    content_ = make<Group>(*panel_);
    switch (page_) {
        case Page::Puzzles:
            drawKinds(*content_);
            break;
        case Page::Accuracy:
            drawDays(*content_);
            break;
        case Page::Memory:
            drawMemory(*content_);
            break;
        case Page::Mistakes:
            drawMistakes(*content_);
            break;
        case Page::Ways:
            drawWays(*content_);
            break;
    }
}

// A row a kind: its name, a bar filled by the share of its puzzles completed, the count, and
// the median times in columns of their own; what the times mean below.
void ProgressScene::drawKinds(Group& g) {
    label(g, "Puzzles done", kLeft, kTop, 13, true);
    label(g, "median time", 330, kTop + 1, 11, false, 1)->setColor(kMuted);
    float y = kTop + 19;
    const float pitch = rowPitch(summary_.kinds.size());
    for (const auto& k : summary_.kinds) {
        label(g, k.kind, kLeft, y, 12);
        const float x0 = 118, w = 84, bh = 12;
        const float f = static_cast<float>(k.completed) / kPuzzlesPerKind;
        // The done part and the rest side by side with square ends, never one over the
        // other: rounded ends, and an edge drawn over another, leave faint seams in the bar
        // on a big screen.
        const float done = k.completed > 0 ? std::max(3.f, w * f) : 0;
        if (done > 0) box(g, x0, y - bh / 2, done, bh, kDone);
        if (done < w) box(g, x0 + done, y - bh / 2, w - done, bh, kTrack);
        label(g, std::to_string(k.completed) + "/" + std::to_string(kPuzzlesPerKind), 210, y, 12);
        label(g, k.medianSeconds ? durationText(*k.medianSeconds) : "-", 330, y, 12, false, 1);
        if (k.medianDrawingSeconds)
            label(g, "drawing " + durationText(*k.medianDrawingSeconds), kRight, y, 11, false, 1)
                ->setColor(kMuted);
        y += pitch;
    }
    playsLine(g, kBottom);
    label(g, "Time: from the puzzle's appearing, study time included.", kLeft, kBottom, 11)
        ->setColor(kMuted);
}

void ProgressScene::playsLine(Group& g, float y) {
    // TRANSLATORS: under the progress screen's pages, how many plays the figures come from.
    label(g,
          fill(trn("{n} play recorded", "{n} plays recorded",
                   static_cast<std::uint64_t>(summary_.plays)),
               {{"n", std::to_string(summary_.plays)}}),
          kRight, y, 11, false, 1)
        ->setColor(kMuted);
}

float ProgressScene::rowPitch(size_t rows) const {
    // Rows close up a little when more kinds than six share the page.
    return std::min(21.f, 128.f / static_cast<float>(std::max<size_t>(1, rows)));
}

// Every kind's most frequent mistake, a line each; a tap on a kind gives all of its own.
void ProgressScene::drawMistakes(Group& g) {
    if (mistakeKind_ && *mistakeKind_ < summary_.kinds.size()) {
        drawKindMistakes(g, summary_.kinds[*mistakeKind_]);
        return;
    }
    label(g, "Mistakes", kLeft, kTop, 13, true);
    label(g, "the most frequent, of every play", kRight, kTop + 1, 11, false, 1)->setColor(kMuted);
    float y = kTop + 19;
    const float pitch = rowPitch(summary_.kinds.size());
    for (size_t i = 0; i < summary_.kinds.size(); ++i) {
        const auto& k = summary_.kinds[i];
        auto said = mistakeSentences(k.mistakes);
        std::string what = said.empty() ? (k.mistakePlays > 0 ? "no wrong lines" : "-") : said[0];
        label(g, k.kind, kLeft, y, 11, true);
        label(g, ellipsize(rt().text(), Font::regular(), 11, what, kRight - 116), 116, y, 11);
        if (!said.empty()) {
            // The whole row is the target, an adult's finger wide.
            auto hit = box(g, kLeft - 4, y - pitch / 2, kRight - kLeft + 8, pitch, {1, 1, 1, 0});
            hit->setTapListener([this, i](TapEvent&) {
                mistakeKind_ = i;
                drawPage();
                return true;
            });
        }
        y += pitch;
    }
    playsLine(g, kBottom);
    label(g, "Tap a kind for all of its mistakes.", kLeft, kBottom, 11)->setColor(kMuted);
}

void ProgressScene::drawKindMistakes(Group& g, const KindProgress& k) {
    label(g, "Mistakes in " + k.kind, kLeft, kTop, 13, true);
    auto back = label(g, "All kinds", kRight, kTop, 12, true, 1);
    back->setColor(kDay);
    auto hit = box(g, kRight - 90, kTop - 11, 94, 22, {1, 1, 1, 0});
    hit->setTapListener([this](TapEvent&) {
        mistakeKind_.reset();
        drawPage();
        return true;
    });
    float y = kTop + 20;
    for (const auto& s : mistakeSentences(k.mistakes)) {
        if (y > kBottom - 30) break;
        label(g, ellipsize(rt().text(), Font::regular(), 12, s, kRight - kLeft), kLeft, y, 12);
        y += 17;
    }
    label(g,
          std::to_string(k.mistakePlays) + (k.mistakePlays == 1 ? " play" : " plays") +
              " counted. A wrong line counts once, as the first kind it fits.",
          kLeft, kBottom - 15, 11)
        ->setColor(kMuted);
    label(g, "Plays recorded before mistakes were counted are left out.", kLeft, kBottom, 11)
        ->setColor(kMuted);
}

// A column a day for the last four weeks, as high as that day's accuracy, a dot where nothing
// was played; under it a grey strip as high as that day's number of plays, so that a day of one
// play does not look like a day of fifty.
void ProgressScene::drawDays(Group& g) {
    label(g, "Accuracy, last 4 weeks", kLeft, kTop, 13, true);
    int most = 0;
    for (const auto& d : summary_.days) most = std::max(most, d.lines.plays);
    if (most > 0)
        label(g, "grey: plays a day (most " + std::to_string(most) + ")", kRight, kTop + 1, 11,
              false, 1)
            ->setColor(kMuted);
    const float step = 14, x0 = (kLeft + kRight - step * kDays) / 2, base = 196, h = 64, strip = 10;
    box(g, x0, base, step * kDays - 2, 1, kTrack);
    for (size_t i = 0; i < summary_.days.size(); ++i) {
        float x = x0 + step * static_cast<float>(i);
        const LineCount& l = summary_.days[i].lines;
        if (auto a = l.accuracy()) {
            float bh = std::max(2.f, h * static_cast<float>(*a));
            box(g, x, base - bh, step - 3, bh, kDay);
        } else {
            box(g, x + 4, base - 3, 3, 3, kTrack);
        }
        if (l.plays > 0)
            box(g, x, base + 3, step - 3,
                std::max(2.f, strip * static_cast<float>(l.plays) / static_cast<float>(most)),
                kMuted);
    }
    const float labels = base + strip + 12;
    label(g, "4 weeks ago", x0, labels, 11)->setColor(kMuted);
    label(g, "today", x0 + step * kDays - 3, labels, 11, false, 1)->setColor(kMuted);
    // Days are the reader's local days; say in which zone.
    label(g, zoneText(g_.wallClockMs ? g_.wallClockMs() : 0), x0 + step * kDays / 2, labels, 11,
          false, 0.5f)
        ->setColor(kMuted);
    auto a = summary_.recent.accuracy();
    label(g,
          a ? percentText(*a) + " of " + std::to_string(summary_.recent.drawn) + " lines right"
            : "No puzzles in these weeks",
          kLeft, kBottom - 15, 12);
    label(g, "Accuracy: correct lines among all lines drawn.", kLeft, kBottom, 11)
        ->setColor(kMuted);
}

// Visual-memory plays of the same weeks, a column per study time.
void ProgressScene::drawMemory(Group& g) {
    label(g, "Visual memory, last 4 weeks", kLeft, kTop, 13, true);
    bool any = false;
    for (const auto& m : summary_.memory) any |= m.lines.drawn > 0;
    if (!any) {
        label(g, "No visual-memory plays in these weeks", kLeft, kTop + 30, 12)->setColor(kMuted);
        return;
    }
    const float base = 218, h = 70, w = 36;
    const float pitch = (kRight - kLeft) / static_cast<float>(summary_.memory.size());
    float x = kLeft + pitch / 2;
    for (const auto& m : summary_.memory) {
        if (auto a = m.lines.accuracy()) {
            float bh = std::max(3.f, h * static_cast<float>(*a));
            box(g, x - w / 2, base - bh, w, bh, kMemory);
            label(g, percentText(*a), x, base - bh - 9, 11, false, 0.5f);
        } else {
            box(g, x - w / 2, base - 1, w, 1, kTrack);
        }
        label(g, std::to_string(m.seconds) + " s", x, base + 10, 11, false, 0.5f)->setColor(kMuted);
        x += pitch;
    }
    label(g, "Correct lines among all drawn, by study time.", kLeft, kBottom, 11)->setColor(kMuted);
}

// How the plays were made: the ways of drawing and the hand, then the seeing options, so that
// a therapist sees how the child does with and without each demand.
void ProgressScene::drawWays(Group& g) {
    label(g, "How the plays were made", kLeft, kTop, 13, true);
    if (ways_.empty()) {
        label(g, "No plays recorded yet", kLeft, kTop + 30, 12)->setColor(kMuted);
        return;
    }
    float y = kTop + 30;
    for (const auto& w : ways_) {
        label(g, ellipsize(rt().text(), Font::regular(), 12, w, kRight - kLeft), kLeft, y, 12);
        y += 24;
    }
    playsLine(g, kBottom);
}

}  // namespace qv
