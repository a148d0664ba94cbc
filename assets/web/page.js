// The page around the game: the module's settings, the download of the game's files, typing
// through the hidden field, the notices the page shows over the game, and the service worker
// that keeps the game playable offline and brings new versions.
'use strict';

// Marks a text for the catalogues (po/); it is translated where the page starts.
function N_(text) { return text; }

// Every English text the page itself shows, in one place for translation.
var TEXTS = {
  loading: N_('Loading… '),
  noWasm: N_('Quorvel could not start in this browser. Please try an up-to-date browser.'),
  cut: N_('Quorvel could not start: the download was cut off. Check the internet connection, then try again.'),
  retry: N_('Try again'),
  retrying: N_('Trying again…'),
  elsewhere: {
    title: N_('Quorvel is already open'),
    body: N_('It is open in another tab or window on this device. Only one of them can keep the ' +
        'players and scores. Play here instead? The other one saves everything first.'),
    button: N_('Play here instead'),
    busy: N_('One moment…'),
  },
  moved: {
    title: N_('Quorvel moved to another tab'),
    body: N_('Everything played here is saved, and the game goes on in the other tab or window.'),
    button: N_('Play here instead'),
  },
  full: {
    title: N_('This device is out of space'),
    body: N_('New players, scores and settings are not being saved. Please free some space on ' +
        'this device (old photos, videos or apps). Quorvel keeps trying, and saves them as ' +
        'soon as there is room, as long as this page stays open.'),
    button: N_('Keep playing'),
  },
  unsaved: {
    title: N_('Quorvel cannot save right now'),
    body: N_('New players, scores and settings are not being saved yet. Quorvel keeps trying, ' +
        'as long as this page stays open.'),
    button: N_('Keep playing'),
  },
  blocked: {
    title: N_('Nothing will be kept on this device'),
    body: N_('This browser does not let Quorvel store anything here: site data may be blocked, ' +
        'this may be a private window, or the school may have turned storage off. Children ' +
        'can play, but their names, scores and settings are gone once this page is closed.'),
    button: N_('Play without saving'),
  },
  turn: N_('Please turn the tablet on its side'),
  update: N_('new version: tap to update'),
  updating: N_('Updating…'),
  waiting: N_('Getting the pictures ready… '),
  waitingOffline: N_('Waiting for the internet to get the pictures…'),
  // TRANSLATORS: the game's description where a browser offers to install it as an app, and
  // for search engines.
  description: N_('Copy the pattern of lines, dot to dot: a puzzle game for children.'),
};

// The page's texts in every language, by language and English text: filled in by the build
// from the catalogues (tools/web/page_texts.py), as the game reads them from its own.
var PAGE_TEXTS = {};

// The page speaks the language the game chose last on this device (it keeps its choice here as
// well as in the save, which the page cannot read before the game runs), else the first of the
// browser's languages that it has, as the game does; English wanted before any of them keeps
// the source texts. The game's catalogue for it is fetched beside the first part.
var pageLanguage = (function translatePage() {
  var saved = null;
  try { saved = localStorage.getItem('quorvel-language'); } catch (e) { /* no storage */ }
  var wanted = saved && saved !== 'system' ? [saved] : navigator.languages || [navigator.language || 'en'];
  var chosen = null;
  for (var i = 0; i < wanted.length && chosen === null; i++) {
    var parts = String(wanted[i]).split(/[-_]/);
    var lang = parts[0].toLowerCase(), whole = parts[1] ? lang + '_' + parts[1].toUpperCase() : lang;
    if (lang === 'en') break;
    if (PAGE_TEXTS[whole]) { chosen = whole; break; }
    for (var code in PAGE_TEXTS) if (code.split('_')[0] === lang) { chosen = code; break; }
  }
  if (chosen === null) return 'en';
  var said = PAGE_TEXTS[chosen];
  (function each(texts) {
    for (var key in texts) {
      if (typeof texts[key] === 'string') texts[key] = said[texts[key]] || texts[key];
      else each(texts[key]);
    }
  })(TEXTS);
  document.documentElement.lang = chosen.replace('_', '-');
  // The installed app's description in the same language (the app stays one: the same id).
  var manifest = document.querySelector('link[rel=manifest]');
  if (manifest) manifest.href = 'manifest-' + chosen + '.webmanifest';
  var description = document.querySelector('meta[name=description]');
  if (description) description.content = TEXTS.description;
  var status = document.getElementById('status');
  if (status) status.textContent = TEXTS.loading;
  return chosen;
})();

