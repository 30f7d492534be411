// The page for every hand and every way of pressing: on a touch screen each control a thumb's
// size (the watcher's and the end's too); the keys on the screen pressed by touch, mouse,
// Enter, Space or a click as a screen reader gives it, each named by its text; a press the
// browser has no pointer for harmless; pinch zoom left to the player; and no serious or
// critical finding of axe-core on the page's screens.
import assert from "node:assert/strict";
import {mkdtempSync, rmSync, writeFileSync} from "node:fs";
import {createRequire} from "node:module";
import {tmpdir} from "node:os";
import {join} from "node:path";
import {after, before, test} from "node:test";

import {openGame, Screens, start, waitFor} from "./support.mjs";

const axePath = createRequire(import.meta.url).resolve("axe-core/axe.min.js");

let session, scratch, tape;
before(async () => {
    session = await start();
    scratch = mkdtempSync(join(tmpdir(), "lairs-access-"));
    tape = join(scratch, "short.tape");
    writeFileSync(tape, "# Recorded by lairs\ntype 1\nwait\ntype 6\nframes 300\n");
});
after(async () => {
    await session?.stop();
    if (scratch) rmSync(scratch, { recursive: true, force: true });
});

const Open = (screen, query = "?speed=0") =>
    openGame(session.browser, session.url, { context: Screens[screen], query });
const waiting = (page) => page.evaluate(() => window.lairs.keysWaiting());

// The page's screens, each reached from a fresh page: the title, play, More, a tape watched,
// the end.
const Reach = {
    title: async () => {},
    play: async (page) => {
        await page.keyboard.press("1");
        await page.evaluate(() => window.lairs.setSpeed(1000));
        await waitFor(page, () => window.lairs.keyWaits() >= 2, "the level's key wait");
        await page.keyboard.press("6");
        await waitFor(page, () => window.lairs.frames() > 2, "play");
        await page.evaluate(() => window.lairs.setSpeed(0));
    },
    more: async (page) => {
        if (await page.isVisible("#more")) await page.click("#more");
    },
    watching: async (page) => {
        await page.setInputFiles("#watch-file", tape);
        await waitFor(
            page,
            () => window.lairs?.watching && window.lairs.state === "running" &&
                window.lairs.firstPicture !== null,
            "the tape watched");
    },
    end: async (page) => {
        await page.keyboard.press("2");
        await waitFor(page, () => window.lairs.stage()?.Stage === "end-screen", "the end screen");
        await page.keyboard.press("x");
        await waitFor(page, () => window.lairs.state === "ended", "the end");
    },
};

// Every control shown on the page, by its text or name, and its size.
function Controls(page) {
    return page.evaluate(
        () => [...document.querySelectorAll("button, input:not([type=file]), label")]
                  .filter(
                      (element) => element.getClientRects().length > 0 &&
                          getComputedStyle(element).visibility !== "hidden")
                  // A box in its label is pressed by the whole label.
                  .filter((element) => element.tagName === "LABEL" || !element.closest("label"))
                  .map((element) => {
                      const r = element.getBoundingClientRect();
                      return {
                          name: element.id || element.textContent || element.title,
                          width: r.width,
                          height: r.height,
                          clipped: element.scrollWidth > element.clientWidth + 1
                      };
                  }));
}

test("on a touch screen every control is a thumb's size, on every screen of the page", async () => {
    const small = [];
    for (const screen of ["phone", "small", "landscape"]) {
        for (const at of ["title", "play", "more", "watching", "end"]) {
            const page = await Open(screen, "?speed=1000");
            await Reach[at](page);
            await page.waitForTimeout(100);
            for (const c of await Controls(page)) {
                if (c.width < 44 || c.height < 44 || c.clipped)
                    small.push(`${screen}, ${at}: ${c.name} ${c.width} x ${c.height}${
                        c.clipped ? " cut" : ""}`);
            }
            await page.context().close();
        }
    }
    assert.deepEqual(small, [], "controls under 44 x 44 CSS px or cut");
});

