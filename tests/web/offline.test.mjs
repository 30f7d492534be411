// The page installed and played offline: after one visit its service worker holds every file
// the page may load, and with the network gone the page still comes up and plays, and each of
// its ways to other levels and games works, used first offline; after one visit of the editor,
// the editor and its play-test too. The web app manifest and its icons are there, and no
// request of the page's fails.
import assert from "node:assert/strict";
import {readdirSync, readFileSync} from "node:fs";
import {join} from "node:path";
import {after, before, test} from "node:test";

import {serve} from "../../web/serve.mjs";

import {expectScreen, openGame, replayTape, site, start, top, waitFor} from "./support.mjs";

let session;
before(async () => {
    session = await start();
});
after(async () => {
    await session?.stop();
});

// The service worker's lists: what the game's page loads before its title, what it may load
// later, what the editor may load.
const worker = readFileSync(join(site, "offline.js"), "utf8");
const List = (name) =>
    [...new RegExp(`const ${name} = \\[([^\\]]*)\\]`).exec(worker)[1].matchAll(/"([^"]+)"/g)].map(
        (m) => m[1]);
const startFiles = List("StartFiles"), laterFiles = List("LaterFiles");
const editorFiles = List("EditorFiles");
const pageFiles = [...startFiles, ...laterFiles];

test("every file of the site a page may load is one the service worker keeps", () => {
    // Everything in the site but the worker itself and the fonts' notice, which no page loads.
    const files = [];
    const walk = (folder) => {
        for (const entry of readdirSync(join(site, folder), { withFileTypes: true })) {
            const path = folder ? `${folder}/${entry.name}` : entry.name;
            if (entry.isDirectory())
                walk(path);
            else
                files.push(path);
        }
    };
    walk("");
    const kept = new Set([...pageFiles, ...editorFiles]);
    const unkept = files.filter(
        (file) => !kept.has(file) && !["offline.js", "HERSHEY-FONTS-NOTICE.txt"].includes(file));
    assert.deepEqual(unkept, []);
    const missing = [...kept].filter((file) => file !== "./" && !files.includes(file));
    assert.deepEqual(missing, []);
});

// The site on a server of its own, and the network's end for a browser context: the context
// offline, and the server gone too (the service worker's own requests would still reach it).
async function Server() {
    const { server, url } = await serve(site);
    let up = true;
    const Down = () => {
        if (!up) return;
        up = false;
        server.close();
        server.closeAllConnections();
    };
    return {
        url,
        Down,
        async Cut(context) {
            await context.setOffline(true);
            Down();
        }
    };
}

// Waits until fn (async, run in the page) is true: waitFor would take its promise for true.
async function Until(page, fn, what, arg, timeout = 20000) {
    const end = Date.now() + timeout;
    while (!(await page.evaluate(fn, arg))) {
        if (Date.now() > end) throw new Error(`waited ${timeout} ms for ${what}`);
        await new Promise((done) => setTimeout(done, 50));
    }
}
// Waits until the service worker keeps every one of files.
function Kept(page, files, what) {
    return Until(page, async (files) => {
        await navigator.serviceWorker.ready;
        const cache = await caches.open("lairs-page");
        for (const file of files)
            if (!(await cache.match(new URL(file, location.origin + "/").pathname))) return false;
        return true;
    }, what, files);
}

test("after one visit the page plays with the network gone", async () => {
    const { screens } = replayTape("wait\nscreen title.png\n");
    const server = await Server();
    const page = await openGame(session.browser, server.url, { query: "?speed=1000" });
    // What the page asked for up to its title is the start's; nothing failed.
    const fetched = await page.evaluate(
        () => performance.getEntriesByType("resource")
                  .filter((e) => e.startTime <= window.lairs.firstPicture)
                  .map((e) => new URL(e.name).pathname.slice(1)));
    for (const file of fetched) assert.ok(startFiles.includes(file), `${file} is not of the start`);
    assert.deepEqual(page.log.filter((line) => /Failed to load|404/.test(line)), []);
    await Kept(page, pageFiles, "every file kept");

    await server.Cut(page.context());
    await page.reload();
    await waitFor(
        page, () => window.lairs && window.lairs.firstPicture !== null, "the title offline");
    await expectScreen(page, screens["title.png"], "the title offline");
    await waitFor(
        page, () => document.getElementById("aids"),
        "what the page says beside the picture, offline");
    await page.keyboard.press("1");
    await waitFor(page, () => window.lairs.keyWaits() >= 2, "the level, offline");
    // The network is really gone: a file the page does not keep cannot be had.
    assert.equal(
        await page.evaluate(
            () => fetch("HERSHEY-FONTS-NOTICE.txt").then(() => "fetched", () => "failed")),
        "failed");
    await page.context().close();
});

