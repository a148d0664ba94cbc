/*
 * Runs the player screen as a small state machine for choosing, adding, renaming, deleting,
 * exporting and importing players. show() rebuilds the visit in the start state, from which the
 * buttons lead to a list of players, a name field or a list of files; their handlers check state_
 * first, so a tap that comes too late does nothing. Names are compared through nameKey(), so that
 * spellings differing only in case or outer spaces count as one player. Changes go to the store
 * first, and the current player follows only once the store has accepted them.
 */
#include "screens/player_scene.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <vector>

#include "app/routes.h"
#include "platform/alert.h"
#include "platform/i18n.h"
#include "platform/widgets.h"
#include "puzzle/child_path.h"
#include "store/player_transfer.h"
#ifdef __EMSCRIPTEN__
#include "platform/sdl/sdl_web.h"
#endif

namespace qv {

namespace {
// The lower-case letter of a code point, for the scripts children's names are mostly written in.
char32_t lower(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    // No capitals are left between 'Z' and 0xC0, so the rest of that stretch stays as it is.
    if (c < 0xC0) return c;
    // These capitals lie 32 below their small letters: É, 0xC9, gives é, 0xE9. From 0xDF to 0xFF
    // nothing matches below either, so those come back unchanged.
    if (c <= 0xDE) return c == 0xD7 ? c : c + 32;  // Latin-1, but the multiplication sign
    if (c == 0x178) return 0xFF;                   // Ÿ
    // Must come before the pair rule below, which would turn 0x130 into 0x131, the dotless i, and
    // so into another letter.
    if (c == 0x130) return 'i';                    // İ
    if (c == 0x17F) return 's';                    // long s
    // Here the capital is the even one of each pair, so setting the lowest bit gives the small
    // letter and leaves a small letter alone: 0x100 and 0x101 both give 0x101.
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c | 1;
    // In these two stretches the capital is the odd one, so 1 is added to odd values only: 0x139
    // gives 0x13A, and 0x13A stays.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return c + (c & 1);
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;  // Greek
    // A capital sigma has become 0x3C3 by the rule above, so the form used at a word's end must
    // give the same, or a name in capitals would not match.
    if (c == 0x3C2) return 0x3C3;                               // final sigma
    if (c >= 0x410 && c <= 0x42F) return c + 32;                // Cyrillic
    // The capitals before А, such as Ё, are 80 away from their small letters: 0x401 gives 0x451.
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    return c;
}

// Appends one code point as UTF-8: the first byte tells the length and each further byte carries
// six bits. 0xE9 becomes 0xC3 0xA9. The surrogates that nameKey() makes for broken bytes are
// written in three bytes like other values, so they stay distinct in the key.
void putUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Counts the no-break, ideographic and zero-width spaces too, since they cannot be told from plain
// ones, or seen at all, at the ends of a name.
bool space(char32_t c) {
    return c == ' ' || (c >= '\t' && c <= '\r') || c == 0xA0 || c == 0x3000 ||
           (c >= 0x2000 && c <= 0x200B) || c == 0x202F || c == 0x205F || c == 0xFEFF;
}
}  // namespace

// Makes a key for comparing names, not for showing them: " Ann" and "ANN" both give "ann". Spaces
// inside the name are kept, and a name of nothing but spaces gives an empty key.
std::string nameKey(const std::string& name) {
    // Decoded to code points; a byte that starts no valid sequence stands for itself, so that
    // names stored with broken text still compare equal only to the very same bytes.
    std::vector<char32_t> cps;
    for (size_t i = 0; i < name.size();) {
        auto b = static_cast<unsigned char>(name[i]);
        // The top bits of the first byte give the length of the sequence. A continuation byte, or
        // one from 0xF8 up, gives 0, which is refused below.
        int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        char32_t c = len == 1 ? b : len == 2 ? b & 0x1F : len == 3 ? b & 0x0F : b & 0x07;
        // A sequence cut off by the end of the name is refused here, before the loop could read
        // past it.
        bool ok = len > 0 && i + static_cast<size_t>(len) <= name.size();
        for (int k = 1; ok && k < len; ++k) {
            auto n = static_cast<unsigned char>(name[i + static_cast<size_t>(k)]);
            ok = (n & 0xC0) == 0x80;
            // Each further byte adds six bits: 0xC3 0xA9 starts as 3 and becomes 3 * 64 + 0x29,
            // which is 0xE9.
            c = (c << 6) | (n & 0x3F);
        }
        if (!ok) {
            cps.push_back(0xDC00 + b);  // a lone surrogate: no valid text decodes to it
            // Moves on by one byte only, since the next one may begin a valid sequence.
            ++i;
            continue;
        }
        cps.push_back(c);
        i += static_cast<size_t>(len);
    }
    // Trimmed after decoding, because many of the spaces are several bytes long. The test of from
    // against to ends both loops when nothing is left.
    size_t from = 0, to = cps.size();
    while (from < to && space(cps[from])) ++from;
    while (to > from && space(cps[to - 1])) --to;
    std::string out;
    for (size_t i = from; i < to; ++i) putUtf8(out, lower(cps[i]));
    return out;
}

// Only the background outlasts a visit; the rest is built by show() in a group of its own.
void PlayerScene::create() {
    furniture::background(view());
}

// Also called by this screen's own handlers, after an import, a rename or a delete, as the way
// back to the start with a fresh list.
void PlayerScene::show(ScenePhase phase) {
    if (phase != ScenePhase::Will) return;
    // Every visit starts afresh in the start state, with the list read again.
    closeNameField();
    // The list was built inside visit_, so it is let go before that group is removed.
    list_.reset();
    if (visit_) visit_->removeSelf();
    visit_ = make<Group>(view());
    Group& v = *visit_;
    state_ = State::Start;
    pendingName_.clear();
    board_ = furniture::board(v, "images/board.png", 360, 300, 240, 215);
    // The board behind the lists. It is made hidden, and makeList() shows it.
    tallBoard_ = furniture::board(v, "images/board.png", 360, 340, 240, 200);
    tallBoard_->setVisible(false);
    // TRANSLATORS: the player screen's buttons: room for about 22 letters.
    select_ = furniture::button(v, rt(), tr("Select Player"), 240, 230, 150,
                                [this] { onSelectPlayerTapped(); });
    addNew_ =
        furniture::button(v, rt(), tr("Add New"), 240, 230, 200, [this] { onAddNewTapped(); });
    // Add New, Add & Use and Save Name share one place, so only one of them may be visible at a
    // time.
    addUse_ =
        furniture::button(v, rt(), tr("Add & Use"), 240, 230, 200, [this] { onAddAndUseTapped(); });
    addUse_.setVisible(false);
    manage_ = furniture::button(v, rt(), tr("Rename or Delete"), 240, 230, 250,
                                [this] { showList(State::Manage); });
    import_ = furniture::button(v, rt(), tr("Import a Player"), 240, 230, 300,
                                [this] { onImportTapped(); });
    saveName_ =
        furniture::button(v, rt(), tr("Save Name"), 240, 230, 200, [this] { onSaveNameTapped(); });
    saveName_.setVisible(false);
    renaming_.clear();
    furniture::backArrow(v, rt(), furniture::Corner::TopRight, [this] { onBackTapped(); });
    // The rows of the list and the checks for equal names both work from this copy, so a change to
    // the store that stays on this screen must be followed by show().
    playerNames_ = store_.listPlayers();
}

void PlayerScene::onSelectPlayerTapped() {
    if (state_ != State::Start) return;
    std::cout << "player select" << std::endl;
    showList(State::List);
}

// Serves for choosing and for managing; state says which, and the row handler looks at it when a
// row is tapped. It works from the start state only, so a caller elsewhere has to go through
// show() first.
void PlayerScene::showList(State state) {
    if (state_ != State::Start) return;
    state_ = state;
    board_->setVisible(false);
    select_.setVisible(false);
    addNew_.setVisible(false);
    manage_.setVisible(false);
    import_.setVisible(false);
    makeList(playerNames_);
    list_->onRowTouch = [this](int index) {
        const std::string& name = playerNames_.at(static_cast<size_t>(index));
        if (state_ == State::Manage) {
            onManageRowTapped(name);
            return;
        }
        // Set before the report, so that whatever the report leads to finds the new player.
        g_.player = name;
        // Qualified because the local string called name hides the method.
        report(g_, Scene::name(), Happened::ChosePlayer);
    };
}

// Fills the tall board with one row for each label, in order, so a row's index is also its index
// in labels. The caller sets onRowTouch afterwards, as only it knows what a row stands for.
void PlayerScene::makeList(const std::vector<std::string>& labels) {
    tallBoard_->setVisible(true);
    TableView::Options opt;
    opt.rowHeight = 36;
    opt.pressedColor = {1, 0.5f, 0, 0.2f};
    list_ = std::make_unique<TableView>(rt(), *visit_, Box{110, 80, 240, 170}, opt);
    for (const auto& name : labels) {
        // Each row keeps its own copy of the name, since labels may be a local of the caller.
        list_->insertRow([this, name](Group& row, int, float w, float h) {
            // Long names are shortened on screen only.
            auto t = rt().newText(row, ellipsize(rt().text(), Font::regular(), 14, name, w - 16),
                                  w / 2, h / 2, Font::regular(), 14);
            t->setColor({0, 0, 0, 1});
        });
    }
}

// The button numbers follow the order of the labels, and Cancel, 3, matches none of them. The name
// is copied into the callback because the one passed in lives in playerNames_, which show()
// replaces.
void PlayerScene::onManageRowTapped(const std::string& name) {
    Alert::show(rt(), name, tr("What would you like to do with this player?"),
                {tr("Rename"), tr("Delete"), tr("Export"), tr("Cancel")}, [this, name](int button) {
                    if (button == 0) startRename(name);
                    if (button == 1) confirmDelete(name);
                    if (button == 2) exportPlayer(name);
                });
}

// A folder set in exportFolder wins over the user's documents folder. The result can be empty,
// which exportPlayer() and onImportTapped() both test for.
std::string PlayerScene::folder() const {
    return exportFolder.empty() ? userDocumentsFolder() : exportFolder;
}

namespace {
std::string quoted(const std::string& name) {
    // TRANSLATORS: a player's name in quotation marks, as the language writes them.
    return fill(tr("\u201C{name}\u201D"), {{"name", name}});
}

// "“Ann” (12 plays, score 80)"
std::string described(const std::string& name, size_t plays, long long score) {
    // TRANSLATORS: a player in a message about moving players between devices; {name} is
    // already in quotation marks.
    return fill(
        trn("{name} ({n} play, score {score})", "{name} ({n} plays, score {score})", plays),
        {{"name", quoted(name)}, {"n", std::to_string(plays)}, {"score", std::to_string(score)}});
}
}  // namespace

// Has the store gather the player, then writes the result out as text. state_ is not touched, so
// the list stays open behind the alert.
void PlayerScene::exportPlayer(const std::string& name) {
    std::string why;
    auto file = store_.exportPlayer(name, &why);
    if (!file) {
        // TRANSLATORS: {why} is one of the reasons a player is not exported.
        Alert::show(rt(), "Quorvel", fill(tr("Nothing was exported: {why}."), {{"why", why}}),
                    {tr("OK")});
        return;
    }
    const std::string text = writePlayerFile(*file);
    const std::string fileName = exportFileName(name, file->exported);
    const std::string what = described(name, file->plays.size(), file->score);
#ifdef __EMSCRIPTEN__
    // In the browser the text is handed over as a download, so there is no folder to look for and
    // no free name to find.
    web::download(fileName, text);
    Alert::show(rt(), tr("Exported"),
                fill(tr("{player} was downloaded as {file}. On the other device, choose Import a "
                        "Player on its player screen."),
                     {{"player", what}, {"file", fileName}}),
                {tr("OK")});
#else
    const std::string dir = folder();
    if (dir.empty()) {
        Alert::show(rt(), "Quorvel", tr("Nothing was exported: there is no documents folder."),
                    {tr("OK")});
        return;
    }
    // A new file each time: an earlier export is never overwritten.
    std::string path = Files::join(dir, fileName);
    // The name without its ending, so that a number can go before it: a second "x" is called "x
    // (2)" and then the ending.
    const std::string stem =
        fileName.substr(0, fileName.size() - std::strlen(PlayerFile::kExtension));
    for (int n = 2; Files::exists(path) && n < 1000; ++n)
        path = Files::join(dir, stem + " (" + std::to_string(n) + ")" + PlayerFile::kExtension);
    if (!Files::writeWhole(path, text)) {
        Alert::show(rt(), "Quorvel",
                    // TRANSLATORS: {error} is the system's own reason, such as "Permission denied".
                    fill(tr("Nothing was exported: {file} cannot be written ({error})."),
                         {{"file", path}, {"error", std::strerror(errno)}}),
                    {tr("OK")});
        return;
    }
    std::cout << "exported a player to " << path << std::endl;
    // TRANSLATORS: {folder} and {file} are each on a line of their own.
    Alert::show(
        rt(), tr("Exported"),
        fill(tr("{player} is saved in the folder\n{folder}\nas\n{file}\nOn the other "
                "device, put the file in its documents folder and choose Import a Player "
                "on its player screen."),
             {{"player", what}, {"folder", dir}, {"file", path.substr(path.rfind('/') + 1)}}),
        {tr("OK")});
#endif
}

void PlayerScene::onImportTapped() {
    if (state_ != State::Start) return;
#ifdef __EMSCRIPTEN__
    // A reason in why means failure. With both strings empty nothing happens, and the screen stays
    // at its start.
    web::pickFile(PlayerFile::kMaxBytes, [this](const std::string& path, const std::string& why) {
        if (!why.empty()) {
            Alert::show(rt(), "Quorvel",
                        fill(tr("This file cannot be imported: {why}. Nothing was changed."),
                             {{"why", why}}),
                        {tr("OK")});
            return;
        }
        if (!path.empty()) offerImport(path);
    });
#else
    // The export files in the documents folder and in the save folder, newest first.
    std::vector<std::pair<time_t, std::string> > found;
    std::vector<std::string> dirs{folder(), g_.files.documentsDir};
    for (size_t d = 0; d < dirs.size(); ++d) {
        // When both settings name the same folder it is read once, or each file would be listed
        // twice.
        if (dirs[d].empty() || (d == 1 && dirs[1] == dirs[0])) continue;
        DIR* dir = ::opendir(dirs[d].c_str());
        if (dir == nullptr) continue;
        while (dirent* e = ::readdir(dir)) {
            std::string name = e->d_name;
            const std::string ext = PlayerFile::kExtension;
            // The name must be longer than the ending: this drops a file named by the ending alone
            // and keeps the subtraction below from wrapping under zero.
            if (name.size() <= ext.size() ||
                name.compare(name.size() - ext.size(), ext.size(), ext) != 0)
                continue;
            std::string path = Files::join(dirs[d], name);
            // Asked of the system because a folder can carry the same ending; only regular files
            // are listed.
            struct stat st {};
            if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
                found.emplace_back(st.st_mtime, path);
        }
        ::closedir(dir);
    }
    // Files of the same second are ordered by path, so the list does not depend on the order in
    // which the folder was read.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    if (found.empty()) {
        Alert::show(rt(), "Quorvel",
                    fill(tr("No exported players were found. Put the file (its name ends in "
                            "{ending}) in {folder} and try again."),
                         {{"ending", PlayerFile::kExtension}, {"folder", folder()}}),
                    {tr("OK")});
        return;
    }
    // Set only when there is something to list; with no files found the start buttons stay in use.
    // In this state Back returns to the start instead of leaving.
    state_ = State::Import;
    board_->setVisible(false);
    select_.setVisible(false);
    addNew_.setVisible(false);
    manage_.setVisible(false);
    import_.setVisible(false);
    // Filled in step with labels, so that a row's index finds the full path while the row shows
    // only the file's name.
    importFiles_.clear();
    std::vector<std::string> labels;
    for (const auto& [when, path] : found) {
        importFiles_.push_back(path);
        labels.push_back(path.substr(path.rfind('/') + 1));
    }
    makeList(labels);
    list_->onRowTouch = [this](int index) {
        offerImport(importFiles_.at(static_cast<size_t>(index)));
    };
#endif
}

