// Choosing the current player from the stored names, or adding a new one.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "platform/table_view.h"
#include "platform/text_field.h"
#include "screens/furniture.h"

namespace qv {

// The form of a name that two names share when they are one child's: surrounding white space
// dropped and letters in lower case (ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic).
std::string nameKey(const std::string& name);

class PlayerScene : public Scene {
  public:
    PlayerScene(AppGlobals& g, GameStore& store) : g_(g), store_(store) {}
    void create() override;
    void show(ScenePhase phase) override;

    // Manage: the list, where a tap offers to rename, delete or export; Rename: the name field
    // for it; Import: the export files found, to choose one.
    enum class State { Start, List, NameEntry, Manage, Rename, Import };
    State state() const { return state_; }
    TextField* nameField() { return field_.get(); }
    TableView* playerList() { return list_.get(); }
    // Where exports are written and looked for besides the save folder: the user's documents
    // folder when empty (tests set one).
    std::string exportFolder;
    // The export files the import list offers, full paths, in its order.
    const std::vector<std::string>& importFiles() const { return importFiles_; }

  private:
    void onSelectPlayerTapped();
    void onAddNewTapped();
    void onAddAndUseTapped();
    void onBackTapped();
    void showList(State state);
    void onManageRowTapped(const std::string& name);
    void startRename(const std::string& name);
    void onSaveNameTapped();
    void confirmDelete(const std::string& name);
    // Whether the name may be stored (not blank, not another player's); says why not.
    bool acceptable(const std::string& name, const std::string& except);
    void busyAlert();
    void makeList(const std::vector<std::string>& labels);
    void exportPlayer(const std::string& name);
    void onImportTapped();
    // The file read (or why not), offered to the adult with the stored player it would merge into.
    void offerImport(const std::string& path);
    std::string folder() const;
    void closeNameField();
    AppGlobals& g_;
    GameStore& store_;
    GroupPtr visit_;
    State state_ = State::Start;
    std::shared_ptr<ImageObj> board_, tallBoard_;
    furniture::Button select_, addNew_, addUse_, manage_, saveName_, import_;
    std::unique_ptr<TableView> list_;
    std::unique_ptr<TextField> field_;
    std::shared_ptr<RectShape> backing_;
    std::vector<std::string> playerNames_;
    std::string pendingName_;
    std::string renaming_;  // the stored name being renamed
    std::vector<std::string> importFiles_;
};

}  // namespace qv
