#include "tools/report/report.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <vector>

#include "platform/files.h"
#include "puzzle/puzzle_kind.h"  // the puzzles a kind has, nothing of the game itself
#include "tools/report/worksheets.h"

namespace qv::report {

std::string csvField(const std::string& s) {
    if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
    std::string out = "\"";
    for (char c : s) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

namespace {
std::string decimal(double v, int places) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", places, v);
    return buf;
}
}  // namespace

std::string csv(const std::vector<PlayRecord>& plays) {
    std::string out = std::string(kCsvHeader) + "\r\n";
    for (const auto& p : plays) {
        out += csvField(p.player) + "," + csvField(p.kind) + "," + std::to_string(p.puzzle) + "," +
               csvField(p.started) + "," + decimal(p.seconds, 1) + "," +
               std::to_string(p.correctLines) + "," + std::to_string(p.wrongLines) + "," +
               std::to_string(p.memorySeconds) + "," + (p.outline ? "1" : "0") + "," +
               csvField(p.result) + "\r\n";
    }
    return out;
}

// ---- The PDF ----
namespace {

constexpr double kPageW = 595.28, kPageH = 841.89, kMargin = 48;  // A4 in points
struct Rgb {
    double r, g, b;
};
const Rgb kInk{0.114, 0.208, 0.341}, kMuted{0.45, 0.47, 0.52}, kTrack{0.9, 0.88, 0.83},
    kDone{0.36, 0.77, 0.42}, kDay{0.23, 0.53, 1.0}, kMemory{0.95, 0.55, 0.15};

class Page {
  public:
    explicit Page(cairo_t* cr) : cr_(cr), layout_(pango_cairo_create_layout(cr)) {}
    ~Page() {
        if (tableFont_ != nullptr) g_object_unref(tableFont_);
        g_object_unref(layout_);
    }
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    // Text at (x, y) (its top left), in the report's face; returns its height.
    double text(const std::string& s, double x, double y, double size, bool bold = false,
                Rgb c = kInk, double alignRightAt = -1) {
        PangoFontDescription* f = pango_font_description_from_string(
            (std::string("Liberation Sans") + (bold ? " Bold " : " ") + decimal(size, 1)).c_str());
        pango_layout_set_font_description(layout_, f);
        pango_font_description_free(f);
        pango_layout_set_text(layout_, s.c_str(), static_cast<int>(s.size()));
        int w = 0, h = 0;
        pango_layout_get_size(layout_, &w, &h);
        double tw = static_cast<double>(w) / PANGO_SCALE;
        cairo_set_source_rgb(cr_, c.r, c.g, c.b);
        cairo_move_to(cr_, alignRightAt >= 0 ? alignRightAt - tw : x, y);
        pango_cairo_show_layout(cr_, layout_);
        return static_cast<double>(h) / PANGO_SCALE;
    }
    // Lines of tab-separated cells, the cells at the given offsets from x, pitch apart. The table
    // can run to thousands of rows, so its plain text is set straight from the font's glyphs in
    // one call a page, without shaping each cell.
    void rows(const std::string& s, double x, double y, double size, double pitch,
              const double* stops, size_t n) {
        cairo_scaled_font_t* sf = tableFont(size);
        if (sf == nullptr) return;
        cairo_font_extents_t fe;
        cairo_scaled_font_extents(sf, &fe);
        glyphs_.clear();
        double lineY = y + fe.ascent;
        size_t col = 0, at = 0;
        for (size_t i = 0; i <= s.size(); ++i) {
            if (i < s.size() && s[i] != '\t' && s[i] != '\n') continue;
            if (i > at) {
                cairo_glyph_t* g = nullptr;
                int count = 0;
                if (cairo_scaled_font_text_to_glyphs(sf, x + stops[std::min(col, n - 1)], lineY,
                                                     s.data() + at, static_cast<int>(i - at), &g,
                                                     &count, nullptr, nullptr,
                                                     nullptr) == CAIRO_STATUS_SUCCESS)
                    glyphs_.insert(glyphs_.end(), g, g + count);
                cairo_glyph_free(g);
            }
            if (i < s.size() && s[i] == '\n') {
                col = 0;
                lineY += pitch;
            } else {
                ++col;
            }
            at = i + 1;
        }
        cairo_set_scaled_font(cr_, sf);
        cairo_set_source_rgb(cr_, kInk.r, kInk.g, kInk.b);
        cairo_show_glyphs(cr_, glyphs_.data(), static_cast<int>(glyphs_.size()));
    }
    // The report's face as Pango draws it, as a cairo font.
    cairo_scaled_font_t* tableFont(double size) {
        PangoFontDescription* f =
            pango_font_description_from_string(("Liberation Sans " + decimal(size, 1)).c_str());
        PangoFont* font = pango_context_load_font(pango_layout_get_context(layout_), f);
        pango_font_description_free(f);
        if (font == nullptr) return nullptr;
        if (tableFont_ != nullptr) g_object_unref(tableFont_);
        tableFont_ = font;
        return pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font));
    }
    void box(double x, double y, double w, double h, Rgb c, double radius = 0) {
        cairo_set_source_rgb(cr_, c.r, c.g, c.b);
        if (radius <= 0 || w < 2 * radius || h < 2 * radius) {
            cairo_rectangle(cr_, x, y, w, h);
        } else {
            cairo_new_sub_path(cr_);
            cairo_arc(cr_, x + w - radius, y + radius, radius, -M_PI / 2, 0);
            cairo_arc(cr_, x + w - radius, y + h - radius, radius, 0, M_PI / 2);
            cairo_arc(cr_, x + radius, y + h - radius, radius, M_PI / 2, M_PI);
            cairo_arc(cr_, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
            cairo_close_path(cr_);
        }
        cairo_fill(cr_);
    }
    cairo_t* cr() { return cr_; }

  private:
    cairo_t* cr_;
    PangoLayout* layout_;
    PangoFont* tableFont_ = nullptr;
    std::vector<cairo_glyph_t> glyphs_;
};

std::string count(int n, const char* what) {  // "1 play", "3 plays"
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

std::string when(const std::string& iso) {  // "2026-03-01 09:00"
    return iso.size() >= 16 ? iso.substr(0, 10) + " " + iso.substr(11, 5) : iso;
}

void summaryPage(Page& p, const PdfInput& in) {
    const ProgressSummary& s = in.summary;
    double y = kMargin;
    y += p.text("Quorvel progress report", kMargin, y, 20, true) + 6;
    y += p.text(in.player, kMargin, y, 16, true) + 4;
    std::string period = s.first.empty() ? "No plays recorded yet"
                                         : "Plays from " + s.first.substr(0, 10) + " to " +
                                               s.last.substr(0, 10) + " (UTC)";
    y += p.text(period, kMargin, y, 10.5, false, kMuted);
    y += p.text(count(s.plays, "play") + " recorded, " + std::to_string(s.completedPlays) +
                    " completed; report made " + in.madeOn,
                kMargin, y, 10.5, false, kMuted) +
         20;

    // Puzzles completed per kind, with the median time of a completed puzzle.
    y += p.text("Puzzles completed per kind", kMargin, y, 13, true) + 8;
    const double barX = kMargin + 70, barW = 250;
    p.text("of 40", barX + barW + 10, y - 4, 8.5, false, kMuted);
    p.text("median time", 0, y - 4, 8.5, false, kMuted, kPageW - kMargin);
    y += 8;
    for (const auto& k : s.kinds) {
        p.text(k.kind, kMargin, y, 10.5);
        p.box(barX, y + 2, barW, 11, kTrack, 5.5);
        if (k.completed > 0)
            p.box(barX, y + 2, std::max(11.0, barW * k.completed / kPuzzlesPerKind), 11, kDone,
                  5.5);
        p.text(std::to_string(k.completed), barX + barW + 10, y, 10.5, true);
        p.text(k.medianSeconds ? durationText(*k.medianSeconds, false) : "-", 0, y, 10.5, false,
               kInk, kPageW - kMargin);
        y += 21;
    }
    y += 18;

    // Accuracy per day, the last four weeks.
    y += p.text("Accuracy per day, last four weeks", kMargin, y, 13, true) + 2;
    y += p.text("correct lines among all lines drawn, plays without visual memory", kMargin, y, 9,
                false, kMuted) +
         8;
    const double chartX = kMargin + 30, chartW = kPageW - 2 * kMargin - 30, chartH = 120;
    const double top = y, base = y + chartH, step = chartW / kDays;
    for (int pct : {0, 50, 100}) {
        double gy = base - chartH * pct / 100.0;
        p.box(chartX, gy, chartW, 0.6, kTrack);
        p.text(std::to_string(pct) + " %", 0, gy - 6, 8, false, kMuted, chartX - 4);
    }
    for (size_t i = 0; i < s.days.size(); ++i) {
        double x = chartX + step * static_cast<double>(i);
        if (auto a = s.days[i].lines.accuracy()) {
            double h = std::max(1.5, chartH * *a);
            p.box(x + 1.5, base - h, step - 3, h, kDay, 2);
        }
        if (i % 7 == 0 || i + 1 == s.days.size())
            p.text(s.days[i].day.substr(5), x, base + 4, 7.5, false, kMuted);
    }
    (void)top;
    y = base + 18;
    auto r = s.recent.accuracy();
    y += p.text(r ? percentText(*r) + " of " + std::to_string(s.recent.drawn) + " lines right in " +
                        count(s.recent.plays, "play") + " without visual memory"
                  : "No plays without visual memory in these weeks",
                kMargin, y, 10.5) +
         20;

    // Visual memory: accuracy by memory time, the same weeks.
    y += p.text("Visual memory: accuracy by memory time, last four weeks", kMargin, y, 13, true) +
         10;
    const double mBase = y + 90, mH = 80;
    for (size_t i = 0; i < s.memory.size(); ++i) {
        const auto& m = s.memory[i];
        double x = kMargin + 30 + 80 * static_cast<double>(i);
        p.box(x, mBase, 40, 0.6, kTrack);
        if (auto a = m.lines.accuracy()) {
            double h = std::max(1.5, mH * *a);
            p.box(x, mBase - h, 40, h, kMemory, 3);
            p.text(percentText(*a), x, mBase - h - 14, 9, true);
        }
        p.text(std::to_string(m.seconds) + " s", x + 8, mBase + 4, 9, false, kMuted);
        p.text(count(m.lines.plays, "play"), x, mBase + 16, 8, false, kMuted);
    }
}

// The table of every play, as many pages as it takes.
bool playPages(cairo_t* cr, const PdfInput& in) {
    const char* heads[] = {"Started (UTC)", "Kind",   "Puzzle",  "Time",  "Correct",
                           "Wrong",         "Memory", "Outline", "Result"};
    const double cols[] = {0, 95, 160, 205, 260, 308, 350, 400, 450};
    const double rowH = 14.5;
    const int perPage = static_cast<int>((kPageH - 2 * kMargin - 40) / rowH);
    size_t i = 0;
    int page = 0;
    do {
        cairo_show_page(cr);
        Page p(cr);
        double y = kMargin;
        p.text(in.player + ": every play" + (page > 0 ? " (continued)" : ""), kMargin, y, 12, true);
        y += 24;
        for (size_t c = 0; c < std::size(heads); ++c)
            p.text(heads[c], kMargin + cols[c], y, 8.5, true, kMuted);
        y += rowH + 2;
        std::string lines;  // the page's rows in one layout, the cells set by tab stops
        const double top = y;
        for (int n = 0; n < perPage && i < in.plays.size(); ++n, ++i) {
            const PlayRecord& r = in.plays[i];
            if (n % 2 == 1)
                p.box(kMargin - 4, y - 1.5, kPageW - 2 * kMargin + 8, rowH, {0.96, 0.95, 0.92});
            const std::string cells[] = {
                when(r.started),
                r.kind,
                std::to_string(r.puzzle),
                durationText(r.seconds, true),
                std::to_string(r.correctLines),
                std::to_string(r.wrongLines),
                r.memorySeconds > 0 ? std::to_string(r.memorySeconds) + " s" : "-",
                r.outline ? "shown" : "hidden",
                r.result};
            if (n > 0) lines += '\n';
            for (size_t c = 0; c < std::size(cells); ++c) lines += (c ? "\t" : "") + cells[c];
            y += rowH;
        }
        p.rows(lines, kMargin, top, 8.5, rowH, cols, std::size(cols));
        ++page;
        if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) return false;
    } while (i < in.plays.size());
    return true;
}

}  // namespace

