// Keeps the game for offline play. The build writes VERSION from the contents of every file,
// so each deploy is a new service worker: it fills its own cache beside the old one and waits;
// the page offers a reload (main.js), and without one the new version starts on the next visit.
'use strict';
const VERSION = '@VERSION@';
const CACHE = 'ringshot-' + VERSION;
const FILES = [@FILES@];

self.addEventListener('install', (event) => {
  // Past the HTTP cache: a stale file under a new version would never be replaced.
  event.waitUntil(caches.open(CACHE).then((cache) =>
    cache.addAll(FILES.map((file) => new Request(file, {cache: 'reload'})))));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys
      .filter((key) => key.startsWith('ringshot-') && key !== CACHE)
      .map((key) => caches.delete(key))))
    .then(() => self.clients.claim()));
});

// The page's "Reload" button. (Kept alive until it has taken effect: a worker stopped too early
// would leave the new version waiting.)
self.addEventListener('message', (event) => {
  if (event.data === 'update') event.waitUntil(self.skipWaiting());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  // The page's address with any query is the cached page.
  const key = request.mode === 'navigate' ? './' : request;
  event.respondWith(caches.open(CACHE)
    .then((cache) => cache.match(key, {ignoreSearch: request.mode === 'navigate'}))
    .then((hit) => hit || fetch(request)));
});
