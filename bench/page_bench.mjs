// The page's CPU shares in headless Chromium, each beside bare pages doing the same work in the
// same run: the game standing still in play and walking 10 steps a second, at its title and in
// a level's intro; the peers are a page with one timer to each frame's end, one with a 10 ms
// timer (each putting a small box on the canvas once a second and a cell on each key), one
// woken only once a second to put the box, and an idle page. The share is the CPU time of the
// browser's renderer and GPU processes, read from /proc (every thread, to the nanosecond), over
// SECONDS_EACH seconds (default 10); each figure is run RUNS times (default 3), and min / median /
// max are printed, and those of the ratios of the runs taken in the same turn. Standing still in
// play is measured apart over the first seconds of play, when the browser compiles the game's
// WebAssembly anew to its top tier (once), and warm, from WARM_AFTER seconds (default 40) after
// play began, which is what stays. Key to canvas: KEYS keys (default 100) typed in play at random
// moments, 6 and 4 in turn, each timed from the key event's arrival in the page to the first
// animation frame after a canvas is drawn on, beside the bare page that draws its box on the key
// event itself.
//
// usage: [ONLY=key] node bench/page_bench.mjs SITE_DIR [OTHER_SITE_DIR]
//   SITE_DIR: the built site (build-web/site); OTHER_SITE_DIR, when given, a site built from
//   another commit, measured in the same run in a third column.
import {readdirSync, readFileSync} from "node:fs";
import {createRequire} from "node:module";
import {dirname, join, resolve} from "node:path";
import {fileURLToPath} from "node:url";

import {serve} from "../web/serve.mjs";

const top = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const { chromium } = createRequire(join(top, "tests/web/package.json"))("playwright-core");
const runs = Number(process.env.RUNS || 3);
const seconds = Number(process.env.SECONDS_EACH || 10);
const warmAfter = Number(process.env.WARM_AFTER || 40);
const keyCount = Number(process.env.KEYS || 100);

// Put into every page before its own scripts: the time of each key event's arrival, and of the
// first animation frame after the canvas was drawn on since (window.keyTimes, milliseconds).
const keyTimer = () => {
    window.keyTimes = [];
    let keyAt = null, drawn = false;
    addEventListener("keydown", (event) => {
        keyAt = event.timeStamp;
        drawn = false;
    }, true);
    const proto = CanvasRenderingContext2D.prototype;
    for (const name of ["putImageData", "drawImage", "fillRect"]) {
        const own = proto[name];
        proto[name] = function(...args) {
            if (keyAt !== null) drawn = true;
            return own.apply(this, args);
        };
    }
    const frame = (now) => {
        if (keyAt !== null && drawn) {
            window.keyTimes.push(now - keyAt);
            keyAt = null;
        }
        requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
};

// keyCount keys at random moments, each waited for until the page has timed it: the median and
// the 90th and 99th percentiles, in milliseconds.
async function keyTimes(page) {
    for (let i = 0; i < keyCount; ++i) {
        await sleep(120 + Math.random() * 100);
        const before = await page.evaluate(() => window.keyTimes.length);
        await page.keyboard.press(i % 2 ? "4" : "6");
        await page
            .waitForFunction(
                (n) => window.keyTimes.length > n, before, { timeout: 5000, polling: 5 })
            .catch(() => {});
    }
    const v = (await page.evaluate(() => window.keyTimes)).sort((a, b) => a - b);
    const at = (q) => v[Math.min(v.length - 1, Math.floor(q * v.length))];
    return { p50: at(0.5), p90: at(0.9), p99: at(0.99) };
}
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// The CPU time in nanoseconds used so far by this browser's renderer and GPU processes.
function cpuNs() {
    const parents = new Map(), counted = [];
    for (const name of readdirSync("/proc").filter((n) => /^\d+$/.test(n))) {
        try {
            const stat = readFileSync(`/proc/${name}/stat`, "latin1");
            parents.set(Number(name), Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]));
            const cmdline = readFileSync(`/proc/${name}/cmdline`, "latin1");
            if (/--type=(renderer|gpu-process)/.test(cmdline)) counted.push(Number(name));
        } catch {
            // gone meanwhile
        }
    }
    const ours = (pid) => {
        for (let p = pid; p > 1; p = parents.get(p) ?? 0)
            if (p === process.pid) return true;
        return false;
    };
    let total = 0n;
    for (const pid of counted.filter(ours)) {
        try {
            for (const task of readdirSync(`/proc/${pid}/task`))
                total += BigInt(
                    readFileSync(`/proc/${pid}/task/${task}/schedstat`, "latin1").split(" ")[0]);
        } catch {
            // gone meanwhile
        }
    }
    return total;
}

