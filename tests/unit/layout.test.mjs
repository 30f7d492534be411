// The page's layout rule on its own (web/layout.js, no browser): the picture's size and scaling
// on the screens that matter, and over a sweep of screens, the picture always whole, on exact
// device pixels, as large as its room allows and never under a control.
import assert from "node:assert/strict";
import {test} from "node:test";

import {Arrange, FitPicture, GridStep} from "../../web/layout.js";

import {CaseTable} from "./cases.mjs";

// Controls of about the page's sizes (CSS px).
const Bar = {
    row: { width: 330, height: 26 },
    column: { width: 150, height: 100 }
};
const TouchBar = {
    row: { width: 420, height: 44 },
    column: { width: 150, height: 150 }
};
const Pad = {
    width: 146,
    height: 146
};
const Keys = {
    width: 130,
    height: 150
};
const sizes = (touch) => touch ?
    { bar: TouchBar, pad: Pad, keys: Keys } :
    { bar: Bar, pad: { width: 0, height: 0 }, keys: { width: 0, height: 0 } };

test("whole multiples where they fill the room well, else the largest 4:3 picture", () => {
    const cases = [
        // room (device px at ratio), ratio, choice: whole scale or picture width (device px)
        { room: [1280, 960], ratio: 1, whole: 2 },
        { room: [1280, 924], ratio: 1, width: 1232, upscale: 2 },
        { room: [853, 640], ratio: 1, whole: 1 },                   // 640 is 3/4 of 852: fills well
        { room: [856, 642], ratio: 1, width: 856, upscale: 2 },     // 640 is under 3/4 of 856
        { room: [1170, 1688], ratio: 3, width: 1168, upscale: 2 },  // a phone: 2 device px to one
        { room: [1170, 1688], ratio: 3, wholeOnly: true, whole: 1 },
        { room: [2560, 1920], ratio: 2, whole: 4 },
        { room: [2600, 1920], ratio: 2, whole: 4 },  // within 5% of the largest
        { room: [3000, 2250], ratio: 2, width: 3000, upscale: 5 },
        { room: [600, 450], ratio: 1, width: 600, upscale: 1 },  // under 640: reduced
        {
            room: [600, 450],
            ratio: 1,
            wholeOnly: true,
            width: 600,
            upscale: 1
        },  // no whole one fits
    ];
    for (const c of cases) {
        const [w, h] = c.room;
        const box = { left: 0, top: 0, width: w / c.ratio, height: h / c.ratio };
        const p = FitPicture(box, { x: box.width / 2, y: box.height / 2 }, c.ratio, !!c.wholeOnly);
        const what = JSON.stringify(c);
        if (c.whole) {
            assert.ok(p.whole, what);
            assert.equal(p.device.width, 640 * c.whole, what);
            assert.equal(p.upscale, c.whole, what);
        } else {
            assert.ok(!p.whole, what);
            assert.equal(p.device.width, c.width, what);
            assert.equal(p.upscale, c.upscale, what);
        }
        assert.equal(p.device.width * 3, p.device.height * 4, what);
    }
});

test("the picture's sizes as the window's: every case of the table both are held to", () => {
    const rows = CaseTable("picture_sizes.txt");
    assert.ok(rows.length >= 10);
    for (const [w, h, choice, kind, size] of rows) {
        const what = `${w} x ${h} ${choice}`;
        const box = { left: 0, top: 0, width: Number(w), height: Number(h) };
        const p =
            FitPicture(box, { x: box.width / 2, y: box.height / 2 }, 1, choice === "whole-only");
        assert.ok(kind === "whole" || kind === "sharp", what);
        assert.equal(p.whole, kind === "whole", what);
        assert.equal(p.device.width, kind === "whole" ? 640 * Number(size) : Number(size), what);
        if (p.whole) assert.equal(p.upscale, Number(size), what);
        assert.equal(p.device.width * 3, p.device.height * 4, what);
    }
});

test("exact places: a multiple of the grid in device px, a multiple of 1/64 in CSS px", () => {
    assert.deepEqual([1, 1.25, 1.5, 2, 3, 1.75, 2.625].map(GridStep), [1, 5, 3, 1, 3, 7, 21]);
});

