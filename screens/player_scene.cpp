#include "screens/player_scene.h"

#include <iostream>

#include "platform/alert.h"
#include "platform/widgets.h"

namespace qv {

void PlayerScene::create() {
    furniture::background(view());
}

void PlayerScene::show(ScenePhase phase) {
    if (phase != ScenePhase::Will) return;
    // Every visit starts afresh in the start state, with the list read again.
    closeNameField();
    list_.reset();
    if (visit_) visit_->removeSelf();
    visit_ = make<Group>(view());
    Group& v = *visit_;
    state_ = State::Start;
    pendingName_.clear();
    board_ = furniture::board(v, "images/board.png", 360, 270, 240, 200);
    tallBoard_ = furniture::board(v, "images/board.png", 360, 340, 240, 200);
    tallBoard_->setVisible(false);
    select_ = furniture::button(v, rt(), "Select Player", 240, 230, 150,
                                [this] { onSelectPlayerTapped(); });
    addNew_ = furniture::button(v, rt(), "Add New", 240, 230, 200, [this] { onAddNewTapped(); });
    addUse_ =
        furniture::button(v, rt(), "Add & Use", 240, 230, 200, [this] { onAddAndUseTapped(); });
    addUse_.setVisible(false);
    furniture::backArrow(v, rt(), furniture::Corner::TopRight, [this] { onBackTapped(); });
    playerNames_ = g_.db.listPlayers();
}

void PlayerScene::onSelectPlayerTapped() {
    if (state_ != State::Start) return;
    std::cout << "player select" << std::endl;
    state_ = State::List;
    board_->setVisible(false);
    select_.setVisible(false);
    addNew_.setVisible(false);
    tallBoard_->setVisible(true);
    TableView::Options opt;
    opt.rowHeight = 36;
    opt.pressedColor = {1, 0.5f, 0, 0.2f};
    list_ = std::make_unique<TableView>(rt(), *visit_, Box{110, 80, 240, 170}, opt);
    for (const auto& name : playerNames_) {
        list_->insertRow([this, name](Group& row, int, float w, float h) {
            // Long names are shortened on screen only.
            auto t = rt().newText(row, ellipsize(rt().text(), Font::regular(), 14, name, w - 16),
                                  w / 2, h / 2, Font::regular(), 14);
            t->setColor({0, 0, 0, 1});
        });
    }
    list_->onRowTouch = [this](int index) {
        g_.player = playerNames_.at(static_cast<size_t>(index));
        rt().scenes().gotoScene(scene::menu);
    };
}

void PlayerScene::onAddNewTapped() {
    if (state_ != State::Start) return;
    std::cout << "add player" << std::endl;
    state_ = State::NameEntry;
    select_.setVisible(false);
    addNew_.setVisible(false);
    addUse_.setVisible(true);
    pendingName_.clear();
    backing_ = make<RectShape>(*visit_, 200.f, 35.f);
    backing_->setPosition(230, 150);
    backing_->setFill(rgb255(253, 224, 113));
    backing_->setCornerRadius(5);
    field_ = std::make_unique<TextField>(rt(), *visit_, 230, 150, 200, 30, "Name");
    field_->onEdit = [this](const std::string& text) {
        pendingName_ = text;
        // A line per edit, without the name: a long name echoed at every key would stall typing.
        std::cout << "name edited: " << text.size() << " bytes" << std::endl;
    };
}

void PlayerScene::onAddAndUseTapped() {
    if (state_ != State::NameEntry) return;
    std::cout << "new player added" << std::endl;
    if (pendingName_.empty() || pendingName_ == "guest") {
        // Once it is closed the child types the name again: the field has the keyboard, whether
        // or not it had it before (it may never have been tapped, or Return put it away).
        Alert::show(rt(), "Quorvel", "Name Cannot be blank", {"OK"}, [this](int) {
            if (field_ && state_ == State::NameEntry) field_->beginEditing();
        });
        return;
    }
    if (!g_.db.addPlayer(pendingName_)) return;  // refused: the screen stays as it is
    closeNameField();
    addUse_.setVisible(false);
    g_.player = pendingName_;
    rt().scenes().gotoScene(scene::menu);
}

void PlayerScene::onBackTapped() {
    closeNameField();
    rt().scenes().gotoScene(scene::options);
}

void PlayerScene::closeNameField() {
    if (field_) field_->removeSelf();
    field_.reset();
    if (backing_) backing_->removeSelf();
    backing_.reset();
}

}  // namespace qv