test("a key on the screen is pressed by a tap, a click, Enter and Space, once each", async () => {
    const page = await Open("phone");
    await page.tap("text=1 Start");
    await page.evaluate(() => window.lairs.setSpeed(1000));
    await waitFor(page, () => window.lairs.keyWaits() >= 2, "the level's key wait");
    await page.evaluate(() => window.lairs.setSpeed(0));
    await page.tap(
        "text=Any key");  // the level's first key: read at once, the clock standing still
    await waitFor(page, () => window.lairs.keysWaiting() === 0, "the first key read");
    const key = page.getByRole("button", { name: "6", exact: true });
    let count = await waiting(page);
    for (const [how, press] of [
             ["a tap", () => key.tap()],
             ["a mouse's click", () => key.click()],
             [
                 "a click of no pointer (a screen reader's, a switch's)",
                 () => key.evaluate((b) => b.click())
             ],
             [
                 "Enter",
                 async () => {
                     await key.focus();
                     await page.keyboard.press("Enter");
                 }
             ],
             [
                 "Space",
                 async () => {
                     await key.focus();
                     await page.keyboard.press(" ");
                 }
             ],
    ]) {
        await press();
        await page.waitForTimeout(100);
        assert.equal(await waiting(page), ++count, `${how} typed no key or more than one`);
    }
    // Each key of the pad is named by its text alone.
    for (const text of ["8", "4", "6", "2"])
        assert.ok(await page.getByRole("button", { name: text, exact: true }).isVisible(), text);
    // A press the browser holds no pointer for (a pen's, a test's) types its key all the same
    // and ends nothing.
    await page.evaluate(() => {
        const button = document.querySelector('#pad [data-key="6"]');
        button.dispatchEvent(
            new PointerEvent("pointerdown", { pointerId: 4711, bubbles: true, cancelable: true }));
        button.dispatchEvent(
            new PointerEvent("pointerup", { pointerId: 4711, bubbles: true, cancelable: true }));
    });
    await page.waitForTimeout(100);
    assert.equal(await page.evaluate(() => window.lairs.state), "running", page.log.join("\n"));
    assert.equal(await waiting(page), ++count);
    await page.context().close();
});

test("pinch zoom is the player's, and the keys on the screen work zoomed", async () => {
    const page = await Open("phone");
    const viewport = await page.getAttribute("meta[name=viewport]", "content");
    assert.doesNotMatch(
        viewport, /user-scalable\s*=\s*(no|0)|maximum-scale\s*=\s*1(\.0*)?\b/, viewport);
    const actions = await page.evaluate(
        () => [document.documentElement, document.body, document.querySelector("#pad button"),
               document.getElementById("typing")]
                  .map((element) => getComputedStyle(element).touchAction));
    assert.deepEqual(actions.slice(0, 2), ["auto", "auto"], "the page keeps its touch gestures");
    assert.deepEqual(actions.slice(2), ["none", "none"], "the controls take theirs");
    // Zoomed in twice over on the keys, a tap on one still types it.
    await page.tap("text=1 Start");
    await page.evaluate(() => window.lairs.setSpeed(1000));
    await waitFor(page, () => window.lairs.keyWaits() >= 2, "the level's key wait");
    await page.evaluate(() => window.lairs.setSpeed(0));
    await page.tap("text=Any key");
    await waitFor(page, () => window.lairs.keysWaiting() === 0, "the first key read");
    const box = await page.locator('#pad [data-key="8"]').boundingBox();
    const cdp = await page.context().newCDPSession(page);
    await cdp.send("Input.synthesizePinchGesture", {
        x: box.x + box.width / 2,
        y: box.y + box.height / 2,
        scaleFactor: 2,
        relativeSpeed: 400
    });
    await waitFor(page, () => visualViewport.scale > 1.5, "the page zoomed");
    const before = await waiting(page);
    // The key's middle in the zoomed view (where the touch's place is counted from).
    const finger = await page.evaluate(() => {
        const r = document.querySelector('#pad [data-key="8"]').getBoundingClientRect();
        return {
            x: r.left + r.width / 2 - visualViewport.offsetLeft,
            y: r.top + r.height / 2 - visualViewport.offsetTop
        };
    });
    await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [finger] });
    await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
    await page.waitForTimeout(200);
    assert.equal(await waiting(page), before + 1, "the tap zoomed in");
    await page.context().close();
});

test(
    "axe-core finds nothing serious on the title, play, More, a tape watched and the end",
    async (t) => {
        for (const screen of ["phone", "desktop"]) {
            for (const at of ["title", "play", "more", "watching", "end"]) {
                const page = await Open(screen, "?speed=1000");
                await Reach[at](page);
                await page.waitForTimeout(300);
                await page.addScriptTag({ path: axePath });
                const found = await page.evaluate(async () => {
                    const result = await window.axe.run(document);
                    return result.violations
                        .filter((v) => v.impact === "serious" || v.impact === "critical")
                        .map(
                            (v) => `${v.impact} ${v.id}: ${
                                v.nodes.map((n) => n.target.join(" ")).join(", ")}`);
                });
                t.diagnostic(`${screen}, ${at}: ${found.length} serious or critical`);
                assert.deepEqual(found, [], `${screen}, ${at}`);
                await page.context().close();
            }
        }
    });
