/*
 * Carries the game's calls over to the page's JavaScript, with strings as C strings and bools as 0
 * or 1. Most functions here are one forwarded call and keep no state. The file picker is the
 * exception: pickFile stores its callback and returns, and the answer comes later through the
 * exported qv_web_picked, which takes the callback out and runs it.
 */
#include "platform/sdl/sdl_web.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdint>
#include <cstring>
#include <vector>

// In sdl_web.js.
extern "C" {
void qvPutRects(const void* rgba, int w, int h, const int* rects, int count);
void qvTextInput(int on);
int qvAudioUnlocked();
void qvMountSave(const char* dir);
int qvSaveState();
void qvRequestSync();
void qvSceneShown(const char* name);
int qvReducedMotion();
int qvPartsReady(const char* list);
int qvNeedParts(const char* list, int shown);
void qvLanguageParts(const char* code, char* out, int size);
void qvKeepLanguage(const char* choice);
void qvDownload(const char* name, const void* bytes, int size);
void qvPickFile(const char* path, double maxBytes);
void qvPrint(const char* what, const char* json);
}

namespace qv::web {

void canvasSize(int& w, int& h) {
    emscripten_get_canvas_element_size("#canvas", &w, &h);
}

// The picture is drawn in the canvas's byte order, so one ImageData views its pixels in place
// (its rows as long as the surface's pitch).
void present(const SDL_Surface* picture, const SDL_Rect* rects, int count) {
    // An SDL_Rect is four ints (x, y, w, h), so two rectangles pass as a flat run of eight.
    qvPutRects(picture->pixels, picture->pitch / 4, picture->h, reinterpret_cast<const int*>(rects),
               count);
}

void textInput(bool on) {
    qvTextInput(on ? 1 : 0);
}

bool audioUnlocked() {
    return qvAudioUnlocked() != 0;
}

void mountSave(const std::string& dir) {
    qvMountSave(dir.c_str());
}

int saveState() {
    return qvSaveState();
}

void requestSync() {
    qvRequestSync();
}

bool reducedMotion() {
    return qvReducedMotion() != 0;
}

void sceneShown(const std::string& name) {
    qvSceneShown(name.c_str());
}

bool partsReady(const char* list) {
    return qvPartsReady(list) != 0;
}

bool needParts(const std::string& list, bool shown) {
    return qvNeedParts(list.c_str(), shown ? 1 : 0) != 0;
}

std::string languageParts(const std::string& code) {
    // Starts empty, so the result is "" if nothing is written; the size passed counts the
    // terminating zero, leaving 255 characters.
    char list[256] = "";
    qvLanguageParts(code.c_str(), list, sizeof list);
    return list;
}

void keepLanguage(const std::string& choice) {
    qvKeepLanguage(choice.c_str());
}

namespace {
std::function<void(const std::string&, const std::string&)> picked;
}

void print(const std::string& what, const std::string& json) {
    qvPrint(what.c_str(), json.c_str());
}

void download(const std::string& fileName, const std::string& bytes) {
    // The length goes along because the bytes may contain zeros.
    qvDownload(fileName.c_str(), bytes.data(), static_cast<int>(bytes.size()));
}

void pickFile(size_t maxBytes,
              std::function<void(const std::string& path, const std::string& why)> done) {
    picked = std::move(done);
    qvPickFile("/tmp/import.quorvel-player", static_cast<double>(maxBytes));
}

}  // namespace qv::web

extern "C" EMSCRIPTEN_KEEPALIVE void qv_web_picked(const char* path, const char* why) {
    // Emptied before the call, so that done may itself call pickFile without its new callback
    // being cleared afterwards. An answer with no callback waiting does nothing.
    auto done = std::move(qv::web::picked);
    qv::web::picked = nullptr;
    if (done) done(path, why);
}
