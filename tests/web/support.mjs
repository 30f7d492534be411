// What the browser tests share: the site served on a free port, Debian's Chromium driven by
// playwright-core, lairs-replay's screens of a tape, and the canvas compared with them.
import {spawnSync} from "node:child_process";
import {cpSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync} from "node:fs";
import {tmpdir} from "node:os";
import {dirname, join, resolve} from "node:path";
import {fileURLToPath} from "node:url";
import {inflateSync} from "node:zlib";
import {chromium} from "playwright-core";

import {serve} from "../../web/serve.mjs";

export const top = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
export const site = process.env.LAIRS_SITE || join(top, "build-web/site");
const replay = process.env.LAIRS_REPLAY || join(top, "build/lairs-replay");
const browserPath = process.env.LAIRS_CHROMIUM || "/usr/bin/chromium";

// The screens the page is looked at on, as Playwright's browser contexts take them: a phone
// upright, a small phone, a phone on its side and a desktop.
export const Screens = {
    phone:
        {viewport: {width: 390, height: 844}, deviceScaleFactor: 3, isMobile: true, hasTouch: true},
    small:
        {viewport: {width: 320, height: 568}, deviceScaleFactor: 2, isMobile: true, hasTouch: true},
    landscape:
        {viewport: {width: 844, height: 390}, deviceScaleFactor: 3, isMobile: true, hasTouch: true},
    desktop: {viewport: {width: 1366, height: 768}},
};

// The site on 127.0.0.1 and the system's Chromium, headless; its sandbox only when not root
// (Chromium refuses to run sandboxed as root).
export async function start() {
    const { server, url } = await serve(site);
    const browser = await chromium.launch({
        executablePath: browserPath,
        headless: true,
        chromiumSandbox: process.getuid() !== 0,
    });
    return {
        url,
        browser,
        async stop() {
            await browser.close();
            await new Promise((done) => server.close(done));
        },
    };
}

// A page of the game: its console and errors kept for the messages of failed tests.
// beforeStart runs in the page before its scripts (with arg); ready (run in the page) says when
// it is open: by default, once the title is on the canvas.
export async function openGame(
    browser, url, {query = "", context = {}, beforeStart, arg, ready} = {}) {
    const browserContext =
        await browser.newContext({ viewport: { width: 800, height: 600 }, ...context });
    const page = await browserContext.newPage();
    page.log = [];
    page.on("console", (message) => page.log.push(message.text()));
    page.on("pageerror", (error) => page.log.push(String(error)));
    if (beforeStart) await page.addInitScript(beforeStart, arg);
    await page.goto(url + query);
    await waitFor(
        page, ready || (() => window.lairs && window.lairs.firstPicture !== null), "the title");
    return page;
}

// Waits until fn (run in the page) is true; fails with what was waited for.
export async function waitFor(page, fn, what, timeout = 15000, arg) {
    try {
        await page.waitForFunction(fn, arg, { timeout, polling: 20 });
    } catch (error) {
        throw new Error(
            `waited ${timeout} ms for ${what}: ${error.message.split("\n")[0]}\n` +
            `page console:\n  ${page.log.join("\n  ")}`);
    }
}

