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
        // A benchmark's hook: the rectangles of each frame, as they go to the canvas.
        if (Module.qvPresented) Module.qvPresented(HEAP32.slice(rects >> 2, (rects >> 2) + 4 * count));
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

  // The save folder on IndexedDB, owned by one page at a time. Each page keeps the whole save in
  // memory and writes it back whole, so two pages writing would undo each other's plays: the
  // page that holds the lock owns the save; another shows that the game is open elsewhere and
  // offers to play there instead, and the owner then writes what it has, lets go and says so.
  // States: 0 while waiting or reading back, 1 persistent, -1 when the browser gives no storage
  // (the folder then lives in memory for the session), 2 once the save has moved to another page.
  qvMountSave__deps: ['$IDBFS', 'emscripten_pause_main_loop'],
  qvMountSave: function (dirUtf8) {
    performance.mark('qv main');  // (the first visit's benchmark reads these marks)
    var dir = UTF8ToString(dirUtf8).replace(/\/+$/, '');
    var LOCK = 'quorvel-save';
    var save = Module.qvSave = { state: 0, busy: false, again: false, syncs: 0, failures: 0 };
    var notice = function (kind, on, action) {
      if (Module.qvNotice) Module.qvNotice(kind, on, action);
    };
    var channel = typeof BroadcastChannel === 'function' ? new BroadcastChannel('quorvel') : null;

    // IndexedDB's own errors, aborts and closed connections, which the stock file system lets
    // pass as successes or never answers: each sync now ends in exactly one callback.
    var STORE = IDBFS.DB_STORE_NAME;
    var reqError = function (req, fallback) {
      return req.error || (req.transaction && req.transaction.error) || new Error(fallback);
    };
    IDBFS.getDB = function (name, callback) {
      var db = IDBFS.dbs[name];
      if (db) return callback(null, db);
      var req;
      try { req = IDBFS.indexedDB().open(name, IDBFS.DB_VERSION); } catch (e) { return callback(e); }
      if (!req) return callback(new Error('Unable to connect to IndexedDB'));
      req.onupgradeneeded = function (e) {
        var d = e.target.result, tx = e.target.transaction;
        var files = d.objectStoreNames.contains(STORE) ? tx.objectStore(STORE) : d.createObjectStore(STORE);
        if (!files.indexNames.contains('timestamp')) files.createIndex('timestamp', 'timestamp', { unique: false });
      };
      req.onsuccess = function () {
        var d = req.result;
        // Cleared site data closes the connection under the game: the next sync opens a new
        // one and writes everything back.
        d.onclose = function () {
          if (IDBFS.dbs[name] === d) delete IDBFS.dbs[name];
          if (save.state === 1) {
            save.reopened = true;
            err('browser storage was closed under the game (site data cleared?): reopening it');
            setTimeout(save.sync, 0);
          }
        };
        d.onversionchange = function () {
          d.close();
          if (IDBFS.dbs[name] === d) delete IDBFS.dbs[name];
        };
        IDBFS.dbs[name] = d;
        callback(null, d);
      };
      req.onerror = function (e) {
        e.preventDefault();
        callback(reqError(req, 'IndexedDB refused to open'));
      };
      req.onblocked = function () { /* waits for the other connection to close */ };
    };
    IDBFS.getRemoteSet = function (mount, callback) {
      IDBFS.getDB(mount.mountpoint, function (e, db) {
        if (e) return callback(e);
        var entries = {}, answered = false;
        var answer = function (e2, v) { if (!answered) { answered = true; callback(e2, v); } };
        try {
          var tx = db.transaction([STORE], 'readonly');
          tx.onerror = function (ev) { ev.preventDefault(); answer(reqError(ev.target, 'reading failed')); };
          tx.onabort = function () { answer(tx.error || new Error('reading was aborted')); };
          tx.objectStore(STORE).index('timestamp').openKeyCursor().onsuccess = function (ev) {
            var cursor = ev.target.result;
            if (!cursor) return answer(null, { type: 'remote', db: db, entries: entries });
            entries[cursor.primaryKey] = { 'timestamp': cursor.key };
            cursor.continue();
          };
        } catch (x) {
          answer(x);
        }
      });
    };
    IDBFS.loadRemoteEntry = function (store, path, callback) {
      var req = store.get(path);
      req.onsuccess = function () { callback(null, req.result); };
      req.onerror = function () { callback(reqError(req, 'reading ' + path + ' failed')); };
    };
    IDBFS.storeRemoteEntry = function (store, path, entry, callback) {
      var req;
      try { req = store.put(entry, path); } catch (e) { return callback(e); }
      req.onsuccess = function () { callback(null); };
      req.onerror = function () { callback(reqError(req, 'writing ' + path + ' failed')); };
    };
    IDBFS.removeRemoteEntry = function (store, path, callback) {
      var req;
      try { req = store.delete(path); } catch (e) { return callback(e); }
      req.onsuccess = function () { callback(null); };
      req.onerror = function () { callback(reqError(req, 'removing ' + path + ' failed')); };
    };
    IDBFS.reconcile = function (src, dst, callback) {
      var create = [], remove = [], after = {};
      Object.keys(src.entries).forEach(function (key) { after[key] = src.entries[key]['timestamp'].getTime(); });
      var inner = callback;
      // What the storage holds once this succeeds, for a write that cannot wait (writeNow).
      callback = function (e) {
        if (!e) save.known = after;
        inner(e);
      };
      Object.keys(src.entries).forEach(function (key) {
        var e2 = dst.entries[key];
        if (!e2 || src.entries[key]['timestamp'].getTime() != e2['timestamp'].getTime()) create.push(key);
      });
      Object.keys(dst.entries).forEach(function (key) { if (!src.entries[key]) remove.push(key); });
      if (!create.length && !remove.length) return callback(null);
      var ended = false, tx;
      var end = function (e) { if (!ended) { ended = true; callback(e); } };
      var done = function (e) {
        if (!e) return;
        end(e);
        try { tx.abort(); } catch (x) { /* already over */ }
      };
      try {
        tx = (src.type === 'remote' ? src.db : dst.db).transaction([STORE], 'readwrite');
      } catch (e) {
        return end(e);
      }
      var store = tx.objectStore(STORE);
      tx.onerror = function (ev) { end(reqError(ev.target, 'the write failed')); };
      // A full disk refuses the whole transaction when it commits.
      tx.onabort = function () { end(tx.error || new Error('the write was aborted')); };
      tx.oncomplete = function () { end(null); };
      try {
        create.sort().forEach(function (path) {
          if (dst.type === 'local') {
            IDBFS.loadRemoteEntry(store, path, function (e, entry) {
              if (e) return done(e);
              IDBFS.storeLocalEntry(path, entry, done);
            });
          } else {
            IDBFS.loadLocalEntry(path, function (e, entry) {
              if (e) return done(e);
              IDBFS.storeRemoteEntry(store, path, entry, done);
            });
          }
        });
        remove.sort().reverse().forEach(function (path) {
          if (dst.type === 'local') IDBFS.removeLocalEntry(path, done);
          else IDBFS.removeRemoteEntry(store, path, done);
        });
      } catch (e) {
        done(e);
      }
    };

    function fallBack(why) {
      save.state = -1;
      out('browser storage unavailable (' + why + '): this session is not saved');
      notice('blocked', true);
      // Nothing is kept, so there is nothing another page could overwrite.
      if (save.release) save.release();
    }
    // A write refused is kept: the folder stays newer than the storage, so the next sync sends
    // it again. Retried on a timer (and at the next write) until it lands.
    function failed(e) {
      var name = (e && e.name) || '', text = String((e && e.message) || e);
      save.failures++;
      err('saving to browser storage failed: ' + (name ? name + ': ' : '') + text);
      if (name === 'InvalidStateError' || /clos(ing|ed)/i.test(text)) {
        // The connection went (site data cleared): a new one, and the whole save written back.
        var db = IDBFS.dbs[dir];
        delete IDBFS.dbs[dir];
        try { if (db) db.close(); } catch (x) { /* already closed */ }
        save.reopened = true;
        if (save.failures < 3) { save.again = true; return; }
      }
      if (name === 'QuotaExceededError' || /quota|space/i.test(text)) notice('full', true);
      else if (save.failures >= 2) notice('unsaved', true);
      clearTimeout(save.retry);
      save.retry = setTimeout(save.sync, Math.min(30000, 2000 * save.failures));
    }
    function succeeded() {
      if (save.reopened) out('browser storage reopened: the whole game was written back to it');
      else if (save.failures) out('saving to browser storage works again');
      save.reopened = false;
      save.failures = 0;
      notice('full', false);
      notice('unsaved', false);
    }
    // One sync at a time; what is asked for meanwhile is one more sync after it. A sync that
    // never answers counts as failed after a while, so that saving never stops for good.
    save.sync = function () {
      if (save.state !== 1) return;
      if (save.busy) { save.again = true; return; }
      save.busy = true;
      clearTimeout(save.retry);
      var over = false;
      var finish = function (e) {
        if (over) return;
        over = true;
        clearTimeout(guard);
        save.busy = false;
        save.syncs++;
        if (e) failed(e); else succeeded();
        if (save.again) { save.again = false; save.sync(); }
      };
      var guard = setTimeout(function () { finish(new Error('the storage did not answer')); }, 20000);
      try { FS.syncfs(false, finish); } catch (e) { finish(e); }
    };
    // The browser may drop a transaction begun as its page closes; the same files also go to the
    // page's small synchronous storage, and the next start takes back what is newer there.
    var BACKUP = 'quorvel-closing-write';
    function backUp(changed) {
      try {
        localStorage.setItem(BACKUP, JSON.stringify(changed.map(function (c) {
          var bytes = FS.readFile(c[0]), text = '';
          for (var i = 0; i < bytes.length; i += 0x8000)
            text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
          return [c[0], c[1], btoa(text)];
        })));
      } catch (e) {
        /* too big for it, or no such storage: the transaction alone */
      }
    }
    function takeBack() {
      var kept = null, taken = 0;
      try { kept = JSON.parse(localStorage.getItem(BACKUP) || 'null'); } catch (e) { return; }
      if (!kept) return;
      kept.forEach(function (c) {
        var now = -1;
        try { now = FS.stat(c[0]).mtime.getTime(); } catch (e) { /* not there */ }
        if (!(c[1] > now)) return;
        var text = atob(c[2]), bytes = new Uint8Array(text.length);
        for (var i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
        FS.writeFile(c[0], bytes);
        FS.utime(c[0], c[1], c[1]);
        taken++;
      });
      try { localStorage.removeItem(BACKUP); } catch (e) { /* stays; older next time */ }
      if (taken) out('the last writes before the page closed or moved were taken back (' + taken + (taken === 1 ? ' file)' : ' files)'));
    }
    // A page being closed has no time for a sync's first read: the files changed since the last
    // sync are written in one transaction begun at once, which the browser finishes after the
    // page has gone.
    save.writeNow = function () {
      var db = IDBFS.dbs[dir], known = save.known;
      if (save.state !== 1 || !db || !known) return false;
      try {
        var mount = FS.lookupPath(dir).node.mount, changed = [];
        IDBFS.getLocalSet(mount, function (e, local) {
          if (e) throw e;
          Object.keys(local.entries).forEach(function (key) {
            var t = local.entries[key]['timestamp'].getTime();
            if (known[key] !== t) changed.push([key, t]);
          });
        });
        if (!changed.length) return true;
        backUp(changed);
        var tx = db.transaction([STORE], 'readwrite'), store = tx.objectStore(STORE);
        changed.forEach(function (c) {
          IDBFS.loadLocalEntry(c[0], function (e, entry) {
            if (!e) IDBFS.storeRemoteEntry(store, c[0], entry, function () {});
          });
        });
        tx.oncomplete = function () {
          changed.forEach(function (c) { known[c[0]] = c[1]; });
          try { localStorage.removeItem(BACKUP); } catch (e) { /* none kept */ }
        };
        // Nothing more comes: the browser may finish it without this page.
        if (tx.commit) tx.commit();
        return true;
      } catch (e) {
        return false;
      }
    };
    // The game's pending checks (a completion already drawn is recorded), then a sync; when the
    // page is going away, the write is begun at once.
    save.flush = function (going) {
      if (save.state !== 1) return;
      if (Module._qv_web_flush) {
        try { Module._qv_web_flush(); } catch (e) { err('flushing the game failed: ' + e); }
      }
      if (going !== true || !save.writeNow()) save.sync();
    };
    // cb once everything asked for has been tried (or after a few seconds at most).
    save.whenIdle = function (cb) {
      var t0 = Date.now();
      (function wait() {
        if ((!save.busy && !save.again) || Date.now() - t0 > 5000) cb();
        else setTimeout(wait, 30);
      })();
    };

    function start() {
      if (save.started) return;
      save.started = true;
      performance.mark('qv save asked');
      try { FS.mkdir(dir); } catch (e) { /* already there */ }
      if (typeof indexedDB === 'undefined' || !indexedDB) { fallBack('no IndexedDB'); return; }
      try {
        FS.mount(IDBFS, {}, dir);
      } catch (e) { fallBack(String(e)); return; }
      FS.syncfs(true, function (e) {
        if (e) {
          try { FS.unmount(dir); FS.mkdir(dir); } catch (x) { /* left as it is */ }
          fallBack(String((e && e.message) || e));
          return;
        }
        performance.mark('qv save read');
        takeBack();
        save.state = 1;
      });
      // Ask the browser to keep the storage when it runs short of space.
      if (navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(function () {});
    }
    // Called with the lock: held until released (or taken by a page that could not wait).
    function own() {
      if (save.owned || save.state === 2) return undefined;
      save.owned = true;
      clearInterval(save.poll);
      notice('elsewhere', false);
      return new Promise(function (resolve) { save.release = resolve; start(); });
    }
    // The save now belongs to another page: nothing more is written here.
    function moved() {
      if (save.state === 2) return;
      save.owned = false;
      save.state = 2;
      _emscripten_pause_main_loop();
      notice('moved', true, function () {
        try { sessionStorage.setItem('qvTakeSave', '1'); } catch (e) { /* asks again instead */ }
        location.reload();
      });
      if (save.release) save.release();
    }
    function leave() {
      if (save.leaving) return;
      save.leaving = true;
      save.flush();
      save.whenIdle(function () {
        // Writes the storage refused (a full device) go over through the page's backup.
        if (save.failures) save.writeNow();
        moved();
      });
    }
    if (channel) {
      channel.onmessage = function (ev) {
        if (ev.data && ev.data.type === 'take' && save.owned) leave();
      };
    }
    var ask = function (options, then) {
      return navigator.locks.request(LOCK, options, then).catch(function (e) {
        if (save.owned) moved();  // taken by force: this page stops where it is
        else if (!save.asking && !save.started) start();  // no locks here (storage blocked)
      });
    };
    function playHere() {
      if (save.asking || save.owned) return;
      save.asking = true;
      clearInterval(save.poll);
      var controller = typeof AbortController === 'function' ? new AbortController() : null;
      ask(controller ? { signal: controller.signal } : {}, own);
      if (channel) channel.postMessage({ type: 'take' });
      // A page that does not answer (frozen, or closing) has its lock taken.
      setTimeout(function () {
        if (save.owned || !controller) return;
        controller.abort();
        ask({ steal: true }, own);
      }, 8000);
    }
    function elsewhere() {
      // A reload finds its own page's lock not let go yet for a moment: said only if it stays.
      var since = Date.now();
      // When the other page closes (or crashes), this one goes on by itself.
      save.poll = setInterval(function () {
        if (save.asking || save.owned) return;
        if (Date.now() - since > 1000) notice('elsewhere', true, playHere);
        ask({ ifAvailable: true }, function (lock) { return lock ? own() : undefined; });
      }, 250);
    }
    var take = false;
    try { take = sessionStorage.getItem('qvTakeSave') === '1'; sessionStorage.removeItem('qvTakeSave'); } catch (e) { /* none */ }
    if (!navigator.locks) {
      start();
    } else {
      ask({ ifAvailable: true }, function (lock) {
        if (lock) return own();
        if (take) playHere(); else elsewhere();
        return undefined;
      });
    }
    // Whatever is written when the page goes away reaches the storage too, a completion drawn
    // in the last frame included.
    document.addEventListener('visibilitychange', function () {
      if (document.visibilityState === 'hidden') save.flush(true);
    });
    window.addEventListener('pagehide', function () { save.flush(true); });
  },

    qvSaveState: function() { return Module.qvSave ? Module.qvSave.state : 0; },

  qvRequestSync: function () { if (Module.qvSave) Module.qvSave.sync(); },

  qvPartsReady: function (listUtf8) {
    return !Module.qvPartsReady || Module.qvPartsReady(UTF8ToString(listUtf8)) ? 1 : 0;
  },

  qvNeedParts: function (listUtf8, shown) {
    return !Module.qvNeedParts || Module.qvNeedParts(UTF8ToString(listUtf8), !!shown) ? 1 : 0;
  },

  // The page keeps which parts a language needs (it fetches them before the game runs); none
  // without a page.
  qvLanguageParts: function (codeUtf8, out, size) {
    var list = Module.qvLanguageParts ? Module.qvLanguageParts(UTF8ToString(codeUtf8)) : '';
    stringToUTF8(list, out, size);
  },

  // Where the page reads it before the game runs, to fetch that language's catalogue at once.
  qvKeepLanguage: function (choiceUtf8) {
    try { localStorage.setItem('quorvel-language', UTF8ToString(choiceUtf8)); } catch (e) { /* none */ }
  },

  // The scene on screen, for the page's own controls (an update is offered on the menu only).
  // Whether the system asks for reduced motion; the query's answer follows the setting live.
  qvReducedMotion: function() {
    if (Module.qvMotionQuery === undefined)
      Module.qvMotionQuery =
          window.matchMedia ? window.matchMedia('(prefers-reduced-motion: reduce)') : null;
    return Module.qvMotionQuery && Module.qvMotionQuery.matches ? 1 : 0;
  },

  qvSceneShown: function (nameUtf8) {
    Module.qvSceneName = UTF8ToString(nameUtf8);
    if (Module.qvSceneChanged) Module.qvSceneChanged(Module.qvSceneName);
  },

  // The report or worksheets laid out as print pages by print.js, which is fetched only the
  // first time an adult asks (the service worker keeps it then, for offline use). Module.qvPrints
  // holds each document made: what it was, how long it took, its frame.
  qvPrint: function(whatUtf8, jsonUtf8) {
    var what = UTF8ToString(whatUtf8), json = UTF8ToString(jsonUtf8);
    var t0 = performance.now();
    if (!Module.qvPrintScript)
      Module.qvPrintScript = new Promise(function(resolve, reject) {
        var s = document.createElement('script');
        s.src = 'print.js';
        s.onload = resolve;
        s.onerror = function() { Module.qvPrintScript = null; reject(new Error('print.js')); };
        document.head.appendChild(s);
      });
    Module.qvPrints = Module.qvPrints || [];
    var data = JSON.parse(json);
    Module.qvPrintScript.then(function() {
      return window.qvPrintPages(what, data);
    }).then(function(frame) {
      Module.qvPrints.push({what: what, ms: performance.now() - t0, at: performance.now(), data: data});
      frame.contentWindow.print();
    }).catch(function(e) {
      Module.qvPrints.push({what: what, error: String(e)});
      console.log('the ' + what + ' could not be laid out: ' + e);
    });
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
