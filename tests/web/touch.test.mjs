// The page on a phone-sized touch screen: the keys on the screen play the game as the
// keyboard does, beside or below the picture, never over it; More leads to the levels and links.
import "../unit/deflate_raw.mjs";

import assert from "node:assert/strict";
import {copyFileSync, mkdirSync, readFileSync} from "node:fs";
import {join} from "node:path";
import {after, before, test} from "node:test";

import {ReadLink} from "../../web/links.js";

import {expectScreen, openGame, replayTape, site, start, top, waitFor} from "./support.mjs";

const Phone = {
    width: 390,
    height: 844
};
const phone = (viewport) => ({
    context: { viewport, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
    query: "?speed=0",
});

let session;
before(async () => {
    session = await start();
});
after(async () => {
    await session?.stop();
});

// Where the picture and the keys on the screen are, as the page lays them out.
function Layout(page) {
    return page.evaluate(() => {
        const box = (element) => {
            const r = element.getBoundingClientRect();
            return {
                left: r.left,
                top: r.top,
                right: r.right,
                bottom: r.bottom,
                name: element.textContent || element.placeholder
            };
        };
        const shown = (element) => element.getClientRects().length > 0;
        const canvas = document.getElementById("screen");
        return {
            ratio: window.devicePixelRatio,
            width: innerWidth,
            height: innerHeight,
            scrollWidth: document.documentElement.scrollWidth,
            scrollHeight: document.documentElement.scrollHeight,
            picture: box(canvas),
            keys: [...document.querySelectorAll("#pad button, #keys button, #typing")]
                      .filter(shown)
                      .map(box),
            controls: [...document.querySelectorAll(
                           "#pad button, #keys button, #typing, #tapes button, " +
                           "#tapes label, #link-field")]
                          .filter(shown)
                          .map(box),
        };
    });
}

// (screens.test.mjs checks the picture's size and pixels on many more screens.)
function CheckLayout(layout, what) {
    const { picture, keys } = layout;
    assert.ok(
        layout.scrollWidth <= layout.width && layout.scrollHeight <= layout.height,
        `${what}: the page scrolls (${layout.scrollWidth} x ${layout.scrollHeight})`);
    assert.ok(keys.length >= 6, `${what}: ${keys.length} keys on the screen`);
    for (const key of [picture, ...keys]) {
        assert.ok(
            key.left >= 0 && key.top >= 0 && key.right <= layout.width &&
                key.bottom <= layout.height,
            `${what}: "${key.name}" is off the screen`);
    }
    for (const key of keys) {
        const apart = key.right <= picture.left || key.left >= picture.right ||
            key.bottom <= picture.top || key.top >= picture.bottom;
        assert.ok(apart, `${what}: "${key.name}" lies over the picture`);
    }
}

// Every control, the bar's too: on the screen, off the picture, a thumb's size.
function CheckControls(layout, what) {
    const { picture, controls } = layout;
    for (const box of controls) {
        assert.ok(
            box.left >= 0 && box.top >= 0 && box.right <= layout.width + 0.01 &&
                box.bottom <= layout.height + 0.01,
            `${what}: "${box.name}" is off the screen`);
        assert.ok(
            box.right <= picture.left || box.left >= picture.right || box.bottom <= picture.top ||
                box.top >= picture.bottom,
            `${what}: "${box.name}" lies over the picture`);
        assert.ok(
            box.bottom - box.top >= 44 && box.right - box.left >= 44,
            `${what}: "${box.name}" is ${box.right - box.left} x ${box.bottom - box.top} px`);
    }
}

const visible = (page, selector) => page.isVisible(selector);
const speed = (page, n) => page.evaluate((n) => window.lairs.setSpeed(n), n);

test("taps start a game, walk and type a word, as lairs-replay plays the same keys", async (t) => {
    const walk = "66662222";
    const { screens } = replayTape([
        "type 1",
        "ms 1000",
        "screen intro.png",
        "wait",
        `type ${walk}`,
        "frames 20",
        "screen walk.png",
        "type champ",
        "wait",
        "screen end.png",
        "",
    ].join("\n"));
    const page = await openGame(session.browser, session.url, phone(Phone));
    CheckLayout(await Layout(page), "portrait");
    assert.ok(await visible(page, "text=1 Start") && await visible(page, "text=2 Exit"));
    assert.ok(!await visible(page, "text=Any key"), "no key is asked for at the title");

    await page.tap("text=1 Start");
    await expectScreen(page, screens["intro.png"], "the level's intro after the tap on 1");
    assert.ok(!await visible(page, "text=1 Start") && await visible(page, "text=Any key"));
    await speed(page, 1000);
    await waitFor(page, () => window.lairs.keyWaits() === 2, "the level's first key wait");

    // The clock stands still after the first tap's frame, so the taps wait in the buffer as
    // the tape's keys do.
    await speed(page, 0);
    for (const key of walk) await page.tap(`#pad [data-key="${key}"]`);
    await waitFor(
        page, (n) => window.lairs.keysWaiting() === n - 1, "the walk's taps", 5000, walk.length);
    await speed(page, 0.2);
    // The page sleeps from the end of the frame after the last step to the countdown's second.
    await waitFor(
        page, (n) => window.lairs.keysWaiting() === 0 && window.lairs.frames() >= n,
        "the walk's frames", 15000, walk.length + 1);
    await speed(page, 0);
    assert.ok(await page.evaluate(() => window.lairs.frames()) < 100);
    await expectScreen(page, screens["walk.png"], "the walk tapped on the keypad", 0);

    // The README's picture of the page on a phone.
    mkdirSync(join(site, ".."), { recursive: true });
    const shot = join(site, "../phone.png");
    await page.screenshot({ path: shot });
    if (process.env.LAIRS_UPDATE_SCREENSHOTS) copyFileSync(shot, join(top, "docs/phone.png"));
    t.diagnostic(`the page on a phone: ${shot}`);

    // The word through the system keyboard: its text goes in a key at a time.
    await page.tap("#typing");
    await page.keyboard.insertText("champ");
    await waitFor(page, () => window.lairs.keysWaiting() === 5, "the word's five keys");
    assert.equal(await page.inputValue("#typing"), "");
    await speed(page, 1);
    await expectScreen(page, screens["end.png"], "the end screen after the typed word");
    await page.tap("text=Any key");
    await waitFor(page, () => window.lairs.state === "ended", "the end of the program");
    assert.equal(await page.evaluate(() => window.lairs.exitCode), 0);
    // The panel that says so lies over the keys, not under them: each corner of its words and
    // of its button can be seen and tapped.
    const hidden = await page.evaluate(() => {
        const under = [];
        for (const id of ["ended-text", "again"]) {
            const r = document.getElementById(id).getBoundingClientRect();
            for (const [x, y] of [
                     [r.left + 2, r.top + 2], [r.right - 2, r.top + 2], [r.left + 2, r.bottom - 2],
                     [r.right - 2, r.bottom - 2]]) {
                const top = document.elementFromPoint(x, y);
                if (!document.getElementById("ended").contains(top))
                    under.push(`${id} under ${top?.id || top?.textContent}`);
            }
        }
        return under;
    });
    assert.deepEqual(hidden, [], "the end's panel is covered");
    // Nothing takes keys now: the keys on the screen are put away, and the panel leaves the tape
    // buttons free (Record the game that ended).
    for (const key of ["#pad [data-key='8']", "text=Any key", "#typing"])
        assert.ok(!await visible(page, key), `${key} is still shown after the end`);
    const record = await page.locator("#record").boundingBox();
    assert.equal(
        await page.evaluate(
            ([x, y]) => document.elementFromPoint(x, y)?.id, [record.x + 4, record.y + 4]),
        "record", "the end's panel lies over Record");
    // A new game brings the keys back.
    await page.tap("text=Start again");
    await waitFor(
        page, () => window.lairs?.firstPicture != null && window.lairs.state === "running",
        "the new start");
    assert.ok(await visible(page, "text=1 Start") && await visible(page, "#pad [data-key='8']"));
    await page.context().close();
});

test("in landscape the keys flank the picture, and a held key repeats", async (t) => {
    const page = await openGame(
        session.browser, session.url, phone({ width: Phone.height, height: Phone.width }));
    CheckLayout(await Layout(page), "landscape");
    await page.tap("text=1 Start");
    await speed(page, 1000);
    await waitFor(page, () => window.lairs.keyWaits() === 2, "the level's first key wait");
    await speed(page, 0);
    await page.tap("text=Any key");  // ends the wait; a blank moves nothing

    // Held for a second with the clock standing still: the first press, and repeats from half
    // a second on, fill the buffer; letting go stops them.
    const right = await page.locator('#pad [data-key="6"]').boundingBox();
    const finger = { x: right.x + right.width / 2, y: right.y + right.height / 2 };
    const cdp = await page.context().newCDPSession(page);
    await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [finger] });
    await page.waitForTimeout(250);
    const early = await page.evaluate(() => window.lairs.keysWaiting());
    await page.waitForTimeout(750);
    await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
    const held = await page.evaluate(() => window.lairs.keysWaiting());
    await page.waitForTimeout(300);
    t.diagnostic(`a second's hold typed ${held} keys`);
    assert.equal(early, 1, "one key before the repeats begin");
    assert.ok(held >= 4 && held <= 15, `${held} keys after a second's hold`);
    assert.equal(
        await page.evaluate(() => window.lairs.keysWaiting()), held, "keys after letting go");

    // They are the keypad's 6, as the keyboard types it.
    const { screens } = replayTape(
        `type 1\nwait\ntype  \nframes 1\ntype ${"6".repeat(held)}\nframes 30\nscreen held.png\n`);
    await speed(page, 0.5);
    await waitFor(page, () => window.lairs.keysWaiting() === 0, "the held keys' frames", 15000);
    await page.waitForTimeout(200);
    await speed(page, 0);
    assert.ok(await page.evaluate(() => window.lairs.frames()) < 100);
    await expectScreen(page, screens["held.png"], "the walk of the held key", 0);
    await page.context().close();
});