var Module = {
  canvas: document.getElementById('canvas'),
  print: function (line) { console.log(line); },
  printErr: function (line) { console.error(line); },
  setStatus: function () { /* the page's own download shows the progress */ },
  // Said on the loading screen rather than left at "Loading…" for ever.
  onAbort: function () {
    Module.qvFailed = true;
    document.getElementById('status').textContent = TEXTS.noWasm;
  },
  // The first picture on the canvas takes the loading screen away.
  qvShown: function () {
    window.qvFirstFrame = performance.now();  // ms since navigation began
    deferred.menuUp();
    document.getElementById('loading').style.display = 'none';
    giveKeys();
    holdGame();
  },
};

// ---- notices over the game ----

var pictures = {
  // Two windows, one of them in front.
  elsewhere: '<svg viewBox="0 0 120 80" width="120" height="80"><rect x="8" y="6" width="70" height="50" rx="8" fill="#bfe6fb" stroke="#2c5d8a" stroke-width="4"/><rect x="40" y="24" width="72" height="50" rx="8" fill="#fff" stroke="#2c5d8a" stroke-width="4"/><circle cx="62" cy="49" r="6" fill="#f7a829"/><circle cx="90" cy="49" r="6" fill="#f7a829"/><path d="M62 49 L90 49" stroke="#f7a829" stroke-width="4"/></svg>',
  // A box too full to close.
  full: '<svg viewBox="0 0 120 80" width="120" height="80"><rect x="24" y="30" width="72" height="44" rx="6" fill="#fbd38a" stroke="#2c5d8a" stroke-width="4"/><circle cx="44" cy="24" r="12" fill="#ff8f8f" stroke="#2c5d8a" stroke-width="3"/><circle cx="68" cy="18" r="12" fill="#8fd18f" stroke="#2c5d8a" stroke-width="3"/><circle cx="84" cy="28" r="10" fill="#8fb8ff" stroke="#2c5d8a" stroke-width="3"/></svg>',
  // A notebook crossed out.
  blocked: '<svg viewBox="0 0 120 80" width="120" height="80"><rect x="34" y="6" width="52" height="68" rx="6" fill="#fff" stroke="#2c5d8a" stroke-width="4"/><path d="M44 24h32M44 38h32M44 52h20" stroke="#bfe6fb" stroke-width="5" stroke-linecap="round"/><path d="M22 72L98 8" stroke="#e8505b" stroke-width="7" stroke-linecap="round"/></svg>',
};
pictures.moved = pictures.elsewhere;
pictures.unsaved = pictures.full;

var notices = {}, dismissed = {};
// Shows (on) or takes away a notice of a kind; action, when given, is its button's; without one
// the button only closes the notice, which then stays away until the trouble has passed.
Module.qvNotice = function (kind, on, action) {
  var el = notices[kind];
  if (!on) {
    delete dismissed[kind];
    if (el) { el.remove(); delete notices[kind]; afterNotice(); }
    return;
  }
  if (el || dismissed[kind] || !TEXTS[kind]) return;
  var t = TEXTS[kind];
  el = notices[kind] = document.createElement('div');
  el.className = 'qv-veil';
  el.id = 'notice-' + kind;
  el.innerHTML = '<div class="qv-card" role="alertdialog" aria-live="assertive">' +
      (pictures[kind] || '') + '<h2></h2><p></p><button type="button"></button></div>';
  el.querySelector('h2').textContent = t.title;
  el.querySelector('p').textContent = t.body;
  var button = el.querySelector('button');
  button.textContent = t.button;
  button.addEventListener('click', function () {
    if (action) {
      button.disabled = true;
      if (t.busy) button.textContent = t.busy;
      action();
    } else {
      dismissed[kind] = true;
      el.remove();
      delete notices[kind];
      afterNotice();
    }
  });
  document.body.appendChild(el);
  button.focus({ preventScroll: true });
  showUpdate();
};
function afterNotice() {
  showUpdate();
  giveKeys();
}

