// What the browser does differently from the desktop: the page's canvas, the hidden text input
// that brings up a tablet's keyboard, Web Audio's lock until the first tap, and the save folder
// on the browser's persistent storage. Only built for the browser.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <functional>
#include <string>

namespace qv::web {

// The canvas's size in device pixels (its CSS size times devicePixelRatio, as SDL sets it).
void canvasSize(int& w, int& h);
// Put the rectangles of an ABGR8888 picture (R, G, B, A bytes, opaque) of the canvas's size on
// the canvas, straight from its pixels.
void present(const SDL_Surface* picture, const SDL_Rect* rects, int count);
// Show the on-screen keyboard (a focused hidden text field) or take it away.
void textInput(bool on);
// Whether the page's audio may sound yet: browsers keep it locked until the first tap.
bool audioUnlocked();

// The save folder on IndexedDB, owned by one page of the game at a time: mounted and read back
// asynchronously once this page owns it; saveState() is 0 until then, 1 when the folder is
// persistent, -1 when the browser gives no storage (the folder then lives in memory for the
// session), 2 once the save has moved to another page (nothing more is written here).
void mountSave(const std::string& dir);
int saveState();
// Write the folder back to storage soon: one sync at a time, requests meanwhile folded into one
// more sync after it. The page also syncs when it is hidden or closed.
void requestSync();
// Whether the system asks for reduced motion (prefers-reduced-motion), as it is now.
bool reducedMotion();
// Tell the page which scene is on screen.
void sceneShown(const std::string& name);
// Whether the later parts of the page's download named in list (comma-separated) are all in;
// while they are not, the page shows that the screen is on its way.
bool partsReady(const char* list);
// Whether the parts named are in; those that are not are fetched (fetched only when asked for:
// a language's catalogue, the fallback fonts), the page's note showing meanwhile with shown.
// The page calls qv_web_part_arrived as each lands.
bool needParts(const std::string& list, bool shown);
// The parts a language needs beyond the first (comma-separated, none for English): its
// catalogue, and the fonts for letters the first part's cannot write. The page keeps which
// those are, for it fetches them for its language before the game runs.
std::string languageParts(const std::string& code);
// The language chosen ("system" or a code), kept where the page finds it at its next start.
void keepLanguage(const std::string& choice);

// An adult's export of one player, offered as a download.
void download(const std::string& fileName, const std::string& bytes);
// An adult's report or worksheets ("report" or "worksheets", with the document as JSON) laid out
// as print pages by a script fetched only now, then the browser's print dialog.
void print(const std::string& what, const std::string& json);
// The browser's file picker: done(path, why) once the chosen file is in the module's file system
// at path, or with why it could not be read (one beyond maxBytes is not read); both empty when
// nothing was chosen.
void pickFile(size_t maxBytes,
              std::function<void(const std::string& path, const std::string& why)> done);

}  // namespace qv::web
