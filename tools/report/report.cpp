#include "tools/report/report.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/files.h"
#include "platform/i18n.h"
#include "puzzle/puzzle_kind.h"  // the puzzles a kind has, nothing of the game itself
#include "store/play_ways.h"
#include "tools/report/worksheets.h"

namespace qv::report {

// ---- The PDF ----
namespace {

std::string decimal(double v, int places) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", places, v);
    return buf;
}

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

    // Text at (x, y) (its top left), in the report's face, cut short with an ellipsis beyond
    // maxWidth when one is given; returns its height.
    // A sentence or a heading, wrapped at the page's right margin: a longer language takes
    // more lines, never a cut. Returns its height.
    double para(const std::string& s, double x, double y, double size, bool bold = false,
                Rgb c = kInk) {
        wrap_ = true;
        double h = text(s, x, y, size, bold, c, -1, kPageW - kMargin - x);
        wrap_ = false;
        return h;
    }
    // One line that must stay one line (the summary page is full): a longer language's is set
    // smaller to fit before the paper's edge, as far as the English one ever ran.
    double line(const std::string& s, double x, double y, double size, bool bold = false,
                Rgb c = kInk) {
        return text(s, x, y, fitted(s, size, bold, kPageW - 14 - x), bold, c);
    }
    // The size at which a short label (a kind's name) fits its column, at most size.
    double fitted(const std::string& s, double size, bool bold, double width) {
        PangoFontDescription* f = pango_font_description_from_string(
            (std::string("Liberation Sans") + (bold ? " Bold " : " ") + decimal(size, 1)).c_str());
        pango_layout_set_font_description(layout_, f);
        pango_font_description_free(f);
        pango_layout_set_width(layout_, -1);
        pango_layout_set_text(layout_, s.c_str(), static_cast<int>(s.size()));
        // Glyph advances are rounded at each size, so the width is not quite proportional to
        // it: measured again at the smaller size until it fits.
        for (int tries = 0; tries < 8; ++tries) {
            int w = 0, h = 0;
            pango_layout_get_size(layout_, &w, &h);
            const double tw = static_cast<double>(w) / PANGO_SCALE;
            if (tw <= width) break;
            size *= std::min(0.98, width / tw);
            PangoFontDescription* smaller = pango_font_description_from_string(
                (std::string("Liberation Sans") + (bold ? " Bold " : " ") + decimal(size, 1))
                    .c_str());
            pango_layout_set_font_description(layout_, smaller);
            pango_font_description_free(smaller);
        }
        return size;
    }
    double text(const std::string& s, double x, double y, double size, bool bold = false,
                Rgb c = kInk, double alignRightAt = -1, double maxWidth = -1) {
        PangoFontDescription* f = pango_font_description_from_string(
            (std::string("Liberation Sans") + (bold ? " Bold " : " ") + decimal(size, 1)).c_str());
        pango_layout_set_font_description(layout_, f);
        pango_font_description_free(f);
        pango_layout_set_width(layout_,
                               maxWidth > 0 ? static_cast<int>(maxWidth * PANGO_SCALE) : -1);
        pango_layout_set_ellipsize(
            layout_, maxWidth > 0 && !wrap_ ? PANGO_ELLIPSIZE_END : PANGO_ELLIPSIZE_NONE);
        pango_layout_set_wrap(layout_, PANGO_WRAP_WORD_CHAR);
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
    bool wrap_ = false;  // para(): the text wraps at its width instead of ending in "…"
    std::vector<cairo_glyph_t> glyphs_;
};

// "1 play", "3 plays"
std::string plays(int n) {
    return fill(trn("{n} play", "{n} plays", static_cast<std::uint64_t>(n)),
                {{"n", std::to_string(n)}});
}

// A kind's label as the game shows it.
std::string kindName(const std::string& kind) {
    return trc("puzzle kind", kind.c_str());
}

// A name on one line: a line break or tab typed into it would run into the next row.
std::string oneLine(std::string s) {
    for (char& c : s)
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    return s;
}

constexpr double kRowH = 14.5;
constexpr double kFooter = 24;  // the page number's band at the foot of each page
const int kRowsPerPage = static_cast<int>((kPageH - 2 * kMargin - 40 - kFooter) / kRowH);

int tablePages(size_t rows) {
    return std::max(1, static_cast<int>((rows + kRowsPerPage - 1) / kRowsPerPage));
}

// The document: its pages numbered as they are made.
struct Doc {
    cairo_t* cr = nullptr;
    int page = 0, pages = 0;
    std::string madeOn;
    bool first = true;
    // A new page, with its foot: whose it is, the day made, "page 3 of 12".
    void newPage(Page& p, const std::string& whose) {
        ++page;
        p.box(kMargin, kPageH - kMargin + 4, kPageW - 2 * kMargin, 0.6, kTrack);
        // TRANSLATORS: the foot of every page of the PDF report; {name} is the player's.
        p.text(fill(tr("{name} \xC2\xB7 report made {day}"),
                    {{"name", oneLine(whose)}, {"day", madeOn}}),
               kMargin, kPageH - kMargin + 8, 8, false, kMuted, -1, 360);
        p.text(fill(tr("page {page} of {pages}"),
                    {{"page", std::to_string(page)}, {"pages", std::to_string(pages)}}),
               0, kPageH - kMargin + 8, 8, false, kMuted, kPageW - kMargin);
    }
    void endPage() {
        if (!first) cairo_show_page(cr);
        first = false;
    }
};

// The header lines every player's first page and the caseload page share: the period, the time
// zone, the day made. Returns the y below them.
double periodLines(Page& p, const PdfInput& in, const ProgressSummary* s, double y) {
    y += p.text(in.period.empty() ? std::string(tr("Period: every play recorded"))
                                  : fill(tr("Period: {period}"), {{"period", in.period}}),
                kMargin, y, 10.5, false, kMuted);
    if (s != nullptr) {
        y += p.text(s->first.empty()
                        ? std::string(tr("No plays recorded yet"))
                        : fill(tr("Plays from {first} to {last}"),
                               {{"first", localDayOf(s->first)}, {"last", localDayOf(s->last)}}),
                    kMargin, y, 10.5, false, kMuted);
        y += p.text(fill(trn("{n} play recorded, {completed} completed; report made {day}",
                             "{n} plays recorded, {completed} completed; report made {day}",
                             static_cast<std::uint64_t>(s->plays)),
                         {{"n", std::to_string(s->plays)},
                          {"completed", std::to_string(s->completedPlays)},
                          {"day", in.madeOn}}),
                    kMargin, y, 10.5, false, kMuted);
    } else {
        y += p.text(fill(tr("Report made {day}"), {{"day", in.madeOn}}), kMargin, y, 10.5, false,
                    kMuted);
    }
    // TRANSLATORS: {zone} is a time zone such as "UTC+01:00 (CET)".
    y += p.text(fill(tr("Days and times are local time, {zone}"), {{"zone", in.zone}}), kMargin, y,
                10.5, false, kMuted);
    return y;
}

// How many puzzles each kind has, as the column headings give it: "40", or "12-40" when the
// kinds have different numbers.
std::string puzzlesOfKinds(const ProgressSummary& s) {
    int lo = kPuzzlesPerKind, hi = kPuzzlesPerKind;
    if (!s.kinds.empty()) lo = hi = s.kinds[0].puzzles;
    for (const auto& k : s.kinds) {
        lo = std::min(lo, k.puzzles);
        hi = std::max(hi, k.puzzles);
    }
    return lo == hi ? std::to_string(hi) : std::to_string(lo) + "-" + std::to_string(hi);
}

void summaryPage(Page& p, const PdfInput& in, const PlayerReport& pr) {
    const ProgressSummary& s = pr.summary;
    double y = kMargin;
    y += p.line(tr("Quorvel progress report"), kMargin, y, 20, true) + 6;
    y += p.text(oneLine(pr.player), kMargin, y, 16, true, kInk, -1, kPageW - 2 * kMargin) + 4;
    y = periodLines(p, in, &s, y) + 16;

    // Puzzles completed per kind, with the median times of a completed puzzle.
    y += p.text(tr("Puzzles completed per kind"), kMargin, y, 13, true) + 8;
    const double barX = kMargin + 70, barW = 210;
    const double timeAt = kPageW - kMargin - 100, drawAt = kPageW - kMargin;
    // TRANSLATORS: above the number of a kind's puzzles completed; {count} is how many it has.
    p.text(fill(tr("of {count}"), {{"count", puzzlesOfKinds(s)}}), barX + barW + 10, y - 4, 8.5,
           false, kMuted);
    p.text(tr("median time"), 0, y - 4, 8.5, false, kMuted, timeAt);
    p.text(tr("median drawing"), 0, y - 4, 8.5, false, kMuted, drawAt);
    y += 8;
    for (const auto& k : s.kinds) {
        p.text(kindName(k.kind), kMargin, y,
               p.fitted(kindName(k.kind), 10.5, false, barX - kMargin - 4));
        p.box(barX, y + 2, barW, 11, kTrack, 5.5);
        if (k.completed > 0)
            p.box(barX, y + 2, std::max(11.0, barW * k.completed / k.puzzles), 11, kDone, 5.5);
        p.text(std::to_string(k.completed), barX + barW + 10, y, 10.5, true);
        p.text(k.medianSeconds ? durationText(*k.medianSeconds) : "-", 0, y, 10.5, false, kInk,
               timeAt);
        p.text(k.medianDrawingSeconds ? durationText(*k.medianDrawingSeconds) : "-", 0, y, 10.5,
               false, kInk, drawAt);
        y += 21;
    }
    y += 12;

    // Accuracy per day, the last four weeks, with the plays behind each bar.
    y += p.line(fill(tr("Accuracy per day, four weeks to {day}"),
                     {{"day", s.days.empty() ? "" : s.days.back().day}}),
                kMargin, y, 13, true) +
         2;
    y +=
        p.line(tr("plays without visual memory; the number under a bar is how many plays it holds"),
               kMargin, y, 9, false, kMuted) +
        8;
    const double chartX = kMargin + 30, chartW = kPageW - 2 * kMargin - 30, chartH = 100;
    const double base = y + chartH, step = chartW / kDays;
    for (int pct : {0, 50, 100}) {
        double gy = base - chartH * pct / 100.0;
        p.box(chartX, gy, chartW, 0.6, kTrack);
        p.text(fill(tr("{n} %"), {{"n", std::to_string(pct)}}), 0, gy - 6, 8, false, kMuted,
               chartX - 4);
    }
    for (size_t i = 0; i < s.days.size(); ++i) {
        double x = chartX + step * static_cast<double>(i);
        const LineCount& l = s.days[i].lines;
        if (auto a = l.accuracy()) {
            double h = std::max(1.5, chartH * *a);
            p.box(x + 1.5, base - h, step - 3, h, kDay, 2);
        }
        if (l.plays > 0) {
            std::string n = std::to_string(l.plays);
            p.text(n, x + step / 2 - 2.2 * static_cast<double>(n.size()), base + 2, 7, false,
                   kMuted);
        }
        if (i % 7 == 0 || i + 1 == s.days.size())
            p.text(s.days[i].day.substr(5), x, base + 12, 7.5, false, kMuted);
    }
    y = base + 26;
    auto r = s.recent.accuracy();
    // TRANSLATORS: {plays} is a number of plays, as "12 plays".
    y += p.line(r ? fill(trn("{percent} of {n} line right in {plays} without visual memory",
                             "{percent} of {n} lines right in {plays} without visual memory",
                             static_cast<std::uint64_t>(s.recent.drawn)),
                         {{"percent", percentText(*r)},
                          {"n", std::to_string(s.recent.drawn)},
                          {"plays", plays(s.recent.plays)}})
                  : std::string(tr("No plays without visual memory in these weeks")),
                kMargin, y, 10.5) +
         16;

    // Visual memory: accuracy by memory time, the same weeks.
    y += p.line(tr("Visual memory: accuracy by study time, the same four weeks"), kMargin, y, 13,
                true) +
         2;
    y += p.line(tr("plays left during the study time with no line drawn are not counted"), kMargin,
                y, 9, false, kMuted) +
         22;
    const double mBase = y + 62, mH = 56;
    for (size_t i = 0; i < s.memory.size(); ++i) {
        const auto& m = s.memory[i];
        double x = kMargin + 30 + 80 * static_cast<double>(i);
        p.box(x, mBase, 40, 0.6, kTrack);
        if (auto a = m.lines.accuracy()) {
            double h = std::max(1.5, mH * *a);
            p.box(x, mBase - h, 40, h, kMemory, 3);
            p.text(percentText(*a), x, mBase - h - 14, 9, true);
        }
        p.text(fill(tr("{s} s"), {{"s", std::to_string(m.seconds)}}), x + 8, mBase + 4, 9, false,
               kMuted);
        p.text(plays(m.lines.plays), x, mBase + 16, 8, false, kMuted);
    }
    y = mBase + 36;

    // What the figures mean, in the words a reader needs.
    y += p.text(tr("What the figures mean"), kMargin, y, 11, true) + 3;
    const char* meaning[] = {
        N_("Accuracy: correct lines among all lines drawn (a wrong line counts even when it was "
           "removed again)."),
        N_("Time: from the puzzle's appearing to its end, the visual-memory study time included."),
        N_("Drawing time: the time after the study time alone; without visual memory it is the "
           "whole time."),
        // TRANSLATORS: write the two durations as the report writes them in this language.
        N_("Durations are written \"41 s\" or \"1 min 04 s\"; a median is the middle value of the "
           "completed plays."),
    };
    for (const char* m : meaning) y += p.line(tr(m), kMargin, y, 8.5, false, kMuted) + 1;
}

// Whether the player's plays have mistakes to say anything of: a page of them follows the summary.
bool hasMistakePage(const PlayerReport& pr) {
    for (const auto& k : pr.summary.kinds)
        if (!mistakeSentences(k.mistakes).empty()) return true;
    return false;
}

// What kind of mistakes the child makes, per kind, over the period: every kind of mistake seen,
// the most frequent first, and what each means.
void mistakePage(Page& p, const PlayerReport& pr) {
    double y = kMargin;
    y += p.text(fill(tr("{name}: mistakes per kind"), {{"name", oneLine(pr.player)}}), kMargin, y,
                12, true, kInk, -1, kPageW - 2 * kMargin) +
         4;
    y += p.para(tr("Every wrong line of the period's plays, as the kind of mistake it was."),
                kMargin, y, 9, false, kMuted) +
         1;
    y += p.para(tr("Plays recorded before mistakes were counted are left out."), kMargin, y, 9,
                false, kMuted) +
         14;
    for (const auto& k : pr.summary.kinds) {
        auto said = mistakeSentences(k.mistakes);
        if (said.empty()) continue;
        int wrong = 0;
        for (int w : k.mistakes.wrong) wrong += w;
        p.text(kindName(k.kind), kMargin, y, p.fitted(kindName(k.kind), 11, true, 76), true);
        // TRANSLATORS: {plays} is a number of plays, as "12 plays".
        y += p.text(fill(trn("{n} wrong line in {plays}", "{n} wrong lines in {plays}",
                             static_cast<std::uint64_t>(wrong)),
                         {{"n", std::to_string(wrong)}, {"plays", plays(k.mistakePlays)}}),
                    kMargin + 80, y + 1.5, 9, false, kMuted) +
             5;
        for (const auto& line : said) y += p.para(line, kMargin + 12, y, 10, false, kInk) + 2;
        y += 12;
    }
    y += 6;
    y += p.text(tr("What the kinds of mistake mean"), kMargin, y, 11, true) + 3;
    const char* meaning[] = {
        N_("Each wrong line counts once, as the first of these it fits against a line of the "
           "pattern:"),
        N_("too short or too long: from the right point the right way, one point short or past "
           "the end;"),
        N_("a diagonal drawn straight: a diagonal of the pattern drawn along a side of its box;"),
        N_("a mirror image of a diagonal: its slant turned over (left-right, top-bottom, or in "
           "place);"),
        N_("one point off: the right line moved by one point in any direction;"),
        N_("a mirror image of a straight line: reflected left-right or top-bottom about the "
           "middle;"),
        N_("turned: a quarter or half turn about the grid's middle; other: none of these."),
        N_("Lines undrawn: lines of the pattern never drawn in puzzles left before they were "
           "done."),
    };
    for (const char* m : meaning) y += p.para(tr(m), kMargin, y, 8.5, false, kMuted) + 1;
}

// TRANSLATORS: the legend of the PDF's "How" column; the letters are the column's own codes.
constexpr const char* kHowLegend =
    N_("How: the way drawn; L left hand, 1.5x or 2x lines, HC high contrast, LM less motion");

// The goals an adult set for the child: each in words, when it was set, how far the child has
// come toward it or the day it was met.
void goalsPage(Page& p, const PdfInput& in, const PlayerReport& pr) {
    double y = kMargin;
    // TRANSLATORS: the heading of the PDF's page of a child's goals; {name} is the child's.
    y += p.text(fill(tr("{name}: goals"), {{"name", oneLine(pr.player)}}), kMargin, y, 12, true,
                kInk, -1, kPageW - 2 * kMargin) +
         4;
    // TRANSLATORS: one sentence on two lines of the PDF, each about 100 letters wide.
    y += p.text(tr("A puzzle counts toward a goal when it was completed with at least the goal's "
                   "accuracy"),
                kMargin, y, 9, false, kMuted) +
         1;
    y += p.text(tr("(correct lines among all lines drawn), from the day the goal was set; a "
                   "puzzle left does not count."),
                kMargin, y, 9, false, kMuted) +
         1;
    y += p.text(in.period.empty() ? tr("Counted over every play recorded.")
                                  : tr("Counted over the plays up to the end of the period."),
                kMargin, y, 9, false, kMuted) +
         14;
    const double barW = 160;
    for (const auto& g : pr.goals) {
        std::string words = goalText(g.goal);
        words[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(words[0])));
        y += p.text(words, kMargin, y, 11, true, kInk, -1, kPageW - 2 * kMargin) + 3;
        const double f = g.goal.times > 0
                             ? std::min(1.0, static_cast<double>(g.progress.done) / g.goal.times)
                             : 0;
        p.box(kMargin + 12, y + 2, barW, 9, kTrack, 4.5);
        if (g.progress.done > 0) p.box(kMargin + 12, y + 2, std::max(9.0, barW * f), 9, kDone, 4.5);
        // TRANSLATORS: beside a goal's bar in the PDF: {day} the day it was set, {progress}
        // how far the child has come, such as "3 of 5 so far".
        y += p.text(fill(tr("set on {day}; {progress}"),
                         {{"day", localDayOf(g.goal.since)},
                          {"progress", goalProgressText(g.goal, g.progress)}}),
                    kMargin + 24 + barW, y, 10, g.progress.metAt.has_value()) +
             12;
    }
}

