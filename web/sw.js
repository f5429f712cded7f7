// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The page's service worker: it keeps every file of the site in one cache named by the site's
// content, so a visit without a network plays as the last one did, and a new build (another
// name) replaces the old copy. The build fills in the name and the list (web/make_site.mjs).
'use strict';

const CACHE = 'torvane-@SITE_HASH@';
const FILES = @SITE_FILES@;
const OUR_CACHES = 'torvane-';

self.addEventListener('install', (event) => {
  // Fresh from the server, never from the browser's own cache of an older build.
  event.waitUntil(caches.open(CACHE).then((cache) =>
    cache.addAll(FILES.map((file) => new Request(file, { cache: 'reload' })))));
});

// A page that has all its files in asks a newer worker to take over (see offline.js).
self.addEventListener('message', (event) => {
  if (event.data === 'take-over') self.skipWaiting();
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names
      .filter((name) => name.startsWith(OUR_CACHES) && name !== CACHE)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

// The site's own files from the cache (the address's ?seed=... does not matter); anything
// else from the network.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(caches.open(CACHE)
    .then((cache) => cache.match(request, { ignoreSearch: true }))
    .then((kept) => kept || fetch(request)));
});
