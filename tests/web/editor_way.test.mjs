// The solver's way played in the editor's play-test: the real game, watched at the speed chosen,
// to the level's end as lairs-replay plays the way's tape; and taken over at a frame, from which
// the player's own keys go on, live, in a game whose recording replays to what the page shows.
import assert from "node:assert/strict";
import {after, before, test} from "node:test";

import {expectScreen, replayTape, start, waitFor} from "./support.mjs";

let session, browser, url;

before(async () => {
    session = await start();
    browser = session.browser;
    url = session.url + "editor/editor.html";
});
after(async () => {
    await session?.stop();
});

async function Open() {
    const context = await browser.newContext({ viewport: { width: 1800, height: 1000 } });
    const page = await context.newPage();
    page.errors = [];
    page.on("pageerror", (e) => page.errors.push(e.message));
    await page.goto(url);
    await waitFor(page, () => window.editorReady, "the editor", 30000);
    return page;
}

// The level alone, then "End.": the file the play-test hands the game.
async function LevelFile(page) {
    const level =
        await page.evaluate(() => window.editorState().levels[window.editorState().current]);
    const rows = Array.from({ length: 40 }, (_, j) => level.cells.slice(j * 60, j * 60 + 60));
    return {
        "Chars/levels.txt": Buffer.from([level.name, ...rows, "End.", ""].join("\r\n"), "latin1")
    };
}

// The keys of a tape's type steps after the menu's, in order.
const TypedKeys = (tape) =>
    tape.split("\n").filter((l) => l.startsWith("type ")).map((l) => l.slice(5)).join("").slice(1);

async function Solved(page, index) {
    await page.click(`#levels li[data-index="${index}"]`);
    await page.click("#solve");
    await waitFor(
        page, (k) => window.lastSolve && window.lastSolve.which === k, `level ${index + 1} solved`,
        60000, index + 1);
    assert.ok(await page.isVisible("#way-play"));
}

test(
    "Play the way plays the solver's way in the game to the level's end, as lairs-replay does",
    async () => {
        const page = await Open();
        await Solved(page, 2);  // a way over page flips
        await page.selectOption("#way-speed", "8");
        await page.click("#way-play");
        await waitFor(page, () => window.playtestPhase === "over", "the way's end", 30000);
        assert.match(
            await page.textContent("#playtest-state"), /the level is over after \d+ frames/);
        assert.ok(await page.isHidden("#way-stop"));
        const game = page.frame({ url: /index\.html\?playtest/});
        const way = await page.evaluate(() => sessionStorage.getItem("lairs-playtest-way"));
        const files = await LevelFile(page);
        // The way's tape and the game's own recording, each replayed natively, end on the screen
        // the page shows, the end screen's.
        const fromWay = replayTape(way + "screen end.png\n", { files }).screens["end.png"];
        const recorded = await game.evaluate(() => window.lairs.tape());
        const fromRecording =
            replayTape(recorded + "screen end.png\n", { files }).screens["end.png"];
        assert.ok(fromWay && fromRecording);
        assert.deepEqual(
            fromRecording.rgb, fromWay.rgb, "the game's recording ends where the way does");
        await expectScreen(game, fromWay, "the play-test at the way's end");
        assert.equal(TypedKeys(recorded), TypedKeys(way));
        assert.deepEqual(page.errors, []);
        await page.context().close();
    });

// Taken over by Stop the way, or by the player's first key itself.
for (const [how, first] of [["Stop the way", ""], ["a key of the game", "4"]])
    test(
        `the way taken over at a frame by ${how}: the player's keys go on from there, live`,
        async () => {
            const page = await Open();
            await Solved(page, 9);  // a way of 180 moves
            await page.selectOption("#way-speed", "1");
            await page.click("#way-play");
            await waitFor(page, () => window.playtestPhase === "way", "the way playing", 20000);
            const game = page.frame({ url: /index\.html\?playtest/});
            game.log = [];
            await waitFor(
                game, () => window.lairs.frames() >= 60, "sixty frames of the way", 20000);
            const screen = page.frameLocator("#playtest-frame").locator("#screen");
            if (first)
                await screen.press(first);
            else
                await page.click("#way-stop");
            await waitFor(
                page,
                () => /yours from frame \d+/.test(
                    document.getElementById("playtest-state").textContent),
                "the game taken over");
            const at =
                Number(/yours from frame (\d+)/.exec(await page.textContent("#playtest-state"))[1]);
            assert.ok(at >= 60, `taken over at frame ${at}`);
            assert.ok(await page.isHidden("#way-stop"));
            // The player's keys, live: the way stands still at that frame, then goes where they
            // lead.
            if (!first) await screen.press("4");
            await screen.press("8");
            await waitFor(game, () => window.lairs.keysWaiting() === 0, "the player's keys taken");
            await game.evaluate(() => window.lairs.setSpeed(0));
            const recorded = await game.evaluate(() => window.lairs.tape());
            const wayTape = await page.evaluate(() => sessionStorage.getItem("lairs-playtest-way"));
            // The way's keys of the frames before the take-over, then the player's: no key of the
            // way's after it.
            const wayFrames = wayTape.split("\n# ")[2];  // the level's steps
            let keys = "", frames = 0;
            for (const line of wayFrames.split("\n")) {
                if (frames >= at) break;
                if (line.startsWith("type ")) keys += line.slice(5);
                if (line.startsWith("frames ")) frames += Number(line.slice(7));
            }
            assert.equal(TypedKeys(recorded), keys + "48");
            const files = await LevelFile(page);
            const replayed =
                replayTape(recorded + "screen now.png\n", { files }).screens["now.png"];
            await expectScreen(game, replayed, "the game taken over, as its recording replays");
            assert.deepEqual(page.errors, []);
            await page.context().close();
        });
