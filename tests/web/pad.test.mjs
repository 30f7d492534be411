// A game controller on the page, through a scripted navigator.getGamepads: the page looks at
// no controller before the browser says one is connected; then, by the window's table, at the
// title the d-pad's down types nothing and A starts the game; in the intro the d-pad types its
// move; in play the left stick walks and repeats on time while held, and A and Start type
// nothing; at the end screen any button ends the game, and the page looks at the controller
// no more.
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

// Before the page's scripts: one standard controller, nothing held, and a count of the looks.
function ScriptedPad() {
    const pad = {
        connected: true,
        mapping: "standard",
        id: "test pad",
        index: 0,
        axes: [0, 0, 0, 0],
        buttons: Array.from({ length: 17 }, () => ({ pressed: false, value: 0 })),
    };
    window.testPad = pad;
    window.padLooks = 0;
    navigator.getGamepads = () => {
        ++window.padLooks;
        return [pad];
    };
    window.hold = (buttons, x = 0, y = 0) => {
        pad.buttons.forEach((b, i) => {
            b.pressed = buttons.includes(i);
        });
        pad.axes[0] = x;
        pad.axes[1] = y;
    };
}

test("a controller plays the page by each screen's table", async () => {
    const page = await openGame(
        session.browser, session.url, { query: "?speed=0", beforeStart: ScriptedPad });
    const speed = (n) => page.evaluate((n) => window.lairs.setSpeed(n), n);
    const hold = (buttons, x = 0, y = 0) =>
        page.evaluate(([b, x, y]) => window.hold(b, x, y), [buttons, x, y]);
    const tape = () => page.evaluate(() => window.lairs.tape());
    await page.waitForTimeout(300);
    assert.equal(await page.evaluate(() => window.padLooks), 0, "looked at before a connection");
    await page.evaluate(() => window.dispatchEvent(new Event("gamepadconnected")));
    // The title: down on the d-pad (13) nothing, A (0) begins.
    await hold([13]);
    await page.waitForTimeout(200);
    await hold([]);
    await page.waitForTimeout(100);
    assert.equal(await page.evaluate(() => window.lairs.keyWaits()), 1, "the d-pad left the title");
    await hold([0]);
    await waitFor(page, () => /^type 1$/m.test(window.lairs.tape()), "A at the title");
    await hold([]);
    // The intro, its clock stopped: the d-pad's right (15) waits as 6.
    await hold([15]);
    await waitFor(page, () => window.lairs.keysWaiting() === 1, "the d-pad in the intro");
    await hold([]);
    await speed(1000);
    await waitFor(page, () => window.lairs.frames() >= 3, "play");
    await speed(1);
    // Play: A and Start (9) nothing; the stick down and a little right, held a second: it walks,
    // and repeats.
    await hold([0, 9]);
    await page.waitForTimeout(200);
    await hold([], 0.3, 0.9);
    await page.waitForTimeout(1000);
    await hold([]);
    await waitFor(
        page, () => (window.lairs.tape().match(/^type 2$/gm) || []).length >= 10,
        "the stick's repeats");
    // The repeats come on time, as the keys on the screen repeat: the first 500 ms after the
    // first key (50 frames), then each 33 ms later (3 or 4 frames; a look every 30 ms alone
    // leaves 6 now and then). A frame or so more is allowed a loaded machine.
    const walked = (await tape()).split("\n");
    const gaps = [];
    for (let i = walked.indexOf("type 2") + 1, n = 0; i < walked.length; ++i) {
        const frames = /^frames (\d+)$/.exec(walked[i]);
        if (frames)
            n += Number(frames[1]);
        else if (walked[i] === "type 2") {
            gaps.push(n);
            n = 0;
        }
    }
    assert.ok(gaps[0] >= 50 && gaps[0] <= 52, `the first repeat after ${gaps[0]} frames`);
    assert.ok(gaps.slice(1).every((n) => n >= 2 && n <= 5), "the repeats' frames: " + gaps);
    // The end screen after the word, and Y (3) ends the game.
    await page.keyboard.type("champ");
    await waitFor(page, () => window.lairs.keyWaits() === 2, "the end screen");
    await hold([3]);
    await waitFor(page, () => window.lairs.state === "ended", "the end of the program");
    const recorded = await tape();
    const typed = recorded.split("\n").filter((l) => l.startsWith("type "));
    assert.equal(typed[0], "type 1", recorded);
    assert.equal(typed[1], "type 6", recorded);
    assert.ok(
        !typed.slice(2).some((l) => /^type [1 ]$/.test(l) && l !== typed.at(-1)),
        "A or Start typed in play: " + typed.join(" "));
    assert.equal(typed.at(-1), "type \\x20");
    // The game over, the page looks at the controller no more (Start again is a new page).
    const looks = await page.evaluate(() => window.padLooks);
    await page.waitForTimeout(300);
    assert.equal(await page.evaluate(() => window.padLooks), looks, "looked at after the end");
    await page.context().close();
});

test(
    "a controller's press enters at the frame end the game stands at when it is seen", async () => {
        // The clock stopped between frames: each press is seen at the next look and must be on the
        // tape at once, behind exactly the frames played so far, whether the page was sleeping
        // through quiet frames or not; then the clock runs on a while, into the next sleep.
        const page = await openGame(
            session.browser, session.url, { query: "?speed=0", beforeStart: ScriptedPad });
        const speed = (n) => page.evaluate((n) => window.lairs.setSpeed(n), n);
        const hold = (buttons, x = 0, y = 0) =>
            page.evaluate(([b, x, y]) => window.hold(b, x, y), [buttons, x, y]);
        await page.evaluate(() => window.dispatchEvent(new Event("gamepadconnected")));
        await page.keyboard.press("1");
        await speed(1000);
        await waitFor(page, () => window.lairs.keyWaits() === 2, "the level's first key wait");
        await speed(0);
        await page.keyboard.press("8");
        for (const [what, buttons, x, y, key] of [
                 ["the d-pad's up", [12], 0, 0, "8"],
                 ["the stick right", [], 0.8, 0.1, "6"],
                 ["the d-pad's left", [14], 0, 0, "4"],
                 ["the stick down, a little left", [], -0.4, 0.7, "2"],
        ]) {
            await speed(0.3);
            await page.waitForTimeout(150);
            await speed(0);
            await page.waitForTimeout(50);
            const before = await page.evaluate(() => window.lairs.frames());
            await hold(buttons, x, y);
            await waitFor(page, () => window.lairs.keysWaiting() === 1, what);
            await hold([]);
            const steps = (await page.evaluate(() => window.lairs.tape())).split("\n");
            const typed = steps.findLastIndex((step) => step.startsWith("type "));
            const frames = steps.slice(0, typed).reduce(
                (n, step) => n + Number(/^frames (\d+)$/.exec(step)?.[1] || 0), 0);
            assert.equal(steps[typed], `type ${key}`, what);
            assert.equal(frames, before, `${what}: the frames before it on the tape`);
            assert.equal(await page.evaluate(() => window.lairs.frames()), before, what);
            await speed(1);
            await waitFor(page, () => window.lairs.keysWaiting() === 0, `${what} read`);
        }
        await page.context().close();
    });
