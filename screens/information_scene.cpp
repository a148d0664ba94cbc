#include "screens/information_scene.h"

#include <iostream>

#include "screens/furniture.h"
#include "screens/utils.h"

namespace qv {

void InformationScene::create() {
    Group& v = view();
    furniture::background(v);
    furniture::titleCloud(v, rt(), "Information");
    furniture::board(v, "images/leaderboard.png", 310, 230, 240, 200);
    scrollView_ = std::make_unique<ScrollView>(rt(), v, Box{85, 95, 310, 200},
                                               ScrollView::Options{true, true, 600, 800});
    auto instructions = Files::readAll(g_.resource("text/instructions.txt"));
    if (!instructions) std::cerr << g_.resource("text/instructions.txt") << ": missing\n";
    text_ = utils::wrappedText(rt(), instructions.value_or(""), 45, "13", std::nullopt,
                               Color{0, 0, 0, 1}, std::nullopt, std::nullopt);
    text_->setPosition(25, 5);
    scrollView_->content().insert(text_);
    furniture::backArrow(v, rt(), furniture::Corner::BottomLeft,
                         [this] { rt().scenes().gotoScene(scene::menu); });
}

}  // namespace qv
