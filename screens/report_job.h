// The adults' report and worksheets, made from inside the game by the report program installed
// beside it (quorvel-report): the same PDF and CSV it writes from the command line. It runs as
// a process of its own, so that the frame loop never waits for it and the game does not carry
// the PDF code.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace qv {

// What an adult asked for on the progress screen.
struct ReportOrder {
    enum class What { Report, Worksheets };
    What what = What::Report;
    std::string player;   // empty: every player (a report only)
    std::string from;     // YYYY-MM-DD, the first local day of the period; empty: every play
    bool letter = false;  // worksheets on US Letter instead of A4
};

// The files an order writes into folder, named after the player (plain letters and digits only,
// so that no typed name reaches another folder) and the day, with " (2)" and on where such a
// file is there already: an earlier report is never replaced. The PDF first, then the CSV of a
// report.
std::vector<std::string> reportFiles(const ReportOrder& order, const std::string& folder,
                                     const std::string& day);

// The report program's arguments for an order: the save to read and the files to write. The
// name goes in as one argument of its own, never through a shell.
std::vector<std::string> reportArguments(const ReportOrder& order, const std::string& save,
                                         const std::vector<std::string>& files);

// The report program beside this executable, or empty when it is not there.
std::string reportProgramBeside();

// One run of the report program.
class ReportJob {
  public:
    ReportJob() = default;
    ~ReportJob();
    ReportJob(const ReportJob&) = delete;
    ReportJob& operator=(const ReportJob&) = delete;

    // Start it; false with the reason when it cannot be started.
    // language, when given, is the game's: the report's words follow it rather than the
    // system's (the child's environment says it in LANGUAGE and LC_ALL).
    bool start(const std::string& program, const std::vector<std::string>& args, std::string& why,
               const std::string& language = "");
    bool running() const { return pid_ > 0; }
    // Nothing while it runs; once it ended, empty when it succeeded, else its own one line
    // saying why (or how it ended).
    std::optional<std::string> poll();

  private:
    void drain();
    pid_t pid_ = -1;
    [[maybe_unused]] int err_ = -1;  // the read end of its standard error (none in a browser)
    std::string said_;
};

}  // namespace qv
