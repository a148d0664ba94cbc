#include "screens/leaderboard_scene.h"

#include "app/routes.h"
#include "platform/alert.h"
#include "platform/i18n.h"
#include "platform/widgets.h"
#include "screens/furniture.h"
#include "screens/grown_up_check.h"

namespace qv {

void LeaderboardScene::create() {
    Group& v = view();
    furniture::background(v);
    furniture::titleCloud(v, rt(), tr("Stats"));
    furniture::board(v, "images/leaderboard.png", 310, 230, 240, 200);
    furniture::backArrow(v, rt(), furniture::Corner::BottomLeft,
                         [this] { report(g_, name(), Happened::Back); });
    // Beside the title cloud, on whichever side reading ends.
    furniture::infoIcon(v, furniture::mirrorX(460), 20, 30, [this] { onInfoTapped(); });
    // The way to a player's progress: a control of its own, as the table's rows take no taps.
    // In the corner the back arrow leaves free in a language written right to left.
    auto chart = furniture::image(v, "images/chart.png", 32, 32, furniture::mirrorX(452), 288);
    chart->setTapListener([this](TapEvent&) {
        GrownUpCheck::ask(g_,
                          [this] { report(g_, name(), Happened::ChoseScreen, scene::progress); });
        return true;
    });
    chart->tag = scene::progress;
}

void LeaderboardScene::show(ScenePhase phase) {
    if (phase != ScenePhase::Will) return;
    struct Row {
        std::string name, score;
    };
    std::vector<Row> highScoreData;
    for (auto& r : store_.listPlayersByScore())
        highScoreData.push_back({r.name, r.score == "false" ? "0" : r.score});

    TableView::Options opt;
    opt.separators = true;
    tableView_ = std::make_unique<TableView>(rt(), view(), Box{90, 100, 290, 170}, opt);
    // Rows are drawn when they come into view, so everything they draw is captured by value.
    auto cell = [this](Group& row, const std::string& s, float x, float h, Font f, float maxW) {
        auto t = rt().newText(row, ellipsize(rt().text(), f, 14, s, maxW), 0, h / 2, f, 14);
        furniture::startAt(*t, x, 290);  // the columns read from the right in Arabic
        t->setColor({0, 0, 0, 1});
    };
    const float nameX = 290 * 0.25f + 20, scoreX = 290 * 0.75f;
    tableView_->insertRow([cell, nameX, scoreX](Group& row, int, float, float h) {
        // TRANSLATORS: the stats table's headings; Rank and Score have room for about 9 letters.
        cell(row, tr("Rank"), 15, h, Font::bold(), 70);
        cell(row, tr("User Name"), nameX, h, Font::bold(), 120);
        cell(row, tr("Score"), scoreX, h, Font::bold(), 70);
    });
    for (size_t i = 0; i < highScoreData.size(); ++i) {
        tableView_->insertRow([cell, nameX, scoreX, i, r = std::move(highScoreData[i])](
                                  Group& row, int, float, float h) {
            cell(row, std::to_string(i + 1), 20, h, Font::regular(), 65);
            // Long names are shortened on screen only; the store keeps them whole.
            cell(row, r.name, nameX, h, Font::regular(), scoreX - nameX - 8);
            cell(row, r.score, scoreX, h, Font::regular(), 70);
        });
    }
}

void LeaderboardScene::hide(ScenePhase phase) {
    if (phase != ScenePhase::Will || !tableView_) return;
    tableView_->removeSelf();
    tableView_.reset();
}

void LeaderboardScene::onInfoTapped() {
    Alert::show(rt(), tr("Leader Board"),
                tr("You will receive 10 points for every puzzle that is completed correctly.  For "
                   "every incorrect line "
                   "that is drawn, 1 point will be subtracted from your total."),
                {tr("Ok")});
}

}  // namespace qv
