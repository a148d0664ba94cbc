#include "tools/report/worksheets.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "platform/files.h"
#include "platform/i18n.h"
#include "puzzle/child_path.h"
#include "puzzle/puzzle_set.h"
#include "store/progress.h"

#ifndef QUORVEL_DATADIR
#define QUORVEL_DATADIR "/usr/local/share/quorvel"
#endif

namespace qv::report {

// ---- Where the puzzles are ----

std::string findPuzzleDir() {
    std::string self(4096, '\0');
    ssize_t n = readlink("/proc/self/exe", self.data(), self.size() - 1);
    std::string base;
    if (n > 0) {
        self.resize(static_cast<size_t>(n));
        base = self.substr(0, self.rfind('/') + 1);
    }
    // The build keeps the game's data in resources/ beside the programs; an install in
    // share/quorvel beside bin/.
    for (const std::string& dir : {base + "resources/puzzles", base + "../share/quorvel/puzzles",
                                   std::string(QUORVEL_DATADIR) + "/puzzles"})
        if (!base.empty() || dir[0] == '/')
            if (Files::exists(Files::join(dir, "kinds.txt"))) return dir;
    return "";
}

std::vector<PuzzleKind> shippedKinds() {
    std::string dir = findPuzzleDir();
    if (dir.empty()) return {};
    auto text = Files::readAll(Files::join(dir, "kinds.txt"));
    if (!text) return {};
    return parseKinds(*text, "kinds.txt").kinds;
}

std::vector<int> parsePuzzleNumbers(const std::string& text) {
    std::vector<int> out;
    size_t at = 0;
    while (at <= text.size()) {
        size_t comma = text.find(',', at);
        std::string part =
            text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        size_t dash = part.find('-');
        auto lo = parseWholeNumber(part.substr(0, dash), 2);
        auto hi = dash == std::string::npos ? lo : parseWholeNumber(part.substr(dash + 1), 2);
        if (!lo || !hi || *lo < 1 || *hi > kPuzzlesPerKind || *lo > *hi) return {};
        for (int i = *lo; i <= *hi; ++i)
            if (std::find(out.begin(), out.end(), i) == out.end()) out.push_back(i);
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return out;
}

// ---- The pages ----
namespace {

constexpr double kPt = 72 / 25.4;  // points per millimetre
constexpr double kMargin = 12;     // mm
struct Rgb {
    double r, g, b;
};
const Rgb kInk{0.114, 0.208, 0.341}, kMuted{0.45, 0.47, 0.52}, kLine{0.12, 0.32, 0.78},
    kDot{0, 0, 0}, kBoxEdge{0.62, 0.62, 0.62}, kRule{0.7, 0.7, 0.7};

// Landscape, so two grids of a good size sit side by side.
void pageSize(Paper p, double& w, double& h) {  // mm
    w = p == Paper::A4 ? 297 : 279.4;
    h = p == Paper::A4 ? 210 : 215.9;
}

class Sheet {
  public:
    explicit Sheet(cairo_t* cr) : cr_(cr), layout_(pango_cairo_create_layout(cr)) {
        cairo_save(cr_);
        cairo_scale(cr_, kPt, kPt);  // draw in millimetres
    }
    ~Sheet() {
        cairo_restore(cr_);
        g_object_unref(layout_);
    }
    Sheet(const Sheet&) = delete;
    Sheet& operator=(const Sheet&) = delete;

    // Text with its top at y; align 0 puts its left end at x, 0.5 its middle, 1 its right end.
    // Returns its width in mm.
    // A text wider than maxMm is set smaller to fit, whole.
    double text(const std::string& s, double x, double y, double points, bool bold = false,
                Rgb c = kInk, double align = 0, double maxMm = 0) {
        double tw = measure(s, points, bold);
        if (maxMm > 0 && tw > maxMm) tw = measure(s, points * maxMm / tw * 0.98, bold);
        cairo_save(cr_);
        cairo_set_source_rgb(cr_, c.r, c.g, c.b);
        cairo_move_to(cr_, x - tw * align, y);
        cairo_scale(cr_, 1 / kPt, 1 / kPt);  // the layout is measured in points
        pango_cairo_show_layout(cr_, layout_);
        cairo_restore(cr_);
        return tw;
    }
    // Set s in the layout at that size; its width in mm.
    double measure(const std::string& s, double points, bool bold) {
        PangoFontDescription* f = pango_font_description_from_string(
            (std::string("Liberation Sans") + (bold ? " Bold " : " ") + std::to_string(points))
                .c_str());
        pango_layout_set_font_description(layout_, f);
        pango_font_description_free(f);
        pango_layout_set_text(layout_, s.c_str(), static_cast<int>(s.size()));
        int w = 0, h = 0;
        pango_layout_get_size(layout_, &w, &h);
        return static_cast<double>(w) / PANGO_SCALE / kPt;
    }
    void line(double x0, double y0, double x1, double y1, double width, Rgb c) {
        cairo_set_source_rgb(cr_, c.r, c.g, c.b);
        cairo_set_line_width(cr_, width);
        cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
        cairo_move_to(cr_, x0, y0);
        cairo_line_to(cr_, x1, y1);
        cairo_stroke(cr_);
    }
    void frame(double x, double y, double w, double h, double width, Rgb c) {
        cairo_set_source_rgb(cr_, c.r, c.g, c.b);
        cairo_set_line_width(cr_, width);
        cairo_rectangle(cr_, x, y, w, h);
        cairo_stroke(cr_);
    }
    // A kind's grid with its left top corner at (x, y), gridMm across the outer edges of its
    // dots; the pattern's lines when a puzzle is given.
    void grid(const PuzzleKind& k, double x, double y, double gridMm, double dotMm,
              const Puzzle* pattern) {
        const int n = k.pointsPerRow;
        const double step = (gridMm - dotMm) / (n - 1);
        auto centre = [&](int p, double& cx, double& cy) {
            cx = x + dotMm / 2 + step * ((p - 1) % n);
            cy = y + dotMm / 2 + step * ((p - 1) / n);
        };
        double ax, ay, bx, by;
        if (k.style == Style::Boxes)
            for (const auto& s : k.boxedDesign) {
                centre(s.a, ax, ay), centre(s.b, bx, by);
                line(ax, ay, bx, by, dotMm / 15, kBoxEdge);
            }
        if (pattern != nullptr)
            for (const auto& s : *pattern) {
                centre(s.a, ax, ay), centre(s.b, bx, by);
                line(ax, ay, bx, by, dotMm / 3, kLine);
            }
        // The dots last, over the lines, each a target for the pencil.
        cairo_set_source_rgb(cr_, kDot.r, kDot.g, kDot.b);
        for (int p = 1; p <= n * n; ++p) {
            centre(p, ax, ay);
            cairo_new_sub_path(cr_);
            cairo_arc(cr_, ax, ay, dotMm / 2, 0, 2 * M_PI);
        }
        cairo_fill(cr_);
    }

  private:
    cairo_t* cr_;
    PangoLayout* layout_;
};

std::string title(const SheetPuzzle& p) {
    // TRANSLATORS: a worksheet's puzzle, as "DOT 3x3, puzzle 7".
    return fill(tr("{kind}, puzzle {n}"), {{"kind", trc("puzzle kind", p.kind->label.c_str())},
                                           {"n", std::to_string(p.number)}});
}

// "Quorvel worksheet, made 2026-03-01, page 3 of 11", at the foot of every page.
std::string foot(const std::string& madeOn, int page, int pages) {
    return fill(
        tr("Quorvel worksheet, made {day}, page {page} of {pages}"),
        {{"day", madeOn}, {"page", std::to_string(page)}, {"pages", std::to_string(pages)}});
}

struct Layout {
    double w, h;          // page, mm
    double gridTop = 36;  // mm
    int pages = 0;        // in all, for "page 3 of 11"
};

// The name, the date to fill in and the puzzle along the top; the page number at the foot.
void furniture(Sheet& s, const WorksheetInput& in, const Layout& l, const std::string& what,
               int page) {
    double y = kMargin;
    if (in.player.empty()) {
        // TRANSLATORS: on a worksheet, before a line to write the child's name on.
        double tw = s.text(tr("Name"), kMargin, y, 13, true);
        s.line(kMargin + tw + 2, y + 5.5, kMargin + 80, y + 5.5, 0.3, kRule);
    } else {
        // A long name shrinks rather than run into the puzzle's title.
        s.text(in.player, kMargin, y, 15, true, kInk, 0, l.w / 2 - 45 - kMargin);
    }
    s.text(what, l.w / 2, y, 13, true, kInk, 0.5);
    // TRANSLATORS: on a worksheet, before a short line to write the day on.
    double tw = s.text(tr("Date"), l.w - kMargin - 58, y, 13, true);
    s.line(l.w - kMargin - 58 + tw + 2, y + 5.5, l.w - kMargin, y + 5.5, 0.3, kRule);
    s.text(foot(in.madeOn, page, l.pages), l.w / 2, l.h - kMargin - 3, 7.5, false, kMuted, 0.5);
}

void notesBox(Sheet& s, const Layout& l) {
    const double top = l.gridTop + kSheetGridMm + 10, bottom = l.h - kMargin - 6;
    s.frame(kMargin, top, l.w - 2 * kMargin, bottom - top, 0.35, kRule);
    s.text(tr("Notes"), kMargin + 2.5, top + 2, 9, false, kMuted);
}

// The answer key: every puzzle printed, small, with its name, as many pages as it takes.
constexpr int kKeyColumns = 5, kKeyRows = 3;
int keyPages(size_t puzzles) {
    return static_cast<int>((puzzles + kKeyColumns * kKeyRows - 1) / (kKeyColumns * kKeyRows));
}

void keyPage(Sheet& s, const WorksheetInput& in, const Layout& l, size_t from, int page) {
    s.text(in.player.empty() ? std::string(tr("Answer key"))
                             : fill(tr("Answer key: {name}"), {{"name", in.player}}),
           kMargin, kMargin, 15, true);
    s.text(foot(in.madeOn, page, l.pages), l.w / 2, l.h - kMargin - 3, 7.5, false, kMuted, 0.5);
    const double top = kMargin + 12, cellW = (l.w - 2 * kMargin) / kKeyColumns,
                 cellH = (l.h - top - kMargin - 6) / kKeyRows, g = 36;
    for (size_t i = from; i < in.puzzles.size() && i < from + kKeyColumns * kKeyRows; ++i) {
        const size_t at = i - from;
        const double cx = kMargin + cellW * (static_cast<double>(at % kKeyColumns) + 0.5),
                     cy = top + cellH * static_cast<double>(at / kKeyColumns);
        const SheetPuzzle& p = in.puzzles[i];
        s.grid(*p.kind, cx - g / 2, cy + 4, g, 2.5, &p.kind->puzzle(p.number));
        s.text(title(p), cx, cy + 4 + g + 3, 9.5, false, kInk, 0.5);
    }
}

}  // namespace

bool writeWorksheets(const WorksheetInput& in, const std::string& path, std::string& error) {
    Layout l;
    pageSize(in.paper, l.w, l.h);
    const size_t n = in.puzzles.size();
    l.pages = static_cast<int>(n) * (in.memory ? 2 : 1) + keyPages(n);
    cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), l.w * kPt, l.h * kPt);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        error = cairo_status_to_string(cairo_surface_status(surface));
        cairo_surface_destroy(surface);
        return false;
    }
    cairo_pdf_surface_set_metadata(
        surface, CAIRO_PDF_METADATA_TITLE,
        (in.player.empty() ? std::string(tr("Quorvel worksheets"))
                           : fill(tr("Quorvel worksheets: {name}"), {{"name", in.player}}))
            .c_str());
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "quorvel-report");
    cairo_t* cr = cairo_create(surface);
    int page = 0;
    auto next = [&] {
        if (page++ > 0) cairo_show_page(cr);
    };
    const double G = kSheetGridMm, D = kSheetDotMm;
    for (const SheetPuzzle& p : in.puzzles) {
        const Puzzle& pattern = p.kind->puzzle(p.number);
        if (!in.memory) {
            next();
            Sheet s(cr);
            furniture(s, in, l, title(p), page);
            // The two grids side by side, each centred in its half with room between.
            const double left = l.w / 4 + 4 - G / 2, right = l.w * 3 / 4 - 4 - G / 2;
            // TRANSLATORS: above the pattern and above the empty grid of a worksheet.
            s.text(tr("Look at this"), left + G / 2, l.gridTop - 14, 12, false, kMuted, 0.5);
            s.text(tr("Draw it here"), right + G / 2, l.gridTop - 14, 12, false, kMuted, 0.5);
            // A light frame round each, so the two read as two grids and not one wide one.
            s.frame(left - 6, l.gridTop - 6, G + 12, G + 12, 0.35, kRule);
            s.frame(right - 6, l.gridTop - 6, G + 12, G + 12, 0.35, kRule);
            s.grid(*p.kind, left, l.gridTop, G, D, &pattern);
            s.grid(*p.kind, right, l.gridTop, G, D, nullptr);
            notesBox(s, l);
        } else {
            // Visual memory: the pattern alone, then, over the page, the grid alone.
            for (int side = 0; side < 2; ++side) {
                next();
                Sheet s(cr);
                // TRANSLATORS: a visual-memory worksheet's two pages: {puzzle} is as "DOT 3x3,
                // puzzle 7".
                furniture(s, in, l,
                          fill(side == 0 ? tr("{puzzle}, look") : tr("{puzzle}, draw"),
                               {{"puzzle", title(p)}}),
                          page);
                s.text(side == 0 ? tr("Look carefully, then turn the page")
                                 : tr("Draw what you saw, without turning back"),
                       l.w / 2, l.gridTop - 14, 12, false, kMuted, 0.5);
                s.grid(*p.kind, (l.w - G) / 2, l.gridTop, G, D, side == 0 ? &pattern : nullptr);
                if (side == 1) notesBox(s, l);
            }
        }
    }
    for (size_t from = 0; from < n; from += kKeyColumns * kKeyRows) {
        next();
        Sheet s(cr);
        keyPage(s, in, l, from, page);
    }
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    if (!ok) error = cairo_status_to_string(cairo_surface_status(surface));
    cairo_surface_destroy(surface);
    return ok;
}

