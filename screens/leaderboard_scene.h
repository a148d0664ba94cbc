// The stats screen: every player ranked by score.
#pragma once

#include <memory>

#include "app/app.h"
#include "platform/table_view.h"

namespace qv {

class LeaderboardScene : public Scene {
  public:
    LeaderboardScene(AppGlobals& g, GameStore& store) : g_(g), store_(store) {}
    void create() override;
    void show(ScenePhase phase) override;
    void hide(ScenePhase phase) override;
    TableView* tableView() { return tableView_.get(); }

  private:
    void onInfoTapped();
    AppGlobals& g_;
    GameStore& store_;
    // Null until show builds it in its Will phase and again once hide has removed it; each show
    // makes a new table, so the scores are read afresh.
    std::unique_ptr<TableView> tableView_;
};

}  // namespace qv
