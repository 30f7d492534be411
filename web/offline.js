// The page's service worker: after one visit the game's page plays with no network, and after
// one visit of the level editor, the editor works with none. It keeps their files; each request
// for one goes to the network first (so a new build is taken as soon as it is there, its files
// never mixed with an older one's) and, when the network fails, is answered from what was kept.
// Every other request is left to the browser.
"use strict";

const Cache = "lairs-page";
// What the game's page loads before its title (the size check counts these; this worker is
// registered once the title is there).
const StartFiles = [
    "./",
    "index.html",
    "page.css",
    "record.css",
    "page.js",
    "game.js",
    "keys.js",
    "keymap.js",
    "touch.js",
    "record.js",
    "travel.js",
    "link_kind.js",
    "view.js",
    "layout.js",
    "lairs.js",
    "lairs.wasm",
    "icon-192.png",
];
// What the game's page may load later: what it says beside the picture once the title is
// shown, the game controllers' module once one is connected, the watcher, Play levels…, Link
// and links, the install's files. Kept with the start's files when the worker is installed.
const LaterFiles = [
    "aids.js",
    "aids.css",
    "resume.js",
    "gamepad.js",
    "watcher.js",
    "tape_bar.js",
    "travel_page.js",
    "links.js",
    "manifest.webmanifest",
    "icon-512.png",
];
// What the level editor may load, its play-test's part of the game's page among them: kept
// when the editor is visited (it asks for them).
const EditorFiles = [
    "editor/editor.html",      "editor/editor.css",       "editor/editor.js",
    "editor/core.js",          "editor/editor_core.js",   "editor/editor_core.wasm",
    "editor/checks.js",        "editor/check_worker.js",  "editor/solve_worker.js",
    "editor/dialog.js",        "editor/files.js",         "editor/keep.js",
    "editor/levels.js",        "editor/map_view.js",      "editor/panels.js",
    "editor/pictures_view.js", "editor/playtest_view.js", "editor/playtest.js",
    "editor/records.js",       "editor/solver_view.js",   "editor/tape.js",
    "editor/work.js",
];
const scope = new URL(self.registration.scope);
const kept = new Set(
    [...StartFiles, ...LaterFiles, ...EditorFiles].map((file) => new URL(file, scope).pathname));

self.addEventListener("install", (event) => {
    event.waitUntil(caches.open(Cache)
                        .then((cache) => cache.addAll([...StartFiles, ...LaterFiles]))
                        .then(() => self.skipWaiting()));
});
self.addEventListener("activate", (event) => {
    event.waitUntil(self.clients.claim());
});
// The editor's page asks for its files to be kept.
self.addEventListener("message", (event) => {
    if (event.data === "keep the editor")
        event.waitUntil(caches.open(Cache).then((cache) => cache.addAll(EditorFiles)));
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
