#include "screens/information_scene.h"

#include <iostream>

#include "app/routes.h"
#include "screens/furniture.h"
#include "screens/utils.h"

namespace qv {

namespace {
void replace(std::string& text, const std::string& what, const std::string& with) {
    if (auto at = text.find(what); at != std::string::npos) text.replace(at, what.size(), with);
}
}  // namespace

std::string InformationScene::withPlaces(std::string text) const {
    // Where this copy of the game keeps its save, said where the adults read what is kept.
#ifdef __EMSCRIPTEN__
    replace(text, "{save place}", "this website's storage in this browser");
    replace(text, "{delete everything}",
            "clear this website's data in the browser's settings (its saved data, or cookies and "
            "site data).");
#else
    const std::string dir = g_.files.documentsDir;
    replace(text, "{save place}", "the folder " + dir);
    replace(text, "{delete everything}",
            "close the game and delete, in the folder " + dir +
                ", the save file dottodot.sqlite and the files beside it whose names begin "
                "with dottodot.sqlite. (its backups, dottodot.sqlite.backup-…, writes held for "
                "later, dottodot.sqlite.held-…, and damaged copies, dottodot.sqlite.damaged-…). "
                "Exported player files are wherever they were put.");
#endif
    return text;
}

void InformationScene::create() {
    Group& v = view();
    furniture::background(v);
    furniture::titleCloud(v, rt(), "Information");
    furniture::board(v, "images/leaderboard.png", 310, 230, 240, 200);
    scrollView_ = std::make_unique<ScrollView>(rt(), v, Box{85, 95, 310, 200},
                                               ScrollView::Options{true, true, 600, 800});
    auto instructions = Files::readAll(g_.resource("text/instructions.txt"));
    if (!instructions) std::cerr << g_.resource("text/instructions.txt") << ": missing\n";
    text_ = utils::wrappedText(rt(), withPlaces(instructions.value_or("")), 45, "13", std::nullopt,
                               Color{0, 0, 0, 1}, std::nullopt, std::nullopt);
    text_->setPosition(25, 5);
    scrollView_->content().insert(text_);
    furniture::backArrow(v, rt(), furniture::Corner::BottomLeft,
                         [this] { report(g_, name(), Happened::Back); });
}

}  // namespace qv
