// The puzzle screen: the pattern on the left, the answer grid on the right, line drawing,
// completion, scoring and the way out. One class serves all five kinds.
#pragma once

#include <memory>
#include <vector>

#include "app/app.h"
#include "screens/furniture.h"

namespace qv {

class PuzzleScene : public Scene {
  public:
    PuzzleScene(AppGlobals& g, GameStore& store, const PuzzleKind& kind)
        : g_(g), store_(store), kind_(kind) {}
    ~PuzzleScene() override {
        g_.rt.clearScreenKeys(this);
        g_.rt.clearScreenSpots(this);
    }
    void create() override;
    void show(ScenePhase phase) override;
    // The run ends with this puzzle on screen: recorded as left, as the back button would.
    void leave();

    // Play state, read by tests as a child's progress would be.
    int trueLine() const { return trueLine_; }
    int noOfLines() const { return noOfLines_; }
    int wrongLineCount() const { return wrongLineCount_; }
    bool inputOn() const { return inputOn_; }
    bool complete() const { return complete_; }
    const std::vector<std::shared_ptr<LineShape>>& linesMadeForCompate() const {
        return linesMadeForCompate_;
    }
    // The visual-memory countdown bar while the pattern is studied, else null.
    const RectShape* countdown() const {
        return countdown_ && !countdown_->removed() ? countdown_.get() : nullptr;
    }
    // The point the pen is down on (taps and keys), 0 when it is lifted; the point the keyboard
    // focus is on, 0 until a key is pressed.
    int pen() const { return pen_; }
    int keyFocus() const { return focus_; }
    // The "ready" button while the pattern is studied, when the child's needs ask for it.
    const ImageObj* readyButton() const {
        return ready_.image && !ready_.image->removed() ? ready_.image.get() : nullptr;
    }
    // Where an answer point is drawn, or a pattern point: the boards swap for the left hand.
    Vec2 at(int k, Side side) const;

  private:
    struct WrongLine {
        std::shared_ptr<DisplayObject> line;  // a line, or its dashes in high contrast
        std::shared_ptr<ImageObj> mark;
    };
    void build();
    // The parts of build, in order: the child's needs, the board that stays put while the
    // child draws, the play's counts, and the start (the study time first, if any).
    void readNeeds();
    void buildBoard(Group& v);
    void resetPlay();
    void startPlay();
    void createbox(Side side);
    void createLevel();
    void startInput();
    void stopInput();
    bool onAnswerTouch(TouchEvent& e);
    // How a line was made, for the play record.
    enum How { kDrag, kTap, kKeyboard, kDwell, kScan };
    void judge(int a, int b, How how);
    std::optional<int> pointAt(float x, float y) const;
    // A tap on a point or a key's pick (0: off the grid): the pen goes down, draws on, or lifts.
    void pick(int k, How how);
    void setPen(int k);
    void onKey(Key k);
    void showFocus();
    bool onMark(float x, float y) const;
    void closeWrongLine(ImageObj* mark);
    void clearTrace();
    void gameCopleted();
    void completionStep();
    void onBackTapped();
    // The play as the history keeps it, ended now with the result given.
    PlayRecord record(const std::string& result);
    // A short burst of stars over the answer board: a finished puzzle is seen, sound or not.
    void celebrate();
    // The child's reward for a goal an adult set, met by this puzzle.
    void showGoalReached();
    // The visual-memory countdown: a bar under the pattern that shrinks to nothing.
    void startCountdown();
    void stopCountdown();
    // The study time's end, by its clock or by the child's "ready": the pattern goes, drawing
    // begins.
    void endStudy();
    void showReady();
    void hideReady();
    int studiedWhole() const;
    void highContrastBoards(Group& still);
    std::shared_ptr<DisplayObject> dashed(LineShape& whole);
    std::shared_ptr<LineShape> line(Group& layer, Vec2 a, Vec2 b, Color c, float width);

    AppGlobals& g_;
    GameStore& store_;
    const PuzzleKind& kind_;
    const std::vector<Puzzle>* data_ = nullptr;
    Puzzle linesDefined_;

    std::shared_ptr<RectShape> backgrondTouched_;
    GroupPtr staticLayer_;
    std::vector<std::shared_ptr<CircleShape>> circle_, answerCircle_;
    std::vector<std::shared_ptr<LineShape>> linesMadeForCompate_;
    GroupPtr linesLayer_, traceLayer_;
    std::shared_ptr<ImageObj> back_;
    std::shared_ptr<LineShape> trace_;  // the freehand trace since it was last cleared

    // Stroke state.
    bool active_ = false;
    int startCircle_ = 0, endCircle_ = 0;
    Vec2 tracePos_;

    // Taps and keys.
    PlayerNeeds needs_;
    bool tapMode_ = false, leftHand_ = false;
    float scale_ = 1;  // of lines and points
    bool highContrast_ = false, lessMotion_ = false;
    int studySeconds_ = 0;        // this play's study time in force; 0: the pattern stays
    double studiedSeconds_ = -1;  // how long the pattern was studied, once drawing began
    furniture::Button ready_;
    int pen_ = 0, focus_ = 0;
    int touchStart_ = 0;  // the point the touch began on, 0 when off the grid
    bool touchDrew_ = false, touchOnMark_ = false;
    std::shared_ptr<CircleShape> penMark_;
    GroupPtr focusMark_;
    int madeBy_[5] = {0, 0, 0, 0, 0};  // lines made, by How

    // Play state.
    std::vector<int> matchedStartCircle_, matchedEndCircle_;
    int trueLine_ = 0, noOfLines_ = 0, wrongLineCount_ = 0;
    std::vector<WrongLine> falseLine_;
    std::vector<Segment> judged_;  // every line judged in this play, in order, for its mistakes
    bool inputOn_ = false, complete_ = false, left_ = false;
    Handle tmr_ = 0, frameTest_ = 0, countdownFn_ = 0;
    double startedAt_ = 0;          // runtime ms when the puzzle appeared
    std::int64_t startedWall_ = 0;  // and on the wall clock
    std::shared_ptr<RectShape> countdown_, countdownTrack_;
};

// Register the five puzzle scenes under their kinds' scene names.
void registerPuzzleScenes(AppGlobals& g);

}  // namespace qv