// Reads the file, finds the player it belongs to and asks before anything is changed. The question
// depends on whether the player is new here, has shared history with the file, or only has the
// same name.
void PlayerScene::offerImport(const std::string& path) {
    std::string why;
    auto file = loadPlayerFile(path, &why);
    if (!file) {
        // TRANSLATORS: {why} is one of the reasons a player file is refused.
        Alert::show(
            rt(), "Quorvel",
            fill(tr("This file cannot be imported: {why}. Nothing was changed."), {{"why", why}}),
            {tr("OK")});
        return;
    }
    // One child's name on both devices, written a little differently, is one player.
    std::string target;
    const std::string key = nameKey(file->name);
    for (const auto& n : playerNames_)
        if (nameKey(n) == key) {
            // The spelling on this device is kept: a file for "ANN" goes into the "Ann" that is
            // already here.
            target = n;
            break;
        }
    std::string title, message, yes;
    const std::string from = described(file->name, file->plays.size(), file->score);
    if (target.empty()) {
        title = fill(tr("Import {name}?"), {{"name", file->name}});
        message =
            fill(tr("This adds {player} to this device as a new player."), {{"player", from}});
        yes = tr("Import");
        // With no match the file's own name becomes the target. It is set after the test above,
        // which takes an empty target to mean a new player.
        target = file->name;
    } else if (store_.sharesHistory(*file, target)) {
        title = fill(tr("Merge {name}?"), {{"name", file->name}});
        // TRANSLATORS: {player} is the player in the file, {target} the one on this device.
        message = fill(tr("This merges {player} from the file into {target} on this device. Each "
                          "play is kept once, and the score adds what was earned on the other "
                          "device since the last exchange."),
                       {{"player", from}, {"target", quoted(target)}});
        yes = tr("Merge");
    } else {
        title = tr("Same child?");
        message = fill(tr("This device already has a player {target}, and the file's {player} has "
                          "never been exchanged with it. Merge them only if they are the same "
                          "child; if not, cancel and rename one of them first."),
                       {{"player", from}, {"target", quoted(target)}});
        yes = tr("Merge");
    }
    // Moved only now, as the messages above still read from file. The callback holds its own
    // copies, so it does not depend on this function's locals.
    PlayerFile taken = std::move(*file);
    Alert::show(rt(), title, message, {yes, tr("Cancel")}, [this, taken, target](int button) {
        if (button != 0) return;
        auto r = store_.importPlayer(taken, target);
        if (!r.done) {
            busyAlert();
            return;
        }
        // Comes before the alert, so that the list is read again and the new or merged player is
        // in it when the message is closed.
        show(ScenePhase::Will);
        Alert::show(rt(), tr("Imported"),
                    fill(trn("{name}: {n} play new, score now {score}.",
                             "{name}: {n} plays new, score now {score}.", r.newPlays),
                         {{"name", quoted(target)},
                          {"n", std::to_string(r.newPlays)},
                          {"score", std::to_string(r.score)}}),
                    {tr("OK")});
    });
}

