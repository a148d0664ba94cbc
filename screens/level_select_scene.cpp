/*
 * Shows a strip of numbered tiles, three to a column, for the chosen puzzle kind. The fixed parts
 * are built once; each time the scene is about to show, the kind and player are read from the
 * shared globals, the tiles laid if their number changed, and the stars set. Tapping a tile stores
 * its number there before reporting the choice. The arrows move right_, the first column in view,
 * and the strip scrolls to match.
 */
#include "screens/level_select_scene.h"

#include "app/routes.h"
#include "platform/i18n.h"
#include "screens/furniture.h"

namespace qv {

namespace {
constexpr int kRows = 3, kColumnsInView = 3;
constexpr double kScrollMs = 800;
}  // namespace

void LevelSelectScene::create() {
    Group& v = view();
    furniture::background(v);
    cloudText_ = furniture::titleCloud(v, rt(), trc("puzzle kind", g_.puzzleName.c_str()));
    furniture::image(v, "images/rightArrow.png", 30, 30, 400, 160)
        ->setTapListener([this](TapEvent&) {
            onRightButtonPressed();
            return true;
        });
    furniture::image(v, "images/leftArrow.png", 30, 30, 100, 160)
        ->setTapListener([this](TapEvent&) {
            onLeftButtonPressed();
            return true;
        });
    scrollView_ =
        std::make_unique<ScrollView>(rt(), v, Box{150, 50, 210, 200}, ScrollView::Options{});
    furniture::backArrow(v, rt(), furniture::Corner::BottomLeft, [this] { onBackTapped(); });
}

// The kind's own number of tiles, three a column; made again when another kind has another
// number.
void LevelSelectScene::layTiles(int count) {
    // Tiles carry nothing but their number, so kinds of equal count share them; show resets the
    // stars and title itself.
    if (count == static_cast<int>(stars_.size())) return;
    scrollView_->content().clear();
    stars_.clear();
    for (int k = 1; k <= count; ++k) {
        // Tiles run down each column first: k = 6 gives column 1, row 2, so x = 100 and y = 170.
        int c = (k - 1) / kRows, r = (k - 1) % kRows;
        float x = 70.f * static_cast<float>(c) + 30, y = 70.f * static_cast<float>(r) + 30;
        auto box = furniture::image(scrollView_->content(), "images/levelBox.png", 50, 50, x, y);
        box->id = k;
        box->setTapListener([this, k](TapEvent&) {
            sceneChange(k);
            return true;
        });
        auto n = rt().newText(scrollView_->content(), std::to_string(k), x, y, Font::regular(), 16);
        n->setColor({0, 0, 0, 1});
        auto star =
            furniture::image(scrollView_->content(), "images/star.png", 20, 20, x + 17, y - 17);
        star->setVisible(false);
        stars_.push_back(star);
    }
    right_ = 0;
    scrollView_->scrollTo(0, 0, 0);
}

void LevelSelectScene::show(ScenePhase phase) {
    if (phase != ScenePhase::Will) return;
    const PuzzleKind* kind = kindByScene(g_.kinds, g_.puzzleToPlay);
    layTiles(kind ? kind->puzzles : kPuzzlesPerKind);
    cloudText_->setText(trc("puzzle kind", g_.puzzleName.c_str()));
    // A star on each puzzle the named player has completed; a guest's plays are not kept.
    for (auto& s : stars_) s->setVisible(false);
    // The stars are already hidden here, so a guest does not see the previous player's.
    if (g_.player == "guest") return;
    for (int n : store_.completedPuzzles(g_.player, g_.puzzleName))
        if (n >= 1 && n <= static_cast<int>(stars_.size()))
            stars_[static_cast<size_t>(n - 1)]->setVisible(true);
}

void LevelSelectScene::onRightButtonPressed() {
    // Rounded up to count a part-filled last column: 20 tiles make 7 columns, so right_ stops at
    // 4.
    const int columns = (static_cast<int>(stars_.size()) + kRows - 1) / kRows;
    if (right_ >= columns - kColumnsInView) return;
    ++right_;
    scrollView_->scrollTo(-70.f * static_cast<float>(right_), 0, kScrollMs);
}

void LevelSelectScene::onLeftButtonPressed() {
    if (right_ <= 0) return;
    --right_;
    scrollView_->scrollTo(-70.f * static_cast<float>(right_), 0, kScrollMs);
}

void LevelSelectScene::sceneChange(int number) {
    g_.levelDiagram = number;
    report(g_, name(), Happened::ChosePuzzle);
}

void LevelSelectScene::onBackTapped() {
    report(g_, name(), Happened::Back);
    // layTiles leaves the strip where it is when the count is unchanged, so the return to the
    // first column happens here.
    right_ = 0;
    scrollView_->scrollTo(0, 0, kScrollMs);
}

}  // namespace qv
