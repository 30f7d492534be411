// An author's level from nothing to a link played, as an author at 1366 x 768 does it, every
// click, drag, key and typed word counted: a new level of three pages with 5 blocks, 2 lairs and
// the exit (two_doors.txt, whose fewest way is 46 moves), proved, play-tested to its end, saved,
// shared, and its link played to the end in a browser of its own. The trial fails above 90
// actions; it is run too with the play-test typed by hand, for the count beside it. On a tablet
// by touch alone, the same, with a region of the level copied into a second level and pasted.
import assert from "node:assert/strict";
import {execFileSync} from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import {after, before, test} from "node:test";

import {start, top, waitFor} from "./support.mjs";

const check = process.env.LAIRS_CHECK || path.join(top, "build", "lairs-check");
const fixture = fs.readFileSync(path.join(top, "tests", "web", "two_doors.txt"), "latin1");
const Columns = 60, Cell = 20, Gutter = 2, MapWidth = 1206;
const Viewport = {
    width: 1366,
    height: 768
};
let session, browser, url, scratch;

before(async () => {
    session = await start();
    browser = session.browser;
    url = session.url + "editor/editor.html";
    scratch = fs.mkdtempSync(path.join(os.tmpdir(), "lairs-trial-"));
});
after(async () => {
    await session?.stop();
    if (scratch) fs.rmSync(scratch, { recursive: true, force: true });
});

// The author's hands: every action goes through here and is counted.
class Hands {
    constructor() {
        this.count = 0;
    }
    async Click(page, selector) {
        ++this.count;
        await page.click(selector);
    }
    async Key(target, key) {
        ++this.count;
        await target.press(key);
    }
    async Word(target, text) {
        ++this.count;
        await target.type(text);
    }
    // Keys one by one, as a player types them at a steady pace.
    async Keys(target, keys) {
        this.count += keys.length;
        if (target.pressSequentially)
            await target.pressSequentially(keys, { delay: 60 });
        else
            await target.type(keys, { delay: 60 });
    }
    async ClickCell(page, col, row) {
        ++this.count;
        const p = await CellPoint(page, col, row);
        await page.mouse.click(p.x, p.y);
    }
    async Tap(page, selector) {
        ++this.count;
        await page.tap(selector);
    }
    async TapCell(page, col, row) {
        ++this.count;
        const p = await CellPoint(page, col, row);
        await page.touchscreen.tap(p.x, p.y);
    }
    // Taps of the game page's keys on the screen, at a steady pace.
    async TapKeys(page, keys) {
        for (const key of keys) {
            await this.Tap(page, `#pad button[data-key="${key}"]`);
            await page.waitForTimeout(40);
        }
    }
    // A finger drawn over the map from one cell to another.
    async TouchDrag(page, from, to) {
        ++this.count;
        const cdp = page.cdp || (page.cdp = await page.context().newCDPSession(page));
        const touch = (type, points) =>
            cdp.send("Input.dispatchTouchEvent", { type, touchPoints: points });
        const a = await CellPoint(page, ...from), b = await CellPoint(page, ...to);
        await touch("touchStart", [{ id: 1, ...a }]);
        for (let k = 1; k <= 4; ++k)
            await touch(
                "touchMove",
                [{ id: 1, x: a.x + (b.x - a.x) * k / 4, y: a.y + (b.y - a.y) * k / 4 }]);
        await touch("touchEnd", []);
        // A finger's next touch comes a moment later: one at once would be a double tap.
        await page.waitForTimeout(400);
    }
    async Drag(page, from, to) {
        ++this.count;
        const a = await CellPoint(page, ...from), b = await CellPoint(page, ...to);
        await page.mouse.move(a.x, a.y);
        await page.mouse.down();
        await page.mouse.move(b.x, b.y, { steps: 8 });
        await page.mouse.up();
    }
}

async function CellPoint(page, col, row) {
    const box = await page.locator("#map").boundingBox();
    const k = box.width / MapWidth;
    return {
        x: box.x + ((col - 1) * Cell + Math.floor((col - 1) / 16) * Gutter + Cell / 2) * k,
        y: box.y + ((row - 1) * Cell + Math.floor((row - 1) / 10) * Gutter + Cell / 2) * k,
    };
}

// The fixture's cells, and those of a kind in it, as [col, row].
const FixtureLines = fixture.split("\r\n");
const CellsOf = (c) => {
    const out = [];
    for (let row = 1; row <= 40; ++row)
        for (let col = 1; col <= Columns; ++col)
            if (FixtureLines[row][col - 1] === c) out.push([col, row]);
    return out;
};

// Solve level's own answer for the level as it is now: a quiet solve of the level half painted
// may still be on the solver's line when Solve level is pressed, on a loaded machine.
const Proved = () => {
    const r = window.editorState().result;
    return !!r && !r.quiet &&
        /^solved in \d+ moves/.test(document.getElementById("solution").textContent);
};