// The table of every play, as many pages as it takes.
bool playPages(Doc& doc, const PlayerReport& pr) {
    // TRANSLATORS: the headings of the PDF's table of plays, in small columns (about 8 letters).
    const char* heads[] = {
        NC_("play table", "Started"), NC_("play table", "Kind"),    NC_("play table", "Puzzle"),
        NC_("play table", "Time"),    NC_("play table", "Drawing"), NC_("play table", "Correct"),
        NC_("play table", "Wrong"),   NC_("play table", "Memory"),  NC_("play table", "Outline"),
        NC_("play table", "Result"),  NC_("play table", "How")};
    // Set a little smaller than before the How column came, so that all of it fits the page.
    const double cols[] = {0, 78, 122, 155, 203, 251, 289, 324, 363, 399, 445};
    constexpr double kCell = 7;
    size_t i = 0;
    int page = 0;
    do {
        doc.endPage();
        Page p(doc.cr);
        doc.newPage(p, pr.player);
        double y = kMargin;
        p.text(fill(page > 0 ? tr("{name}: every play (continued)") : tr("{name}: every play"),
                    {{"name", oneLine(pr.player)}}),
               kMargin, y, 12, true, kInk, -1, kPageW - 2 * kMargin - 270);
        // What the last column's letters mean, on every page of the table, beside its title.
        p.text(tr(kHowLegend), 0, y + 5, 7, false, kMuted, kPageW - kMargin);
        y += 24;
        for (size_t c = 0; c < std::size(heads); ++c)
            p.text(trc("play table", heads[c]), kMargin + cols[c], y, kCell, true, kMuted);
        y += kRowH + 2;
        std::string lines;  // the page's rows in one layout, the cells set by tab stops
        const double top = y;
        for (int n = 0; n < kRowsPerPage && i < pr.plays.size(); ++n, ++i) {
            const PlayRecord& r = pr.plays[i];
            if (n % 2 == 1)
                p.box(kMargin - 4, y - 1.5, kPageW - 2 * kMargin + 8, kRowH, {0.96, 0.95, 0.92});
            const std::string cells[] = {
                localTime(r.started), kindName(r.kind), std::to_string(r.puzzle),
                durationText(r.seconds), durationText(drawingSeconds(r)),
                std::to_string(r.correctLines), std::to_string(r.wrongLines),
                r.memorySeconds > 0 ? fill(tr("{s} s"), {{"s", std::to_string(r.memorySeconds)}})
                                    : std::string("-"),
                // TRANSLATORS: whether a play showed the dots or blocks' outline.
                r.outline ? trc("outline", "shown") : trc("outline", "hidden"),
                // TRANSLATORS: how a play ended: "completed" or "left" (given up before the end).
                r.result == "completed" ? trc("play result", "completed")
                : r.result == "left"    ? trc("play result", "left")
                                        : r.result,
                howCell(r)};
            if (n > 0) lines += '\n';
            for (size_t c = 0; c < std::size(cells); ++c) lines += (c ? "\t" : "") + cells[c];
            y += kRowH;
        }
        p.rows(lines, kMargin, top, kCell, kRowH, cols, std::size(cols));
        ++page;
        if (cairo_status(doc.cr) != CAIRO_STATUS_SUCCESS) return false;
    } while (i < pr.plays.size());
    return true;
}

