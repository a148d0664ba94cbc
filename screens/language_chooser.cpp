#include "screens/language_chooser.h"

#include "app/language.h"
#include "platform/i18n.h"
#include "screens/furniture.h"

namespace qv {

namespace {
// The language's own name, without the country the list adds ("Português (Brasil)").
std::string shortName(const std::string& code) {
    for (const Language& l : shippedLanguages())
        if (code == l.code) {
            std::string name = l.ownName;
            return name.substr(0, name.find(" ("));
        }
    return "English";
}
}  // namespace

void languageButton(Group& g, AppGlobals& app) {
    // Named in the language in use, as every language's speakers know it: a parent who cannot
    // read the screen still finds their way back.
    auto b = furniture::button(g, app.rt, shortName(app.language), 110, 320, 32,
                               [&app] { openLanguageChooser(app); });
    b.image->tag = "language";
}

namespace {
// The list holds the screen and the keyboard while it is open, as an alert does: Escape closes
// it, and no key reaches the settings beneath (whose Back would leave the list over the menu).
class LanguageList : public Modal {
  public:
    explicit LanguageList(Runtime& rt) : rt_(rt) {}
    void onKey(Key k) override {
        if (k == Key::Escape) close();
    }
    void close() {
        if (group_) group_->removeSelf();
        group_.reset();
        rt_.closeModal(this);  // may free this list: nothing after it
    }
    std::shared_ptr<Group> group_;

  private:
    Runtime& rt_;
};
}  // namespace

void openLanguageChooser(AppGlobals& app) {
    Runtime& rt = app.rt;
    auto modal = std::make_shared<LanguageList>(rt);
    auto list = make<Group>(rt.overlay());
    modal->group_ = list;
    list->tag = "languages";
    std::weak_ptr<LanguageList> weak = modal;
    auto close = [weak] {
        if (auto m = weak.lock()) m->close();
    };
    auto dim = make<RectShape>(*list, kContentWidth, kContentHeight);
    dim->setAnchor(0, 0);
    dim->setFill({0, 0, 0, 0.5f});
    dim->setTouchListener([](TouchEvent&) { return true; });
    dim->setTapListener([close](TapEvent&) {
        close();
        return true;
    });
    const auto& languages = shippedLanguages();
    const float rows = static_cast<float>(languages.size() + 1), pitch = 32, top = 82;
    auto panel = make<RectShape>(*list, 260.f, 60 + rows * pitch);
    panel->setAnchor(0.5f, 0);
    panel->setPosition(240, top - 56);
    panel->setFill(rgb255(253, 244, 204));
    panel->setCornerRadius(14);
    panel->setStroke(furniture::kLabelColor, 3);
    panel->setTapListener([](TapEvent&) { return true; });
    // TRANSLATORS: the heading of the list of languages on the settings screen.
    rt.newText(*list, tr("Language"), 240, top - 34, Font::bold(), 16)
        ->setColor(furniture::kLabelColor);
    const std::string chosen = app.db.preference(kLanguagePreference).value_or("system");
    for (size_t i = 0; i <= languages.size(); ++i) {
        // TRANSLATORS: the first choice of language: whatever this device or browser is set to.
        const std::string code = i == 0 ? "system" : languages[i - 1].code;
        const std::string name = i == 0 ? tr("system") : languages[i - 1].ownName;
        const float y = top + static_cast<float>(i) * pitch;
        auto row = make<RectShape>(*list, 220.f, pitch - 4);
        row->setPosition(240, y);
        row->setCornerRadius(8);
        row->setFill(code == chosen ? rgb255(247, 168, 41) : Color{1, 1, 1, 1});
        row->setStroke(furniture::kLabelColor, code == chosen ? 2.f : 1.f);
        row->tag = "language:" + code;
        row->setTapListener([&app, close, code](TapEvent&) {
            close();
            changeLanguage(app, code);
            return true;
        });
        rt.newText(*list, name, 240, y, Font::bold(), 14)->setColor(furniture::kLabelColor);
    }
    rt.openModal(modal);
}

}  // namespace qv