// The trial; byHand: the play-test's moves typed, as before Play the way. The actions counted.
async function Trial(byHand) {
    const hands = new Hands();
    const context = await browser.newContext({ viewport: Viewport, acceptDownloads: true });
    await context.grantPermissions(["clipboard-read", "clipboard-write"]);
    const page = await context.newPage();
    page.log = [];
    page.errors = [];
    page.on("pageerror", (e) => page.errors.push(e.message));
    await page.goto(url);
    await waitFor(page, () => window.editorReady, "the editor", 30000);

    // The level: three pages walled round, named, its two walls drawn and their doors, blocks,
    // lairs and exit put in.
    await hands.Click(page, "#add-pages");
    await hands.Click(page, "#rename");
    await hands.Word(page.keyboard, FixtureLines[0]);
    await hands.Key(page.keyboard, "Enter");
    await hands.Key(page.keyboard, "1");
    await hands.Drag(page, [16, 2], [16, 9]);
    await hands.Drag(page, [32, 2], [32, 9]);
    for (const [kind, cells] of [["5", CellsOf("5")], ["3", CellsOf("3")], ["4", CellsOf("4")]]) {
        await hands.Key(page.keyboard, kind);
        for (const [col, row] of cells) await hands.ClickCell(page, col, row);
    }
    const level =
        await page.evaluate(() => window.editorState().levels[window.editorState().current]);
    const rows = FixtureLines.slice(1, 41).join("");
    assert.equal(level.cells, rows, "the level painted is the fixture");

    // Proved, and its keys read.
    await hands.Click(page, "#solve");
    await waitFor(page, Proved, "the proof", 60000);
    assert.match(await page.textContent("#solution"), /^solved in 46 moves/);
    await hands.Click(page, "#way-keys");
    const keys = await page.inputValue("#dialog-input");
    await hands.Click(page, "#dialog-buttons button:text('Close')");

    // Play-tested to the level's end.
    const screen = page.frameLocator("#playtest-frame").locator("#screen");
    if (byHand) {
        await hands.Click(page, "#playtest");
        await waitFor(page, () => window.playtestPhase === "play", "the play-test's intro", 30000);
        await hands.Keys(screen, keys.replace(/\+/g, ""));
    } else {
        await hands.Click(page, "#way-play");
    }
    await waitFor(page, () => window.playtestPhase === "over", "the play-test's end", 30000);
    await hands.Click(page, "#playtest-stop");

    // Saved: lairs-check finds the same way in the file.
    const [download] =
        await Promise.all([page.waitForEvent("download"), hands.Click(page, "#save")]);
    const saved = path.join(scratch, `saved-${byHand}.txt`);
    await download.saveAs(saved);
    const index = (await page.evaluate(() => window.editorState().current)) + 1;
    const report = execFileSync(check, [saved, "--level", String(index)], { encoding: "latin1" });
    assert.match(
        report,
        new RegExp(
            `solved in 46 moves \\(\\d+ frames\\)\\n\\s+keys: ${keys.replace(/\+/g, "\\+")}\\n`));

    // Shared, this level alone, the game's link copied.
    await hands.Click(page, "#share");
    await hands.Click(page, "#dialog-buttons button:text('Only this level')");
    await hands.Click(page, "#dialog-buttons button:text('Copy')");
    const link = await page.evaluate(() => navigator.clipboard.readText());
    assert.deepEqual(page.errors, []);
    await context.close();

    // The link pasted in a browser of its own, and played to the end by hand. The intro's 200 s
    // pass at once (a test's speed: no action of the player's).
    const other = await (await browser.newContext({ viewport: Viewport })).newPage();
    other.log = [];
    ++hands.count;  // the link pasted
    const address = new URL(link);
    address.searchParams.set("speed", "1000");
    ++hands.count;  // and Enter
    await other.goto(address.href);
    await waitFor(
        other, () => window.lairs?.state === "running" && window.lairs.keyWaits() >= 1, "the title",
        30000);
    await hands.Key(other.keyboard, "1");
    await waitFor(other, () => window.lairs.keyWaits() >= 2, "the level's intro", 30000);
    await other.evaluate(() => window.lairs.setSpeed(1));
    await hands.Keys(other.keyboard, keys.replace(/\+/g, ""));
    await waitFor(
        other, () => window.lairs.stage()?.GameComplete === 1, "the game complete", 30000);
    assert.equal((await other.evaluate(() => window.lairs.stage())).Stage, "end-screen");
    await other.context().close();
    return hands.count;
}

test("the author's trial at 1366 x 768 takes at most 90 actions", async () => {
    const before = await Trial(true);
    const now = await Trial(false);
    console.log(
        `the trial: ${now} actions with Play the way, ${before} with the play-test typed by hand`);
    assert.ok(now <= 90, `${now} actions`);
});

