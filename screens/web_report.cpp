/*
 * Builds the JSON behind the printed report and the worksheets in one forward pass, through a
 * small append-only writer that places the commas and escapes the strings. For the report, one
 * loop reads plays and goals from the store and gathers the kinds met, a second summarises each
 * player over the full list of kinds, and helpers then add their keys to whichever object is open.
 * Those calls must therefore fall between that object's open and close. Worksheets need no store:
 * their puzzles are references into the list of kinds. The CSV and the choice of next puzzles are
 * passed on to the report tools.
 */
#include "screens/web_report.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "platform/i18n.h"
#include "store/goals.h"
#include "store/play_ways.h"
#include "store/progress.h"
#include "tools/report/report.h"
#include "tools/report/worksheets.h"

namespace qv {

namespace {

// A JSON text, written straight through: strings escaped, numbers in the C locale.
class Json {
  public:
    // Appends s unescaped, so it must already be a valid JSON value; numbers, booleans and null
    // come through here to get their comma.
    Json& raw(const std::string& s) {
        comma();
        out_ += s;
        return *this;
    }
    Json& str(const std::string& s) {
        comma();
        out_ += '"';
        // Unsigned, so that the bytes of UTF-8 letters (0x80 and up) count as large values and are
        // copied as they are; as signed chars they would be negative and fall into the
        // control-character branch.
        for (unsigned char c : s) {
            if (c == '"' || c == '\\') {
                out_ += '\\';
                out_ += static_cast<char>(c);
            } else if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out_ += buf;
            } else {
                out_ += static_cast<char>(c);
            }
        }
        out_ += '"';
        return *this;
    }
    // Four significant digits: 0.98765 is written 0.9877, and whole numbers are exact up to 9999.
    // v must be finite, as JSON has no word for nan or infinity; callers write null where there is
    // no figure.
    Json& num(double v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.4g", v);
        return raw(buf);
    }
    Json& boolean(bool b) { return raw(b ? "true" : "false"); }
    Json& null() { return raw("null"); }
    // A key is written as a string and so takes the comma before it; setting fresh_ again keeps a
    // comma from landing between the colon and the value. One value must follow, or the document
    // is broken.
    Json& key(const char* k) {
        str(k);
        out_ += ':';
        fresh_ = true;
        return *this;
    }
    // Nesting is not tracked: the caller pairs each open with a close of the matching bracket.
    Json& open(char c) {
        comma();
        out_ += c;
        fresh_ = true;
        return *this;
    }
    // Clearing fresh_ matters for an empty list: after [ and ] the next sibling still needs its
    // comma.
    Json& close(char c) {
        out_ += c;
        fresh_ = false;
        return *this;
    }
    Json& strs(const std::vector<std::string>& v) {
        open('[');
        for (const auto& s : v) str(s);
        return close(']');
    }
    std::string text() const { return out_; }

