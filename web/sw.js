// Offline start: the page and the game's files are cached on the first
// visit and served from the cache afterwards (the network is asked first,
// so a new build arrives when online). @BUILD@ is the build's fingerprint,
// filled in by scripts/build-web; an old build's cache is dropped.
'use strict';
const CACHE = 'tarnhold-@BUILD@';
const FILES = ['./', 'index.html', 'manifest.webmanifest', 'tarnhold.js', 'tarnhold.wasm', 'tarnhold.data',
               'icons/icon-192.png', 'icons/icon-512.png'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith('tarnhold-') && k !== CACHE).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const url = new URL(event.request.url);
  // Only the game's own files; the game service's requests go to the network untouched.
  if (event.request.method !== 'GET' || url.origin !== self.location.origin || url.pathname.includes('/api/')) return;
  event.respondWith(
    fetch(event.request)
      .then((response) => {
        if (response.ok && !url.search) {
          const copy = response.clone();
          caches.open(CACHE).then((cache) => cache.put(event.request, copy));
        }
        return response;
      })
      .catch(() => caches.match(event.request, { ignoreSearch: true }))
  );
});
