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
void qvKeepLanguage(const char* choice);
void qvDownload(const char* name, const void* bytes, int size);
void qvPickFile(const char* path, double maxBytes);
void qvPrint(const char* what, const char* json);
}

namespace qv::web {

void canvasSize(int& w, int& h) {
    emscripten_get_canvas_element_size("#canvas", &w, &h);
}

// The picture is ARGB8888 and the canvas wants RGBA bytes: each rectangle is swapped into a
// staging copy of the canvas's size, which one ImageData views in place.
void present(const SDL_Surface* picture, const SDL_Rect* rects, int count) {
    static std::vector<Uint32> staging;
    int w = picture->w, h = picture->h;
    if (staging.size() != static_cast<size_t>(w) * h) staging.assign(static_cast<size_t>(w) * h, 0);
    for (int i = 0; i < count; ++i) {
        const SDL_Rect& r = rects[i];
        for (int y = r.y; y < r.y + r.h; ++y) {
            auto* src = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(picture->pixels) +
                                                        y * picture->pitch) +
                        r.x;
            Uint32* dst = staging.data() + static_cast<size_t>(y) * w + r.x;
            int x = 0;
            auto one = [&](int i) {
                Uint32 p = src[i];  // 0xAARRGGBB, read as bytes B G R A
                dst[i] =
                    0xff000000u | (p & 0x0000ff00u) | ((p >> 16) & 0xffu) | ((p & 0xffu) << 16);
            };
            // Two pixels a step in 64-bit words where both rows are aligned for it: on a weak
            // tablet this copy is a good part of a stroke's frame.
            if ((reinterpret_cast<uintptr_t>(src) & 7) != (reinterpret_cast<uintptr_t>(dst) & 7)) {
                for (; x < r.w; ++x) one(x);
                continue;
            }
            if ((reinterpret_cast<uintptr_t>(src) & 7) != 0 && x < r.w) one(x++);
            const int pairs = (r.w - x) / 2;
            for (int i = 0; i < pairs; ++i) {
                Uint64 p;  // copied, not cast: one aligned 64-bit load and store each way
                std::memcpy(&p, src + x + 2 * i, sizeof p);
                p = 0xff000000ff000000ull | (p & 0x0000ff000000ff00ull) |
                    ((p >> 16) & 0x000000ff000000ffull) | ((p & 0x000000ff000000ffull) << 16);
                std::memcpy(dst + x + 2 * i, &p, sizeof p);
            }
            for (x += 2 * pairs; x < r.w; ++x) one(x);
        }
    }
    qvPutRects(staging.data(), w, h, reinterpret_cast<const int*>(rects), count);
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
    qvDownload(fileName.c_str(), bytes.data(), static_cast<int>(bytes.size()));
}

void pickFile(size_t maxBytes,
              std::function<void(const std::string& path, const std::string& why)> done) {
    picked = std::move(done);
    qvPickFile("/tmp/import.quorvel-player", static_cast<double>(maxBytes));
}

}  // namespace qv::web

extern "C" EMSCRIPTEN_KEEPALIVE void qv_web_picked(const char* path, const char* why) {
    auto done = std::move(qv::web::picked);
    qv::web::picked = nullptr;
    if (done) done(path, why);
}