// A tablet held upright: a picture asks for it to be turned; the game waits underneath. Shown by
// the style sheet on touch screens only, so a desktop window of any shape stretches as before.
(function turnPicture() {
  var el = document.getElementById('turn');
  el.innerHTML = '<svg viewBox="0 0 200 160" width="280" height="224" aria-hidden="true">' +
      '<rect x="70" y="14" width="60" height="96" rx="10" fill="#fff" stroke="#2c5d8a" stroke-width="5" opacity="0.5"/>' +
      '<rect x="44" y="70" width="112" height="70" rx="10" fill="#fff" stroke="#2c5d8a" stroke-width="5"/>' +
      '<circle cx="78" cy="105" r="7" fill="#f7a829"/><circle cx="122" cy="105" r="7" fill="#f7a829"/>' +
      '<path d="M78 105H122" stroke="#f7a829" stroke-width="5"/>' +
      '<path d="M150 30 A52 52 0 0 1 176 78" fill="none" stroke="#2c5d8a" stroke-width="6" stroke-linecap="round"/>' +
      '<path d="M164 74 L177 84 L186 68" fill="none" stroke="#2c5d8a" stroke-width="6" stroke-linecap="round" stroke-linejoin="round"/>' +
      '</svg><p></p>';
  el.querySelector('p').textContent = TEXTS.turn;
})();

// While the picture is up (or the page is hidden) the child cannot see the board: the game's
// clock is held, so that no study time or puzzle time runs on and a play's time leaves it out.
// The query is the style sheet's own for the picture.
var upright = window.matchMedia('(orientation: portrait) and (pointer: coarse) and (hover: none)');
function holdGame() {
  if (!Module._qv_web_hold) return;
  Module._qv_web_hold(upright.matches || document.visibilityState === 'hidden' ? 1 : 0);
}
upright.addEventListener('change', holdGame);
document.addEventListener('visibilitychange', holdGame);

// ---- typing and the keyboard ----

var field = document.getElementById('typing');
var editing = function () { return document.activeElement === field || Module.qvEditing; };
// The game hears keys on its canvas: a tap or click anywhere on the page gives it the keyboard
// (unless a name is being typed, or the tap is on one of the page's own notices).
function giveKeys(e) {
  if (editing()) return;
  if (e && e.target && e.target.closest && e.target.closest('.qv-veil, #update')) return;
  if (document.querySelector('.qv-veil')) return;
  Module.canvas.focus({ preventScroll: true });
}
document.addEventListener('pointerdown', giveKeys, true);
document.addEventListener('click', giveKeys, true);

(function typing() {
  var canvas = Module.canvas;
  Module.qvTyped = '';
  function key(k) { if (Module._qv_web_key) Module._qv_web_key(k); }
  // The field's text is compared with what was typed so far: what went is rubbed out, what came
  // is typed. This follows keyboards that compose or correct words as well as plain keys.
  field.addEventListener('input', function () {
    var before = Array.from(Module.qvTyped), now = Array.from(field.value), same = 0;
    while (same < before.length && same < now.length && before[same] === now[same]) same++;
    for (var i = same; i < before.length; i++) key(0);
    var added = now.slice(same).join('');
    if (added && Module.ccall) Module.ccall('qv_web_text', null, ['string'], [added]);
    Module.qvTyped = field.value;
  });
  field.addEventListener('keydown', function (e) {
    if (e.key === 'Enter') { key(1); e.preventDefault(); }
    else if (e.key === 'Escape') { key(2); e.preventDefault(); }
    else if (e.key === 'Backspace' && field.value === '') key(0);
  });
  // A tap on the game while a name is typed keeps the keyboard up (and brings it back if the
  // child put it away); the tap itself still reaches the game.
  canvas.addEventListener('mousedown', function (e) { if (editing()) e.preventDefault(); });
  canvas.addEventListener('touchend', function () {
    if (Module.qvEditing && document.activeElement !== field) field.focus({preventScroll: true});
  });
})();

