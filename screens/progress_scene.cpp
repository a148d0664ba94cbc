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
// The board's centre across: in a language written right to left its pages mirror about it,
// tabs, columns and charts reading from the right (time too, as the lines are read); only the
// charts' upward axis, more is higher, stays.
constexpr float kBoardX = 250;

float onBoard(float x) {
    return rightToLeft() ? 2 * kBoardX - x : x;
}

// A box placed as [x, x + w] on a left-to-right board, mirrored with the board's text.
std::shared_ptr<RectShape> box(Group& g, float x, float y, float w, float h, Color c,
                               float radius = 0) {
    auto r = make<RectShape>(g, std::max(w, 0.f), std::max(h, 0.f));
    r->setAnchor(0, 0);
    r->setPosition(std::min(onBoard(x), onBoard(x + std::max(w, 0.f))), y);
    r->setFill(c);
    if (radius > 0) r->setCornerRadius(std::min(radius, std::min(w, h) / 2));
    return r;
}
}  // namespace

void ProgressScene::create() {
    Group& v = view();
    furniture::background(v);
    auto title = furniture::titleCloud(v, rt(), tr("Progress"));
    // The board and everything on it are one picture for the renderer until another player is
    // chosen: the charts stay put.
    panel_ = make<Group>(v);
    panel_->setCacheAsPicture(true);
    // Drawn at its own shape: the other screens' board stretched this wide squashes its border.
    furniture::board(*panel_, "images/progressBoard.png", 444, 214, 250, 170);
    furniture::backArrow(v, rt(), furniture::Corner::BottomLeft,
                         [this] { report(g_, name(), Happened::Back); });
    // The player being looked at, chosen with the arrows on either side, on the side the
    // title's cloud leaves free; the previous one is towards where reading starts.
    const float nameX = title->x() > kContentWidth / 2 ? 145 : kContentWidth - 145;
    const float before = rightToLeft() ? 117 : -117;
    furniture::image(v, rightToLeft() ? "images/rightArrow.png" : "images/leftArrow.png", 26, 26,
                     nameX + before, 38)
        ->setTapListener([this](TapEvent&) {
            onPreviousTapped();
            return true;
        });
    furniture::image(v, rightToLeft() ? "images/leftArrow.png" : "images/rightArrow.png", 26, 26,
                     nameX - before, 38)
        ->setTapListener([this](TapEvent&) {
            onNextTapped();
            return true;
        });
    name_ = rt().newText(v, "", nameX, 38, Font::bold(), 15);
    name_->setColor(kInk);
    // The child's practice path: when Next steps up and down, set by the adult for this child.
    pathTitle_ = label(v, "", 0, 300, 11, false, 0);
    // Beside the back arrow's word, which mirrors with the screen rather than the board.
    pathTitle_->setX(furniture::mirrorX(88));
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
    // TRANSLATORS: the progress screen's two buttons at its foot, about 9 and 12 letters of room.
    furniture::button(v, rt(), tr("Report"), 80, 318, 300, [this] { onReportTapped(); });
    furniture::button(v, rt(), tr("Worksheets"), 110, 420, 300, [this] { onWorksheetsTapped(); });
    // The board's pages, one at a time, in type an adult reads on the smallest screen.
    // TRANSLATORS: the progress screen's five tabs side by side, about 9 letters each.
    const char* names[] = {NC_("progress tab", "Puzzles"), NC_("progress tab", "Accuracy"),
                           NC_("progress tab", "Memory"), NC_("progress tab", "Mistakes"),
                           NC_("progress tab", "How")};
    constexpr int kPages = static_cast<int>(std::size(names));
    const float tabW = (kRight - kLeft + 24) / kPages;
    for (int i = 0; i < kPages; ++i) {
        const float x = kLeft - 12 + tabW * (static_cast<float>(i) + 0.5f);
        auto t = label(v, trc("progress tab", names[i]), x, kTabY, 13, true, 0.5f);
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
    goals_ = label(v, "", 0, 57, 10, true, 0.5f);
    goals_->setX(nameX);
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
    for (auto& n : store_.listPlayers())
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
    if (!downLabel_) downLabel_ = label(view(), "", 0, 300, 11, false, 0);
    if (!pathEnd_) pathEnd_ = label(view(), "", 0, 300, 11, false, 0);
    for (auto* t :
         {pathTitle_.get(), upMark_.get(), downMark_.get(), downLabel_.get(), pathEnd_.get()})
        t->setVisible(any);
    if (!any) return;
    ChildPath p = loadChildPath(store_, player_);
    upMark_->setText(percentText(p.rule.upAt));
    downMark_->setText(percentText(p.rule.downAt));
    // TRANSLATORS: at the progress screen's foot, beside its buttons: about 30 letters of room.
    // {up} and {down} are percentages, each changed by a tap; keep both, in any order.
    std::string said = tr("Next steps up at {up}, down at {down}");
    // A translation that lost a mark would leave the child's path unreachable: English then.
    if (said.find("{up}") == std::string::npos || said.find("{down}") == std::string::npos)
        said = "Next steps up at {up}, down at {down}";
    // The words between the marks, in the sentence's own order: the marks are the tappable
    // parts. A space beside a mark is a small gap, a mark against punctuation a hair's.
    const size_t up = said.find("{up}"), down = said.find("{down}");
    const bool upFirst = up < down;
    const size_t first = upFirst ? up : down, second = upFirst ? down : up;
    const size_t firstLen = upFirst ? 4 : 6, secondLen = upFirst ? 6 : 4;
    auto piece = [&](size_t from, size_t to) {
        return said.substr(from, to == std::string::npos ? to : to - from);
    };
    std::string pieces[3] = {piece(0, first), piece(first + firstLen, second),
                             piece(second + secondLen, std::string::npos)};
    TextObj* order[] = {pathTitle_.get(), upFirst ? upMark_.get() : downMark_.get(),
                        downLabel_.get(), upFirst ? downMark_.get() : upMark_.get(),
                        pathEnd_.get()};
    // From the right in a language written right to left.
    const float ahead = rightToLeft() ? -1 : 1;
    float x = pathTitle_->x();
    bool spaceBefore = false;
    for (int i = 0; i < 5; ++i) {
        TextObj* t = order[i];
        if (i % 2 == 0) {
            std::string w = pieces[i / 2];
            const bool leading = !w.empty() && w.front() == ' ';
            const bool trailing = !w.empty() && w.back() == ' ';
            while (!w.empty() && w.front() == ' ') w.erase(0, 1);
            while (!w.empty() && w.back() == ' ') w.pop_back();
            t->setText(w);
            if (i > 0) x += ahead * (leading ? 4 : 1);
            t->setPosition(x, 300);
            if (!w.empty()) x += ahead * t->width();
            spaceBefore = trailing || (w.empty() && leading);
        } else {
            x += ahead * (i == 1 && pieces[0].empty() ? 0 : spaceBefore ? 4 : 1);
            t->setPosition(x, 300);
            x += ahead * t->width();
        }
    }
}

void ProgressScene::showGoals() {
    goals_->setVisible(!player_.empty());
    if (player_.empty()) return;
    auto goals = store_.goals(player_);
    size_t met = 0;
    for (const auto& goal : goals) met += goalProgress(store_, goal).metAt ? 1 : 0;
    // TRANSLATORS: under the child's name on the progress screen; a tap opens their goals.
    goals_->setText(
        goals.empty()
            ? std::string(tr("Goals: none set"))
            : fill(trn("Goals: {met} of {n} met", "Goals: {met} of {n} met", goals.size()),
                   {{"met", std::to_string(met)}, {"n", std::to_string(goals.size())}}));
}

void ProgressScene::onPathMarkTapped(bool up) {
    if (player_.empty()) return;
    ChildPath p = loadChildPath(store_, player_);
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
    saveChildPath(store_, player_, p);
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
        Alert::show(rt(), "Quorvel", tr("There is no player to report on yet."), {tr("OK")});
        return;
    }
    const std::string who = player_;
    // TRANSLATORS: a dialog's title and text; {name} is a child's name in quotation marks.
    Alert::show(rt(), tr("Save a report"),
                fill(tr("A PDF to print and a CSV for a spreadsheet, of the plays of {name} or of "
                        "every player."),
                     {{"name", quotedName(who)}}),
                // TRANSLATORS: the report dialog's three buttons, about 12 letters each.
                {tr("This child"), tr("Everyone"), tr("Cancel")}, [this, who](int button) {
                    if (button == 2) return;
                    ReportOrder order;
                    order.player = button == 0 ? who : std::string();
                    Alert::show(rt(), tr("Save a report"),
                                tr("Which plays: those of the last 4 weeks, as on this screen, or "
                                   "every play recorded?"),
                                // TRANSLATORS: the report dialog's three buttons, about 12
                                // letters each.
                                {tr("4 weeks"), tr("Every play"), tr("Cancel")},
                                [this, order](int b) {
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
        Alert::show(rt(), "Quorvel", tr("Worksheets follow a child's path: add a player first."),
                    {tr("OK")});
        return;
    }
    const std::string who = player_;
    // TRANSLATORS: {name} is a child's name in quotation marks.
    Alert::show(rt(), tr("Worksheets"),
                fill(tr("The next ten puzzles on the path of {name}, each beside an empty grid to "
                        "copy with a pencil, with an answer key. Which paper?"),
                     {{"name", quotedName(who)}}),
                // TRANSLATORS: paper sizes: A4, and the American Letter.
                {tr("A4"), tr("Letter"), tr("Cancel")}, [this, who](int button) {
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
        // TRANSLATORS: {why} is one of the reasons below, starting in lower case.
        Alert::show(rt(), "Quorvel", fill(tr("Nothing was saved: {why}."), {{"why", why}}),
                    {tr("OK")});
    };
    if (store_.inMemory() || g_.files.documentsDir.empty())
        return refuse(tr("this session's plays are not kept in a save file"));
    const std::string folder = reportFolder.empty() ? userDocumentsFolder() : reportFolder;
    if (folder.empty()) return refuse(tr("there is no documents folder"));
    const std::string day = localDay(g_.wallClockMs ? g_.wallClockMs() : 0);
    auto files = reportFiles(order, folder, day);
    if (files.empty()) return refuse(tr("the documents folder holds too many reports of this day"));
    // The report reads the save file: what the game still keeps for it goes in first, and
    // while anything stays kept the report would be short of it, so none is made.
    store_.retryKeptWrites(true);
    if (store_.hasKeptWrites() || store_.waitingForFile())
        return refuse(
            tr("the save is busy (another program is using it), and the latest plays "
               "are not in it yet; try again in a moment"));
    const std::string save = Files::join(g_.files.documentsDir, GameStore::kFileName);
    std::string why;
    if (!job_.start(reportProgram.empty() ? reportProgramBeside() : reportProgram,
                    reportArguments(order, save, files), why, g_.language))
        return refuse(why);
    // What is said once the files are there, a whole sentence for each kind of order.
    const bool sheets = order.what == ReportOrder::What::Worksheets, all = order.from.empty();
    // TRANSLATORS: said when a report or worksheets are saved; {name} is a child's name in
    // quotation marks, {files} the file's place or, for a report, its two files' places one
    // under the other.
    const char* said =
        sheets ? tr("The worksheets of {name} is saved as\n{files}")
        : order.player.empty()
            ? (all ? tr("The report of every player (every play) is saved as\n{files}")
                   : tr("The report of every player (the last 4 weeks) is saved "
                        "as\n{files}"))
        : all ? tr("The report of {name} (every play) is saved as\n{files}")
              : tr("The report of {name} (the last 4 weeks) is saved as\n{files}");
    after(100, [this, files, what = std::string(said), who = quotedName(order.player)] {
        pollReport(files, what, who);
    });
}

void ProgressScene::pollReport(const std::vector<std::string>& files, const std::string& what,
                               const std::string& who) {
    auto ended = job_.poll();
    if (!ended) {
        after(100, [this, files, what, who] { pollReport(files, what, who); });
        return;
    }
    if (!ended->empty()) {
        Alert::show(rt(), "Quorvel", fill(tr("Nothing was saved: {why}."), {{"why", *ended}}),
                    {tr("OK")});
        return;
    }
    std::string where;
    // TRANSLATORS: between a report's two files' places, each on a line of its own.
    for (const auto& f : files) where += (where.empty() ? "" : tr("\nand\n")) + f;
    std::cout << "saved " << (files.size() > 1 ? files[0] + " and " + files[1] : files[0])
              << std::endl;
    // TRANSLATORS: the title of the dialog saying where a report was saved.
    Alert::show(rt(), tr("Saved"), fill(what, {{"name", who}, {"files", where}}), {tr("OK")});
}

std::shared_ptr<TextObj> ProgressScene::label(Group& g, const std::string& s, float x, float y,
                                              float size, bool bold, float anchorX) {
    // Placed on a left-to-right board: mirrored, a text's start is its right edge.
    auto t = rt().newText(g, s, onBoard(x), y, bold ? Font::bold() : Font::regular(), size);
    t->setAnchor(rightToLeft() ? 1 - anchorX : anchorX, 0.5f);
    t->setColor(kInk);
    return t;
}

void ProgressScene::showPlayer(size_t index) {
    index_ = index;
    player_ = players_.empty() ? std::string() : players_[index];
    name_->setText(players_.empty() ? tr("No players yet")
                                    : ellipsize(rt().text(), Font::bold(), 15, player_, 200));
    std::vector<std::string> kinds;
    for (const auto& k : g_.kinds) kinds.push_back(k.label);
    const auto plays = player_.empty() ? std::vector<PlayRecord>{} : store_.plays(player_);
    summary_ = summarize(plays, kinds, g_.wallClockMs ? g_.wallClockMs() : 0);
    for (size_t i = 0; i < g_.kinds.size(); ++i) summary_.kinds[i].puzzles = g_.kinds[i].puzzles;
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
    // TRANSLATORS: the Puzzles page's heading, and over its column of times (about 12 letters).
    label(g, tr("Puzzles done"), kLeft, kTop, 13, true);
    label(g, tr("median time"), 330, kTop + 1, 11, false, 1)->setColor(kMuted);
    float y = kTop + 19;
    const float pitch = rowPitch(summary_.kinds.size());
    // A longer kind's name (another language's) moves the bars and counts on.
    const float shift = std::max(0.f, kindsWidth(Font::regular(), 12) + kLeft + 6 - 118);
    for (const auto& k : summary_.kinds) {
        label(g, trc("puzzle kind", k.kind.c_str()), kLeft, y, 12);
        const float x0 = 118 + shift, w = 84, bh = 12;
        const float f = static_cast<float>(k.completed) / static_cast<float>(k.puzzles);
        // The done part and the rest side by side with square ends, never one over the
        // other: rounded ends, and an edge drawn over another, leave faint seams in the bar
        // on a big screen.
        const float done = k.completed > 0 ? std::max(3.f, w * f) : 0;
        if (done > 0) box(g, x0, y - bh / 2, done, bh, kDone);
        if (done < w) box(g, x0 + done, y - bh / 2, w - done, bh, kTrack);
        label(g, std::to_string(k.completed) + "/" + std::to_string(k.puzzles), 210 + shift, y, 12);
        label(g, k.medianSeconds ? durationText(*k.medianSeconds) : "-", 330, y, 12, false, 1);
        if (k.medianDrawingSeconds)
            // TRANSLATORS: the median time spent drawing, after the whole time; {time} is
            // such as "1:05". About 14 letters of room.
            label(g, fill(tr("drawing {time}"), {{"time", durationText(*k.medianDrawingSeconds)}}),
                  kRight, y, 11, false, 1)
                ->setColor(kMuted);
        y += pitch;
    }
    playsLine(g, kBottom);
    // TRANSLATORS: a note at the foot of the Puzzles page, beside the count of plays.
    label(g, tr("Time: from the puzzle's appearing, study time included."), kLeft, kBottom, 11)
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

float ProgressScene::kindsWidth(const Font& font, float size) {
    float widest = 0;
    for (const auto& k : summary_.kinds)
        widest =
            std::max(widest, rt().text().measure(font, size, trc("puzzle kind", k.kind.c_str())).w);
    return widest;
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
    label(g, tr("Mistakes"), kLeft, kTop, 13, true);
    // TRANSLATORS: beside the Mistakes page's heading: each kind's most frequent mistake.
    label(g, tr("the most frequent, of every play"), kRight, kTop + 1, 11, false, 1)
        ->setColor(kMuted);
    float y = kTop + 19;
    const float pitch = rowPitch(summary_.kinds.size());
    // The mistakes start past the longest kind's name.
    const float at = std::max(116.f, kLeft + kindsWidth(Font::bold(), 11) + 8);
    for (size_t i = 0; i < summary_.kinds.size(); ++i) {
        const auto& k = summary_.kinds[i];
        auto said = mistakeSentences(k.mistakes);
        std::string what =
            said.empty() ? (k.mistakePlays > 0 ? tr("no wrong lines") : "-") : said[0];
        label(g, trc("puzzle kind", k.kind.c_str()), kLeft, y, 11, true);
        label(g, ellipsize(rt().text(), Font::regular(), 11, what, kRight - at), at, y, 11);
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
    label(g, tr("Tap a kind for all of its mistakes."), kLeft, kBottom, 11)->setColor(kMuted);
}

void ProgressScene::drawKindMistakes(Group& g, const KindProgress& k) {
    // TRANSLATORS: a kind's own page of mistakes; {kind} is a puzzle kind such as "Shapes".
    label(g, fill(tr("Mistakes in {kind}"), {{"kind", trc("puzzle kind", k.kind.c_str())}}), kLeft,
          kTop, 13, true);
    // TRANSLATORS: back from one kind's mistakes to every kind's, about 10 letters.
    auto back = label(g, tr("All kinds"), kRight, kTop, 12, true, 1);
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
    // TRANSLATORS: under a kind's mistakes, one line of about 70 letters.
    label(g,
          fill(trn("{n} play counted. A wrong line counts once, as the first kind it fits.",
                   "{n} plays counted. A wrong line counts once, as the first kind it fits.",
                   static_cast<std::uint64_t>(k.mistakePlays)),
               {{"n", std::to_string(k.mistakePlays)}}),
          kLeft, kBottom - 15, 11)
        ->setColor(kMuted);
    label(g, tr("Plays recorded before mistakes were counted are left out."), kLeft, kBottom, 11)
        ->setColor(kMuted);
}

// A column a day for the last four weeks, as high as that day's accuracy, a dot where nothing
// was played; under it a grey strip as high as that day's number of plays, so that a day of one
// play does not look like a day of fifty.
void ProgressScene::drawDays(Group& g) {
    label(g, tr("Accuracy, last 4 weeks"), kLeft, kTop, 13, true);
    int most = 0;
    for (const auto& d : summary_.days) most = std::max(most, d.lines.plays);
    if (most > 0)
        // TRANSLATORS: the key to the grey strip under the chart; {n} is the most plays of a day.
        label(g, fill(tr("grey: plays a day (most {n})"), {{"n", std::to_string(most)}}), kRight,
              kTop + 1, 11, false, 1)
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
    // TRANSLATORS: under the chart's two ends, with a time zone between them.
    label(g, tr("4 weeks ago"), x0, labels, 11)->setColor(kMuted);
    label(g, tr("today"), x0 + step * kDays - 3, labels, 11, false, 1)->setColor(kMuted);
    // Days are the reader's local days; say in which zone.
    label(g, zoneText(g_.wallClockMs ? g_.wallClockMs() : 0), x0 + step * kDays / 2, labels, 11,
          false, 0.5f)
        ->setColor(kMuted);
    auto a = summary_.recent.accuracy();
    // TRANSLATORS: {percent} is such as "85 %", {n} the lines drawn in the 4 weeks.
    label(g,
          a ? fill(trn("{percent} of {n} lines right", "{percent} of {n} lines right",
                       static_cast<std::uint64_t>(summary_.recent.drawn)),
                   {{"percent", percentText(*a)}, {"n", std::to_string(summary_.recent.drawn)}})
            : std::string(tr("No puzzles in these weeks")),
          kLeft, kBottom - 15, 12);
    label(g, tr("Accuracy: correct lines among all lines drawn."), kLeft, kBottom, 11)
        ->setColor(kMuted);
}

// Visual-memory plays of the same weeks, a column per study time.
void ProgressScene::drawMemory(Group& g) {
    label(g, tr("Visual memory, last 4 weeks"), kLeft, kTop, 13, true);
    bool any = false;
    for (const auto& m : summary_.memory) any |= m.lines.drawn > 0;
    if (!any) {
        label(g, tr("No visual-memory plays in these weeks"), kLeft, kTop + 30, 12)
            ->setColor(kMuted);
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
        // TRANSLATORS: a study time in seconds, short, under a column of the Memory page.
        label(g, fill(tr("{n} s"), {{"n", std::to_string(m.seconds)}}), x, base + 10, 11, false,
              0.5f)
            ->setColor(kMuted);
        x += pitch;
    }
    label(g, tr("Correct lines among all drawn, by study time."), kLeft, kBottom, 11)
        ->setColor(kMuted);
}

// How the plays were made: the ways of drawing and the hand, then the seeing options, so that
// a therapist sees how the child does with and without each demand.
void ProgressScene::drawWays(Group& g) {
    label(g, tr("How the plays were made"), kLeft, kTop, 13, true);
    if (ways_.empty()) {
        label(g, tr("No plays recorded yet"), kLeft, kTop + 30, 12)->setColor(kMuted);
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