// The share of a core over the measured seconds; keys: 6 and 4 typed in turn, 10 a second.
async function share(page, keys) {
    let typing = keys;
    const typist = (async () => {
        for (let i = 0; typing; ++i) {
            await page.keyboard.press(i % 2 ? "4" : "6");
            await sleep(100);
        }
    })();
    const c0 = cpuNs(), t0 = process.hrtime.bigint();
    await sleep(seconds * 1000);
    const c1 = cpuNs(), t1 = process.hrtime.bigint();
    typing = false;
    await typist;
    return Number((c1 - c0) * 100000n / (t1 - t0)) / 1000;
}

async function waitFor(page, fn, what) {
    await page.waitForFunction(fn, undefined, { timeout: 30000, polling: 50 }).catch(() => {
        throw new Error(`waited for ${what}`);
    });
}

// The game's page: "title", "intro", "still" or "walk"; "first" and "warm" stand still, over the
// first seconds of play and from warmAfter seconds after play began.
async function game(browser, url, what) {
    const still = what === "still" || what === "first" || what === "warm";
    const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
    const page = await context.newPage();
    if (what === "key") await page.addInitScript(keyTimer);
    await page.goto(url + (still || what === "walk" || what === "key" ? "?speed=1000" : ""));
    await waitFor(page, () => window.lairs && window.lairs.firstPicture !== null, "the title");
    if (what !== "title") await page.keyboard.press("1");
    let played = 0;
    if (still || what === "walk" || what === "key") {
        await waitFor(page, () => window.lairs.keyWaits() === 2, "the level's first key wait");
        await page.evaluate(() => window.lairs.setSpeed(1));
        await page.keyboard.press("5");  // ends the wait; moves nothing
        await waitFor(page, () => window.lairs.frames() > 0, "play");
        played = Date.now();
    }
    if (what === "warm")
        await sleep(Math.max(0, played + warmAfter * 1000 - Date.now()));
    else if (what !== "first")
        await sleep(1500);
    const result = what === "key" ? await keyTimes(page) : await share(page, what === "walk");
    await context.close();
    return result;
}

// A bare page: a canvas, a small box put on it once a second and a cell on each key, paced by
// timer ("frame": one timer to each frame's end; "10ms": a 10 ms timer) or by nothing ("idle").
function peerPage(timer) {
    return `<!doctype html><body style="margin:0;background:#000">
<canvas id=c width=640 height=480></canvas><script>
const c = document.getElementById("c").getContext("2d", { alpha: false });
c.fillStyle = "#000"; c.fillRect(0, 0, 640, 480);
const box = (w, h, n) => { const d = new ImageData(w, h); d.data.fill(n % 2 ? 255 : 40); c.putImageData(d, 280, 160); };
let keys = 0;
addEventListener("keydown", () => box(80, 40, ++keys));
const timer = ${JSON.stringify(timer)};
const start = performance.now();
let frame = 0, second = 0;
function tick() {
  const now = performance.now();
  if (now - start >= (second + 1) * 1000) box(20, 10, ++second);
  if (timer === "frame") setTimeout(tick, Math.max(0, start + ++frame * 1000 / 101 - performance.now()));
  else if (timer === "second") setTimeout(tick, Math.max(0, start + (second + 1) * 1000 - performance.now()));
  else setTimeout(tick, 10);
}
if (timer !== "idle") tick();
</script>`;
}

async function peer(browser, timer, keys) {
    const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
    const page = await context.newPage();
    const html = peerPage(timer);
    await page.setContent(
        keys === "key" ? html.replace("<script>", `<script>(${keyTimer})();\n`) : html);
    await page.focus("canvas").catch(() => {});
    await sleep(1500);
    const result = keys === "key" ? await keyTimes(page) : await share(page, keys);
    await context.close();
    return result;
}