// Safari zooms on a pinch even where the page says not to, unless its gesture is refused.
document.addEventListener('gesturestart', function (e) { e.preventDefault(); });

// ---- the download ----

// The game's files are fetched by the page, side by side: their progress is shown, a
// download that fails or stops is said on screen with a retry, and a retry goes on from where
// the cut came when the server allows it (else it starts that file again). The code is
// compiled while it arrives. Only what the first screens need comes first; the other parts
// follow in the background once the game runs, and a screen that needs one waits for it.
var sizes = (function () {
  try {
    return JSON.parse(document.querySelector('meta[name=quorvel-sizes]').content);
  } catch (e) {
    return {};  // a page that was not stamped: the servers' lengths instead
  }
})();

// One file's download: its bytes so far survive a failed try, so that the next goes on from
// them. each(chunk), when given, hears every chunk as it comes, the ones kept included.
function fetchFile(f, each) {
  var headers = {};
  if (f.loaded && f.validator) {
    headers['Range'] = 'bytes=' + f.loaded + '-';
    headers['If-Range'] = f.validator;
  }
  var controller = typeof AbortController === 'function' ? new AbortController() : null;
  var last = Date.now(), stalled = false;
  var stallMs = window.qvStallMs || 20000;
  var watch = setInterval(function () {
    if (Date.now() - last > stallMs && controller) { stalled = true; controller.abort(); }
  }, 250);
  return fetch(f.name, { headers: headers, signal: controller && controller.signal })
    .then(function (r) {
      if (r.status === 206 && new RegExp('^bytes ' + f.loaded + '-').test(r.headers.get('Content-Range') || '')) {
        // Goes on from the cut.
      } else if (r.ok) {
        f.chunks = []; f.loaded = 0;
      } else {
        throw new Error(f.name + ': ' + r.status);
      }
      // Only a whole, unencoded file can be asked for again from the middle.
      var plain = !r.headers.get('Content-Encoding');
      f.validator = plain && (r.headers.get('ETag') || r.headers.get('Last-Modified'));
      var length = Number(r.headers.get('Content-Length')) || 0;
      f.total = sizes[f.name] || (plain && length ? f.loaded + length : 0);
      if (f.began) f.began(r);
      if (each) f.chunks.forEach(each);
      var reader = r.body.getReader();
      return (function next() {
        return reader.read().then(function (part) {
          last = Date.now();
          if (part.done) return;
          f.chunks.push(part.value);
          f.loaded += part.value.length;
          if (each) each(part.value);
          if (f.progress) f.progress();
          return next();
        });
      })();
    })
    .then(function () {
      clearInterval(watch);
      var all = new Uint8Array(f.loaded), at = 0;
      f.chunks.forEach(function (c) { all.set(c, at); at += c.length; });
      f.chunks = [];
      f.bytes = all.buffer;
      f.done = true;
    }, function (e) {
      clearInterval(watch);
      throw new Error(f.name + (stalled ? ': no data for ' + stallMs + ' ms' : ': ' + e.message));
    });
}
// Each file's size is known before any answer, so that the progress counts against the whole
// download from the first byte, not against the files that happened to answer first.
function newFile(name) {
  return { name: name, chunks: [], loaded: 0, total: sizes[name] || 0, done: false };
}

// Once the game's files are all in, or the first download has failed: the service worker waits
// for that, so that its own fetching (every file, for offline play) never takes the slow
// connection from the files the child is waiting for; they are in the browser's cache by then.
var settled = false, settledHooks = [];
function whenSettled(fn) {
  if (settled) fn(); else settledHooks.push(fn);
}
function settle() {
  if (settled) return;
  settled = true;
  settledHooks.splice(0).forEach(function (fn) { fn(); });
}

