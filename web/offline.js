// The page's service worker: after one visit the page plays with no network. It keeps the
// page's files; each request for one goes to the network first (so a new build is taken as
// soon as it is there, its files never mixed with an older one's) and, when the network
// fails, is answered from what was kept. Every other request is left to the browser.
"use strict";

const Cache = "lairs-page";
// Every file the game's page loads, and nothing else (the size check counts these).
const PageFiles = [
  "./", "index.html", "page.css", "record.css", "page.js", "game.js", "keys.js", "keymap.js",
  "touch.js", "record.js", "travel.js", "link_kind.js", "view.js", "layout.js",
  "lairs.js", "lairs.wasm", "manifest.webmanifest", "icon-192.png", "icon-512.png",
];
// Files the page loads once its title is shown (what it says beside the picture): kept as the
// page's own are, but not part of what the page loads to start.
const AfterTitle = ["aids.js", "aids.css"];
// Files the page loads only while a tape is watched, or when levels of a file or a link are
// played: kept once they are.
const LaterFiles = ["watcher.js", "tape_bar.js", "travel_page.js", "links.js"];
const scope = new URL(self.registration.scope);
const kept = new Set([...PageFiles, ...AfterTitle, ...LaterFiles]
                         .map((file) => new URL(file, scope).pathname));

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(Cache).then((cache) => cache.addAll([...PageFiles, ...AfterTitle]))
                        .then(() => self.skipWaiting()));
});
self.addEventListener("activate", (event) => {
  event.waitUntil(self.clients.claim());
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== "GET" || url.origin !== scope.origin || !kept.has(url.pathname)) return;
  event.respondWith((async () => {
    try {
      const response = await fetch(request);
      // Kept by its path: the page's address with a query (?speed=, ?watch=) is the page.
      if (response.ok) {
        const copy = response.clone();
        event.waitUntil(caches.open(Cache).then((cache) => cache.put(url.pathname, copy)));
      }
      return response;
    } catch (error) {
      const stored = await caches.match(url.pathname, { cacheName: Cache });
      if (stored) return stored;
      throw error;
    }
  })());
});
