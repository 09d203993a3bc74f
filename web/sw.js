// The game's service worker: it keeps the files of one build in a cache named after the build,
// so that the game starts with no network and a new build replaces the old on the next visit.
//
// - The game's own files are asked for as NAME?v=<build id> (page.js does). Those are served
//   from the cache of that build, and fetched and stored there when missing: an older worker
//   still in charge during the first visit of a new build stores the new build's files in the
//   new build's cache, so they download once.
// - Everything else of the page (the page itself, its script and style, the manifest, icons,
//   build-id.txt) is asked for from the network first, so that a new build is seen, and
//   from the cache when the network is slow or gone.
// - On activation the caches of every other build are deleted.
'use strict';

const PREFIX = 'swayshot-';
const BUILD = new URL(self.location.href).searchParams.get('build') || 'dev';
const CACHE = PREFIX + BUILD;
// Build ids are short words (page.js checks the same); anything else in ?v= is not ours.
const BUILD_ID = /^[0-9A-Za-z_-]{1,64}$/;
// After this long the network has had its chance and the cached copy is served.
const NETWORK_WAIT_MS = 4000;
// The page's own files, stored at install so that the next visit finds them with no network.
const PAGE_FILES = ['./', 'page.js', 'page.css', 'manifest.webmanifest', 'build-id.txt', 'icons/icon-192.png', 'icons/icon-512.png'];

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    // One by one, so that a missing icon does not cost the page its offline start.
    await Promise.all(PAGE_FILES.map(async (name) => {
      try {
        const response = await fetch(name, { cache: 'no-cache' });
        if (response.ok) await cache.put(name, response);
      } catch (e) {
        // Offline while installing: the next visit tries again.
      }
    }));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith(PREFIX) && name !== CACHE) await caches.delete(name);
    await self.clients.claim();
  })());
});

// The cache key of a request: its address without the query, so that ?bot=3 or ?v=... find
// the same stored file.
function keyOf(url) {
  return new URL(url.pathname, url.origin).href;
}

function storable(response) {
  return response && response.ok && response.status === 200 && response.type === 'basic';
}

async function fromBuildCache(request, url, build) {
  const cache = await caches.open(PREFIX + build);
  const key = keyOf(url);
  const cached = await cache.match(key);
  if (cached) return cached;
  const response = await fetch(request);
  if (storable(response)) await cache.put(key, response.clone());
  return response;
}

function withTimeout(promise, ms) {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('the network took too long')), ms);
    promise.then((v) => {
      clearTimeout(timer);
      resolve(v);
    }, (e) => {
      clearTimeout(timer);
      reject(e);
    });
  });
}

async function networkFirst(event, url) {
  const key = event.request.mode === 'navigate' ? new URL('./', self.registration.scope).href : keyOf(url);
  const network = fetch(event.request);
  try {
    const response = await withTimeout(network, NETWORK_WAIT_MS);
    if (storable(response)) {
      const copy = response.clone();
      event.waitUntil(caches.open(CACHE).then((cache) => cache.put(key, copy)));
    }
    return response;
  } catch (e) {
    const cached = (await (await caches.open(CACHE)).match(key)) || (await caches.match(key));
    if (cached) return cached;
    // Nothing stored: wait for the network after all (it may only be slow).
    return network;
  }
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  const build = url.searchParams.get('v');
  if (build !== null && BUILD_ID.test(build)) {
    event.respondWith(fromBuildCache(request, url, build));
    return;
  }
  event.respondWith(networkFirst(event, url));
});