// Swaps the list for the short board with a name field and Save Name. It is reached from the
// manage list, where the start buttons are already hidden.
void PlayerScene::startRename(const std::string& name) {
    list_.reset();
    tallBoard_->setVisible(false);
    board_->setVisible(true);
    state_ = State::Rename;
    renaming_ = name;
    saveName_.setVisible(true);
    // Made before the field, so that it lies behind it.
    backing_ = make<RectShape>(*visit_, 200.f, 35.f);
    backing_->setPosition(230, 150);
    backing_->setFill(rgb255(253, 224, 113));
    backing_->setCornerRadius(5);
    field_ = std::make_unique<TextField>(rt(), *visit_, 230, 150, 200, 30, tr("Name"));
    // Attached before the old name is put in, so that this text can reach pendingName_ as an edit
    // too.
    field_->onEdit = [this](const std::string& text) { pendingName_ = text; };
    field_->onText(name);  // the name as it is, to be changed
    field_->beginEditing();
}

// Checks a typed name and shows the reason itself when it refuses, so callers just stop on false.
// except is the player's present name when renaming, which lets "ann" become "Ann"; when adding it
// is empty.
bool PlayerScene::acceptable(const std::string& name, const std::string& except) {
    // Once an alert is closed the name is typed again: the field has the keyboard, whether or
    // not it had it before (it may never have been tapped, or Return put it away).
    const State typing = state_;
    auto refuse = [this, typing](const char* why) {
        Alert::show(rt(), "Quorvel", why, {tr("OK")}, [this, typing](int) {
            // By the time the alert is answered the field may be gone or the screen in another
            // state, so both are tested.
            if (field_ && state_ == typing) field_->beginEditing();
        });
        return false;
    };
    // "guest" is refused because g_.player holds that word when no named player is in use.
    if (name.empty() || name == "guest") return refuse(tr("Name Cannot be blank"));
    // A second child of one name would share the first one's history and score.
    const std::string key = nameKey(name);
    for (const auto& n : playerNames_)
        if (n != except && nameKey(n) == key)
            return refuse(tr("A player with this name already exists"));
    return true;
}

