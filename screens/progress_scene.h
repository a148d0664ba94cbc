// A player's progress for the adults, a page at a time: puzzles completed per kind with the
// median times, accuracy per day over the last four weeks, visual-memory accuracy by study
// time, the mistakes per kind. Under it the path's marks, and the report and worksheets to
// save. Reached from the stats screen; leads back there.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "screens/report_job.h"
#include "store/progress.h"

namespace qv {

class ProgressScene : public Scene {
  public:
    ProgressScene(AppGlobals& g, GameStore& store) : g_(g), store_(store) {}
    void create() override;
    void show(ScenePhase phase) override;

    const std::string& shownPlayer() const { return player_; }
    const ProgressSummary& summary() const { return summary_; }
    // The board shows one page at a time, chosen with the tabs along its top.
    enum class Page { Puzzles, Accuracy, Memory, Mistakes, Ways };
    Page page() const { return page_; }
    bool mistakesShown() const { return page_ == Page::Mistakes; }
    // Where the path's marks are tapped: the step-up mark (up) or the step-down one.
    const TextObj& pathMark(bool up) const { return up ? *upMark_ : *downMark_; }
    // Where the goals screen is reached: "Goals: 1 of 2 met".
    const TextObj& goalsLink() const { return *goals_; }

    // Where saved reports and worksheets go (tests set it); empty: the user's documents folder.
    std::string reportFolder;
    // The report program; empty: the one installed beside the game.
    std::string reportProgram;

  private:
    void showPlayer(size_t index);
    void onPreviousTapped();
    void onNextTapped();
    void showPage(Page page);
    void drawPage();
    void drawKinds(Group& g);
    void playsLine(Group& g, float y);
    float rowPitch(size_t rows) const;
    // The widest of the kinds' names, as shown.
    float kindsWidth(const Font& font, float size);
    // The shown child's path marks, under the board; a tap moves a mark to its next value.
    void showPath();
    void onPathMarkTapped(bool up);
    // The adult's report and worksheets, asked for in two short questions, then made off the
    // frame loop by the report program.
    void onReportTapped();
    void onWorksheetsTapped();
    void startReport(const ReportOrder& order);
    // what: the sentence to say when saved, with {name} and {files} left to fill in once.
    void pollReport(const std::vector<std::string>& files, const std::string& what,
                    const std::string& who);
    // Each kind's most frequent mistake; or all of one kind's, once the adult chose it.
    void drawMistakes(Group& g);
    void drawKindMistakes(Group& g, const KindProgress& k);
    void showGoals();
    void drawDays(Group& g);
    void drawMemory(Group& g);
    void drawWays(Group& g);
    std::shared_ptr<TextObj> label(Group& g, const std::string& s, float x, float y, float size,
                                   bool bold = false, float anchorX = 0);
    AppGlobals& g_;
    GameStore& store_;
    std::vector<std::string> players_;
    size_t index_ = 0;
    Page page_ = Page::Puzzles;
    std::optional<size_t> mistakeKind_;  // the kind whose mistakes are shown in full
    std::string player_;
    ProgressSummary summary_;
    std::vector<std::string> ways_;  // how the plays were made, two lines
    std::shared_ptr<TextObj> name_, pathTitle_, upMark_, downMark_, downLabel_, pathEnd_, goals_;
    std::vector<std::shared_ptr<TextObj>> tabs_;
    std::shared_ptr<RectShape> tabMark_;
    GroupPtr panel_, content_;
    ReportJob job_;
};

}  // namespace qv
