// The page around the game: the module's settings, typing through the hidden field, and the
// service worker that keeps the game playable offline.
'use strict';
var Module = {
  canvas: document.getElementById('canvas'),
  print: function (line) { console.log(line); },
  printErr: function (line) { console.error(line); },
  setStatus: function (s) {
    var m = !Module.qvFailed && /\((\d+)\/(\d+)\)/.exec(s || '');
    if (m) document.getElementById('status').textContent =
        'Loading… ' + Math.round(100 * m[1] / Math.max(1, m[2])) + '%';
  },
  // Said on the loading screen rather than left at "Loading…" for ever.
  onAbort: function () {
    Module.qvFailed = true;
    document.getElementById('status').textContent =
        'Quorvel could not start in this browser. Please try an up-to-date browser.';
  },
  // The first picture on the canvas takes the loading screen away.
  qvShown: function () {
    window.qvFirstFrame = performance.now();  // ms since navigation began
    document.getElementById('loading').style.display = 'none';
  },
};

if (typeof WebAssembly !== 'object') Module.onAbort();

(function typing() {
  var field = document.getElementById('typing');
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
  var editing = function () { return document.activeElement === field || Module.qvEditing; };
  // A tap on the game while a name is typed keeps the keyboard up (and brings it back if the
  // child put it away); the tap itself still reaches the game.
  canvas.addEventListener('mousedown', function (e) { if (editing()) e.preventDefault(); });
  canvas.addEventListener('touchend', function () {
    if (Module.qvEditing && document.activeElement !== field) field.focus({preventScroll: true});
  });
})();

// Safari zooms on a pinch even where the page says not to, unless its gesture is refused.
document.addEventListener('gesturestart', function (e) { e.preventDefault(); });

if ('serviceWorker' in navigator && location.protocol !== 'file:') {
  window.addEventListener('load', function () {
    navigator.serviceWorker.register('sw.js').catch(function (e) {
      console.warn('offline play unavailable: ' + e);
    });
  });
}