  private:
    // Called before an item is written. For {"day":3,"plays":2} the brace leaves fresh_ set, so
    // "day" gets no comma; its key sets it again for the 3; writing the 3 clears it, so "plays" is
    // preceded by a comma.
    void comma() {
        if (!fresh_ && !out_.empty()) out_ += ',';
        fresh_ = false;
    }
    std::string out_;
    // True when the next item is the first in its place: at the start of the text, after an
    // opening bracket or after a key.
    bool fresh_ = true;
};

// Keeps a player's name on a single printed line. Each break or tab becomes one space, so
// "Ann\r\nB" gets two; nothing is trimmed.
std::string oneLine(std::string s) {
    for (char& c : s)
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    return s;
}
// For output alone: plays, goals and the list of kinds are matched by the untranslated label, so
// translate after comparing.
std::string kindName(const std::string& kind) {
    return trc("puzzle kind", kind.c_str());
}
// The plural form is chosen by n first and the number filled in afterwards, so a translation may
// place {n} where it likes.
std::string playsText(int n) {
    return fill(trn("{n} play", "{n} plays", static_cast<std::uint64_t>(n)),
                {{"n", std::to_string(n)}});
}
// A missing median becomes a dash, while a median of 0 is still written as a duration.
std::string orDash(const std::optional<double>& d) {
    return d ? durationText(*d) : "-";
}
// goals and progress run in parallel: progress[i] belongs to goals[i]. plays holds just the plays
// of the period, whereas progress was counted before that filter; summary stays unset until all
// players have been read.
struct Player {
    std::string name;
    std::vector<PlayRecord> plays;
    ProgressSummary summary;
    std::vector<Goal> goals;
    std::vector<GoalProgress> progress;
};

// Adds a "header" list to the open object. A null s means the page for several players, which has
// no single summary and so gets the short line with the day alone.
void headerLines(Json& j, const std::string& period, const ProgressSummary* s,
                 const std::string& madeOn, const std::string& zone) {
    std::vector<std::string> lines;
    lines.push_back(period.empty() ? std::string(tr("Period: every play recorded"))
                                   : fill(tr("Period: {period}"), {{"period", period}}));
    if (s != nullptr) {
        lines.push_back(s->first.empty() ? std::string(tr("No plays recorded yet"))
                                         : fill(tr("Plays from {first} to {last}"),
                                                {{"first", localDayOf(s->first)},
                                                 {"last", localDayOf(s->last)}}));
        lines.push_back(fill(trn("{n} play recorded, {completed} completed; report made {day}",
                                 "{n} plays recorded, {completed} completed; report made {day}",
                                 static_cast<std::uint64_t>(s->plays)),
                             {{"n", std::to_string(s->plays)},
                              {"completed", std::to_string(s->completedPlays)},
                              {"day", madeOn}}));
    } else {
        lines.push_back(fill(tr("Report made {day}"), {{"day", madeOn}}));
    }
    lines.push_back(fill(tr("Days and times are local time, {zone}"), {{"zone", zone}}));
    j.key("header").strs(lines);
}

// Adds its keys to the player object already open and leaves it open for the helpers that follow.
void summary(Json& j, const Player& p) {
    const ProgressSummary& s = p.summary;
    j.key("kinds").open('[');
    for (const auto& k : s.kinds)
        j.open('{')
            .key("label")
            .str(kindName(k.kind))
            .key("completed")
            .num(k.completed)
            .key("median")
            .str(orDash(k.medianSeconds))
            .key("drawing")
            .str(orDash(k.medianDrawingSeconds))
            .close('}');
    j.close(']');
    j.key("dayHeading")
        .str(fill(tr("Accuracy per day, four weeks to {day}"),
                  {{"day", s.days.empty() ? "" : s.days.back().day}}));
    j.key("days").open('[');
    for (const auto& d : s.days) {
        // Drops the first five characters, the year of a day written as 2031-05-09, leaving 05-09
        // for the narrow space under a bar. A text shorter than five characters would make substr
        // throw.
        j.open('{').key("day").str(d.day.substr(5)).key("plays").num(d.lines.plays).key("accuracy");
        // The key is already written, so both branches must supply a value. Null keeps a day
        // without a figure apart from a day with an accuracy of 0.
        if (auto a = d.lines.accuracy())
            j.num(*a);
        else
            j.null();
        j.close('}');
    }
    j.close(']');
    // Two plurals meet in this sentence: the lines drawn pick the form of the whole, and playsText
    // picks its own for the plays, so "1 line" can stand beside "2 plays".
    auto r = s.recent.accuracy();
    j.key("recent").str(
        r ? fill(trn("{percent} of {n} line right in {plays} without visual memory",
                     "{percent} of {n} lines right in {plays} without visual memory",
                     static_cast<std::uint64_t>(s.recent.drawn)),
                 {{"percent", percentText(*r)},
                  {"n", std::to_string(s.recent.drawn)},
                  {"plays", playsText(s.recent.plays)}})
          : std::string(tr("No plays without visual memory in these weeks")));
    j.key("memory").open('[');
    for (const auto& m : s.memory) {
        j.open('{')
            .key("label")
            .str(fill(tr("{s} s"), {{"s", std::to_string(m.seconds)}}))
            .key("plays")
            .str(playsText(m.lines.plays))
            .key("accuracy");
        // "percent" is present just when there is an accuracy; a reader of the document must allow
        // for its absence.
        if (auto a = m.lines.accuracy())
            j.num(*a).key("percent").str(percentText(*a));
        else
            j.null();
        j.close('}');
    }
    j.close(']');
}

void mistakes(Json& j, const Player& p) {
    j.key("mistakes").open('[');
    for (const auto& k : p.summary.kinds) {
        auto said = mistakeSentences(k.mistakes);
        // Kinds with nothing to say are left out, so this list can be shorter than "kinds" and
        // must be matched by label, not by position.
        if (said.empty()) continue;
        // The total over the separate mistake counts: 2, 0 and 3 give "5 wrong lines". The plays
        // named beside it are mistakePlays, the ones the mistakes were counted in.
        int wrong = 0;
        for (int w : k.mistakes.wrong) wrong += w;
        j.open('{')
            .key("label")
            .str(kindName(k.kind))
            .key("count")
            .str(fill(trn("{n} wrong line in {plays}", "{n} wrong lines in {plays}",
                          static_cast<std::uint64_t>(wrong)),
                      {{"n", std::to_string(wrong)}, {"plays", playsText(k.mistakePlays)}}))
            .key("lines")
            .strs(said)
            .close('}');
    }
    j.close(']');
}

void goals(Json& j, const Player& p) {
    j.key("goals").open('[');
    for (size_t i = 0; i < p.goals.size(); ++i) {
        const Goal& g = p.goals[i];
        const GoalProgress& gp = p.progress[i];
        std::string words = goalText(g);
        // Guards the access to the first byte of an empty text. The cast to unsigned char is
        // needed because toupper is undefined for negative values, which bytes of accented letters
        // can be.
        if (!words.empty())
            words[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(words[0])));
        // "done" is the filled share of a bar, from 0 to 1: 3 of 5 gives 0.6, 7 of 5 is held at 1,
        // and a goal of 0 times gives 0 instead of a division by zero.
        j.open('{')
            .key("words")
            .str(words)
            .key("done")
            .num(g.times > 0 ? std::min(1.0, static_cast<double>(gp.done) / g.times) : 0)
            .key("line")
            .str("set on " + localDayOf(g.since) + "; " + goalProgressText(g, gp))
            .key("met")
            .boolean(gp.metAt.has_value())
            .close('}');
    }
    j.close(']');
}