test("with a mouse the page shows no keys, until it is touched", async () => {
    const page = await openGame(
        session.browser, session.url, { context: { viewport: { width: 1024, height: 768 } } });
    assert.ok(!await visible(page, "#pad") && !await visible(page, "#keys"));
    // A touch screen beside the mouse: its first touch brings the keys.
    await page.dispatchEvent("#screen", "pointerdown", { pointerType: "touch", isPrimary: true });
    assert.ok(await visible(page, "#pad") && await visible(page, "#keys"));
    // The keys are laid out in the page's next frame after the touch: the look waits for it.
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => setTimeout(done))));
    CheckLayout(await Layout(page), "touched");
    // The keys laid out anew over a few frames leave the game running.
    await page.evaluate(
        () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    assert.deepEqual(
        await page.evaluate(() => [window.lairs.state, window.lairs.error]), ["running", null]);
    await page.context().close();
});

test("watching on a touch screen, buttons pause, slow, speed up and leave the tape", async () => {
    const page = await openGame(session.browser, session.url, {...phone(Phone), query: "" });
    await page.setInputFiles(
        "#watch-file",
        { name: "intro.tape", mimeType: "text/plain", buffer: Buffer.from("type 1\nwait\n") });
    await waitFor(
        page, () => window.lairs?.watching && window.lairs.state === "running", "the tape watched");
    const status = () => page.textContent("#tape-status");
    assert.equal(await status(), "Watching at 1x");
    for (const [button, words] of [
             ["Faster (+)", "Watching at 2x"], ["Faster (+)", "Watching at 4x"],
             ["Slower (-)", "Watching at 2x"], ["Pause or go on (Space)", "Watching, paused"],
             ["Pause or go on (Space)", "Watching at 2x"]]) {
        await page.tap(`#watcher [aria-label="${button}"]`);
        assert.equal(await status(), words, `after ${button}`);
    }
    // Each is a thumb's size, on the screen and off the picture.
    const layout = await Layout(page);
    for (const key of await page.$$eval("#watcher button", (buttons) => buttons.map((b) => {
             const r = b.getBoundingClientRect();
             return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, name: b.title };
         }))) {
        assert.ok(
            key.bottom - key.top >= 44 && key.right - key.left >= 30, `${key.name} is too small`);
        assert.ok(
            key.left >= 0 && key.top >= 0 && key.right <= layout.width &&
                key.bottom <= layout.height,
            `${key.name} is off the screen`);
        const p = layout.picture;
        assert.ok(
            key.right <= p.left || key.left >= p.right || key.bottom <= p.top ||
                key.top >= p.bottom,
            `${key.name} lies over the picture`);
    }
    await page.tap('#watcher [aria-label="Leave the tape (Escape)"]');
    await waitFor(
        page, () => window.lairs && !window.lairs.watching && window.lairs.firstPicture !== null,
        "a game of one's own");
    assert.ok(await visible(page, "text=1 Start"));
    await page.context().close();
});

