// What the page says beside the picture, on a phone and on a desktop: a level's intro with its
// name, its time left as the game counts it and that keys typed now wait; the countdown and the
// name where the picture is too small to read them; the levels in play outside More; the end in
// words; the keys that move until the first move. All of it off the picture, whose pixels it
// never changes.
import "../unit/deflate_raw.mjs";

import assert from "node:assert/strict";
import {readFileSync} from "node:fs";
import {join} from "node:path";
import {after, before, test} from "node:test";

import {LevelsLink} from "../../web/links.js";

import {openGame, Screens, start, top, waitFor} from "./support.mjs";


let session;
before(async () => {
    session = await start();
});
after(async () => {
    await session?.stop();
});

const speed = (page, n) => page.evaluate((n) => window.lairs.setSpeed(n), n);
const stage = (page) => page.evaluate(() => window.lairs.stage());
// The aids as shown: each line's text ("" when hidden) and type size, and their box.
function Aids(page) {
    return page.evaluate(() => {
        const line = (id) => {
            const element = document.getElementById(id);
            const shown = element && element.getClientRects().length > 0;
            return {
                text: shown ? element.textContent : "",
                size: shown ? parseFloat(getComputedStyle(element).fontSize) : 0
            };
        };
        const box = (element) => {
            const r = element.getBoundingClientRect();
            return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
        };
        return {
            now: line("aid-now"),
            note: line("aid-note"),
            levels: line("aid-levels"),
            hint: line("key-hint"),
            box: box(document.getElementById("aids")),
            picture: box(document.getElementById("screen"))
        };
    });
}
const Apart = (a, b) =>
    a.right <= b.left || a.left >= b.right || a.bottom <= b.top || a.top >= b.bottom;
// The picture as the screen shows it, with the aids and without them.
async function PictureWithAndWithout(page) {
    const r = await page.evaluate(() => {
        const b = document.getElementById("screen").getBoundingClientRect();
        return { x: b.left, y: b.top, width: b.width, height: b.height };
    });
    const clip = {
        x: Math.floor(r.x),
        y: Math.floor(r.y),
        width: Math.floor(r.width),
        height: Math.floor(r.height)
    };
    const shown = await page.screenshot({ clip });
    await page.evaluate(() => {
        document.getElementById("aids").style.visibility = "hidden";
    });
    const bare = await page.screenshot({ clip });
    await page.evaluate(() => {
        document.getElementById("aids").style.visibility = "";
    });
    return { shown, bare };
}

async function Open(screen, query = "?speed=0") {
    const page = await openGame(session.browser, session.url, { context: Screens[screen], query });
    await waitFor(page, () => document.getElementById("aids"), "the aids");
    return page;
}
async function Press(page, screen, key) {
    if (Screens[screen].hasTouch)
        await page.tap(`[data-key="${key}"]:visible`);
    else
        await page.keyboard.press(key);
}

for (const screen of ["phone", "small", "desktop"]) {
    const touch = !!Screens[screen].hasTouch;
    test(
        `${screen}: the intro says its name, its time left and that keys wait; play its countdown`,
        async (t) => {
            const page = await Open(screen);
            const title = await Aids(page);
            assert.equal(title.now.text, "");
            assert.equal(
                title.hint.text ? "hint" : "", touch ? "" : "hint",
                "the key hint on a desktop only");
            await Press(page, screen, "1");
            await waitFor(page, () => window.lairs.stage()?.Stage === "intro", "the intro");
            // The clock stands still: the whole intro is left.
            await waitFor(
                page, () => /Opens in 3:20/.test(document.getElementById("aid-note").textContent),
                "the intro's time");
            let aids = await Aids(page);
            assert.equal(aids.now.text, "First Steps");
            assert.match(
                aids.note.text, /^Opens in 3:20: keys typed now wait and are played then\.$/);
            assert.ok(
                aids.now.size >= 14 && aids.note.size >= 14,
                `type of ${aids.now.size} and ${aids.note.size} px`);
            assert.ok(Apart(aids.box, aids.picture), "the aids lie over the picture");
            // 73.5 seconds of the game's clock later, the time left is the game's own.
            await speed(page, 1000);
            await waitFor(
                page, () => (window.lairs.stage()?.IntroMsLeft ?? 0) < 126500, "the intro's clock");
            await speed(page, 0);
            const left = Math.ceil((await stage(page)).IntroMsLeft / 1000);
            const clock = `${Math.floor(left / 60)}:${String(left % 60).padStart(2, "0")}`;
            await waitFor(
                page,
                (c) => document.getElementById("aid-note").textContent.startsWith(`Opens in ${c}:`),
                `the time left, ${clock}`, 5000, clock);
            const { shown, bare } = await PictureWithAndWithout(page);
            assert.ok(shown.equals(bare), "the aids change the picture's pixels");
            // Typed now, a key waits; after the intro the level waits for one.
            await speed(page, 1000);
            await waitFor(
                page, () => window.lairs.stage()?.Stage === "intro-waits", "the intro's end");
            await waitFor(
                page,
                () => document.getElementById("aid-note").textContent ===
                    "Waits for a key: your first move.",
                "the word on the key wait");
            await speed(page, 0);
            await Press(page, screen, "6");
            await speed(page, 1);
            await waitFor(
                page, () => window.lairs.stage()?.Stage === "play" && window.lairs.frames() > 2,
                "play");
            await speed(page, 0);
            const play = await stage(page);
            const countdown =
                `${play.Minutes}:${String(play.Seconds).padStart(2, "0")} First Steps`;
            aids = await Aids(page);
            if (aids.picture.right - aids.picture.left < 640) {
                await waitFor(
                    page, (c) => document.getElementById("aid-now").textContent === c,
                    `the countdown, ${countdown}`, 5000, countdown);
                aids = await Aids(page);
                assert.ok(aids.now.size >= 14, `the countdown's type is ${aids.now.size} px`);
            } else {
                assert.equal(
                    aids.now.text, "", "a picture of the game's own size shows its own countdown");
            }
            await waitFor(
                page, () => !document.getElementById("aid-note").getClientRects().length,
                "the intro's word put away");
            assert.equal((await Aids(page)).hint.text, "", "the key hint after the first move");
            assert.ok(Apart(aids.box, aids.picture), "the aids lie over the picture");
            await page.screenshot({ path: join(top, `build-web/aids-${screen}.png`) });
            t.diagnostic(`look: build-web/aids-${screen}.png`);
            await page.context().close();
        });
}