// ---- The command line ----
namespace {

int fail(const std::string& why) {
    std::cerr << "quorvel-report: " << why << "\n";
    return 2;
}

bool sameLabel(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

int runWorksheets(const std::vector<std::string>& args) {
    std::string pdf, numbers = "1-10", paper = "a4", db;
    bool numbersGiven = false;
    std::vector<std::string> kindLabels;
    WorksheetInput in;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        bool missing = false;
        auto value = [&](std::string& into) {
            // Only a name may look like an option; anything else so written was forgotten.
            if (i + 1 >= args.size() || (a != "--player" && args[i + 1].rfind("--", 0) == 0))
                return !(missing = true);
            into = args[++i];
            return true;
        };
        std::string kind;
        bool ok = a == "--worksheets" ? true
                  : a == "--memory"   ? (in.memory = true)
                  : a == "--player"   ? value(in.player)
                  : a == "--pdf"      ? value(pdf)
                  : a == "--puzzles"  ? (numbersGiven = true, value(numbers))
                  : a == "--db"       ? value(db)
                  : a == "--paper"    ? value(paper)
                  : a == "--kind"     ? value(kind)
                                      : false;
        // TRANSLATORS: the worksheets' refusals, one line on the console each.
        if (missing) return fail(fill(tr("'{option}' needs a value; see --help"), {{"option", a}}));
        if (!ok)
            return fail(fill(tr("'{option}' is not understood with --worksheets; see --help"),
                             {{"option", a}}));
        if (a == "--kind") kindLabels.push_back(kind);
    }
    if (pdf.empty()) return fail(tr("--worksheets needs --pdf FILE to write"));
    if (sameLabel(paper, "a4"))
        in.paper = Paper::A4;
    else if (sameLabel(paper, "letter"))
        in.paper = Paper::Letter;
    else
        return fail(fill(tr("--paper takes a4 or letter, not '{paper}'"), {{"paper", paper}}));
    auto badNumbers = [&](int count) {
        // TRANSLATORS: {count} is how many puzzles the kind has.
        return fail(fill(tr("--puzzles takes numbers from 1 to {count} such as 1-10 or "
                            "3,7,12-15, not '{numbers}'"),
                         {{"count", std::to_string(count)}, {"numbers", numbers}}));
    };
    std::vector<int> chosen = parsePuzzleNumbers(numbers);
    if (chosen.empty()) return badNumbers(kPuzzlesPerKind);
    // Without --kind the practice path chooses, for a named player: it needs whose path.
    if (kindLabels.empty() && in.player.empty())
        return fail(
            tr("--worksheets needs --kind LABEL to choose the puzzles (DOT 3x3 and so on), "
               "or --player NAME for the child's next puzzles on the path"));
    if (kindLabels.empty() && numbersGiven)
        return fail(tr("--puzzles chooses among a kind's puzzles: give --kind LABEL with it"));

    std::string dir = findPuzzleDir();
    if (dir.empty()) return fail(tr("cannot find the game's puzzles beside this program"));
    std::vector<PuzzleKind> kinds = makeKinds(Files::join(dir, "kinds.txt"));
    if (kinds.empty())
        return fail(fill(tr("{file}: cannot be read"), {{"file", dir + "/kinds.txt"}}));
    loadPuzzleSets(kinds, dir);
    for (const auto& label : kindLabels) {
        auto k = std::find_if(kinds.begin(), kinds.end(),
                              [&](const PuzzleKind& x) { return sameLabel(x.label, label); });
        if (k == kinds.end()) {
            std::string all;
            for (const auto& x : kinds) all += (all.empty() ? "" : ", ") + x.label;
            return fail(fill(tr("no puzzle kind \"{kind}\"; the kinds are {kinds}"),
                             {{"kind", label}, {"kinds", all}}));
        }
        if (!k->playable()) return fail(k->label + ": its puzzle set cannot be read");
        // A kind of fewer puzzles than the numbers allow refuses those past its last, unless
        // they are the first ten given by default.
        if (*std::max_element(chosen.begin(), chosen.end()) > k->puzzles && numbersGiven)
            return badNumbers(k->puzzles);
        for (int n : chosen)
            if (n <= k->puzzles) in.puzzles.push_back({&*k, n});
    }
    if (kindLabels.empty()) {
        std::string home = Files::dataHome(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
        if (db.empty())
            db = Files::join(Files::join(home.empty() ? "." : home, "quorvel"),
                             GameStore::kFileName);
        // The save is only read; the worksheets never go over it or a file kept beside it.
        std::error_code ec;
        std::string
            save = std::filesystem::weakly_canonical(std::filesystem::absolute(db), ec).string(),
            out = std::filesystem::weakly_canonical(std::filesystem::absolute(pdf), ec).string();
        if (out.rfind(save, 0) == 0)
            return fail(fill(tr("--pdf {file} is the save or a file the game keeps beside it"),
                             {{"file", pdf}}));
        GameStore store;
        if (std::string problem = store.openReadOnly(db); !problem.empty())
            return fail(db + ": " + problem);
        auto names = store.listPlayers();
        if (std::find(names.begin(), names.end(), in.player) == names.end())
            return fail(fill(tr("no player named \"{name}\" in {save}"),
                             {{"name", in.player}, {"save", db}}));
        for (const auto& r : pathSheets(kinds, store.plays(in.player),
                                        loadChildPath(store, in.player), kPathSheets))
            in.puzzles.push_back({&kinds[static_cast<size_t>(r.kind)], r.number});
        if (in.puzzles.empty()) return fail(tr("the game's puzzle sets cannot be read"));
    }
    std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    in.madeOn = utcDay(now);

    // Under a temporary name and renamed, so that a failed write leaves nothing.
    std::string error, tmp = pdf + ".part";
    if (!writeWorksheets(in, tmp, error) || std::rename(tmp.c_str(), pdf.c_str()) != 0) {
        std::remove(tmp.c_str());
        return fail(fill(tr("{file}: cannot write ({error})"),
                         {{"file", pdf}, {"error", error.empty() ? std::strerror(errno) : error}}));
    }
    return 0;
}

const char* worksheetsUsage() {
    // TRANSLATORS: the worksheets' part of quorvel-report --help: keep the options and the
    // layout, as in the report's part above it.
    return tr(
        "\n"
        "usage: quorvel-report --worksheets --kind LABEL --pdf FILE [--puzzles LIST]\n"
        "                      [--player NAME] [--paper a4|letter] [--memory]\n"
        "       quorvel-report --worksheets --player NAME --pdf FILE [--db PATH] ...\n"
        "\n"
        "Prints puzzles of the game as worksheets to copy with a pencil: on each page the\n"
        "pattern and an empty grid of the same size side by side (grids 100 mm wide, dots\n"
        "6 mm across), the child's name, a line for the date and a box for notes; an answer\n"
        "key at the end. Landscape pages.\n"
        "\n"
        "  --kind LABEL    the puzzle kind, as on the game's puzzle select (\"DOT 3x3\");\n"
        "                  given twice or more, the kinds one after the other\n"
        "  --puzzles LIST  which of its 40 puzzles: 1-10 (the default), 7, 3,7,12-15\n"
        "  --player NAME   the name printed on every page; without it a line to write it on.\n"
        "                  Without --kind: the child's next 10 puzzles on the practice path,\n"
        "                  as Next on the game's menu would open them, from the save\n"
        "  --db PATH       the save the path reads (only read); by default the game's own\n"
        "  --paper SIZE    a4 (the default) or letter\n"
        "  --memory        for visual memory: the pattern on one page, the empty grid on the\n"
        "                  next, to be drawn without looking back\n"
        "  --pdf FILE      where to write the worksheets\n");
}

}  // namespace qv::report
