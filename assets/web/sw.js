// Keeps every file of the game, so that a second visit plays with no network and the game can
// live on a tablet's home screen. Each build has its own cache; an older one is dropped once the
// new one has taken over.
'use strict';
const CACHE = 'quorvel-@VERSION@';
const FILES = @FILES@;
// Files of the build that the first visit does not need: kept once the page asks for them.
const LATER = @LATER@;
const OWN = new Set(FILES.concat(LATER).map((f) => new URL(f, self.location).href));

// Files already in this build's cache (from an install that was cut off) are not fetched again.
// A new version must be whole before it replaces one that works; a first visit keeps what it
// got and fetches the rest as the page asks for it.
self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    const updating = !!self.registration.active;
    const results = await Promise.allSettled(FILES.map(async (f) => {
      if (await cache.match(f)) return;
      const response = await fetch(new Request(f, {cache: 'no-cache'}));
      if (!response.ok) throw new Error(f + ': ' + response.status);
      await cache.put(f, response);
    }));
    if (updating && results.some((r) => r.status === 'rejected'))
      throw new Error('the new version is not complete yet');
    // A language's catalogue (or fonts) the old version kept comes along, so that the game
    // still speaks it offline after the update; one that cannot be fetched now comes on use.
    await Promise.allSettled(LATER.map(async (f) => {
      if (await cache.match(f) || !await caches.match(f)) return;
      const response = await fetch(new Request(f, {cache: 'no-cache'}));
      if (response.ok) await cache.put(f, response);
    }));
    // The page offers the new version on its menu once this one has taken over.
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
      .then((keys) => Promise.all(keys.filter((k) => k.startsWith('quorvel-') && k !== CACHE)
                                      .map((k) => caches.delete(k))))
      .then(() => self.clients.claim()));
});

self.addEventListener('message', (event) => {
  if (event.data === 'skip-waiting') self.skipWaiting();
  // Files of LATER the page fetched before this worker served it: kept for offline play.
  if (event.data && Array.isArray(event.data.keep)) {
    event.waitUntil(caches.open(CACHE).then((cache) => Promise.allSettled(
        event.data.keep.filter((f) => LATER.includes(f)).map(async (f) => {
          if (!await cache.match(f)) await cache.add(f);
        }))));
  }
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  url.search = '';
  const own = OWN.has(url.href);
  event.respondWith(caches.open(CACHE).then((cache) =>
      cache.match(request, {ignoreSearch: true}).then((hit) => {
        if (hit) return hit;
        // A file of this build that the install did not get is fetched whole (a page resuming a
        // cut download gets all of it, and starts over) and kept.
        if (!own) return fetch(request);
        return fetch(url.href, {cache: 'no-cache'}).then((response) => {
          if (response.status === 200) cache.put(url.href, response.clone()).catch(() => {});
          return response;
        });
      })));
});