// The chunks of an 8-bit PNG without interlacing, its rows unfiltered: { width, height, type
// (3 palette, 2 RGB, 6 RGBA), palette, bytes (bpp bytes a pixel, row after row) }.
function readPng(bytes) {
    const signature = "89504e470d0a1a0a";
    if (bytes.subarray(0, 8).toString("hex") !== signature) throw new Error("not a PNG");
    let width = 0, height = 0, type = 0, palette = [];
    const data = [];
    for (let at = 8; at < bytes.length;) {
        const length = bytes.readUInt32BE(at);
        const kind = bytes.toString("latin1", at + 4, at + 8);
        const body = bytes.subarray(at + 8, at + 8 + length);
        if (kind === "IHDR") {
            width = body.readUInt32BE(0);
            height = body.readUInt32BE(4);
            type = body[9];
            if (body[8] !== 8 || ![2, 3, 6].includes(type) || body[12] !== 0)
                throw new Error("not an 8-bit PNG of a palette, RGB or RGBA without interlacing");
        } else if (kind === "PLTE") {
            for (let i = 0; i < length; i += 3)
                palette.push(body[i] << 16 | body[i + 1] << 8 | body[i + 2]);
        } else if (kind === "IDAT") {
            data.push(body);
        }
        at += 12 + length;
    }
    const bpp = type === 3 ? 1 : type === 2 ? 3 : 4;
    const line = width * bpp;
    const raw = inflateSync(Buffer.concat(data));
    const out = new Uint8Array(line * height);
    for (let y = 0; y < height; ++y) {
        const filter = raw[y * (line + 1)];
        for (let x = 0; x < line; ++x) {
            const at = y * (line + 1) + 1 + x;
            const a = x >= bpp ? out[y * line + x - bpp] : 0;
            const b = y > 0 ? out[(y - 1) * line + x] : 0;
            const c = x >= bpp && y > 0 ? out[(y - 1) * line + x - bpp] : 0;
            let p = raw[at];
            if (filter === 1)
                p += a;
            else if (filter === 2)
                p += b;
            else if (filter === 3)
                p += (a + b) >> 1;
            else if (filter === 4) {
                const e = a + b - c, pa = Math.abs(e - a), pb = Math.abs(e - b),
                      pc = Math.abs(e - c);
                p += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            } else if (filter !== 0)
                throw new Error("bad PNG filter " + filter);
            out[y * line + x] = p & 255;
        }
    }
    return { width, height, type, palette, bytes: out };
}

// An 8-bit palette PNG (what lairs-replay writes) as { width, height, palette, pixels }.
export function decodePng(bytes) {
    const png = readPng(bytes);
    if (png.type !== 3) throw new Error("not an 8-bit palette PNG without interlacing");
    return { width: png.width, height: png.height, palette: png.palette, pixels: png.bytes };
}

// An RGB or RGBA PNG (a browser's screenshot) as { width, height, rgb: 0xRRGGBB numbers }.
export function decodeRgbPng(bytes) {
    const png = readPng(bytes);
    if (png.type === 3) throw new Error("a palette PNG");
    const bpp = png.type === 2 ? 3 : 4;
    const rgb = new Uint32Array(png.width * png.height);
    for (let i = 0, j = 0; i < rgb.length; ++i, j += bpp)
        rgb[i] = png.bytes[j] << 16 | png.bytes[j + 1] << 8 | png.bytes[j + 2];
    return { width: png.width, height: png.height, rgb };
}

// Plays tape through lairs-replay in a scratch copy of the game folder (without the files
// named in remove, with those in files, name: bytes, written over the shipped ones) and gives
// its console output (and what it wrote on standard error) and the screens the tape wrote, by
// name.
export function replayTape(tape, {remove = [], files = {}} = {}) {
    const scratch = mkdtempSync(join(tmpdir(), "lairs-web-"));
    try {
        cpSync(join(top, "game"), scratch, { recursive: true });
        for (const file of remove) rmSync(join(scratch, file), { recursive: true });
        for (const [file, bytes] of Object.entries(files))
            writeFileSync(join(scratch, file), bytes);
        writeFileSync(join(scratch, "test.tape"), tape);
        // A run that ends with a code of its own still wrote its output.
        const { stdout, stderr, error } =
            spawnSync(replay, ["test.tape"], { cwd: scratch, encoding: "latin1" });
        if (error) throw error;
        const screens = {};
        for (const name of readdirSync(scratch).filter((f) => f.endsWith(".png"))) {
            const png = decodePng(readFileSync(join(scratch, name)));
            screens[name] = {
                width: png.width,
                height: png.height,
                rgb: Array.from(png.pixels, (i) => png.palette[i])
            };
        }
        return { stdout, stderr, screens };
    } finally {
        rmSync(scratch, { recursive: true, force: true });
    }
}