// After one visit that only saw the title, each of these is used for the first time offline.
test("offline, Link, Play levels…, Watch and a link work after one visit", async () => {
    const server = await Server();
    const page = await openGame(session.browser, server.url, { query: "?speed=1000" });
    await Kept(page, pageFiles, "every file kept");
    await server.Cut(page.context());
    const ok = async (what) => {
        const state = await page.evaluate(() => [window.lairs.state, window.lairs.error]);
        assert.notEqual(state[0], "ended", `${what}: ${state[1]}`);
    };

    await page.keyboard.press("1");
    await waitFor(page, () => window.lairs.keyWaits() >= 2, "the level, offline");
    await page.click("#game-link");
    await waitFor(
        page, () => window.lairs.link !== "" || window.lairs.state === "ended",
        "the game's link, offline");
    await ok("Link");
    const link = await page.evaluate(() => window.lairs.link);

    const levels = readFileSync(join(top, "game/Chars/levels.txt"));
    await page.setInputFiles(
        "#levels-file", { name: "mine.txt", mimeType: "text/plain", buffer: levels });
    await waitFor(
        page,
        () => window.lairs?.levels && window.lairs.firstPicture !== null ||
            window.lairs?.state === "ended",
        "the levels of a file, offline");
    await ok("Play levels…");
    assert.equal(await page.evaluate(() => window.lairs.levelsFrom), "mine.txt");

    await page.setInputFiles("#watch-file", {
        name: "a.tape",
        mimeType: "text/plain",
        buffer: Buffer.from(await page.evaluate(() => window.lairs.tape()))
    });
    await waitFor(
        page,
        () => window.lairs?.watching && window.lairs.firstPicture !== null ||
            window.lairs?.state === "ended",
        "a tape watched, offline");
    await ok("Watch");

    await page.goto("about:blank");
    await page.goto(server.url + "?speed=1000" + new URL(link).hash);
    await waitFor(
        page,
        () => window.lairs?.watching && window.lairs.watchEnded || window.lairs?.state === "ended",
        "the link's game watched to its end, offline");
    await ok("the link");
    await page.context().close();
});

test("after one visit the editor and its play-test work with the network gone", async () => {
    const context = await session.browser.newContext({ viewport: { width: 1800, height: 1000 } });
    const page = await context.newPage();
    page.log = [];
    page.on("console", (message) => page.log.push(message.text()));
    const server = await Server();
    await page.goto(server.url + "editor/editor.html");
    await waitFor(page, () => window.editorReady, "the editor", 30000);
    await Kept(page, editorFiles, "every file of the editor kept");

    await server.Cut(context);
    await page.reload();
    await waitFor(page, () => window.editorReady, "the editor, offline", 30000);
    await page.click("#playtest");
    await waitFor(page, () => window.playtestPhase === "play", "the play-test, offline", 30000);
    await context.close();
});

test("the manifest names the game and its icons, which are there", async () => {
    const page = await openGame(session.browser, session.url);
    const manifest = await page.evaluate(async () => {
        const link = document.querySelector("link[rel=manifest]");
        const response = await fetch(link.href);
        return { type: response.headers.get("content-type"), body: await response.json() };
    });
    assert.match(manifest.type, /^application\/manifest\+json/);
    assert.equal(manifest.body.name, "Lairs");
    assert.equal(manifest.body.start_url, "./");
    const sizes = [];
    for (const icon of manifest.body.icons) {
        const size = await page.evaluate(async (src) => {
            const image = new Image();
            image.src = src;
            await image.decode();
            return `${image.naturalWidth}x${image.naturalHeight}`;
        }, icon.src);
        assert.equal(size, icon.sizes, icon.src);
        sizes.push(size);
    }
    assert.ok(sizes.includes("192x192") && sizes.includes("512x512"), String(sizes));
    // The favicon is one of them, so a load asks for no missing favicon.ico.
    assert.equal(
        await page.evaluate(() => document.querySelector("link[rel=icon]").getAttribute("href")),
        "icon-192.png");
    await page.context().close();
});
