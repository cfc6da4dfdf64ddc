// Keeps ORVANE working offline once the page has been opened, whatever the network
// does: the page's own files are answered from a cache kept for this build, so a
// network that hangs or is gone never delays the start. The browser looks for a new
// version of this script in the background; a new build (a new version below) fills
// its own cache, takes over, and the next start uses it; older caches are deleted.
'use strict';

const VERSION = '@ORVANE_PAGE_VERSION@';  // written by the build: a digest of the page's files
const PREFIX = 'orvane-page-';
const CACHE = PREFIX + VERSION;
const FILES = ['./', 'index.html', 'orvane-page.js', 'orvane-touch.js', 'orvane-page.css', 'orvane.js', 'orvane.wasm',
               'orvane.webmanifest', 'icons/orvane-32.png', 'icons/orvane-192.png', 'icons/orvane-512.png',
               'icons/orvane-maskable-512.png'];

self.addEventListener('install', event => {
  event.waitUntil(caches.open(CACHE)
    .then(cache => cache.addAll(FILES.map(file => new Request(file, { cache: 'reload' }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', event => {
  event.waitUntil(caches.keys()
    .then(names => Promise.all(names.filter(name => name.startsWith(PREFIX) && name !== CACHE)
                                    .map(name => caches.delete(name))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', event => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(caches.open(CACHE).then(cache => cache.match(request, { ignoreSearch: true }).then(kept => {
    if (kept) return kept;
    return fetch(request).then(response => {
      if (response.ok) cache.put(request, response.clone());
      return response;
    });
  })));
});
