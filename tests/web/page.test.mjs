// The game on its web page in Debian's Chromium: the canvas against lairs-replay's screens of
// the same keys, the end of the program on the page, the frame rate.
import assert from "node:assert/strict";
import {join} from "node:path";
import {after, before, test} from "node:test";
import {pathToFileURL} from "node:url";

import {
    expectScreen,
    openGame,
    rendererCpuSeconds,
    replayTape,
    site,
    start,
    waitFor,
} from "./support.mjs";

let session;
before(async () => {
    session = await start();
});
after(async () => {
    await session?.stop();
});

test("the title on the canvas is lairs-replay's title, pixel for pixel", async (t) => {
    const { screens } = replayTape("wait\nscreen title.png\n");
    const started = Date.now();
    const page = await openGame(session.browser, session.url);
    const shownAfter = Date.now() - started;
    await expectScreen(page, screens["title.png"], "the title", 0);
    const firstPicture = await page.evaluate(() => window.lairs.firstPicture);
    t.diagnostic(
        `title shown ${firstPicture.toFixed(0)} ms after navigation began ` +
        `(${shownAfter} ms as the test saw it)`);
    await page.context().close();
});

test(
    "2 then a key ends the program with exit code 0, and the page offers a new start", async () => {
        const { screens } = replayTape("type 2\nwait\nscreen end.png\n");
        const page = await openGame(session.browser, session.url);
        await page.keyboard.press("2");
        await expectScreen(page, screens["end.png"], "the end screen after 2");
        assert.equal(await page.evaluate(() => window.lairs.state), "running");
        await page.keyboard.press("x");
        await waitFor(page, () => window.lairs.state === "ended", "the end of the program");
        assert.equal(await page.evaluate(() => window.lairs.exitCode), 0);
        assert.match(await page.textContent("#ended-text"), /exit code 0\b/);
        assert.ok(await page.isVisible("#again"));
        // A normal end is no error: nothing uncaught on the console.
        assert.deepEqual(page.log.filter((line) => /ExitStatus|Uncaught/.test(line)), []);
        await page.click("#again");
        await waitFor(
            page,
            () => window.lairs && window.lairs.firstPicture !== null &&
                window.lairs.state === "running",
            "the title again");
        assert.ok(await page.isHidden("#ended"));
        await page.context().close();
    });

// Each of the game's files missing: the run-time error as lairs-replay prints it, and the
// words of the README's table naming the file.
const missing = [
    { remove: ["Chars/OUT_TEXT.txt"], words: /missing: the title pictures, Chars\/OUT_TEXT\.txt/},
    { remove: ["Chars/picture.txt"], words: /missing: the tiles, Chars\/picture\.txt/},
    { remove: ["Chars/actor.txt"], words: /missing: the sprites, Chars\/actor\.txt/},
    { remove: ["Chars/levels.txt"], words: /missing: the levels, Chars\/levels\.txt/},
    {
        remove: [
            "Chars/OUT_TEXT.txt", "Chars/picture.txt", "Chars/actor.txt", "Chars/levels.txt",
            "Chars"
        ],
        words: /folder Chars\/ is missing/
    },
];
for (const { remove, words } of missing) {
    test(
        `without ${remove.at(-1)} the page shows the run-time error and names what is missing`,
        async () => {
            const expected = replayTape("type 1\nwait\n", { remove }).stdout;
            assert.match(expected, /^Runtime error 00[23] at [0-9A-F]{4}:[0-9A-F]{4}\.\n$/);
            const page = await openGame(session.browser, session.url, {
                // The files go as the page publishes its test face, before the game starts.
                beforeStart: (paths) => {
                    let face = null;
                    Object.defineProperty(window, "lairs", {
                        configurable: true,
                        get: () => face,
                        set(value) {
                            face = value;
                            face.beforeStart.push((fs) => {
                                for (const path of paths)
                                    path === "Chars" ? fs.rmdir("/Chars") : fs.unlink("/" + path);
                            });
                        },
                    });
                },
                arg: remove,
                ready: () => window.lairs &&
                    (window.lairs.firstPicture !== null || window.lairs.state === "ended"),
            });
            if (await page.evaluate(() => window.lairs.state) !== "ended")
                await page.keyboard.press("1");
            await waitFor(page, () => window.lairs.state === "ended", "the end of the program");
            assert.equal(await page.textContent("#ended-output"), expected);
            const code = Number(expected.slice(14, 17));
            assert.equal(await page.evaluate(() => window.lairs.exitCode), code);
            const text = await page.textContent("#ended-text");
            assert.match(text, new RegExp(`exit code ${code}\\b`));
            assert.match(text, words);
            // The panel is announced as it appears.
            assert.match(await page.getByRole("alert").textContent(), words);
            await page.context().close();
        });
}