void table(Json& j, const Player& p) {
    j.key("rows").open('[');
    // Eleven cells in the order of "heads" in reportDocument; a column added or moved here must
    // change there too. A result other than the two known ones is shown as stored.
    for (const PlayRecord& r : p.plays)
        j.strs({localTime(r.started), kindName(r.kind), std::to_string(r.puzzle),
                durationText(r.seconds), durationText(drawingSeconds(r)),
                std::to_string(r.correctLines), std::to_string(r.wrongLines),
                r.memorySeconds > 0 ? fill(tr("{s} s"), {{"s", std::to_string(r.memorySeconds)}})
                                    : std::string("-"),
                r.outline ? trc("outline", "shown") : trc("outline", "hidden"),
                r.result == "completed" ? trc("play result", "completed")
                : r.result == "left"    ? trc("play result", "left")
                                        : r.result,
                howCell(r)});
    j.close(']');
}

}  // namespace

// No period is applied here: the caller passes exactly the plays it wants written.
std::string reportCsv(const std::vector<PlayRecord>& plays) {
    return report::csv(plays);
}

std::vector<PuzzleRef> nextSheets(const std::vector<PuzzleKind>& kinds,
                                  const std::vector<PlayRecord>& plays, const ChildPath& path,
                                  int count) {
    // Stops the build when the constant in the header and the report tool's own drift apart. count
    // itself is passed on unchecked.
    static_assert(kSheetsAtOnce == report::kPathSheets, "as many sheets as the desktop prints");
    return report::pathSheets(kinds, plays, path, count);
}