function stats(values) {
    const v = [...values].sort((a, b) => a - b);
    return [v[0], v[Math.floor((v.length - 1) / 2)], v[v.length - 1]];
}
// The ratios a[i] / b[i] of the runs taken in the same turn: min/median/max.
function ratios(a, b) {
    const r = a.map((x, i) => x / b[i]).filter((x) => Number.isFinite(x));
    return r.length ? stats(r).map((x) => x.toFixed(2)).join("/") + "x" : "-";
}
function row(label, mine, peers, other) {
    const cell = (values) => stats(values).map((x) => x.toFixed(3)).join(" ").padEnd(26);
    console.log(
        `${label.padEnd(44)} ${cell(mine)} ${cell(peers)} ${ratios(mine, peers).padEnd(20)}` +
        (other ? `   ${cell(other)} ${ratios(mine, other)}` : ""));
}

const [siteDir, otherDir] = process.argv.slice(2);
if (!siteDir) {
    console.error("usage: node bench/page_bench.mjs SITE_DIR [OTHER_SITE_DIR]");
    process.exit(2);
}
const servers = [await serve(resolve(siteDir))];
if (otherDir) servers.push(await serve(resolve(otherDir)));
const browser = await chromium.launch({
    executablePath: process.env.LAIRS_CHROMIUM || "/usr/bin/chromium",
    headless: true,
    chromiumSandbox: process.getuid() !== 0,
});
async function repeat(fn) {
    const out = [];
    for (let i = 0; i < runs; ++i) out.push(await fn());
    return out;
}
const header = (title, peerName) => console.log(
    `\n${title.padEnd(44)} ${"lairs min/median/max".padEnd(26)} ${
        (peerName + " min/median/max").padEnd(26)} ${"ratio min/median/max".padEnd(20)}` +
    (otherDir ? "   other build min/median/max  lairs / other" : ""));
const figures = [
    ["CPU standing still in play (% of a core)", "still", "frame", false],
    ["CPU walking, 10 steps a second (% of a core)", "walk", "frame", true],
    ["CPU standing still in play (% of a core)", "still", "10ms", false],
    ["CPU walking, 10 steps a second (% of a core)", "walk", "10ms", true],
    ["CPU standing still in play (% of a core)", "still", "second", false],
    ["CPU still, first seconds of play (% of a core)", "first", "second", false],
    ["CPU still, warm (% of a core)", "warm", "second", false],
    ["CPU at the title (% of a core)", "title", "idle", false],
    ["CPU in a level's intro (% of a core)", "intro", "idle", false],
];
let shownPeer = null;
const measured = new Map();
// ONLY=key measures key to canvas alone.
for (const [label, what, timer, keys] of process.env.ONLY === "key" ? [] : figures) {
    if (timer !== shownPeer) {
        header(`renderer + GPU`, {
            frame: "one-timer page",
            "10ms": "10 ms timer page",
            second: "once-a-second page",
            idle: "idle page"
        }[timer]);
        shownPeer = timer;
    }
    // The game's figures are measured once, beside each of their peers.
    if (!measured.has(what)) {
        measured.set(what, [
            await repeat(() => game(browser, servers[0].url, what)),
            otherDir ? await repeat(() => game(browser, servers[1].url, what)) : null
        ]);
    }
    const [mine, other] = measured.get(what);
    row(label, mine, await repeat(() => peer(browser, timer, keys)), other);
}
// Key to canvas, the game and the bare page that draws on the key event in turn.
const times = {
    mine: [],
    peer: [],
    other: []
};
for (let i = 0; i < runs; ++i) {
    times.mine.push(await game(browser, servers[0].url, "key"));
    times.peer.push(await peer(browser, "second", "key"));
    if (otherDir) times.other.push(await game(browser, servers[1].url, "key"));
}
header("key to canvas (ms)", "bare page drawing on the key");
for (const q of ["p50", "p90", "p99"])
    row(`key to canvas, ${q}`, times.mine.map((t) => t[q]), times.peer.map((t) => t[q]),
        otherDir ? times.other.map((t) => t[q]) : null);
await browser.close();
for (const { server } of servers) await new Promise((done) => server.close(done));