test("a level walked by keys and finished by a word shows lairs-replay's screens", async (t) => {
    // The walk's keys are typed while the clock stands still after the first of them, so they
    // all wait in the buffer as the tape types them; the screen then stays the same until the
    // countdown's first second (frame 101).
    const walk = "66662222";
    const { screens } = replayTape([
        "type 1",
        "ms 1000",
        "screen intro.png",
        "wait",
        "screen open.png",
        `type ${walk}`,
        "frames 20",
        "screen walk.png",
        "frames 90",
        "screen second.png",
        "type champ",
        "wait",
        "screen end.png",
        "",
    ].join("\n"));
    const page = await openGame(session.browser, session.url, { query: "?speed=0" });
    const frames = () => page.evaluate(() => window.lairs.frames());
    const speed = (n) => page.evaluate((n) => window.lairs.setSpeed(n), n);

    await page.keyboard.press("1");
    await expectScreen(page, screens["intro.png"], "the level's intro");
    await speed(1000);  // 200 s of intro in 0.2 s
    await waitFor(page, () => window.lairs.keyWaits() === 2, "the level's first key wait");
    await expectScreen(page, screens["open.png"], "the level waiting for its first key", 0);
    assert.equal(await frames(), 0);

    await speed(0);
    await page.keyboard.type(walk);
    await waitFor(
        page, (n) => window.lairs.keysWaiting() === n - 1, "the walk's keys", 5000, walk.length);
    await speed(0.2);  // 20 frames a second
    // The frame after the walk's last step is the one whose end the page sleeps from, through
    // the frames that change nothing, to the countdown's next second.
    await waitFor(
        page, (n) => window.lairs.keysWaiting() === 0 && window.lairs.frames() >= n,
        "the walk's frames", 15000, walk.length + 1);
    await speed(0);
    const walked = await frames();
    t.diagnostic(`the walk's screen checked after ${walked} frames`);
    assert.ok(walked < 100, `the countdown's first second came (${walked} frames)`);
    await expectScreen(page, screens["walk.png"], "the walk", 0);
    // The countdown's first second is drawn by frame 101, which the page sleeps from at once: it
    // is on the canvas while the page sleeps through the next second's frames.
    assert.notDeepEqual(screens["second.png"], screens["walk.png"]);
    await speed(0.5);
    await waitFor(page, () => window.lairs.frames() >= 101, "the countdown's first second", 15000);
    await speed(0);
    const second = await frames();
    assert.ok(second < 201, `the countdown's second second came (${second} frames)`);
    await expectScreen(page, screens["second.png"], "the countdown's first second", 0);

    await page.keyboard.type("champ");
    await speed(1);
    await expectScreen(page, screens["end.png"], "the end screen after champ");
    await page.keyboard.press("Enter");
    await waitFor(page, () => window.lairs.state === "ended", "the end of the program");
    assert.equal(await page.evaluate(() => window.lairs.exitCode), 0);
    await page.context().close();
});

test(
    "play runs at 101 frames a second, and the canvas is touched only where it changed",
    async (t) => {
        const page = await openGame(session.browser, session.url, {
            query: "?speed=1000",
            // Every picture put on the canvas: the size of its box.
            beforeStart: () => {
                window.puts = [];
                const put = CanvasRenderingContext2D.prototype.putImageData;
                CanvasRenderingContext2D.prototype.putImageData = function(image, x, y, ...box) {
                    window.puts.push(
                        box.length === 4 ? box[2] * box[3] : image.width * image.height);
                    return put.call(this, image, x, y, ...box);
                };
            },
        });
        const puts = () => page.evaluate(() => window.puts.splice(0));
        // Standing at the title, the game waits for a key and draws nothing.
        await puts();
        await page.waitForTimeout(500);
        assert.deepEqual(await puts(), [], "pictures put while the title waits");

        await page.keyboard.press("1");
        // The intro passes in 0.2 s; then the level waits for its first key.
        await waitFor(page, () => window.lairs.keyWaits() === 2, "the level's first key wait");
        await page.evaluate(() => window.lairs.setSpeed(1));
        await page.keyboard.press("5");  // ends the wait for the first key; moves nothing
        await waitFor(page, () => window.lairs.frames() > 0, "play");
        await page.waitForTimeout(100);
        await puts();
        const measure = () => page.evaluate(() => [window.lairs.frames(), performance.now()]);
        const cpu0 = rendererCpuSeconds();
        const [frames0, time0] = await measure();
        await page.waitForTimeout(5000);
        const [frames1, time1] = await measure();
        const cpu1 = rendererCpuSeconds();
        const seconds = (time1 - time0) / 1000;
        const rate = (frames1 - frames0) / seconds;
        t.diagnostic(
            `${rate.toFixed(1)} frames a second over ${seconds.toFixed(1)} s` +
            (cpu0 === null ? "" :
                             `, the page's process using ` +
                     ((cpu1 - cpu0) / seconds * 100).toFixed(1) + "% of a core, standing still"));
        // Loose on the slow side, so a loaded machine passes; never faster than the pacing allows:
        // 101 a second, plus the frames the page slept through to the countdown's next second,
        // which run at once when it wakes, and a quarter second caught up.
        assert.ok(rate > 20 && rate < 101 * (seconds + 1.25) / seconds, `${rate} frames a second`);
        // Standing still, only the countdown changes, once a second: one small box each time.
        const boxes = await puts();
        t.diagnostic(`standing still: ${boxes.length} pictures put, of ${boxes.join(", ")} pixels`);
        assert.ok(
            boxes.length >= Math.floor(seconds) - 1 && boxes.length <= Math.ceil(seconds) + 1,
            `${boxes.length} pictures put in ${seconds} s`);
        assert.ok(boxes.every((area) => area < 640 * 480 / 100), String(boxes));
        await page.context().close();
    });