void PlayerScene::busyAlert() {
    Alert::show(rt(), "Quorvel",
                tr("The save is busy just now, so nothing was changed. Please try again in a "
                   "moment."),
                {tr("OK")});
}

void PlayerScene::onSaveNameTapped() {
    if (state_ != State::Rename) return;
    // An unchanged name goes back to the start without troubling the store.
    if (pendingName_ == renaming_) {  // nothing to change
        show(ScenePhase::Will);
        return;
    }
    if (!acceptable(pendingName_, renaming_)) return;
    if (!store_.renamePlayer(renaming_, pendingName_)) {
        busyAlert();
        return;
    }
    // The path's marks are kept under a key made from the name: they follow it to the new one.
    if (auto marks = store_.preference(childPathKey(renaming_)))
        store_.setPreference(childPathKey(pendingName_), *marks);
    // Without this the current player would still be the old name, which the store no longer has.
    if (g_.player == renaming_) g_.player = pendingName_;
    // Comes last, because it clears renaming_ and pendingName_, which the lines above still need.
    show(ScenePhase::Will);
}

void PlayerScene::confirmDelete(const std::string& name) {
    Alert::show(rt(), fill(tr("Delete {name}?"), {{"name", name}}),
                fill(tr("This removes {name}'s score and whole play history from this device. It "
                        "cannot be undone."),
                     {{"name", name}}),
                {tr("Delete"), tr("Keep")}, [this, name](int button) {
                    if (button != 0) return;
                    if (!store_.deletePlayer(name)) {
                        busyAlert();
                        return;
                    }
                    // The current player must not be one that was just deleted, so play falls back
                    // to the guest.
                    if (g_.player == name) g_.player = "guest";
                    // Reads the list again and returns to the start state, without which
                    // showList() would do nothing. Together they reopen the manage list without
                    // the deleted player.
                    show(ScenePhase::Will);
                    showList(State::Manage);
                });
}