std::string reportDocument(GameStore& db, const std::vector<std::string>& players,
                           const std::vector<std::string>& kindLabels, const std::string& from,
                           std::int64_t nowMs) {
    // The period is compared in milliseconds from the start of the local day: two hours ahead of
    // UTC, a play at 22:30 UTC on 4 May already belongs to 5 May.
    const std::int64_t fromMs = from.empty() ? INT64_MIN : localDayStartMs(from);
    const std::string madeOn = localDay(nowMs), zone = zoneText(nowMs);
    const std::string period =
        from.empty() ? std::string()
                     : fill(tr("from {from} to {until}"), {{"from", from}, {"until", madeOn}});
    std::vector<Player> all;
    // Starts with the game's own order; kinds found just in the plays are appended behind it.
    std::vector<std::string> kinds = kindLabels;
    for (const auto& name : players) {
        Player p;
        p.name = name;
        auto plays = db.plays(name);
        // Goals are counted over the whole history, not the period, and before the loop below
        // moves the records out of plays; after it they would be read hollow.
        for (const auto& g : db.goals(name)) {
            std::vector<PlayRecord> ofKind;
            for (const auto& r : plays)
                if (r.kind == g.kind) ofKind.push_back(r);
            p.goals.push_back(g);
            p.progress.push_back(goalProgress(g, ofKind));
        }
        for (auto& r : plays) {
            if (!from.empty()) {
                // With a period set, a play whose start cannot be read is left out, since it
                // cannot be placed; without one it stays in the report.
                auto ms = isoMs(r.started);
                if (!ms || *ms < fromMs) continue;
            }
            if (std::find(kinds.begin(), kinds.end(), r.kind) == kinds.end())
                kinds.push_back(r.kind);
            p.plays.push_back(std::move(r));
        }
        all.push_back(std::move(p));
    }
    // A separate pass, because a later player may still add a kind: all summaries get the same
    // complete list, which the columns of the shared page rely on.
    for (auto& p : all) p.summary = summarize(p.plays, kinds, nowMs);

    Json j;
    j.open('{');
    j.key("title").str(players.size() == 1
                           ? fill(tr("{name}: every play"), {{"name", oneLine(players[0])}})
                           : std::string(tr("Every player")));
    // Not filled here: {name}, {day} and the page numbers stay in the text as placeholders, to be
    // replaced when the pages are laid out.
    j.key("foot").str(tr("{name} \xC2\xB7 report made {day}"));
    j.key("pageOf").str(tr("page {page} of {pages}"));
    j.key("madeOn").str(madeOn);
    j.key("labels").open('{');
    // The pairs hold plain pointers, so a text made by fill, a std::string, does not fit here;
    // labels with {name} or {n} go out as templates.
    const std::pair<const char*, const char*> labels[] = {
        {"report", tr("Quorvel progress report")},
        {"perKind", tr("Puzzles completed per kind")},
        {"of40", tr("of 40")},
        {"medianTime", tr("median time")},
        {"medianDrawing", tr("median drawing")},
        {"dayNote",
         tr("plays without visual memory; the number under a bar is how many plays it holds")},
        {"percent", tr("{n} %")},
        {"memoryHeading", tr("Visual memory: accuracy by study time, the same four weeks")},
        {"memoryNote", tr("plays left during the study time with no line drawn are not counted")},
        {"meaningHeading", tr("What the figures mean")},
        {"mistakesTitle", tr("{name}: mistakes per kind")},
        {"mistakesNote1",
         tr("Every wrong line of the period's plays, as the kind of mistake it was.")},
        {"mistakesNote2", tr("Plays recorded before mistakes were counted are left out.")},
        {"mistakesMeaning", tr("What the kinds of mistake mean")},
        {"table", tr("{name}: every play")},
        {"tableMore", tr("{name}: every play (continued)")},
        {"how", tr("How: the way drawn; L left hand, 1.5x or 2x lines, HC high contrast, LM less "
                   "motion")},
        {"everyone", tr("Quorvel progress report: every player")},
        {"everyoneMore", tr("Every player (continued)")},
        {"everyPlayer", tr("Every player")},
        {"everyoneNote", tr("Puzzles completed per kind (of 40); accuracy: correct lines among all "
                            "lines drawn, every play of the period")},
        {"player", tr("Player")},
        {"plays", tr("Plays")},
        {"accuracy", tr("Accuracy")},
        {"lastPlayed", tr("Last played")},
        // The goals' page is in English on the desktop too, until it is translated.
        {"goalsTitle", "{name}: goals"},
    };
    for (const auto& [k, v] : labels) j.key(k).str(v);
    j.close('}');
    j.key("meaning").strs({
        tr("Accuracy: correct lines among all lines drawn (a wrong line counts even when it was "
           "removed again)."),
        tr("Time: from the puzzle's appearing to its end, the visual-memory study time included."),
        tr("Drawing time: the time after the study time alone; without visual memory it is the "
           "whole time."),
        tr("Durations are written \"41 s\" or \"1 min 04 s\"; a median is the middle value of the "
           "completed plays."),
    });
    // Shares its name with the heading inside "labels" but sits one level up and holds the
    // explanation itself. The entries say that the first fitting kind counts, so their order
    // carries meaning and must agree with how mistakes are sorted.
    j.key("mistakesMeaning")
        .strs({
            tr("Each wrong line counts once, as the first of these it fits against a line of the "
               "pattern:"),
            tr("too short or too long: from the right point the right way, one point short or past "
               "the end;"),
            tr("a diagonal drawn straight: a diagonal of the pattern drawn along a side of its "
               "box;"),
            tr("a mirror image of a diagonal: its slant turned over (left-right, top-bottom, or in "
               "place);"),
            tr("one point off: the right line moved by one point in any direction;"),
            tr("a mirror image of a straight line: reflected left-right or top-bottom about the "
               "middle;"),
            tr("turned: a quarter or half turn about the grid's middle; other: none of these."),
            tr("Lines undrawn: lines of the pattern never drawn in puzzles left before they were "
               "done."),
        });
    // Three entries: the second is two adjacent literals joined by the compiler, so a comma
    // between them would split the sentence into separate lines.
    j.key("goalsNote")
        .strs({
            "A puzzle counts toward a goal when it was completed with at least the goal's accuracy",
            "(correct lines among all lines drawn), from the day the goal was set; a puzzle left "
            "does not count.",
            period.empty() ? "Counted over every play recorded."
                           : "Counted over the plays up to the end of the period.",
        });
    j.key("heads").strs(
        {trc("play table", "Started"), trc("play table", "Kind"), trc("play table", "Puzzle"),
         trc("play table", "Time"), trc("play table", "Drawing"), trc("play table", "Correct"),
         trc("play table", "Wrong"), trc("play table", "Memory"), trc("play table", "Outline"),
         trc("play table", "Result"), trc("play table", "How")});
    // Anything but exactly one player makes the shared page, an empty list included.
    j.key("caseload").boolean(players.size() != 1);
    if (players.size() != 1) {
        headerLines(j, period, nullptr, madeOn, zone);
        std::vector<std::string> shown;
        // At most eight columns fit the shared page's table; the same limit stands in the loop
        // over completed below, and the two must change together. A ninth kind still appears in
        // each player's own "kinds".
        for (size_t k = 0; k < kinds.size() && k < 8; ++k) shown.push_back(kindName(kinds[k]));
        j.key("caseKinds").strs(shown);
    }
    j.key("players").open('[');
    for (const auto& p : all) {
        j.open('{').key("name").str(oneLine(p.name));
        headerLines(j, period, &p.summary, madeOn, zone);
        // The caseload's line of this player.
        std::vector<std::string> completed;
        for (size_t k = 0; k < p.summary.kinds.size() && k < 8; ++k)
            completed.push_back(std::to_string(p.summary.kinds[k].completed));
        // Taken over all the plays of the period, unlike the four-week figures, and written as
        // finished text, not as a number to draw.
        auto acc = p.summary.all.accuracy();
        j.key("line").open('{');
        j.key("plays").str(std::to_string(p.summary.plays)).key("completed").strs(completed);
        j.key("accuracy").str(acc ? percentText(*acc) : "-");
        j.key("last").str(p.summary.last.empty() ? "-" : localDayOf(p.summary.last));
        j.close('}');
        summary(j, p);
        mistakes(j, p);
        goals(j, p);
        table(j, p);
        j.close('}');
    }
    j.close(']');
    j.close('}');
    return j.text();
}