test("the levels in play are named outside More, after Play levels\u2026 or a link", async () => {
    const levels = readFileSync(join(top, "tests/tapes/two-levels/Chars/levels.txt"));
    const link = "#" + await LevelsLink(new Uint8Array(levels));
    for (const [screen, how, words] of [
             ["small", "file", "Levels: two.txt"], ["desktop", "file", "Levels: two.txt"],
             ["small", "link", "Levels: the levels of the link"]]) {
        const page = await Open(screen, "?speed=1000" + (how === "link" ? link : ""));
        if (how === "file") {
            await page.setInputFiles(
                "#levels-file", { name: "two.txt", mimeType: "text/plain", buffer: levels });
            await waitFor(
                page, () => /[?&]levels=1/.test(location.search) && document.getElementById("aids"),
                "the page started anew with the file");
        }
        await waitFor(
            page, (w) => document.getElementById("aid-levels").textContent === w,
            "the levels named", 15000, words);
        assert.ok(
            await page.isVisible("#aid-levels"),
            `${screen}: the levels are not named outside More`);
        const aids = await Aids(page);
        assert.ok(Apart(aids.box, aids.picture));
        await page.context().close();
    }
});

test(
    "the end says in words how the game ended, its exit code in small print, off GAME OVER",
    async () => {
        for (const [screen, keys, words] of [
                 ["small", ["2", " "], "Game over"],
                 ["small", ["1", "champ", " "], "Complete: every level played"],
                 ["desktop", ["1", "champ", "x"], "Complete: every level played"],
        ]) {
            const page = await Open(screen, "?speed=1000");
            for (const key of keys) {
                await waitFor(
                    page, () => window.lairs.keyWaits() > 0 && window.lairs.keysWaiting() === 0,
                    "a key wait");
                if (key === "champ" || !Screens[screen].hasTouch)
                    await page.keyboard.type(key);
                else
                    await page.tap(key === " " ? "text=Any key" : `[data-key="${key}"]:visible`);
                await page.waitForTimeout(300);
            }
            await waitFor(page, () => window.lairs.state === "ended", "the end");
            assert.equal(
                await page.textContent("#ended-text"), words + "exit code 0", `${screen}: ${keys}`);
            assert.equal(await page.textContent("#ended-text small"), "exit code 0");
            // On a phone the end's panel leaves the picture's "GAME OVER" to be seen.
            const [panel, picture] = await page.evaluate(() => ["ended", "screen"].map((id) => {
                const r = document.getElementById(id).getBoundingClientRect();
                return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
            }));
            const scale = (picture.bottom - picture.top) / 480;
            const gameOver = {
                left: picture.left + 70 * scale,
                right: picture.left + 570 * scale,
                top: picture.top + 170 * scale,
                bottom: picture.top + 330 * scale
            };
            assert.ok(Apart(panel, gameOver), `${screen}: the end's panel covers "GAME OVER"`);
            await page.screenshot({ path: join(top, `build-web/aids-end-${screen}.png`) });
            await page.context().close();
        }
    });
