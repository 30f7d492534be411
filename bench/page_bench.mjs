// The page's CPU shares in headless Chromium, each beside bare pages doing the same work in the
// same run: the game standing still in play and walking 10 steps a second, at its title and in
// a level's intro; the peers are a page with one timer to each frame's end, one with a 10 ms
// timer (each putting a small box on the canvas once a second and a cell on each key), one
// woken only once a second to put the box, and an idle page. The share is the CPU time of the browser's renderer and GPU processes, read from
// /proc (every thread, to the nanosecond), over SECONDS_EACH seconds (default 10); each figure
// is run RUNS times (default 3), and min / median / max are printed with the ratio of medians.
//
// usage: node bench/page_bench.mjs SITE_DIR [OTHER_SITE_DIR]
//   SITE_DIR: the built site (build-web/site); OTHER_SITE_DIR, when given, a site built from
//   another commit, measured in the same run in a third column.
import { readFileSync, readdirSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

import { serve } from "../web/serve.mjs";

const top = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const { chromium } = createRequire(join(top, "tests/web/package.json"))("playwright-core");
const runs = Number(process.env.RUNS || 3);
const seconds = Number(process.env.SECONDS_EACH || 10);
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
    for (let p = pid; p > 1; p = parents.get(p) ?? 0) if (p === process.pid) return true;
    return false;
  };
  let total = 0n;
  for (const pid of counted.filter(ours)) {
    try {
      for (const task of readdirSync(`/proc/${pid}/task`))
        total += BigInt(readFileSync(`/proc/${pid}/task/${task}/schedstat`, "latin1").split(" ")[0]);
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

// The game's page: "title", "intro", "still" or "walk".
async function game(browser, url, what) {
  const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
  const page = await context.newPage();
  await page.goto(url + (what === "still" || what === "walk" ? "?speed=1000" : ""));
  await waitFor(page, () => window.lairs && window.lairs.firstPicture !== null, "the title");
  if (what !== "title") await page.keyboard.press("1");
  if (what === "still" || what === "walk") {
    await waitFor(page, () => window.lairs.keyWaits() === 2, "the level's first key wait");
    await page.evaluate(() => window.lairs.setSpeed(1));
    await page.keyboard.press("5"); // ends the wait; moves nothing
    await waitFor(page, () => window.lairs.frames() > 0, "play");
  }
  await sleep(1500);
  const result = await share(page, what === "walk");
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
  await page.setContent(peerPage(timer));
  await page.focus("canvas").catch(() => {});
  await sleep(1500);
  const result = await share(page, keys);
  await context.close();
  return result;
}

function stats(values) {
  const v = [...values].sort((a, b) => a - b);
  return [v[0], v[Math.floor((v.length - 1) / 2)], v[v.length - 1]];
}
function row(label, mine, peers, other) {
  const cell = (values) => stats(values).map((x) => x.toFixed(3)).join(" ").padEnd(26);
  const m = stats(mine)[1], p = stats(peers)[1];
  console.log(`${label.padEnd(44)} ${cell(mine)} ${cell(peers)} ${(p > 0 ? (m / p).toFixed(2) + "x" : "-").padStart(7)}` +
              (other ? `   ${cell(other)}` : ""));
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
const header = (title, peerName) =>
  console.log(`\n${title.padEnd(44)} ${"lairs min/median/max".padEnd(26)} ${(peerName + " min/median/max").padEnd(26)}   ratio` +
              (otherDir ? "   other build min/median/max" : ""));
const figures = [
  ["CPU standing still in play (% of a core)", "still", "frame", false],
  ["CPU walking, 10 steps a second (% of a core)", "walk", "frame", true],
  ["CPU standing still in play (% of a core)", "still", "10ms", false],
  ["CPU walking, 10 steps a second (% of a core)", "walk", "10ms", true],
  ["CPU standing still in play (% of a core)", "still", "second", false],
  ["CPU at the title (% of a core)", "title", "idle", false],
  ["CPU in a level's intro (% of a core)", "intro", "idle", false],
];
let shownPeer = null;
const measured = new Map();
for (const [label, what, timer, keys] of figures) {
  if (timer !== shownPeer) {
    header(`renderer + GPU`, { frame: "one-timer page", "10ms": "10 ms timer page", second: "once-a-second page", idle: "idle page" }[timer]);
    shownPeer = timer;
  }
  // The game's figures are measured once, beside each of their peers.
  if (!measured.has(what)) {
    measured.set(what, [await repeat(() => game(browser, servers[0].url, what)),
                        otherDir ? await repeat(() => game(browser, servers[1].url, what)) : null]);
  }
  const [mine, other] = measured.get(what);
  row(label, mine, await repeat(() => peer(browser, timer, keys)), other);
}
await browser.close();
for (const { server } of servers) await new Promise((done) => server.close(done));
