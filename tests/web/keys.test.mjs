// The keys on the page: the game's keys go to the game and do nothing else; the browser's own
// keys (reload, the address bar, find, zoom, the developer tools, back and forward, print,
// save, Tab) are neither typed into the game nor held back, in a game of one's own and while
// watching a tape. Tab reaches the page's buttons, and the keys come back to the game after
// the tape chooser is cancelled.
import assert from "node:assert/strict";
import {after, before, test} from "node:test";

import {openGame, start, waitFor} from "./support.mjs";

let session;
before(async () => {
    session = await start();
});
after(async () => {
    await session?.stop();
});

// The game's keys, with the characters each types (two for a key without a character).
const gameKeys = [
    ["8", 1],
    ["a", 1],
    ["Shift+J", 1],
    [" ", 1],
    ["/", 1],
    ["Shift+Digit1", 1],
    ["Escape", 1],
    ["Backspace", 1],
    ["ArrowDown", 2],
    ["PageDown", 2],
    ["F2", 2],
];
// The browser's: each with what the browser does with it.
const browserKeys = [
    ["F5", "reload"],
    ["Control+r", "reload"],
    ["Control+Shift+R", "reload"],
    ["Control+l", "the address bar"],
    ["Alt+d", "the address bar"],
    ["F6", "the address bar"],
    ["Control+f", "find"],
    ["F3", "find again"],
    ["Control+Equal", "zoom in"],
    ["Control+Minus", "zoom out"],
    ["Control+0", "zoom reset"],
    ["F12", "developer tools"],
    ["Control+Shift+I", "developer tools"],
    ["Control+Shift+J", "the console"],
    ["Alt+ArrowLeft", "back"],
    ["Alt+ArrowRight", "forward"],
    ["Control+p", "print"],
    ["Control+s", "save"],
    ["Control+t", "a new tab"],
    ["Control+PageDown", "the next tab"],
    ["F1", "help"],
    ["F7", "caret browsing"],
    ["F10", "the menu"],
    ["Tab", "the next control"],
    ["Shift+Tab", "the control before"],
];

// Presses each key with the canvas focused; gives, for each, whether its keydown was held back
// and the characters that went into the game.
async function Press(page, list) {
    const results = [];
    for (const [key] of list) {
        await page.focus("#screen");
        const waiting = await page.evaluate(() => {
            window.keyEvents = [];
            return window.lairs.keysWaiting();
        });
        await page.keyboard.press(key);
        results.push({
            key,
            ...await page.evaluate(
                (waiting) => ({
                    // The key's own keydown (not Control's or Shift's), as the page's handlers left
                    // it.
                    prevented:
                        window.keyEvents.filter((e) => !["Control", "Shift", "Alt"].includes(e.key))
                            .at(-1)
                            ?.defaultPrevented,
                    typed: window.lairs.keysWaiting() - waiting,
                }),
                waiting)
        });
    }
    return results;
}

// A page of the game that keeps every keydown, seen before any handler of the page's.
function Open(query) {
    return openGame(session.browser, session.url, {
        query,
        beforeStart: () => {
            window.keyEvents = [];
            window.addEventListener(
                "keydown", (event) => window.keyEvents.push(event), { capture: true });
        },
    });
}

test("the game's keys are typed and held back; the browser's are neither", async () => {
    const page = await Open("?speed=0");
    await page.keyboard.press("1");  // the intro, its clock standing still: later keys wait
    await waitFor(page, () => window.lairs.keysWaiting() === 0, "the menu choice");
    const game = await Press(page, gameKeys);
    assert.deepEqual(game, gameKeys.map(([key, typed]) => ({ key, prevented: true, typed })));
    // Keys that would be typed stay in the buffer: 15 at most. Emptied by the level's start.
    await page.evaluate(() => window.lairs.setSpeed(1000));
    await waitFor(page, () => window.lairs.frames() > 20, "play");
    await page.evaluate(() => window.lairs.setSpeed(0));
    const browser = await Press(page, browserKeys);
    assert.deepEqual(browser, browserKeys.map(([key]) => ({ key, prevented: false, typed: 0 })));
    assert.equal(await page.evaluate(() => window.lairs.state), "running");
    await page.context().close();
});