// The caseload's pages: a line a player, as many lines as fit below the first page's title and
// below the later pages' heading (fixed, so that pages can be counted before they are drawn).
constexpr size_t kCaseloadFirstRows = 38, kCaseloadRows = 44;

// The caseload's first pages: a line a player.
void caseloadPages(Doc& doc, const PdfInput& in) {
    std::vector<std::string> kinds;
    if (!in.players.empty())
        for (const auto& k : in.players[0].summary.kinds) kinds.push_back(k.kind);
    // Every kind the game has, in the width six columns of 42 points take (the kinds.txt a
    // later version ships may hold more; past eight they would be too narrow to read).
    const size_t shown = std::min<size_t>(kinds.size(), 8);
    const double nameW = 100, playsAt = kMargin + nameW + 30, kindAt = playsAt + 8;
    const double kindW = std::min(48.0, 252.0 / static_cast<double>(std::max<size_t>(shown, 1)));
    const double accAt = kindAt + kindW * static_cast<double>(shown) + 50, lastAt = accAt + 8;
    size_t i = 0;
    do {
        doc.endPage();
        Page p(doc.cr);
        doc.newPage(p, tr("Every player"));
        double y = kMargin;
        if (i == 0) {
            y += p.line(tr("Quorvel progress report: every player"), kMargin, y, 20, true) + 6;
            y = periodLines(p, in, nullptr, y) + 4;
            // TRANSLATORS: {count} is how many puzzles a kind has.
            y += p.line(
                     fill(tr("Puzzles completed per kind (of {count}); accuracy: correct lines "
                             "among all lines drawn, every play of the period"),
                          {{"count", in.players.empty() ? std::to_string(kPuzzlesPerKind)
                                                        : puzzlesOfKinds(in.players[0].summary)}}),
                     kMargin, y, 8.5, false, kMuted) +
                 12;
        } else {
            y += p.line(tr("Every player (continued)"), kMargin, y, 12, true) + 12;
        }
        const double hs = 7.5, rs = 8;  // heading and row sizes
        // TRANSLATORS: the headings of the caseload page's table, in small columns.
        p.text(tr("Player"), kMargin, y, hs, true, kMuted);
        p.text(tr("Plays"), 0, y, hs, true, kMuted, playsAt);
        for (size_t k = 0; k < shown; ++k)
            p.text(kindName(kinds[k]), kindAt + kindW * static_cast<double>(k), y, hs, true, kMuted,
                   -1, kindW - 4);
        p.text(tr("Accuracy"), 0, y, hs, true, kMuted, accAt);
        p.text(tr("Last played"), lastAt, y, hs, true, kMuted);
        y += kRowH + 2;
        const size_t rows = i == 0 ? kCaseloadFirstRows : kCaseloadRows;
        for (size_t n = 0; n < rows && i < in.players.size(); ++n, ++i) {
            const PlayerReport& r = in.players[i];
            if (n % 2 == 1)
                p.box(kMargin - 4, y - 1.5, kPageW - 2 * kMargin + 8, kRowH, {0.96, 0.95, 0.92});
            p.text(oneLine(r.player), kMargin, y, rs, false, kInk, -1, nameW);
            p.text(std::to_string(r.summary.plays), 0, y, rs, false, kInk, playsAt);
            for (size_t k = 0; k < shown && k < r.summary.kinds.size(); ++k)
                p.text(std::to_string(r.summary.kinds[k].completed),
                       kindAt + kindW * static_cast<double>(k), y, rs);
            auto a = r.summary.all.accuracy();
            p.text(a ? percentText(*a) : "-", 0, y, rs, false, kInk, accAt);
            p.text(r.summary.last.empty() ? "-" : localDayOf(r.summary.last), lastAt, y, rs);
            y += kRowH;
        }
    } while (i < in.players.size());
}

