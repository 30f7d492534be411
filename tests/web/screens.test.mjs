// The picture on screens of every kind: as large as the screen allows, whole, never under a
// control, and drawn as the game drew it, each game pixel a square of whole device pixels where
// a whole multiple is used and sharp where it is not. The screenshots are in device pixels.
import assert from "node:assert/strict";
import {mkdtempSync, rmSync, writeFileSync} from "node:fs";
import {tmpdir} from "node:os";
import {join} from "node:path";
import {after, before, test} from "node:test";

import {canvasPixels, decodeRgbPng, openGame, start, waitFor} from "./support.mjs";

let session;
before(async () => {
    session = await start();
});
after(async () => {
    await session?.stop();
});

// Each screen: CSS size, device pixels to a CSS pixel, touch or mouse, and what the picture
// must be there: whole (its scale in device pixels) or not, and the least CSS size asked of it.
const Screens = [
    { width: 390, height: 844, ratio: 3, touch: true, whole: false, least: { width: 370 } },
    { width: 844, height: 390, ratio: 3, touch: true, whole: false, least: { height: 390 } },
    { width: 320, height: 568, ratio: 2, touch: true, whole: 1, least: { width: 320 } },
    { width: 320, height: 480, ratio: 1, touch: true, whole: false },
    { width: 667, height: 375, ratio: 1, touch: true, whole: false },
    { width: 844, height: 390, ratio: 1, touch: true, whole: false, least: { height: 390 } },
    { width: 1366, height: 768, ratio: 1.5, touch: false, whole: 2 },
    { width: 1333, height: 999, ratio: 1.25, touch: false, whole: 2 },
    { width: 1024, height: 768, ratio: 1.25, touch: false, whole: false },
    { width: 1024, height: 768, ratio: 3, touch: false, whole: false },
    { width: 640, height: 480, ratio: 1, touch: false, whole: false },
    { width: 1280, height: 960, ratio: 1, touch: false, whole: false },
    { width: 1000, height: 700, ratio: 1.5, touch: false, whole: 2 },
    // The bar along the top and at the side give the same picture here: it stays on top.
    { width: 1920, height: 1080, ratio: 1, touch: false, whole: 2, arrangement: "top" },
    // A sliver of a window, too short for the bar's column: the bar along the top.
    { width: 1000, height: 150, ratio: 1, touch: false, whole: false, arrangement: "top" },
    { width: 1024, height: 768, ratio: 1, touch: true, whole: 1 },
];

// Open once the title is shown and the words beside the picture, which load after it, have
// come: the bar they join is then laid out for good.
function Open(screen, query = "?speed=0") {
    const { width, height, ratio, touch } = screen;
    return openGame(session.browser, session.url, {
        query,
        context: {
            viewport: { width, height },
            deviceScaleFactor: ratio,
            isMobile: touch,
            hasTouch: touch
        },
        ready: () => window.lairs?.firstPicture != null && document.getElementById("aids"),
    });
}

// The picture's place and every control shown, in CSS px.
function Layout(page) {
    return page.evaluate(() => {
        const box = (element) => {
            const r = element.getBoundingClientRect();
            return {
                left: r.left,
                top: r.top,
                right: r.right,
                bottom: r.bottom,
                name: (element.textContent || element.placeholder || element.id).trim()
            };
        };
        const canvas = document.getElementById("screen");
        const controls = "#tapes button, #tapes label, #pad button, #keys button, #typing";
        return {
            width: document.documentElement.clientWidth,
            height: document.documentElement.clientHeight,
            scrollWidth: document.documentElement.scrollWidth,
            scrollHeight: document.documentElement.scrollHeight,
            picture: box(canvas),
            whole: canvas.dataset.whole === "true",
            arrangement: document.body.dataset.arrangement,
            controls: [...document.querySelectorAll(controls)]
                          .filter((element) => element.getClientRects().length > 0)
                          .map(box),
        };
    });
}