var download = (function () {
  var status = document.getElementById('status');
  var data = newFile('index.data'), wasm = newFile('index.wasm'), code = newFile('index.js');
  var files = [data, wasm, code];
  var failed = false, retryButton = null, compiled = null;
  function show() {
    if (failed || Module.qvFailed) return;
    var loaded = 0, total = 0;
    files.forEach(function (f) { loaded += f.loaded; total += Math.max(f.total, f.loaded); });
    var pct = total ? Math.min(99, Math.floor(100 * loaded / total)) : 0;
    status.textContent = TEXTS.loading + pct + '%';
  }
  files.forEach(function (f) { f.progress = show; });
  // The code is compiled from the stream as it arrives where the server says it is WebAssembly
  // (a compiler that needs the whole file gets it at the end): a try that is cut off compiles
  // again from the bytes kept and the rest.
  wasm.began = function (r) {
    wasm.stream = null;
    if (typeof WebAssembly.compileStreaming !== 'function' || typeof ReadableStream !== 'function' ||
        !/^application\/wasm\b/.test(r.headers.get('Content-Type') || '')) return;
    var stream = new ReadableStream({ start: function (c) { wasm.stream = c; } });
    compiled = WebAssembly.compileStreaming(new Response(stream, {
      headers: { 'Content-Type': 'application/wasm' } }));
    compiled.catch(function () { /* said by the download's own failure */ });
    Module.qvCompiledFromStream = true;
  };
  function feed(chunk) { if (wasm.stream) wasm.stream.enqueue(chunk); }
  function fetchWasm() {
    return fetchFile(wasm, feed).then(function () {
      if (wasm.stream) { wasm.stream.close(); wasm.stream = null; }
      else compiled = WebAssembly.compile(wasm.bytes);
      wasm.bytes = null;
    }, function (e) {
      if (wasm.stream) { wasm.stream.error(e); wasm.stream = null; }
      throw e;
    });
  }
  function fail(why) {
    if (failed) return;
    failed = true;
    console.error('the download failed: ' + why);
    status.textContent = TEXTS.cut;
    if (!retryButton) {
      retryButton = document.createElement('button');
      retryButton.type = 'button';
      retryButton.id = 'retry';
      retryButton.addEventListener('click', start);
      status.after(retryButton);
    }
    retryButton.textContent = TEXTS.retry;
    retryButton.disabled = false;
    retryButton.hidden = false;
    settle();  // a worker can keep what came, and fetch the rest
  }
  // The game's script runs as soon as it and index.data are in, while the code is still on its
  // way: parsing it costs a slow tablet a tenth of a second that the download now hides. It then
  // waits for the module alone (a cut download tried again included).
  var scriptRun = false, resolveModule;
  var moduleReady = new Promise(function (resolve) { resolveModule = resolve; });
  function runScript() {
    if (scriptRun || !data.done || !code.done) return;
    scriptRun = true;
    Module.getPreloadedPackage = function (name) {
      var bytes = data.bytes;
      data.bytes = null;  // handed over: not kept twice
      return /index\.data$/.test(name) ? bytes : null;
    };
    Module.instantiateWasm = function (imports, receive) {
      moduleReady.then(function (m) {
        return WebAssembly.instantiate(m, imports).then(function (instance) {
          performance.mark('qv instantiated');
          receive(instance, m);
          deferred.primaryIn();
        });
      }).catch(function (e) {
        console.error('the game could not start: ' + e);
        Module.onAbort();
      });
      return {};  // the exports come with receive
    };
    var script = document.createElement('script');
    script.textContent = new TextDecoder().decode(code.bytes);
    code.bytes = null;
    document.body.appendChild(script);
  }
  function runGame(module) {
    // The start's steps on the page's clock, for the first visit's benchmark (TIMELINE=1).
    performance.mark('qv files in');
    runScript();
    resolveModule(module);
    later.start();
  }
  function start() {
    if (retryButton) { retryButton.disabled = true; retryButton.textContent = TEXTS.retrying; }
    failed = false;
    show();
    Promise.all([data.done ? null : fetchFile(data).then(runScript),
      compiled && wasm.done ? null : fetchWasm(), code.done ? null : fetchFile(code).then(runScript)])
      .then(function () { return compiled; })  // a file that is not code says so here
      .then(runGame, function (e) { fail(e.message); });
  }
  // A connection that comes back tries again by itself.
  window.addEventListener('online', function () { if (failed) start(); });
  return { start: start, fail: fail };
})();

// ---- the code behind the menu ----

