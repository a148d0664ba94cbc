// The browser's side of the backend, linked with --js-library (platform/sdl/sdl_web.cpp calls
// these): the canvas, the hidden text field, Web Audio's lock and the save folder on IndexedDB.
mergeInto(LibraryManager.library, {
    // Puts rectangles of an RGBA picture (w x h, in the module's memory) on the canvas; one
    // ImageData views the picture in place, made again when the memory or the size changes.
    qvPutRects: function(rgba, w, h, rects, count) {
        var q = Module.qvCanvas;
        if (!q || q.canvas !== Module.canvas) {
            q = Module.qvCanvas = {canvas: Module.canvas};
            q.ctx = Module.canvas.getContext('2d', {alpha: false});
        }
        if (q.ptr !== rgba || q.w !== w || q.h !== h || q.buffer !== HEAPU8.buffer) {
            q.image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, w * h * 4), w, h);
            q.ptr = rgba;
            q.w = w;
            q.h = h;
            q.buffer = HEAPU8.buffer;
        }
        for (var i = 0; i < count; i++) {
            var r = (rects >> 2) + 4 * i;
            q.ctx.putImageData(
                q.image, 0, 0, HEAP32[r], HEAP32[r + 1], HEAP32[r + 2], HEAP32[r + 3]);
        }
        if (!q.shown) {
            q.shown = true;
            if (Module.qvShown) Module.qvShown();
        }
    },

    // The hidden field takes the focus while a name is typed: a tablet then shows its keyboard.
    qvTextInput: function(on) {
        var field = document.getElementById('typing');
        Module.qvEditing = !!on;
        if (!field) return;
        if (on) {
            field.value = '';
            Module.qvTyped = '';
            field.focus({preventScroll: true});
        } else {
            field.blur();
            if (Module.canvas) Module.canvas.focus({preventScroll: true});
        }
    },

    qvAudioUnlocked: function() {
        var a = Module.SDL2 && Module.SDL2.audioContext;
        return a && a.state === 'running' ? 1 : 0;
    },

    // Mounts the save folder on IndexedDB and reads it back; state 1 when that worked, -1 when
    // the browser gives no storage (the folder then lives in memory for the session).
    qvMountSave: function(dirUtf8) {
        var dir = UTF8ToString(dirUtf8).replace(/\/+$/, '');
        var save = Module.qvSave = {state: 0, busy: false, again: false, syncs: 0};
        function fallBack(why) {
            save.state = -1;
            out('browser storage unavailable (' + why + '): this session is not saved');
        }
        // One sync at a time; what is asked for meanwhile is one more sync after it.
        save.sync = function() {
            if (save.state !== 1) return;
            if (save.busy) {
                save.again = true;
                return;
            }
            save.busy = true;
            FS.syncfs(false, function(e) {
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
        } catch (e) { /* already there */
        }
        if (typeof indexedDB === 'undefined' || !indexedDB) {
            fallBack('no IndexedDB');
            return;
        }
        try {
            FS.mount(IDBFS, {}, dir);
        } catch (e) {
            fallBack(String(e));
            return;
        }
        FS.syncfs(true, function(e) {
            if (e) {
                try {
                    FS.unmount(dir);
                    FS.mkdir(dir);
                } catch (x) { /* left as it is */
                }
                fallBack(String((e && e.message) || e));
                return;
            }
            save.state = 1;
        });
        // Ask the browser to keep the storage when it runs short of space.
        if (navigator.storage && navigator.storage.persist)
            navigator.storage.persist().catch(function() {});
        // Whatever is written when the page goes away reaches the storage too.
        var flush = function() {
            if (save.state === 1) save.sync();
        };
        document.addEventListener('visibilitychange', function() {
            if (document.visibilityState === 'hidden') flush();
        });
        window.addEventListener('pagehide', flush);
    },

    qvSaveState: function() { return Module.qvSave ? Module.qvSave.state : 0; },

    qvRequestSync: function() {
        if (Module.qvSave) Module.qvSave.sync();
    },

    // A player's export offered as a download of the given name.
    qvDownload: function(nameUtf8, bytes, size) {
        var name = UTF8ToString(nameUtf8);
        var blob =
            new Blob([HEAPU8.slice(bytes, bytes + size)], {type: 'application/octet-stream'});
        var url = URL.createObjectURL(blob);
        var a = document.createElement('a');
        a.href = url;
        a.download = name;
        a.style.display = 'none';
        document.body.appendChild(a);
        a.click();
        a.remove();
        setTimeout(function() { URL.revokeObjectURL(url); }, 60000);
    },

    // The browser's file picker for an import. The chosen file is written to path in the module's
    // file system (one larger than maxBytes is not read at all), then qv_web_picked(path, why) is
    // called; both empty when the adult chose nothing.
    qvPickFile: function(pathUtf8, maxBytes) {
        var path = UTF8ToString(pathUtf8);
        var input = document.createElement('input');
        input.type = 'file';
        input.accept = '.quorvel-player';
        input.style.display = 'none';
        var answered = false;
        function done(p, why) {
            if (answered) return;
            answered = true;
            input.remove();
            Module.ccall('qv_web_picked', null, ['string', 'string'], [p, why]);
        }
        input.addEventListener('change', function() {
            var f = input.files && input.files[0];
            if (!f) return done('', '');
            if (f.size > maxBytes) return done('', 'the file is too large');
            f.arrayBuffer().then(
                function(buf) {
                    FS.writeFile(path, new Uint8Array(buf));
                    done(path, '');
                },
                function() { done('', 'the browser could not read it'); });
        });
        input.addEventListener('cancel', function() { done('', ''); });
        document.body.appendChild(input);
        input.click();
    },
});
