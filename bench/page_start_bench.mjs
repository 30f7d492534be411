// How soon the page shows the game's title, beside a bare page's first canvas draw in the same
// run, in headless Chromium: the time from navigation to the title's picture on the canvas,
// the bare page's from navigation to its first putImageData, their ratio run by run, and the
// longest task on the page's main thread before the title (from a trace of the renderer, each
// first visit in a fresh context, nothing cached; then again, visited anew in one context, its
// files in the browser's cache). Each is run RUNS times (default 7), in turn with its bare
// peer, and min / median / max are printed.
//
// usage: node bench/page_start_bench.mjs SITE_DIR [OTHER_SITE_DIR]
//   OTHER_SITE_DIR, when given, a site built from another commit, measured in the same run.
import {mkdtempSync, rmSync, writeFileSync} from "node:fs";
import {createRequire} from "node:module";
import {tmpdir} from "node:os";
import {dirname, join, resolve} from "node:path";
import {fileURLToPath} from "node:url";

import {serve} from "../web/serve.mjs";

const top = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const { chromium } = createRequire(join(top, "tests/web/package.json"))("playwright-core");
const runs = Number(process.env.RUNS || 7);

// The bare page: a canvas the size of the game's, one picture put on it as the page loads.
const barePage =
    `<!doctype html><html lang="en"><head><meta charset="utf-8"><title>bare</title></head>
<body style="margin:0;background:#000"><canvas id=c width=640 height=480></canvas><script>
const c = document.getElementById("c").getContext("2d", { alpha: false });
const d = new ImageData(640, 480); d.data.fill(128);
c.putImageData(d, 0, 0);
window.firstDraw = performance.now();
</script></body></html>`;

// One navigation: the ms from navigation to the first picture (read by shown()); traced, also
// the longest main-thread task (ms) that began before it (a trace slows the page: the times
// are read from navigations of their own).
async function navigate(browser, url, shown, traced = false, kept = null) {
    const context = kept || await browser.newContext({ viewport: { width: 800, height: 600 } });
    const page = await context.newPage();
    if (traced) {
        await browser.startTracing(page, {
            categories: ["toplevel", "blink.user_timing", "disabled-by-default-devtools.timeline"],
        });
    }
    await page.goto(url);
    await page.waitForFunction(shown, undefined, { timeout: 30000, polling: 20 });
    const at = await page.evaluate(shown);
    const events = traced ? JSON.parse(await browser.stopTracing()).traceEvents : [];
    if (kept)
        await page.close();
    else
        await context.close();
    if (!traced) return { at };
    // The renderer whose navigation this was, and its main thread.
    const start = events.find(
        (e) => e.name === "navigationStart" && e.args?.data?.isLoadingMainFrame &&
            e.args.data.documentLoaderURL?.startsWith(url));
    let longest = NaN;
    if (start) {
        const end = start.ts + at * 1000;
        longest = 0;
        for (const e of events) {
            if (e.pid === start.pid && e.tid === start.tid && e.ph === "X" &&
                e.name === "RunTask" && e.ts >= start.ts && e.ts < end)
                longest = Math.max(longest, e.dur / 1000);
        }
    }
    return { at, longest };
}

function stats(values) {
    const v = [...values].sort((a, b) => a - b);
    return [v[0], v[Math.floor((v.length - 1) / 2)], v[v.length - 1]];
}
const cell = (values, digits = 1, unit = "") =>
    stats(values).map((x) => x.toFixed(digits) + unit).join(" / ").padEnd(28);

const sites = process.argv.slice(2);
if (sites.length < 1 || sites.length > 2) {
    console.error("usage: node bench/page_start_bench.mjs SITE_DIR [OTHER_SITE_DIR]");
    process.exit(2);
}
const bareDir = mkdtempSync(join(tmpdir(), "lairs-bare-"));
writeFileSync(join(bareDir, "index.html"), barePage);
const servers = [];
for (const dir of [...sites.map((s) => resolve(s)), bareDir]) servers.push(await serve(dir));
const browser = await chromium.launch({
    executablePath: process.env.LAIRS_CHROMIUM || "/usr/bin/chromium",
    headless: true,
    chromiumSandbox: process.getuid() !== 0,
});
const ways = [["first visit", null], ["again", null]];
const bare = ways.map(() => []);
const games = ways.map(() => sites.map(() => []));
const title = () => window.lairs?.firstPicture ?? null;
try {
    // The second way's context, its cache filled by a first visit of each page.
    ways[1][1] = await browser.newContext({ viewport: { width: 800, height: 600 } });
    for (const { url } of servers) await navigate(browser, url, () => true, false, ways[1][1]);
    for (let i = 0; i < runs; ++i) {
        for (let w = 0; w < ways.length; ++w) {
            const kept = ways[w][1];
            bare[w].push(await navigate(
                browser, servers.at(-1).url, () => window.firstDraw ?? null, false, kept));
            for (let s = 0; s < sites.length; ++s) {
                const { at } = await navigate(browser, servers[s].url, title, false, kept);
                const { longest } = await navigate(browser, servers[s].url, title, true, kept);
                games[w][s].push({ at, longest });
            }
        }
    }
} finally {
    await browser.close();
    for (const { server } of servers) await new Promise((done) => server.close(done));
    rmSync(bareDir, { recursive: true, force: true });
}
console.log(`${runs} runs, min / median / max`);
ways.forEach(([way], w) => {
    console.log(
        `\n${way.padEnd(36)}${"to the picture (ms)".padEnd(28)}${
                                                              "longest block before (ms)".padEnd(
                                                                  28)}ratio to the bare page`);
    console.log(`${"bare page, first canvas draw".padEnd(36)}${cell(bare[w].map((r) => r.at))}`);
    sites.forEach((site, s) => {
        const ratios = games[w][s].map((r, i) => r.at / bare[w][i].at);
        console.log(
            `${("title, " + site).padEnd(36)}${cell(games[w][s].map((r) => r.at))}` +
            `${cell(games[w][s].map((r) => r.longest))}${cell(ratios, 2, "x")}`);
    });
});