// Whole, uncovered, as large as the room round it allows; controls on the screen, 44 CSS px
// high on a touch screen. Gives the picture in device pixels.
function CheckLayout(layout, screen, what) {
    const { picture, controls } = layout;
    const r = screen.ratio;
    const device = {};
    for (const side of ["left", "top", "right", "bottom"]) {
        device[side] = Math.round(picture[side] * r);
        // (A page's places are kept to 1/64 CSS px.)
        assert.ok(
            Math.abs(picture[side] * r - device[side]) <= r / 64,
            `${what}: the picture's ${side} is at ${picture[side] * r} device px`);
    }
    const width = device.right - device.left, height = device.bottom - device.top;
    assert.equal(width * 3, height * 4, `${what}: the picture is ${width} x ${height}, not 4:3`);
    assert.ok(
        layout.scrollWidth <= layout.width && layout.scrollHeight <= layout.height,
        `${what}: the page scrolls (${layout.scrollWidth} x ${layout.scrollHeight})`);
    for (const box of [picture, ...controls]) {
        assert.ok(
            box.left >= 0 && box.top >= 0 && box.right <= layout.width + 0.01 &&
                box.bottom <= layout.height + 0.01,
            `${what}: "${box.name}" is not all on the screen`);
    }
    const least = screen.controls ?? (screen.touch ? 9 : 3);
    assert.ok(controls.length >= least, `${what}: ${controls.length} controls`);
    for (const box of controls) {
        const apart = box.right <= picture.left || box.left >= picture.right ||
            box.bottom <= picture.top || box.top >= picture.bottom;
        assert.ok(apart, `${what}: "${box.name}" lies over the picture`);
        if (screen.touch)
            assert.ok(
                box.bottom - box.top >= 44,
                `${what}: "${box.name}" is ${box.bottom - box.top} px high`);
    }

    // What stops the picture from growing: the nearest edge or control on each side of it (a
    // control keeps a margin of up to 8 CSS px round it).
    const gap = (side) => {
        const across = side === "left" || side === "right" ? ["top", "bottom"] : ["left", "right"];
        let room = side === "left" || side === "top" ?
            picture[side] :
            (side === "right" ? layout.width : layout.height) - picture[side];
        for (const box of controls) {
            if (box[across[1]] <= picture[across[0]] || box[across[0]] >= picture[across[1]])
                continue;
            const d = {
                left: picture.left - box.right,
                right: box.left - picture.right,
                top: picture.top - box.bottom,
                bottom: box.top - picture.bottom
            }[side];
            if (d >= 0) room = Math.min(room, d);
        }
        return room * r;
    };
    const wide = gap("left") + gap("right"), high = gap("top") + gap("bottom");
    const grown = screen.whole ? { width: width / screen.whole, height: height / screen.whole } :
                                 { width: 4, height: 3 };
    const margin = 16 * r;
    assert.ok(
        wide < grown.width + margin || high < grown.height + margin,
        `${what}: the picture ${width} x ${height} could grow (${wide} x ${high} device px free)`);
    return {...device, width, height };
}

// The screenshot's picture against the canvas. Whole: every device pixel is its game pixel's
// colour. Not whole: a device pixel is a blend of the game pixels it overlaps, no more (within
// rounding), and one that lies inside a single game pixel is its colour; reduced below a device
// pixel a game pixel, of those it overlaps and their neighbours.
function CheckPixels(shot, pixels, picture, whole, what) {
    const scale = picture.width / 640;
    // (Reduced to under half, the smoothing blends from further: a game pixel for each half
    // device pixel.)
    const reach = scale < 0.5 ? Math.ceil(0.5 / scale) : scale < 1 ? 1 : 0;
    const channels = (v) => [v >> 16 & 255, v >> 8 & 255, v & 255];
    const hex = (v) => "#" + v.toString(16).padStart(6, "0");
    let bad = 0, first = "";
    for (let y = picture.top; y < picture.bottom; ++y) {
        const gy0 = (y - picture.top) / scale, gy1 = (y + 1 - picture.top) / scale;
        for (let x = picture.left; x < picture.right; ++x) {
            const shown = shot.rgb[y * shot.width + x];
            const gx0 = (x - picture.left) / scale, gx1 = (x + 1 - picture.left) / scale;
            let ok;
            if (whole) {
                ok = shown === pixels[Math.floor(gy0) * 640 + Math.floor(gx0)];
            } else {
                const low = [255, 255, 255], high = [0, 0, 0];
                const y0 = Math.max(0, Math.floor(gy0 + 1e-9) - reach);
                const y1 = Math.min(480, Math.ceil(gy1 - 1e-9) + reach);
                const x0 = Math.max(0, Math.floor(gx0 + 1e-9) - reach);
                const x1 = Math.min(640, Math.ceil(gx1 - 1e-9) + reach);
                for (let gy = y0; gy < y1; ++gy) {
                    for (let gx = x0; gx < x1; ++gx) {
                        const c = channels(pixels[gy * 640 + gx]);
                        for (let i = 0; i < 3; ++i) {
                            low[i] = Math.min(low[i], c[i]);
                            high[i] = Math.max(high[i], c[i]);
                        }
                    }
                }
                const c = channels(shown);
                ok = c.every((v, i) => v >= low[i] - 2 && v <= high[i] + 2);
            }
            if (!ok && !bad++)
                first =
                    `device pixel (${x}, ${y}) is ${hex(shown)}, game pixel (${Math.floor(gx0)}, ` +
                    `${Math.floor(gy0)}) ${hex(pixels[Math.floor(gy0) * 640 + Math.floor(gx0)])}`;
        }
    }
    assert.equal(bad, 0, `${what}: ${bad} device pixels wrong, the first ${first}`);
    // Nothing of it outside: the ring round it is the page's black.
    for (let x = picture.left - 1; x <= picture.right; ++x) {
        for (const y of [picture.top - 1, picture.bottom]) {
            if (x < 0 || y < 0 || x >= shot.width || y >= shot.height) continue;
            assert.equal(
                shot.rgb[y * shot.width + x], 0, `${what}: (${x}, ${y}) outside the picture`);
        }
    }
}

