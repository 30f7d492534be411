// How soon the title shows: the time from navigation to the title's first picture, beside a
// bare page's first canvas drawing served the same way, and the game's wasm fetched beside its
// script rather than after it.
import assert from "node:assert/strict";
import {mkdtempSync, rmSync, writeFileSync} from "node:fs";
import {tmpdir} from "node:os";
import {join} from "node:path";
import {after, before, test} from "node:test";

import {serve} from "../../web/serve.mjs";

import {openGame, start} from "./support.mjs";

let session, bare, bareDir;
before(async () => {
    session = await start();
    // A page that draws a black 640 x 480 canvas as soon as it can, and says when.
    bareDir = mkdtempSync(join(tmpdir(), "lairs-bare-"));
    writeFileSync(join(bareDir, "index.html"), `<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>bare</title></head>
<body><canvas id="c" width="640" height="480"></canvas><script>
const context = document.getElementById("c").getContext("2d", { alpha: false });
context.fillRect(0, 0, 640, 480);
window.drawn = performance.now();
</script></body></html>`);
    bare = await serve(bareDir);
});
after(async () => {
    await session?.stop();
    if (bare) await new Promise((done) => bare.server.close(done));
    if (bareDir) rmSync(bareDir, { recursive: true, force: true });
});

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

test("the title shows soon after navigation, beside a bare page's first drawing", async (t) => {
    const context = await session.browser.newContext({ viewport: { width: 800, height: 600 } });
    const page = await context.newPage();
    const game = [], plain = [];
    for (let i = 0; i < 7; ++i) {
        await page.goto(bare.url);
        await page.waitForFunction(() => window.drawn !== undefined);
        plain.push(await page.evaluate(() => window.drawn));
        await page.goto(session.url + "?speed=0");
        await page.waitForFunction(
            () => window.lairs?.firstPicture != null, null, { timeout: 15000 });
        game.push(await page.evaluate(() => window.lairs.firstPicture));
    }
    const [g, p] = [median(game), median(plain)];
    t.diagnostic(
        `navigation to the title ${g.toFixed(0)} ms (median of ${game.length}), a bare ` +
        `page's first drawing ${p.toFixed(0)} ms: ${(g / p).toFixed(1)}x`);
    assert.ok(g < 5000, `the title took ${g} ms`);
    await context.close();
});

test("the game's wasm is fetched beside its script, not after it", async () => {
    const page = await openGame(session.browser, session.url);
    const [script, wasm] = await page.evaluate(() => ["lairs.js", "lairs.wasm"].map((name) => {
        const entry =
            performance.getEntriesByType("resource").find((e) => e.name.endsWith("/" + name));
        return entry && { start: entry.startTime, end: entry.responseEnd };
    }));
    assert.ok(script && wasm, "both were fetched");
    assert.ok(
        wasm.start < script.end,
        `the wasm was asked for at ${wasm.start} ms, ` +
            `after the script arrived at ${script.end} ms`);
    await page.context().close();
});

test("every module the page loads before its title is asked for at once", async () => {
    // A module left out of index.html's preloads waits for the module that imports it to arrive
    // and be read: a round trip more before the title for each level of imports.
    const page = await openGame(session.browser, session.url);
    const { loaded, preloaded } = await page.evaluate(() => {
        const title = window.lairs.firstPicture;
        const name = (url) => new URL(url, location.href).pathname.slice(1);
        return {
            loaded:
                performance.getEntriesByType("resource")
                    .filter((e) => e.startTime < title && /\.js$/.test(new URL(e.name).pathname))
                    .map((e) => name(e.name))
                    .sort(),
            preloaded: [...document.querySelectorAll('link[rel="modulepreload"]')]
                           .map((link) => name(link.href))
                           .concat("page.js")
                           .sort(),
        };
    });
    assert.deepEqual(loaded, preloaded);
    await page.context().close();
});
