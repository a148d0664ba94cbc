#include "platform/sdl/sdl_web.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <vector>

namespace qv::web {

void canvasSize(int& w, int& h) {
    emscripten_get_canvas_element_size("#canvas", &w, &h);
}

// The picture is ARGB8888 and the canvas wants RGBA bytes: each rectangle is swapped into a
// staging copy of the canvas's size, which one ImageData views in place.
EM_JS(void, qvPutRects, (const void* rgba, int w, int h, const int* rects, int count), {
    var q = Module.qvCanvas;
    if (!q || q.canvas != = Module.canvas) {
        q = Module.qvCanvas = {canvas : Module.canvas};
        q.ctx = Module.canvas.getContext('2d', {alpha : false});
    }
    if (q.ptr != = rgba || q.w != = w || q.h != = h || q.buffer != = HEAPU8.buffer) {
        q.image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, w * h * 4), w, h);
        q.ptr = rgba;
        q.w = w;
        q.h = h;
        q.buffer = HEAPU8.buffer;
    }
    for (var i = 0; i < count; i++) {
        var r = (rects >> 2) + 4 * i;
        q.ctx.putImageData(q.image, 0, 0, HEAP32[r], HEAP32[r + 1], HEAP32[r + 2], HEAP32[r + 3]);
    }
    if (!q.shown) {
        q.shown = true;
        if (Module.qvShown) Module.qvShown();
    }
});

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
            for (int x = 0; x < r.w; ++x) {
                Uint32 p = src[x];  // 0xAARRGGBB, read as bytes B G R A
                dst[x] =
                    0xff000000u | (p & 0x0000ff00u) | ((p >> 16) & 0xffu) | ((p & 0xffu) << 16);
            }
        }
    }
    qvPutRects(staging.data(), w, h, reinterpret_cast<const int*>(rects), count);
}

EM_JS(void, qvTextInput, (int on), {
    var field = document.getElementById('typing');
    Module.qvEditing = !!on;
    if (!field) return;
    if (on) {
        field.value = "";
        Module.qvTyped = "";
        field.focus({preventScroll : true});
    } else {
        field.blur();
        if (Module.canvas) Module.canvas.focus({preventScroll : true});
    }
});

void textInput(bool on) {
    qvTextInput(on ? 1 : 0);
}

EM_JS(int, qvAudioUnlocked, (), {
    var a = Module.SDL2 && Module.SDL2.audioContext;
    return a && a.state == = 'running' ? 1 : 0;
});

bool audioUnlocked() {
    return qvAudioUnlocked() != 0;
}

EM_JS(void, qvMountSave, (const char* dirUtf8), {
    var dir = UTF8ToString(dirUtf8).replace(/ [/] + $ /, "");
    var save = Module.qvSave = {state : 0, busy : false, again : false, syncs : 0, dir : dir};
    function fallBack(why) {
        save.state = -1;
        out('browser storage unavailable (' + why + '): this session is not saved');
    }
    save.sync = function() {
        if (save.state != = 1) return;
        if (save.busy) {
            save.again = true;
            return;
        }
        save.busy = true;
        FS.syncfs(
            false, function(e) {
                save.busy = false;
                save.syncs++;
                if (e) err('saving to browser storage failed: ' + e);
                if (save.again) {
                    save.again = false;
                    save.sync();
                }
            });
    };
    try {
        FS.mkdir(dir);
    } catch (e) {
    }
    if (typeof indexedDB == = 'undefined' || !indexedDB) {
        fallBack('no IndexedDB');
        return;
    }
    try {
        FS.mount(IDBFS, {}, dir);
    } catch (e) {
        fallBack(String(e));
        return;
    }
    FS.syncfs(
        true, function(e) {
            if (e) {
                try {
                    FS.unmount(dir);
                    FS.mkdir(dir);
                } catch (x) {
                }
                fallBack(String(e && e.message || e));
                return;
            }
            save.state = 1;
        });
    // Ask the browser to keep the storage when it runs short of space.
    if (navigator.storage && navigator.storage.persist)
        navigator.storage.persist().catch(function(){});
    var flush = function() {
        if (save.state == = 1) save.sync();
    };
    document.addEventListener(
        'visibilitychange', function() {
            if (document.visibilityState == = 'hidden') flush();
        });
    window.addEventListener('pagehide', flush);
});

void mountSave(const std::string& dir) {
    qvMountSave(dir.c_str());
}

EM_JS(int, qvSaveState, (), { return Module.qvSave ? Module.qvSave.state : 0; });

int saveState() {
    return qvSaveState();
}

EM_JS(void, qvRequestSync, (), {
    if (Module.qvSave) Module.qvSave.sync();
});

void requestSync() {
    qvRequestSync();
}

}  // namespace qv::web