test("a key typed as play stands still is on the canvas before its key event ends", async () => {
    // Standing still, the page sleeps through the frames that change nothing; the frames a key
    // wakes it past, and the frame that reads the key, run and are shown within the key's own
    // event, so the browser's next picture holds the step.
    const page = await openGame(session.browser, session.url, { query: "?speed=1000" });
    await page.keyboard.press("1");
    await waitFor(page, () => window.lairs.keyWaits() === 2, "the level's first key wait");
    await page.evaluate(() => window.lairs.setSpeed(1));
    await page.keyboard.press("5");  // ends the wait for the first key; moves nothing
    await waitFor(page, () => window.lairs.frames() > 0, "play");
    // Listened for around the game's own listener: the pictures put while each key event ran.
    await page.evaluate(() => {
        window.steps = [];
        let during = null;
        const put = CanvasRenderingContext2D.prototype.putImageData;
        CanvasRenderingContext2D.prototype.putImageData = function(...args) {
            if (during) during.puts += 1;
            return put.apply(this, args);
        };
        addEventListener("keydown", () => {
            during = { puts: 0, frames: window.lairs.frames() };
        }, true);
        addEventListener("keydown", () => {
            window.steps.push([during.puts, window.lairs.frames() - during.frames]);
            during = null;
        });
    });
    for (const key of "646464") {
        await page.waitForTimeout(150 + Math.random() * 100);
        await page.keyboard.press(key);
    }
    // Each step was put on the canvas, by the frame that read its key or after it.
    const steps = await page.evaluate(() => window.steps);
    assert.equal(steps.length, 6);
    assert.ok(steps.every(([puts, frames]) => puts > 0 && frames >= 1), JSON.stringify(steps));
    await page.context().close();
});

test("F11 and Alt+Enter switch the full screen, and the game sees neither", async () => {
    const page = await openGame(session.browser, session.url, { query: "?speed=0" });
    const fullscreen = () => page.evaluate(() => document.fullscreenElement !== null);
    const waiting = () => page.evaluate(() => window.lairs.keysWaiting());
    await page.keyboard.press("1");  // the intro, its clock standing still: later keys wait
    await waitFor(page, () => window.lairs.keysWaiting() === 0, "the menu choice");
    await page.keyboard.press("F11");
    await waitFor(page, () => document.fullscreenElement !== null, "the full screen");
    await page.keyboard.press("Alt+Enter");
    await waitFor(page, () => document.fullscreenElement === null, "the window again");
    assert.equal(await waiting(), 0, "the game saw neither");
    assert.equal(await fullscreen(), false);
    await page.context().close();
});

test("opened as a file, or with scripts off, the page says why it does not play", async () => {
    const context = await session.browser.newContext();
    const page = await context.newPage();
    await page.goto(pathToFileURL(join(site, "index.html")).href);
    await page.waitForSelector("#ended", { state: "visible" });
    assert.match(
        await page.textContent("#ended-text"), /served by a web server.*bash scripts\/web\.sh/);
    assert.ok(await page.isHidden("#again"), "Start again would only end here again");
    await context.close();

    const off = await session.browser.newContext({ javaScriptEnabled: false });
    const still = await off.newPage();
    await still.goto(session.url);
    assert.match(await still.textContent("#no-script"), /allow JavaScript/);
    assert.ok(await still.isVisible("#no-script"));
    await off.close();
});

test("the game's screen is in the accessibility tree, named, and takes the keys", async () => {
    const page = await openGame(session.browser, session.url);
    const screen = page.getByRole("application", { name: /Lairs, the game's screen/});
    assert.equal(await screen.count(), 1);
    assert.equal(await screen.evaluate((element) => element === document.activeElement), true);
    await page.context().close();
});