test(
    "watching a tape, the game's keys are the watcher's and the browser's stay the browser's",
    async () => {
        const page = await Open("?speed=1000");
        await page.setInputFiles("#watch-file", {
            name: "walk.tape",
            mimeType: "text/plain",
            buffer: Buffer.from("type 1\nwait\n"),
        });
        await waitFor(page, () => window.lairs?.watchEnded, "the tape's end");
        const game = await Press(page, gameKeys.filter(([key]) => key !== "Escape"));
        assert.ok(game.every((r) => r.prevented && r.typed === 0), JSON.stringify(game));
        const browser = await Press(page, browserKeys);
        assert.deepEqual(
            browser, browserKeys.map(([key]) => ({ key, prevented: false, typed: 0 })));
        await page.context().close();
    });

test("Tab goes from the game to Record and Watch and back", async () => {
    const page = await Open("");
    // (Listening from the start: the chooser is caught however soon it opens.)
    let choosers = 0;
    page.on("filechooser", () => ++choosers);
    const focused = () => page.evaluate(() => document.activeElement.id);
    assert.equal(await focused(), "screen");
    const order = [];
    for (const key of ["Tab", "Tab", "Shift+Tab", "Shift+Tab"]) {
        await page.keyboard.press(key);
        order.push(await focused());
    }
    assert.deepEqual(order, ["record", "watch", "record", "screen"]);
    // Enter on Watch opens the chooser.
    await page.keyboard.press("Tab");
    await page.keyboard.press("Tab");
    assert.equal(await focused(), "watch");
    await page.keyboard.press("Enter");
    await waitFor(page, () => document.activeElement.id === "screen", "the keys back to the game");
    for (let tries = 0; choosers === 0 && tries < 50; ++tries) await page.waitForTimeout(20);
    assert.equal(choosers, 1);
    await page.context().close();
});

test("after Watch a tape... is cancelled the keys are the game's again", async () => {
    const page = await Open("?speed=1000");
    let choosers = 0;
    page.on("filechooser", () => ++choosers);
    // The chooser opens and is closed without a file.
    await page.click("#watch");
    for (let tries = 0; choosers === 0 && tries < 50; ++tries) await page.waitForTimeout(20);
    assert.equal(choosers, 1);
    await page.evaluate(
        () => document.getElementById("watch-file").dispatchEvent(new Event("cancel")));
    assert.equal(await page.evaluate(() => document.activeElement.id), "screen");
    // Space does not open it again.
    await page.keyboard.press(" ");
    await page.waitForTimeout(300);
    assert.equal(choosers, 1, "Space opened the chooser again");
    // The game took it as the title's choice: the level waits for its first key.
    await waitFor(page, () => window.lairs.keyWaits() >= 2, "the level after the title's key");
    await page.context().close();
});

test("Arrow keys walk, chosen and remembered: the arrows walk in a level only", async () => {
    const page = await openGame(session.browser, session.url, { query: "?speed=0" });
    const speed = (n) => page.evaluate((n) => window.lairs.setSpeed(n), n);
    assert.equal(await page.isChecked("#arrows-walk input"), false, "off unless chosen");
    await page.click("#arrows-walk");
    await page.reload();
    await waitFor(
        page, () => window.lairs && window.lairs.firstPicture !== null, "the title again");
    assert.equal(await page.isChecked("#arrows-walk input"), true, "remembered");
    await page.focus("#screen");
    // At the title Down is the key the game always read: its 0 starts the game, never a 2.
    await page.keyboard.press("ArrowDown");
    await waitFor(page, () => /^type \\x00P$/m.test(window.lairs.tape()), "Down at the title");
    // In the intro, its clock stopped, Right waits as the digit that walks, behind Down's
    // second character.
    await page.keyboard.press("ArrowRight");
    await waitFor(page, () => window.lairs.keysWaiting() === 2, "Right in the intro");
    await speed(1000);
    await waitFor(page, () => window.lairs.frames() >= 3, "play");
    await speed(1);
    await page.keyboard.press("ArrowUp");
    await waitFor(page, () => /^type 8$/m.test(window.lairs.tape()), "Up in play");
    // Off again: the arrows are their two characters in play too.
    await page.click("#arrows-walk");
    await page.focus("#screen");
    await page.keyboard.press("ArrowLeft");
    await waitFor(page, () => /^type \\x00K$/m.test(window.lairs.tape()), "Left, not walking");
    const tape = await page.evaluate(() => window.lairs.tape());
    assert.match(tape, /^type 6$/m, "the intro's Right on the tape as 6");
    assert.doesNotMatch(tape, /^type 2$/m, "Down at the title became a 2");
    await page.context().close();
});