int caseloadPageCount(size_t players) {
    if (players <= kCaseloadFirstRows) return 1;
    return 1 + static_cast<int>((players - kCaseloadFirstRows + kCaseloadRows - 1) / kCaseloadRows);
}

}  // namespace

bool writePdf(const PdfInput& in, const std::string& path, std::string& error) {
    cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), kPageW, kPageH);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        error = cairo_status_to_string(cairo_surface_status(surface));
        cairo_surface_destroy(surface);
        return false;
    }
    std::string title = in.caseload || in.players.size() != 1 ? std::string(tr("every player"))
                                                              : in.players[0].player;
    // TRANSLATORS: the PDF's title in a reader's window; {name} is a player's, or "every player".
    cairo_pdf_surface_set_metadata(
        surface, CAIRO_PDF_METADATA_TITLE,
        fill(tr("Quorvel progress report: {name}"), {{"name", title}}).c_str());
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "quorvel-report");
    cairo_t* cr = cairo_create(surface);
    Doc doc;
    doc.cr = cr;
    doc.madeOn = in.madeOn;
    if (in.caseload) doc.pages += caseloadPageCount(in.players.size());
    for (const auto& pr : in.players)
        doc.pages += 1 + (hasMistakePage(pr) ? 1 : 0) + (pr.goals.empty() ? 0 : 1) +
                     tablePages(pr.plays.size());
    if (in.caseload) caseloadPages(doc, in);
    bool ok = true;
    for (const auto& pr : in.players) {
        doc.endPage();
        {
            Page p(cr);
            doc.newPage(p, pr.player);
            summaryPage(p, in, pr);
        }
        if (hasMistakePage(pr)) {
            doc.endPage();
            Page p(cr);
            doc.newPage(p, pr.player);
            mistakePage(p, pr);
        }
        if (!pr.goals.empty()) {
            doc.endPage();
            Page p(cr);
            doc.newPage(p, pr.player);
            goalsPage(p, in, pr);
        }
        ok = ok && playPages(doc, pr);
    }
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    ok = ok && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    if (!ok) error = cairo_status_to_string(cairo_surface_status(surface));
    cairo_surface_destroy(surface);
    return ok;
}

}  // namespace qv::report