bool writePdf(const PdfInput& in, const std::string& path, std::string& error) {
    cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), kPageW, kPageH);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        error = cairo_status_to_string(cairo_surface_status(surface));
        cairo_surface_destroy(surface);
        return false;
    }
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE,
                                   ("Quorvel progress report: " + in.player).c_str());
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "quorvel-report");
    cairo_t* cr = cairo_create(surface);
    {
        Page p(cr);
        summaryPage(p, in);
    }
    bool ok = playPages(cr, in);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    ok = ok && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    if (!ok) error = cairo_status_to_string(cairo_surface_status(surface));
    cairo_surface_destroy(surface);
    return ok;
}

// ---- The command line ----
namespace {

const char* const kUsage =
    "usage: quorvel-report --player NAME [--db PATH] [--pdf FILE] [--csv FILE] [--until DATE]\n"
    "\n"
    "Writes the play history of one player of Quorvel, read from the game's save file.\n"
    "\n"
    "  --player NAME  the player, exactly as named in the game\n"
    "  --db PATH      the save file; by default the game's own\n"
    "                 ($XDG_DATA_HOME/quorvel/dottodot.sqlite, or ~/.local/share/quorvel/...)\n"
    "  --pdf FILE     an A4 report for printing: the player, the period covered, puzzles\n"
    "                 completed per kind, accuracy per day over the last four weeks,\n"
    "                 visual-memory accuracy by memory time, median times, and every play\n"
    "  --csv FILE     every play, one row each, with the columns\n"
    "                 player,kind,puzzle,started,seconds,correct_lines,wrong_lines,\n"
    "                 memory_seconds,outline,result (RFC 4180 quoting; times in UTC)\n"
    "  --until DATE   the last day of the four weeks charted (YYYY-MM-DD); by default today\n"
    "  --help         this text\n"
    "\n"
    "At least one of --pdf and --csv is needed. The save is only read: the report can be made\n"
    "while the game is running, and never changes the file.\n"
    "\n"
    "Exit status: 0 when written; 2, with one line saying why and nothing written, for an\n"
    "unknown player, a file that cannot be read or is not a Quorvel save, or a wrong command.\n";

int fail(const std::string& why) {
    std::cerr << "quorvel-report: " << why << "\n";
    return 2;
}

// Write under a temporary name and rename, so that a failed write leaves nothing.
bool writeFile(const std::string& path, const std::string& bytes, std::string& error) {
    const std::string tmp = path + ".part";
    if (!Files::writeAll(tmp, bytes) || std::rename(tmp.c_str(), path.c_str()) != 0) {
        error = std::strerror(errno);
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

std::int64_t parseDay(const std::string& d) {
    std::tm tm{};
    if (d.size() != 10 || strptime(d.c_str(), "%Y-%m-%d", &tm) == nullptr) return -1;
    return static_cast<std::int64_t>(timegm(&tm)) * 1000 + 12 * 3600 * 1000;  // midday
}

}  // namespace

int run(const std::vector<std::string>& args) {
    std::string player, db, pdf, csvPath, until;
    bool havePlayer = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        }
        auto value = [&](std::string& into) {
            if (i + 1 >= args.size()) return false;
            into = args[++i];
            return true;
        };
        bool ok = a == "--player"  ? (havePlayer = value(player))
                  : a == "--db"    ? value(db)
                  : a == "--pdf"   ? value(pdf)
                  : a == "--csv"   ? value(csvPath)
                  : a == "--until" ? value(until)
                                   : false;
        if (!ok) return fail("'" + a + "' is not understood; see --help");
    }
    if (!havePlayer) return fail("--player NAME is needed; see --help");
    if (pdf.empty() && csvPath.empty())
        return fail("nothing to write: give --pdf FILE or --csv FILE");
    if (db.empty()) {
        std::string home = Files::dataHome(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
        db = Files::join(Files::join(home.empty() ? "." : home, "quorvel"), GameStore::kFileName);
    }
    std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    if (!until.empty() && (now = parseDay(until)) < 0)
        return fail("--until takes a date written YYYY-MM-DD, not '" + until + "'");

    GameStore store;
    if (std::string problem = store.openReadOnly(db); !problem.empty())
        return fail(db + ": " + problem);
    auto names = store.listPlayers();
    if (std::find(names.begin(), names.end(), player) == names.end())
        return fail("no player named \"" + player + "\" in " + db);

    PdfInput in;
    in.player = player;
    in.plays = store.plays(player);
    std::vector<std::string> kinds;
    for (const auto& p : in.plays)
        if (std::find(kinds.begin(), kinds.end(), p.kind) == kinds.end()) kinds.push_back(p.kind);
    // The game's kinds in the order of its puzzle select first, then any other name the
    // history holds.
    std::vector<std::string> ordered = shippedKindLabels();
    if (ordered.empty()) ordered = {"DOT 3x3", "DOT 4x4", "DOT 5x5", "BOX 3x3", "BOX 4x4"};
    for (const auto& k : kinds)
        if (std::find(ordered.begin(), ordered.end(), k) == ordered.end()) ordered.push_back(k);
    in.summary = summarize(in.plays, ordered, now);
    in.madeOn = utcDay(now);

    std::string error;
    if (!csvPath.empty() && !writeFile(csvPath, csv(in.plays), error))
        return fail(csvPath + ": cannot write (" + error + ")");
    if (!pdf.empty()) {
        std::string tmp = pdf + ".part";
        if (!writePdf(in, tmp, error) || std::rename(tmp.c_str(), pdf.c_str()) != 0) {
            std::remove(tmp.c_str());
            if (!csvPath.empty()) std::remove(csvPath.c_str());  // all or nothing
            return fail(pdf + ": cannot write (" + (error.empty() ? std::strerror(errno) : error) +
                        ")");
        }
    }
    return 0;
}

}  // namespace qv::report
