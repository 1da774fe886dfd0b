// Starts without the network: the game's files are answered from this
// build's cache first, and fetched (and kept) only when the cache lacks them.
// The cache's name carries the build's fingerprint, and FILES lists the
// build's files: scripts/web-site.js fills both in.
// - First visit: nothing is fetched here. The page is not this worker's
//   client; it keeps what it downloads in the build's cache itself, so no
//   file comes down twice.
// - A new build (a new sw.js): it installs in the background while the old
//   one plays on, copying every file whose name (with its content's hash) is
//   in an older cache and fetching only the others. It waits until the page
//   asks it to take over, which the page does as it starts, before the game
//   runs: never in the middle of a level. Older caches go then.
'use strict';
const CACHE = 'tarnhold-@BUILD@';
const FILES = [];
const scope = new URL(self.registration.scope);
const own = new Set(FILES.map((f) => new URL(f, scope).pathname));

// A new build's files: those of an older build's cache by the same name
// (a name carries its content's hash), the rest from the network. The page,
// its manifest and icons (names without a hash) are revalidated.
async function fill() {
  const older = (await caches.keys()).filter((k) => k.startsWith('tarnhold-') && k !== CACHE);
  if (!older.length) return;  // the first visit: the page fills the cache
  const cache = await caches.open(CACHE);
  for (const f of FILES) {
    if (await cache.match(f)) continue;
    let found = null;
    if (/\.[0-9a-f]{8,20}\.[a-z]+$/.test(f)) {
      for (const k of older) {
        found = await (await caches.open(k)).match(f);
        if (found) break;
      }
    }
    if (!found) {
      found = await fetch(f, { cache: 'no-cache' });
      if (!found.ok) throw new Error(`${f}: ${found.status}`);
    }
    await cache.put(f, found);
  }
}

self.addEventListener('install', (event) => event.waitUntil(fill()));

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith('tarnhold-') && k !== CACHE).map((k) => caches.delete(k)))));
});

// The page asks as it starts: a new build that finished installing takes
// over now, before the game runs (the page reloads once it is in charge).
self.addEventListener('message', (event) => {
  if (event.data === 'take-over') {
    event.waitUntil(self.skipWaiting());
    return;
  }
  if (event.data !== 'starting' || !event.ports[0]) return;
  const next = self.registration.waiting;
  if (next && next !== self.serviceWorker) {
    event.ports[0].postMessage('taking-over');
    next.postMessage('take-over');
  } else {
    event.ports[0].postMessage('go');
  }
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  // Only the game's own files; the game service's requests go to the network untouched.
  if (request.method !== 'GET' || url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  const page = request.mode === 'navigate' || url.pathname === scope.pathname;
  const key = page ? 'index.html' : url.pathname;
  if (!page && !own.has(url.pathname)) return;
  event.respondWith(caches.open(CACHE).then(async (cache) => {
    const hit = await cache.match(key, { ignoreSearch: true });
    if (hit) return hit;
    const response = await fetch(page ? new URL('index.html', scope) : request);
    if (response.ok) await cache.put(key, response.clone());
    return response;
  }));
});