test(
    "More on a phone: a levels file picked plays, the word says which, and Link makes the game's link",
    async (t) => {
        // Two small levels of a fixture, the first won by four steps right.
        const twoLevels = readFileSync(join(top, "tests/tapes/two-levels/Chars/levels.txt"));
        const page =
            await openGame(session.browser, session.url, {...phone(Phone), query: "?speed=1000" });
        const turned = { width: Phone.height, height: Phone.width };
        // Upright and turned, the controls as they are now.
        const settled = () => page.evaluate(
            () => new Promise((done) => requestAnimationFrame(() => setTimeout(done))));
        // Each look waits for the page's next frame, where the controls are laid out anew after a
        // tap.
        const CheckBoth = async (what) => {
            await settled();
            CheckControls(await Layout(page), `${what}, upright`);
            await page.setViewportSize(turned);
            await page.evaluate(
                () => new Promise((done) => requestAnimationFrame(() => setTimeout(done))));
            CheckControls(await Layout(page), `${what}, turned`);
            await page.setViewportSize(Phone);
            await page.evaluate(
                () => new Promise((done) => requestAnimationFrame(() => setTimeout(done))));
        };
        assert.ok(!await visible(page, "#play-levels") && !await visible(page, "#game-link"));
        await CheckBoth("the title");
        await page.tap("text=More");
        assert.ok(await visible(page, "#play-levels") && await visible(page, "#game-link"));
        assert.ok(
            !await visible(page, "text=1 Start") && !await visible(page, "#watch"),
            "the keys and the tapes are put away while More is open");
        await CheckBoth("More open");

        const [chooser] =
            await Promise.all([page.waitForEvent("filechooser"), page.tap("#play-levels")]);
        await chooser.setFiles({ name: "two.txt", mimeType: "text/plain", buffer: twoLevels });
        await page.waitForURL(/levels=1/);
        await waitFor(
            page, () => window.lairs?.levels && window.lairs.firstPicture !== null,
            "the new start over the file's levels");
        // The word is behind More, beside Shipped levels.
        assert.ok(
            !await visible(page, "#levels-status") && !await visible(page, "#shipped-levels"));
        await page.tap("text=More");
        assert.match(
            await page.textContent("#levels-status"),
            new RegExp(
                `^Playing two\\.txt \\(${twoLevels.length} bytes, CRC-32 [0-9a-f]{8}\\)\\.$`));
        assert.ok(await visible(page, "#levels-status") && await visible(page, "#shipped-levels"));
        await CheckBoth("More open, the file's levels playing");
        mkdirSync(join(site, ".."), { recursive: true });
        const shot = join(site, "../phone-more.png");
        await page.screenshot({ path: shot });
        t.diagnostic(`More on a phone: ${shot}`);

        // Back brings the keys; they play the file's first level to its end.
        await page.tap("text=Back");
        await page.tap("text=1 Start");
        await waitFor(page, () => window.lairs.keyWaits() >= 2, "the first level's key wait");
        for (const key of "6666") await page.tap('#pad [data-key="6"]');
        await waitFor(page, () => window.lairs.keyWaits() >= 3, "the second level's key wait");

        await page.tap("text=More");
        await page.tap("#game-link");
        await waitFor(page, () => window.lairs.link !== "", "the game's link");
        const read = await ReadLink(new URL(await page.evaluate(() => window.lairs.link)).hash);
        assert.deepEqual(Buffer.from(read.levels), twoLevels);
        assert.match(
            Buffer.from(read.tape).toString("latin1"),
            new RegExp(
                `^# Recorded by lairs on a web page .* \\(${twoLevels.length} bytes, CRC-32 `));
        assert.match(
            await page.textContent("#levels-status"),
            /^A link to this game so far, \d+ characters/);
        await CheckBoth("the game's link made");
        await page.context().close();
    });

// A phone or tablet with a keyboard: once More and Back are tapped, the keys go to the game again.
test("More and Back give the keyboard back to the game", async () => {
    const page = await openGame(session.browser, session.url, phone(Phone));
    await page.tap("text=More");
    await page.tap("text=Back");
    await page.keyboard.press("1");
    await page.evaluate(() => window.lairs.setSpeed(1000));  // 200 s of intro in 0.2 s
    await waitFor(page, () => window.lairs.keyWaits() >= 2, "the level after the title's key");
    await page.context().close();
});
