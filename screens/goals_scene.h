// One child's goals, for the adults: each goal in words with how far the child has come (or the
// day it was met), set by tapping its parts; and from which level the practice path shows its
// puzzles in visual memory. Reached from the progress screen (behind the grown-up lock as it
// is); leads back there.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"

namespace qv {

class GoalsScene : public Scene {
  public:
    GoalsScene(AppGlobals& g, GameStore& store) : g_(g), store_(store) {}
    void show(ScenePhase phase) override;

    // The tappable parts of goal i (accuracy, kind, times, remove), of "Add a goal", and of the
    // path's visual memory (its study time and its level), for tests.
    enum class Part { Accuracy, Kind, Times, Remove };
    const TextObj* part(size_t goal, Part p) const;
    const TextObj* addGoal() const { return add_.get(); }
    const TextObj* memoryTime() const { return memoryTime_.get(); }
    const TextObj* memoryLevel() const { return memoryLevel_.get(); }

  private:
    void build();
    void change(size_t goal, Part p);
    void onAddTapped();
    void onMemoryTapped(bool level);
    std::shared_ptr<TextObj> text(const std::string& s, float x, float y, float size, bool bold,
                                  Color c, float anchorX = 0);
    // A whole translated sentence from `start` (its left edge, or its right one in a language
    // written right to left), its tappable parts written [like this] and tapped through taps in
    // their order; smaller where the language needs more room than maxWidth, and past the
    // smallest type on as many lines as it takes, `pitch` apart from y down.
    struct Sentence {
        std::vector<std::shared_ptr<TextObj>> parts;  // the tappable ones, in order
        std::vector<std::shared_ptr<TextObj>> texts;  // all of it
        int lines = 1;
        float pitch = 0;
    };
    Sentence sentence(const std::string& s, float start, float y, float size, float maxWidth,
                      const std::vector<std::function<void()>>& taps);
    std::shared_ptr<TextObj> value(const std::string& s, float x, float y, float size,
                                   std::function<void()> onTap);

    AppGlobals& g_;
    GameStore& store_;
    std::string who_;
    std::vector<Goal> goals_;
    std::vector<std::vector<std::shared_ptr<TextObj>>> parts_;
    std::shared_ptr<TextObj> add_, memoryTime_, memoryLevel_;
};

}  // namespace qv