// The code the first menu does not run (tools/web/split.sh) comes as the part "code", and is
// instantiated beside the first module as soon as both are in: that fills the table's
// placeholders before another screen needs them (the part counts as in only then). Should the
// game call a placeholder earlier all the same, the code is fetched there and then, the page
// waiting for it: the call cannot return without it.
var deferred = (function () {
  var instance = null, module = null, bytes = null, primary = false, part = null;
  var hooks = [];
  function instantiate(imports) {
    if (instance) return;
    instance = new WebAssembly.Instance(module, imports || { primary: Module.asm });
    bytes = null;
    setTimeout(function () { hooks.forEach(function (fn) { fn(); }); });
  }
  var waiting = null;  // the part's arrival, compiled, until the first module is in
  // Compiled once the menu is up, so that a fast connection (or the worker's cache) does not
  // give its work to the main thread while the menu is being made.
  var menu = false, onMenu = [];
  return {
    part: function () {
      part = newFile('index.deferred.wasm');
      // (Its download's own "done" is only its bytes.)
      Object.defineProperty(part, 'done', {
        get: function () { return !!instance; },
        set: function () {},
      });
      return part;
    },
    // fn() once the code is in, by whichever way it came.
    onIn: function (fn) { hooks.push(fn); },
    // The part's whole file, from its download: compiled off the main thread, then instantiated.
    arrived: function (p) {
      if (instance) return Promise.resolve();
      bytes = p.bytes;
      p.bytes = null;
      return new Promise(function (resolve) {
        if (menu) resolve(); else onMenu.push(resolve);
      }).then(function () {
        return instance ? null : WebAssembly.compile(bytes);
      }).then(function (m) {
        if (instance) return;
        module = m;
        if (primary) instantiate();
        else return new Promise(function (resolve) { waiting = resolve; });
      }, function (e) {
        bytes = null;
        p.loaded = 0;  // not code that compiles: fetched again from the start
        p.validator = null;
        throw e;
      });
    },
    menuUp: function () {
      menu = true;
      onMenu.splice(0).forEach(function (fn) { fn(); });
    },
    primaryIn: function () {
      primary = true;
      if (module && !instance) {
        instantiate();
        if (waiting) waiting();
      }
    },
    // A placeholder called before the part is in (the runtime's own hook, with the imports).
    now: function (file, imports, placeholder) {
      if (!instance) {
        console.warn('the game needed its later code before it arrived (placeholder ' + placeholder +
            '): fetching it at once');
        if (!module) {
          if (!bytes) {
            var xhr = new XMLHttpRequest();
            xhr.open('GET', file, false);
            xhr.overrideMimeType('text/plain; charset=x-user-defined');
            xhr.send(null);
            if (xhr.status !== 200) throw new Error(file + ': ' + xhr.status);
            var text = xhr.responseText;
            bytes = new Uint8Array(text.length);
            for (var i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i) & 0xff;
          }
          module = new WebAssembly.Module(bytes);
        }
        instantiate(imports);
        if (waiting) waiting();
      }
      return [instance, module];
    },
  };
})();
Module.loadSplitModule = deferred.now;