void PlayerScene::onAddNewTapped() {
    if (state_ != State::Start) return;
    std::cout << "add player" << std::endl;
    state_ = State::NameEntry;
    select_.setVisible(false);
    addNew_.setVisible(false);
    manage_.setVisible(false);
    import_.setVisible(false);
    addUse_.setVisible(true);
    pendingName_.clear();
    backing_ = make<RectShape>(*visit_, 200.f, 35.f);
    backing_->setPosition(230, 150);
    backing_->setFill(rgb255(253, 224, 113));
    backing_->setCornerRadius(5);
    // Unlike in startRename(), the keyboard is not opened here: the field waits for a tap, or for
    // acceptable() to open it after a refusal.
    field_ = std::make_unique<TextField>(rt(), *visit_, 230, 150, 200, 30, tr("Name"));
    field_->onEdit = [this](const std::string& text) {
        pendingName_ = text;
        // A line per edit, without the name: a long name echoed at every key would stall typing.
        std::cout << "name edited: " << text.size() << " bytes" << std::endl;
    };
}

void PlayerScene::onAddAndUseTapped() {
    if (state_ != State::NameEntry) return;
    std::cout << "new player added" << std::endl;
    // The empty second argument exempts no player, so the name is checked against the whole list.
    if (!acceptable(pendingName_, std::string())) return;
    if (!store_.addPlayer(pendingName_)) return;  // refused: the screen stays as it is
    closeNameField();
    addUse_.setVisible(false);
    // Set only after the store has taken the name, and before the report that tells of the choice.
    g_.player = pendingName_;
    report(g_, name(), Happened::ChosePlayer);
}

// Only the list of files goes back one step to the start. From the other states, the name field
// included, Back leaves the screen.
void PlayerScene::onBackTapped() {
    closeNameField();
    if (state_ == State::Import) {  // back to the player screen's start
        show(ScenePhase::Will);
        return;
    }
    report(g_, name(), Happened::Back);
}

// Does nothing when no field is open, so show(), Back and Add & Use can call it without asking.
// Each object is taken off the display before its pointer is dropped.
void PlayerScene::closeNameField() {
    if (field_) field_->removeSelf();
    field_.reset();
    if (backing_) backing_->removeSelf();
    backing_.reset();
}

}  // namespace qv
