// Keeps ORVANE working offline once the page has been opened: every file of the page
// is fetched from the network when it can be (so a new version arrives) and kept; when
// the network fails the kept copy is used.
'use strict';

const CACHE = 'orvane-page';
const FILES = ['./', 'index.html', 'orvane-page.js', 'orvane-touch.js', 'orvane-page.css', 'orvane.js', 'orvane.wasm'];

self.addEventListener('install', event => {
  event.waitUntil(caches.open(CACHE).then(cache => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', event => {
  event.waitUntil(self.clients.claim());
});

self.addEventListener('fetch', event => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(
    fetch(request)
      .then(response => {
        if (response.ok) {
          const copy = response.clone();
          caches.open(CACHE).then(cache => cache.put(request, copy));
        }
        return response;
      })
      .catch(() => caches.match(request, { ignoreSearch: true })
        .then(kept => kept || Promise.reject(new Error('offline and not kept: ' + request.url)))));
});