// The parts the first screens do not need (tools/web/parts.txt): fetched side by side once the
// game runs, each written into the game's files as it lands. One that fails is tried again,
// sooner when the connection comes back. A screen that needs a part not there yet waits under
// a note with the parts' progress (Module.qvPartsReady, asked by the game each frame).
// A language's catalogue (lang-CODE) and the fallback fonts (arabic, fallback) are fetched only
// when asked for (Module.qvNeedParts): the page's own language's at once, beside the first part.
var later = (function () {
  var parts = {}, names = [], started = false;
  var onDemand = {};  // Module.qvOnDemand
  Object.keys(sizes).forEach(function (n) {
    var m = /^([\w-]+)\.pack$/.exec(n);
    if (!m) return;
    if (/^lang-|^arabic$|^fallback$/.test(m[1])) { onDemand[m[1]] = newFile(n); return; }
    names.push(m[1]);
    parts[m[1]] = newFile(n);
  });
  var any = function (name) { return parts[name] || onDemand[name]; };
  // Parts that land before the game's files exist are written in as it starts.
  var fsReady = false, unwritten = [];
  (Module.preRun = Module.preRun || []).push(function () {
    fsReady = true;
    unwritten.splice(0).forEach(unpack);
  });
  // The code the first menu does not run (tools/web/split.sh), a part like the others.
  if (sizes['index.deferred.wasm']) { names.unshift('code'); parts.code = deferred.part(); }
  deferred.onIn(function () {
    showNote();
    if (names.every(function (n) { return parts[n].done; })) settle();
  });
  var note = document.getElementById('waiting'), noteText = document.getElementById('waiting-status');
  function unpack(p) {
    if (!fsReady) { unwritten.push(p); return; }
    var bytes = new Uint8Array(p.bytes), view = new DataView(p.bytes);
    if (bytes.length < 8 || String.fromCharCode.apply(null, bytes.subarray(0, 4)) !== 'QVPK')
      throw new Error(p.name + ': not a pack');
    var headLength = view.getUint32(4, true), at = 8 + headLength;
    var index = JSON.parse(new TextDecoder().decode(bytes.subarray(8, at)));
    index.forEach(function (entry) {
      var path = '/resources/' + entry[0];
      FS.mkdirTree(path.replace(/\/[^/]*$/, ''));
      FS.writeFile(path, bytes.subarray(at, at + entry[1]));
      at += entry[1];
    });
    p.bytes = null;
  }
  function fetchPart(name) {
    var p = any(name);
    if (p.done || p.busy) return;
    p.busy = true;
    p.progress = showNote;
    fetchFile(p).then(function () {
      if (name === 'code') return deferred.arrived(p);
      unpack(p);
    }).then(function () {
      p.busy = false;
      p.tries = 0;
      if (name === 'fonts' && Module._qv_web_fonts_arrived) Module._qv_web_fonts_arrived();
      if (onDemand[name]) {
        if (fsReady && Module._qv_web_part_arrived)
          Module.ccall('qv_web_part_arrived', null, ['string'], [name]);
        keepOffline();
      }
      showNote();
      if (names.every(function (n) { return parts[n].done; })) settle();
    }).catch(function (e) {
      p.busy = false;
      if (p.done) {  // whole, but not a pack that could be read: fetched again from the start
        p.done = false;
        p.loaded = 0;
        p.bytes = null;
        p.validator = null;
      }
      p.tries = (p.tries || 0) + 1;
      console.warn('a part of the game is late: ' + e.message + '; trying again');
      clearTimeout(p.retry);
      p.retry = setTimeout(function () { fetchPart(name); }, Math.min(30000, 2000 * p.tries));
      showNote();
    });
  }
  function start() {
    if (started) return;
    started = true;
    if (!names.length) settle();
    // The fallback fonts, the largest and the least needed, once the pictures are in.
    var first = names.filter(function (n) { return n !== 'fonts'; });
    first.forEach(fetchPart);
    (function fonts() {
      if (!parts.fonts) return;
      if (first.every(function (n) { return parts[n].done; })) fetchPart('fonts');
      else setTimeout(fonts, 250);
    })();
  }
  window.addEventListener('online', function () {
    names.forEach(function (n) { if (!parts[n].done) { clearTimeout(parts[n].retry); fetchPart(n); } });
    Object.keys(onDemand).forEach(function (n) {
      var p = onDemand[n];
      if (!p.done && p.tries) { clearTimeout(p.retry); fetchPart(n); }
    });
  });
  // The parts asked for that came before the service worker served this page are handed to it,
  // so that the game speaks its language offline too.
  function keepOffline() {
    if (!settled || !('serviceWorker' in navigator) || location.protocol === 'file:') return;
    var keep = Object.keys(onDemand).filter(function (n) { return onDemand[n].done; })
      .map(function (n) { return onDemand[n].name; });
    if (keep.length) navigator.serviceWorker.ready.then(function (reg) {
      if (reg.active) reg.active.postMessage({ keep: keep });
    }).catch(function () {});
  }
  whenSettled(keepOffline);
  var waitingFor = [], asked = [];
  // A tap on the note lets the child go on in the language there is while a chosen one is on its
  // way (tried again until it comes, and used then); a screen that waits for its pictures waits.
  note.addEventListener('click', function () { asked = []; showNote(); });
  function showNote() {
    var missing = waitingFor.concat(asked).filter(function (n) { return any(n) && !any(n).done; });
    if (!missing.length) { note.hidden = true; return; }
    var loaded = 0, total = 0;
    missing.forEach(function (n) { loaded += any(n).loaded; total += Math.max(any(n).total, any(n).loaded); });
    // A part whose last try failed waits for the connection (it is tried again by itself).
    noteText.textContent = missing.some(function (n) { return any(n).tries && !any(n).busy; })
      ? TEXTS.waitingOffline
      : TEXTS.waiting + (total ? Math.min(99, Math.floor(100 * loaded / total)) : 0) + '%';
    note.hidden = false;
  }
  // Whether every part named (a comma-separated list) is in; the note shows while one is not.
  Module.qvPartsReady = function (list) {
    waitingFor = list ? list.split(',') : [];
    waitingFor.forEach(function (n) { if (onDemand[n]) fetchPart(n); });
    showNote();
    return waitingFor.every(function (n) { return !any(n) || any(n).done; });
  };
  // Whether the parts named (a comma-separated list) are in: those that are not are fetched.
  // With shown, the note shows until they land (in place of those asked for so before: a
  // language chosen instead of one still on its way). A part this build does not have is in.
  Module.qvNeedParts = function (list, shown) {
    var wanted = list ? list.split(',') : [];
    wanted.forEach(function (n) { if (onDemand[n] && !onDemand[n].done) fetchPart(n); });
    if (shown) asked = wanted;
    showNote();
    return wanted.every(function (n) { return !any(n) || any(n).done; });
  };
  // The parts a language needs beyond the first: its catalogue, and the fonts for letters the
  // first part's Latin ones cannot write (Arabic is drawn with its cut of the fallback fonts
  // here). The game asks here as well (qvLanguageParts), so that the two never disagree.
  var languageFonts = { ar: 'arabic' };
  Module.qvLanguageParts = function (code) {
    if (code === 'en') return '';
    var fonts = Object.prototype.hasOwnProperty.call(languageFonts, code) ? languageFonts[code] : '';
    return 'lang-' + code + (fonts ? ',' + fonts : '');
  };
  if (pageLanguage !== 'en') Module.qvNeedParts(Module.qvLanguageParts(pageLanguage), false);
  Module.qvParts = parts;
  Module.qvOnDemand = onDemand;
  return { start: start };
})();