test("the phone's picture: at least 370 CSS px wide upright, the whole height turned", () => {
    const portrait = Arrange({ width: 390, height: 844, ratio: 3, touch: true }, sizes(true));
    assert.equal(portrait.arrangement, "below");
    const cssWidth = portrait.picture.device.width / 3;
    assert.ok(cssWidth >= 370, `${cssWidth} CSS px`);
    const landscape = Arrange({ width: 844, height: 390, ratio: 3, touch: true }, sizes(true));
    assert.equal(landscape.arrangement, "flank");
    assert.equal(landscape.picture.device.height, 390 * 3);
});

test("a wide screen puts the bar beside the picture when that makes it larger", () => {
    // Height-bound: a row along the top would cost height, a column at the side costs nothing.
    const wide = Arrange({ width: 1366, height: 768, ratio: 1, touch: false }, sizes(false));
    assert.equal(wide.arrangement, "side");
    assert.equal(wide.picture.device.height, 768);
    const square = Arrange({ width: 1280, height: 960, ratio: 1, touch: false }, sizes(false));
    assert.equal(square.arrangement, "top");
    // Where both give the same picture, the bar stays along the top.
    const full = Arrange({ width: 1920, height: 1080, ratio: 1, touch: false }, sizes(false));
    const beside = { left: 0, top: 0, width: 1920 - Bar.column.width - 16, height: 1080 };
    assert.equal(FitPicture(beside, { x: 960, y: 540 }, 1, false).device.width, 1280);
    assert.equal(full.picture.device.width, 1280);
    assert.equal(full.arrangement, "top");
});

// Every way the page may be: the picture inside its room, whole, exact and maximal, and apart
// from every control, which all lie on the screen.
test("over a sweep of screens nothing is cut or covered", () => {
    const overlaps = (a, b) => a.left < b.left + b.width && b.left < a.left + a.width &&
        a.top < b.top + b.height && b.top < a.top + a.height;
    let screens = 0;
    for (const ratio of [1, 1.25, 1.5, 1.75, 2, 2.625, 3]) {
        for (const touch of [false, true]) {
            for (let width = 320; width <= 2000; width += 37) {
                // With a mouse, windows down to a sliver of a screen's height too: there the bar's
                // column is taller than the window, and only its row fits.
                const low = touch ? 320 : 90;
                for (let height = low; height <= 1400; height += height < 320 ? 7 : 41) {
                    if (Math.min(width, height) < (touch ? 320 : 90) ||
                        Math.max(width, height) < 480)
                        continue;
                    for (const wholeOnly of [false, true]) {
                        const s = sizes(touch);
                        const way = Arrange({ width, height, ratio, touch, wholeOnly }, s);
                        const what = `${width} x ${height} @${ratio}${touch ? " touch" : ""}` +
                            `${wholeOnly ? " whole only" : ""}: ${way.arrangement}`;
                        const p = way.picture, d = p.device;
                        const step = GridStep(ratio);
                        assert.ok(
                            d.left % step === 0 && d.top % step === 0, `${what}: off the grid`);
                        for (const side of ["left", "top"])
                            assert.ok(
                                Math.abs(p[side] * 64 - Math.round(p[side] * 64)) < 1e-6,
                                `${what}: ${side}`);
                        assert.equal(d.width * 3, d.height * 4, what);
                        assert.ok(d.width >= 4, `${what}: no picture`);
                        assert.ok(
                            d.left >= 0 && d.top >= 0 && d.left + d.width <= width * ratio + 1e-6 &&
                                d.top + d.height <= height * ratio + 1e-6,
                            `${what}: cut`);
                        const picture = {
                            left: d.left / ratio,
                            top: d.top / ratio,
                            width: d.width / ratio,
                            height: d.height / ratio
                        };
                        const controls = [[way.bar, s.bar[way.bar.shape]]];
                        if (touch) controls.push([way.pad, s.pad], [way.keys, s.keys]);
                        for (const [at, size] of controls) {
                            const box = {...size, left: at.left, top: at.top };
                            assert.ok(
                                !overlaps(box, picture), `${what}: a control over the picture`);
                            assert.ok(
                                box.left >= 0 && box.top >= 0 && box.left + box.width <= width &&
                                    box.top + box.height <= height,
                                `${what}: a control off the screen`);
                        }
                        if (wholeOnly && p.whole) assert.ok(d.width >= 640, what);
                        if (wholeOnly && !p.whole)
                            assert.ok(d.width < 640, `${what}: whole only, yet ${d.width}`);
                        ++screens;
                    }
                }
            }
        }
    }
    assert.ok(screens > 2000, `${screens} screens`);
});