test(
    "the trial on a tablet by touch alone, with a region copied into a second level and pasted",
    async () => {
        const hands = new Hands();
        const Tablet = {
            viewport: { width: 1024, height: 768 },
            deviceScaleFactor: 2,
            isMobile: true,
            hasTouch: true
        };
        const context = await browser.newContext({...Tablet, acceptDownloads: true });
        await context.grantPermissions(["clipboard-read", "clipboard-write"]);
        const page = await context.newPage();
        page.log = [];
        page.errors = [];
        page.on("pageerror", (e) => page.errors.push(e.message));
        await page.goto(url);
        await waitFor(page, () => window.editorReady, "the editor", 30000);

        await hands.Tap(page, "#add-pages");
        await hands.Tap(page, "#rename");
        await hands.Word(page.keyboard, FixtureLines[0]);  // the system keyboard's word
        await hands.Tap(page, "#dialog-buttons button:text('Rename')");
        await hands.Tap(page, "#kind-1");
        await hands.TouchDrag(page, [16, 2], [16, 9]);
        await hands.TouchDrag(page, [32, 2], [32, 9]);
        for (const [kind, cells] of [
                 ["5", CellsOf("5")], ["3", CellsOf("3")], ["4", CellsOf("4")]]) {
            await hands.Tap(page, "#kind-" + kind);
            for (const [col, row] of cells) await hands.TapCell(page, col, row);
        }
        const current = await page.evaluate(() => window.editorState().current);
        const level =
            await page.evaluate(() => window.editorState().levels[window.editorState().current]);
        assert.equal(
            level.cells, FixtureLines.slice(1, 41).join(""),
            "the level painted by touch is the fixture");

        await hands.Tap(page, "#solve");
        await waitFor(page, Proved, "the proof", 60000);
        assert.match(await page.textContent("#solution"), /^solved in 46 moves/);
        await hands.Tap(page, "#way-keys");
        const keys = (await page.inputValue("#dialog-input")).replace(/\+/g, "");
        await hands.Tap(page, "#dialog-buttons button:text('Close')");
        await hands.Tap(page, "#way-play");
        await waitFor(page, () => window.playtestPhase === "over", "the play-test's end", 30000);
        await hands.Tap(page, "#playtest-stop");
        const [download] =
            await Promise.all([page.waitForEvent("download"), hands.Tap(page, "#save")]);
        const saved = path.join(scratch, "saved-tablet.txt");
        await download.saveAs(saved);
        assert.match(
            execFileSync(check, [saved, "--level", String(current + 1)], { encoding: "latin1" }),
            /solved in 46 moves/);
        await hands.Tap(page, "#share");
        await hands.Tap(page, "#dialog-buttons button:text('Only this level')");
        await hands.Tap(page, "#dialog-buttons button:text('Copy')");
        const link = await page.evaluate(() => navigator.clipboard.readText());

        // The first door with its block, copied into a second new level and pasted there.
        await hands.Tap(page, "#tool-select");
        await hands.TouchDrag(page, [15, 2], [17, 4]);
        await hands.Tap(page, "#region-copy");
        await hands.Tap(page, "#add-pages");
        await hands.TapCell(page, 8, 5);
        await hands.Tap(page, "#region-paste");
        const state = await page.evaluate(() => window.editorState());
        assert.equal(state.current, current + 1);
        const at = (cells, c, r) => cells[(r - 1) * Columns + c - 1];
        for (let r = 0; r < 3; ++r)
            for (let c = 0; c < 3; ++c)
                assert.equal(
                    at(state.levels[current + 1].cells, 8 + c, 5 + r),
                    at(level.cells, 15 + c, 2 + r), `pasted at ${8 + c}, ${5 + r}`);
        assert.deepEqual(page.errors, []);
        await context.close();

        // The link on a tablet of its own, played with the keys on the screen.
        const other = await (await browser.newContext(Tablet)).newPage();
        other.log = [];
        hands.count += 2;  // the link pasted, and Go
        const address = new URL(link);
        address.searchParams.set("speed", "1000");
        await other.goto(address.href);
        await waitFor(
            other, () => window.lairs?.state === "running" && window.lairs.keyWaits() >= 1,
            "the title", 30000);
        await hands.Tap(other, "#keys button[data-key='1']");
        await waitFor(other, () => window.lairs.keyWaits() >= 2, "the level's intro", 30000);
        await other.evaluate(() => window.lairs.setSpeed(1));
        await hands.TapKeys(other, keys);
        await waitFor(
            other, () => window.lairs.stage()?.GameComplete === 1, "the game complete", 30000);
        await other.context().close();
        console.log(`the trial on a tablet: ${
            hands.count} touches and words, the region copied and pasted among them`);
    });