// The caller supplies the day as text, so the same arguments give the same document in a given
// language.
std::string worksheetDocument(const std::vector<PuzzleKind>& kinds, const std::string& player,
                              const std::vector<PuzzleRef>& puzzles, bool letter, bool memory,
                              const std::string& madeOn) {
    Json j;
    j.open('{');
    j.key("paper").str(letter ? "letter" : "a4");
    j.key("memory").boolean(memory);
    j.key("player").str(oneLine(player));
    j.key("madeOn").str(madeOn);
    j.key("labels").open('{');
    // An empty player picks the wordings without {name}, so no placeholder is left with nothing to
    // put in it.
    const std::pair<const char*, const char*> labels[] = {
        {"name", tr("Name")},
        {"date", tr("Date")},
        {"notes", tr("Notes")},
        {"look", tr("Look at this")},
        {"draw", tr("Draw it here")},
        {"lookTitle", tr("{puzzle}, look")},
        {"drawTitle", tr("{puzzle}, draw")},
        {"lookNote", tr("Look carefully, then turn the page")},
        {"drawNote", tr("Draw what you saw, without turning back")},
        {"key", player.empty() ? tr("Answer key") : tr("Answer key: {name}")},
        {"foot", tr("Quorvel worksheet, made {day}, page {page} of {pages}")},
        {"title", player.empty() ? tr("Quorvel worksheets") : tr("Quorvel worksheets: {name}")},
    };
    for (const auto& [k, v] : labels) j.key(k).str(v);
    j.close('}');
    j.key("sheets").open('[');
    for (const PuzzleRef& ref : puzzles) {
        // A reference outside the list gives no sheet, so there may be fewer sheets than puzzles:
        // with 4 kinds, 3 is the last accepted and 4 is passed over. The puzzle's number is not
        // checked here.
        if (ref.kind < 0 || static_cast<size_t>(ref.kind) >= kinds.size()) continue;
        const PuzzleKind& k = kinds[static_cast<size_t>(ref.kind)];
        j.open('{');
        j.key("title").str(fill(tr("{kind}, puzzle {n}"),
                                {{"kind", kindName(k.label)}, {"n", std::to_string(ref.number)}}));
        j.key("points").num(k.pointsPerRow);
        // Present for each style, as an empty list where the kind has no boxes, so a reader can
        // loop over it without asking. Entries are pairs, as in [[1,2],[3,4]].
        j.key("boxes").open('[');
        if (k.style == Style::Boxes)
            for (const auto& s : k.boxedDesign) j.open('[').num(s.a).num(s.b).close(']');
        j.close(']');
        j.key("lines").open('[');
        for (const auto& s : k.puzzle(ref.number)) j.open('[').num(s.a).num(s.b).close(']');
        j.close(']');
        j.close('}');
    }
    j.close(']');
    j.close('}');
    return j.text();
}

}  // namespace qv