// The canvas's pixels as 0xRRGGBB numbers.
export async function canvasPixels(page) {
    const base64 = await page.evaluate(() => {
        const canvas = document.getElementById("screen");
        const data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
        const rgb = new Uint8Array(data.length / 4 * 3);
        for (let i = 0, j = 0; i < data.length; i += 4) {
            rgb[j++] = data[i];
            rgb[j++] = data[i + 1];
            rgb[j++] = data[i + 2];
        }
        let text = "";
        for (let i = 0; i < rgb.length; i += 0x8000)
            text += String.fromCharCode.apply(null, rgb.subarray(i, i + 0x8000));
        return btoa(text);
    });
    const bytes = Buffer.from(base64, "base64");
    const pixels = new Array(bytes.length / 3);
    for (let i = 0; i < pixels.length; ++i)
        pixels[i] = bytes[3 * i] << 16 | bytes[3 * i + 1] << 8 | bytes[3 * i + 2];
    return pixels;
}

// How the canvas differs from a screen of lairs-replay: null when not at all.
export async function screenDifference(page, screen) {
    const shown = await canvasPixels(page);
    if (shown.length !== screen.rgb.length) return `the canvas has ${shown.length} pixels`;
    let count = 0, first = -1;
    for (let i = 0; i < shown.length; ++i) {
        if (shown[i] !== screen.rgb[i]) {
            if (first < 0) first = i;
            ++count;
        }
    }
    if (!count) return null;
    const hex = (v) => "#" + v.toString(16).padStart(6, "0");
    return `${count} pixels differ, the first at (${first % screen.width}, ` +
        `${Math.floor(first / screen.width)}): ${hex(shown[first])} on the canvas, ` +
        `${hex(screen.rgb[first])} expected`;
}

// Waits until the canvas shows screen (the game draws it while the test waits); fails with
// the last difference.
export async function expectScreen(page, screen, what, timeout = 10000) {
    const end = Date.now() + timeout;
    for (;;) {
        const difference = await screenDifference(page, screen);
        if (difference === null) return;
        if (Date.now() > end)
            throw new Error(`${what}: ${difference}\npage console:\n  ${page.log.join("\n  ")}`);
        await new Promise((done) => setTimeout(done, 100));
    }
}

// The renderer processes (the pages' own) of the browsers this test started, read from /proc:
// pid to the fields of /proc/PID/stat after the program's name; null where there is no /proc.
// The browsers of other tests, run beside this one on the same machine, are not among them.
export function ownRenderers() {
    const root = process.pid;
    const parents = new Map(), renderers = new Map();
    let entries;
    try {
        entries = readdirSync("/proc").filter((name) => /^\d+$/.test(name));
    } catch {
        return null;
    }
    for (const pid of entries) {
        try {
            const stat = readFileSync(`/proc/${pid}/stat`, "latin1");
            const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
            parents.set(Number(pid), Number(fields[1]));
            if (readFileSync(`/proc/${pid}/cmdline`, "latin1").includes("--type=renderer"))
                renderers.set(Number(pid), fields);
        } catch {
            // gone meanwhile
        }
    }
    const below = (pid) => {
        for (let p = pid; p > 1; p = parents.get(p) ?? 0)
            if (p === root) return true;
        return false;
    };
    for (const pid of [...renderers.keys()])
        if (!below(pid)) renderers.delete(pid);
    return renderers;
}

// The CPU time (in seconds) used so far by this test's renderer processes; null where there
// is no /proc.
export function rendererCpuSeconds() {
    const renderers = ownRenderers();
    if (renderers === null) return null;
    let total = 0;
    for (const fields of renderers.values())
        total += (Number(fields[11]) + Number(fields[12])) / 100;
    return total;
}
