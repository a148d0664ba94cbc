// A player's progress for the adults: puzzles completed per kind, accuracy per day over the
// last four weeks, visual-memory accuracy by memory time and the median time per puzzle.
// Reached from the stats screen; leads back there.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "store/progress.h"

namespace qv {

class ProgressScene : public Scene {
  public:
    explicit ProgressScene(AppGlobals& g) : g_(g) {}
    void create() override;
    void show(ScenePhase phase) override;

    const std::string& shownPlayer() const { return player_; }
    const ProgressSummary& summary() const { return summary_; }
    // Whether the kinds' column shows the mistakes (an adult's tap on its switch).
    bool mistakesShown() const { return mistakesShown_; }
    // Where the path's marks are tapped: the step-up mark (up) or the step-down one.
    const TextObj& pathMark(bool up) const { return up ? *upMark_ : *downMark_; }
    // Where the goals screen is reached: "Goals: 1 of 2 met".
    const TextObj& goalsLink() const { return *goals_; }

  private:
    void showPlayer(size_t index);
    void onPreviousTapped();
    void onNextTapped();
    void drawKinds(Group& g);
    // The shown child's path marks, under the board; a tap moves a mark to its next value.
    void showPath();
    void onPathMarkTapped(bool up);
    void showGoals();
    // The kinds' rows as what the mistakes come to, in place of the puzzles done.
    void drawMistakes(Group& g, float y, float pitch);
    void drawDays(Group& g);
    void drawMemory(Group& g);
    std::shared_ptr<TextObj> label(Group& g, const std::string& s, float x, float y, float size,
                                   bool bold = false, float anchorX = 0);
    AppGlobals& g_;
    std::vector<std::string> players_;
    size_t index_ = 0;
    bool mistakesShown_ = false;
    std::string player_;
    ProgressSummary summary_;
    std::shared_ptr<TextObj> name_, toggle_, pathTitle_, upMark_, downMark_, downLabel_, goals_;
    GroupPtr panel_, content_;
};

}  // namespace qv