async function CheckScreen(page, screen, what) {
    // A new size reaches the page with its next frame.
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => setTimeout(done))));
    const layout = await Layout(page);
    const picture = CheckLayout(layout, screen, what);
    assert.equal(layout.whole, screen.whole !== false, `${what}: whole multiples or not`);
    if (screen.arrangement)
        assert.equal(layout.arrangement, screen.arrangement, `${what}: where the bar is`);
    if (screen.whole) assert.equal(picture.width, 640 * screen.whole, `${what}: the scale`);
    for (const [side, least] of Object.entries(screen.least ?? {})) {
        const css = (side === "width" ? picture.width : picture.height) / screen.ratio;
        assert.ok(css >= least - 0.5, `${what}: the picture is ${css} CSS px in ${side}`);
    }
    const pixels = await canvasPixels(page);
    const shot = decodeRgbPng(await page.screenshot());
    CheckPixels(shot, pixels, picture, layout.whole, what);
    return { layout, picture };
}

const Name = (s) => `${s.width} x ${s.height} @${s.ratio}${s.touch ? " touch" : ""}`;

for (const screen of Screens) {
    test(`the title on ${Name(screen)}`, async (t) => {
        const page = await Open(screen);
        const { picture } = await CheckScreen(page, screen, Name(screen));
        t.diagnostic(
            `${Name(screen)}: the picture ${picture.width / screen.ratio} x ` +
            `${picture.height / screen.ratio} CSS px, ` +
            `${screen.whole ? "whole x" + screen.whole : "scale " + picture.width / 640}`);
        await page.context().close();
    });
}

test(
    "a phone's sharp picture follows the game as it draws, and turned it fills the height",
    async () => {
        const phone = Screens[0];
        const page = await Open(phone, "?speed=1000");
        await page.tap("text=1 Start");
        await waitFor(page, () => window.lairs.keyWaits() === 2, "the level's first key wait");
        await page.evaluate(() => window.lairs.setSpeed(0));
        await page.tap("text=Any key");
        await page.evaluate(() => window.lairs.setSpeed(1));
        await waitFor(page, () => window.lairs.frames() > 30, "a few frames of play");
        await page.evaluate(() => window.lairs.setSpeed(0));
        await CheckScreen(page, phone, "the first level, portrait");
        for (const key of "6666") await page.tap(`#pad [data-key="${key}"]`);
        await page.evaluate(() => window.lairs.setSpeed(1));
        await waitFor(page, () => window.lairs.keysWaiting() === 0, "the walk");
        await page.evaluate(() => window.lairs.setSpeed(0));
        await CheckScreen(page, phone, "after a walk, portrait");
        await page.setViewportSize({ width: phone.height, height: phone.width });
        await CheckScreen(page, Screens[1], "the first level, landscape");
        await page.context().close();
    });

test("whole pixels only: the choice is kept, and gives the largest whole multiple", async () => {
    const phone = Screens[0];
    const page = await Open(phone);
    await page.tap("#whole-pixels");
    assert.equal(
        await page.evaluate(() => document.activeElement.id), "screen",
        "the game has the keyboard again");
    const chosen = {...phone, whole: 1, least: { width: 213 } };
    await CheckScreen(page, chosen, "whole pixels only");
    await page.reload();
    await waitFor(page, () => window.lairs && window.lairs.firstPicture !== null, "the title");
    assert.ok(await page.isChecked("#whole-pixels input"), "remembered");
    await CheckScreen(page, chosen, "whole pixels only, after a reload");
    await page.setViewportSize({ width: phone.height, height: phone.width });
    await CheckScreen(page, {...Screens[1], whole: 2, least: {} }, "whole pixels only, landscape");
    await page.setViewportSize({ width: phone.width, height: phone.height });
    await page.tap("#whole-pixels");
    await CheckScreen(page, phone, "the choice undone");
    await page.context().close();

    // Where no whole multiple fits beside the controls, the picture still fits, reduced.
    const small = Screens.find((s) => s.width === 640 && s.height === 480);
    const desk = await Open(small);
    await desk.click("#whole-pixels");
    await CheckScreen(desk, small, "no whole multiple fits");
    await desk.context().close();
});

test("while a tape is watched, its words beside the picture leave it uncovered", async () => {
    const scratch = mkdtempSync(join(tmpdir(), "lairs-screens-"));
    try {
        const tape = join(scratch, "title.tape");
        writeFileSync(tape, "wait\n");
        for (const screen
                 of [Screens.find((s) => s.width === 640 && s.height === 480), Screens[0]]) {
            const page = await Open(screen);
            await page.setInputFiles("#watch-file", tape);
            await waitFor(page, () => window.lairs?.watchEnded, "the tape's end");
            const words = await page.textContent("#tape-status");
            assert.ok(words.length > 20, `the tape's words: ${words}`);
            // Watching, the keys on the screen and Record are put away.
            await CheckScreen(page, {...screen, controls: 2 }, `watching on ${Name(screen)}`);
            await page.context().close();
        }
    } finally {
        rmSync(scratch, { recursive: true, force: true });
    }
});
