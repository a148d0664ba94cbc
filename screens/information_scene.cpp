#include "screens/information_scene.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "app/routes.h"
#include "platform/i18n.h"
#include "screens/furniture.h"
#include "screens/utils.h"

namespace qv {

namespace {
void replace(std::string& text, const std::string& what, const std::string& with) {
    if (auto at = text.find(what); at != std::string::npos) text.replace(at, what.size(), with);
}
}  // namespace

std::string InformationScene::translated(const std::string& text) {
    // Each paragraph is a message of its own (tools/po/text_pot.py takes them out the same way):
    // a translator sees whole paragraphs, and a changed one leaves the rest translated.
    std::string out;
    for (std::size_t at = 0; at <= text.size();) {
        std::size_t end = std::min(text.find("\n\n", at), text.size());
        std::string para = text.substr(at, end - at);
        std::size_t first = para.find_first_not_of(" \t\n"), last = para.find_last_not_of(" \t\n");
        if (first != std::string::npos) {
            std::string core = para.substr(first, last - first + 1);
            out +=
                para.substr(0, first) + trc("instructions", core.c_str()) + para.substr(last + 1);
        } else {
            out += para;
        }
        if (end < text.size()) out += "\n\n";
        at = end + 2;
    }
    return out;
}

std::string InformationScene::withPlaces(std::string text) const {
    // Where this copy of the game keeps its save, said where the adults read what is kept.
#ifdef __EMSCRIPTEN__
    // TRANSLATORS: stands for {save place} in "Where: only on this device, in {save place}."
    replace(text, "{save place}", tr("this website's storage in this browser"));
    // TRANSLATORS: stands for {delete everything} in "To delete everything: {delete everything}"
    replace(text, "{delete everything}",
            tr("clear this website's data in the browser's settings (its saved data, or cookies "
               "and site data)."));
#else
    const std::string dir = g_.files.documentsDir;
    // TRANSLATORS: stands for {save place} in "Where: only on this device, in {save place}.";
    // {folder} is a folder's path.
    replace(text, "{save place}", fill(tr("the folder {folder}"), {{"folder", dir}}));
    // TRANSLATORS: stands for {delete everything} in "To delete everything: {delete everything}";
    // the file names stay as they are.
    replace(
        text, "{delete everything}",
        fill(tr("close the game and delete, in the folder {folder}, the save file "
                "dottodot.sqlite and the files beside it whose names begin with "
                "dottodot.sqlite. (its backups, dottodot.sqlite.backup-…, writes held for "
                "later, dottodot.sqlite.held-…, and damaged copies, dottodot.sqlite.damaged-…). "
                "Exported player files are wherever they were put."),
             {{"folder", dir}}));
#endif
    return text;
}

void InformationScene::create() {
    Group& v = view();
    furniture::background(v);
    furniture::titleCloud(v, rt(), tr("Information"));
    furniture::board(v, "images/leaderboard.png", 310, 230, 240, 200);
    scrollView_ = std::make_unique<ScrollView>(rt(), v, Box{85, 95, 310, 200},
                                               ScrollView::Options{true, true, 600, 800});
    auto instructions = Files::readAll(g_.resource("text/instructions.txt"));
    if (!instructions) std::cerr << g_.resource("text/instructions.txt") << ": missing\n";
    text_ = utils::wrappedText(rt(), withPlaces(translated(instructions.value_or(""))), 45, "13",
                               std::nullopt, Color{0, 0, 0, 1}, std::nullopt, std::nullopt);
    text_->setPosition(25, 5);
    if (furniture::readsFromTheRight()) {
        // Read from the right: each line ends at the page's right margin, as wide as the left
        // one; a line longer than the page (a folder's path) starts at the left and runs on
        // to the right, where the page scrolls, as it does in English.
        constexpr float kColumn = 310 - 2 * 25;
        for (const auto& line : text_->children())
            if (line->width() <= kColumn)
                line->setPosition(std::floor(kColumn - line->width() / 2), line->y());
    }
    scrollView_->content().insert(text_);
    furniture::backArrow(v, rt(), furniture::Corner::BottomLeft,
                         [this] { report(g_, name(), Happened::Back); });
}

}  // namespace qv