if (typeof WebAssembly !== 'object') Module.onAbort();
else download.start();

// ---- new versions and offline play ----

var updateButton = document.getElementById('update');
var updateReady = false;
updateButton.textContent = TEXTS.update;
// Offered on the menu only, never in the middle of a puzzle, and not under a notice.
function showUpdate() {
  updateButton.hidden = !(updateReady && Module.qvSceneName === 'menu' &&
                          !document.querySelector('.qv-veil'));
}
Module.qvSceneChanged = showUpdate;
// Everything played is written before the page reloads into the new version.
updateButton.addEventListener('click', function () {
  updateButton.disabled = true;
  updateButton.textContent = TEXTS.updating;
  var save = Module.qvSave;
  if (!save || save.state !== 1) { location.reload(); return; }
  save.flush();
  save.whenIdle(function () { location.reload(); });
});

if ('serviceWorker' in navigator && location.protocol !== 'file:') {
  var sw = navigator.serviceWorker;
  // A page that the worker served is an older version once another worker takes over; a first
  // visit is taken over by the first worker, which is the same version.
  var served = !!sw.controller;
  sw.addEventListener('controllerchange', function () {
    if (served) { updateReady = true; showUpdate(); }
    served = true;
  });
  whenSettled(function () {
    sw.register('sw.js').then(function (reg) {
      // A tablet left on all day still hears of a new version.
      var check = function () { reg.update().catch(function () {}); };
      setInterval(check, 30 * 60 * 1000);
      document.addEventListener('visibilitychange', function () {
        if (document.visibilityState === 'visible') check();
      });
      if (reg.waiting && served) reg.waiting.postMessage('skip-waiting');
    }).catch(function (e) {
      console.warn('offline play unavailable: ' + e);
    });
  });
}
