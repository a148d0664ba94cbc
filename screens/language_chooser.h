// The settings' language control: a button naming the language in use, and the list it opens
// ("system" first, then each shipped language by its own name).
#pragma once

#include "app/app.h"

namespace qv {

// The button, at the top of the settings between Needs and Back.
void languageButton(Group& g, AppGlobals& app);
// The list over the screen; a tap on a language uses it at once, a tap beside the list closes it.
void openLanguageChooser(AppGlobals& app);

}  // namespace qv
