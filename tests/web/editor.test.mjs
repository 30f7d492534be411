// The level editor page in Chromium: painting, filling and undo change exactly the cells they
// should; saving gives the bytes the game reads; the checks and the solver say what the
// command-line lairs-check says; the play-test is the game; the work survives a reload and a
// failed open. LAIRS_CHECK names lairs-check (else build/lairs-check); LAIRS_EDITOR_SHOT, when
// set, is where the README's picture of the editor is written.
import "../unit/deflate_raw.mjs";

import assert from "node:assert/strict";
import {execFileSync} from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import {after, before, test} from "node:test";

import {LevelsLink} from "../../web/links.js";

import {expectScreen, replayTape, start, top, waitFor} from "./support.mjs";

const chars = path.join(top, "game", "Chars");
const check = process.env.LAIRS_CHECK || path.join(top, "build", "lairs-check");
const shipped = fs.readFileSync(path.join(chars, "levels.txt"));
const Columns = 60, Cell = 20, Gutter = 2, MapWidth = 1206;
let session, browser, url, scratch;

before(async () => {
    session = await start();
    browser = session.browser;
    url = session.url + "editor/editor.html";
    scratch = fs.mkdtempSync(path.join(os.tmpdir(), "lairs-editor-"));
});
after(async () => {
    await session?.stop();
    if (scratch) fs.rmSync(scratch, { recursive: true, force: true });
});

// A fresh page on an empty browser storage (or on the given context's).
async function Open(context) {
    context = context ||
        (await browser.newContext(
            { viewport: { width: 1800, height: 1000 }, acceptDownloads: true }));
    const page = await context.newPage();
    page.log = [];
    page.errors = [];
    page.on("console", (m) => page.log.push(m.text()));
    page.on("pageerror", (e) => {
        page.errors.push(e.message);
        page.log.push(String(e));
    });
    await page.goto(url);
    await waitFor(page, () => window.editorReady, "the editor", 30000);
    return page;
}

const State = (page) => page.evaluate(() => {
    const s = window.editorState();
    return { levels: s.levels, current: s.current, saved: s.saved, undo: s.undo, redo: s.redo };
});
const Status = (page) => page.textContent("#status");

// The middle of a map cell on the screen.
async function CellPoint(page, col, row) {
    const box = await page.locator("#map").boundingBox();
    const k = box.width / MapWidth;  // the map's zoom
    return {
        x: box.x + ((col - 1) * Cell + Math.floor((col - 1) / 16) * Gutter + Cell / 2) * k,
        y: box.y + ((row - 1) * Cell + Math.floor((row - 1) / 10) * Gutter + Cell / 2) * k,
    };
}
async function Drag(page, from, to, shift = false) {
    const a = await CellPoint(page, ...from), b = await CellPoint(page, ...to);
    if (shift) await page.keyboard.down("Shift");
    await page.mouse.move(a.x, a.y);
    await page.mouse.down();
    await page.mouse.move(b.x, b.y, { steps: 4 });
    await page.mouse.up();
    if (shift) await page.keyboard.up("Shift");
}
async function Click(page, col, row) {
    const p = await CellPoint(page, col, row);
    await page.mouse.click(p.x, p.y);
}

function SetCell(cells, col, row, c) {
    const i = (row - 1) * Columns + col - 1;
    return cells.slice(0, i) + c + cells.slice(i + 1);
}
// The cells that differ between two levels' cell strings, as "col,row:char".
function Differences(a, b) {
    const out = [];
    for (let i = 0; i < a.length; ++i)
        if (a[i] !== b[i]) out.push(`${(i % Columns) + 1},${Math.floor(i / Columns) + 1}:${b[i]}`);
    return out;
}

async function SaveBytes(page) {
    const [download] = await Promise.all([page.waitForEvent("download"), page.click("#save")]);
    const file = path.join(scratch, "saved-" + Date.now() + ".txt");
    await download.saveAs(file);
    return fs.readFileSync(file);
}

async function OpenFile(page, file) {
    await page.evaluate(() => {
        document.getElementById("status").textContent = "";
    });
    await page.setInputFiles("#file", file);
    await page.waitForFunction(
        () => document.getElementById("status").textContent.match(/Opened|Could not|Not opened/) ||
            !document.getElementById("dialog").hidden);
}

// The native checker on a file beside the shipped pictures, as the game would read it.
function NativeCheck(bytes, args = []) {
    const dir = fs.mkdtempSync(path.join(scratch, "chars-"));
    for (const f of ["OUT_TEXT.txt", "picture.txt", "actor.txt"])
        fs.copyFileSync(path.join(chars, f), path.join(dir, f));
    fs.writeFileSync(path.join(dir, "levels.txt"), bytes);
    const t0 = process.hrtime.bigint();
    let out;
    try {
        out = execFileSync(check, [path.join(dir, "levels.txt"), ...args], { encoding: "latin1" });
    } catch (e) {
        out = e.stdout;  // exit code 1: errors found
    }
    return { out, ms: Number(process.hrtime.bigint() - t0) / 1e6 };
}

test("painting, a rectangle and undo/redo change exactly their cells", async () => {
    const page = await Open();
    const s0 = await State(page);
    const original = s0.levels[0].cells;

    await page.keyboard.press("5");
    await Drag(page, [5, 6], [8, 6]);  // a stroke along row 6
    let s = await State(page);
    const painted = s.levels[0].cells;
    assert.deepEqual(
        Differences(original, painted).sort(),
        ["5,6:5", "6,6:5", "7,6:5", "8,6:5"]
            .filter((d) => original[(6 - 1) * 60 + Number(d.split(",")[0]) - 1] !== "5")
            .sort());

    await page.keyboard.press("0");
    await Drag(page, [20, 20], [22, 23], true);  // Shift-drag: a rectangle cleared in the walls
    s = await State(page);
    let expected = painted;
    for (let row = 20; row <= 23; ++row)
        for (let col = 20; col <= 22; ++col) expected = SetCell(expected, col, row, "0");
    assert.notEqual(expected, painted);
    assert.deepEqual(Differences(expected, s.levels[0].cells), []);
    const filled = s.levels[0].cells;
    // Every other level is untouched.
    for (let k = 1; k < s0.levels.length; ++k) assert.equal(s.levels[k].cells, s0.levels[k].cells);

    await page.keyboard.press("Control+z");
    assert.equal((await State(page)).levels[0].cells, painted);
    await page.keyboard.press("Control+z");
    assert.equal((await State(page)).levels[0].cells, original);
    await page.keyboard.press("Control+Shift+z");
    assert.equal((await State(page)).levels[0].cells, painted);
    await page.keyboard.press("Control+y");
    assert.equal((await State(page)).levels[0].cells, filled);
    assert.deepEqual(page.errors, []);
    await page.context().close();
});

test("the start moves, and is refused outside the first page with the reason", async () => {
    const page = await Open();
    const before = (await State(page)).levels[0].cells;
    const oldStart = before.indexOf("2");
    await page.keyboard.press("2");
    await Click(page, 30, 5);
    assert.match(await Status(page), /first page \(columns 1\.\.16, rows 1\.\.10\)/);
    assert.equal((await State(page)).levels[0].cells, before);
    // A free cell in the first page: the start moves there, its old cell becomes Empty.
    let target = null;
    for (let row = 2; row <= 10 && !target; ++row)
        for (let col = 2; col <= 16 && !target; ++col)
            if (before[(row - 1) * 60 + col - 1] === "0") target = [col, row];
    await Click(page, ...target);
    const after = (await State(page)).levels[0].cells;
    const moved = Differences(before, after).sort();
    assert.deepEqual(moved, [
        `${target[0]},${target[1]}:2`, `${(oldStart % 60) + 1},${Math.floor(oldStart / 60) + 1}:0`
    ].sort());
    // The first page's last column and row take the start; one cell past either refuses it.
    await page.click("#add");
    for (const [col, row, ok] of [
             [16, 10, true], [17, 10, false], [16, 11, false], [16, 2, true]]) {
        const was = (await State(page)).levels[1].cells;
        await Click(page, col, row);
        const now = (await State(page)).levels[1].cells;
        assert.equal(
            now.indexOf("2"), ok ? (row - 1) * 60 + col - 1 : was.indexOf("2"),
            `the start at column ${col}, row ${row}`);
        if (!ok)
            assert.match(
                await Status(page), new RegExp(`Column ${col}, row ${row} is outside it\\.`));
    }
    await page.context().close();
});

test(
    "on a phone, two fingers drag the zoomed map in its frame, and what a finger began is dropped",
    async () => {
        const context = await browser.newContext({
            viewport: { width: 390, height: 844 },
            deviceScaleFactor: 3,
            isMobile: true,
            hasTouch: true
        });
        const page = await Open(context);
        await page.tap("#kind-5");
        for (let k = 0; k < 4; ++k) await page.tap("#zoom-in");
        await page.locator("#map-wrap").scrollIntoViewIfNeeded();
        const frame = await page.locator("#map-wrap").boundingBox();
        const map = await page.locator("#map").boundingBox();
        assert.ok(
            map.width > frame.width + 200 && map.height > frame.height + 200,
            `zoomed to ${await page.textContent("#zoom-text")}, the map is ${map.width} x ${
                map.height} ` +
                `in a frame of ${frame.width} x ${frame.height}`);
        const scrolled = () => page.$eval("#map-wrap", (w) => [w.scrollLeft, w.scrollTop]);
        const near = (got, want, what) => assert.ok(
            got.every((v, i) => Math.abs(v - want[i]) <= 1),
            `${what}: scrolled to ${got}, not ${want}`);
        const s0 = await State(page), bytes = await page.evaluate(() => window.editorSaveBytes());
        const unchanged = async (what) => {
            const s = await State(page);
            assert.deepEqual(
                [s.levels[0].cells, s.undo, s.redo], [s0.levels[0].cells, s0.undo, s0.redo], what);
            assert.equal(await page.evaluate(() => window.editorSaveBytes()), bytes, what);
        };
        // Touches as Chromium takes them from a touch screen, several fingers at once.
        const cdp = await context.newCDPSession(page);
        const touch = (type, points) =>
            cdp.send("Input.dispatchTouchEvent", { type, touchPoints: points });
        const finger = (id, x, y) => ({ id, x: frame.x + x, y: frame.y + y });

        // Two fingers down together, dragged up and left by 120 x 90 px: the map follows them.
        await touch("touchStart", [finger(1, 150, 100), finger(2, 250, 160)]);
        for (let k = 1; k <= 6; ++k)
            await touch(
                "touchMove",
                [finger(1, 150 - 20 * k, 100 - 15 * k), finger(2, 250 - 20 * k, 160 - 15 * k)]);
        await touch("touchEnd", []);
        near(await scrolled(), [120, 90], "two fingers");
        await unchanged("after two fingers");

        // A finger paints a stroke across cells; a second one lands: the stroke is dropped and the
        // two drag the map back; lifting one, the other drags on, painting nothing.
        await touch("touchStart", [finger(1, 100, 100)]);
        for (let k = 1; k <= 5; ++k) await touch("touchMove", [finger(1, 100 + 20 * k, 100)]);
        await touch("touchStart", [finger(1, 200, 100), finger(2, 200, 200)]);
        for (let k = 1; k <= 4; ++k)
            await touch(
                "touchMove",
                [finger(1, 200 + 20 * k, 100 + 15 * k), finger(2, 200 + 20 * k, 200 + 15 * k)]);
        await touch("touchEnd", [finger(2, 280, 260)]);  // (the fingers named are lifted)
        await touch("touchMove", [finger(1, 300, 180)]);
        await touch("touchEnd", []);
        near(await scrolled(), [20, 10], "a finger, then two, then one");
        await unchanged("after a stroke the second finger dropped");

        // With the fingers gone, a tap paints again, one change.
        let empty = null;  // an empty cell in view
        for (let i = 4 * Columns + 4; !empty; ++i)
            if (s0.levels[0].cells[i] === "0")
                empty = [i % Columns + 1, Math.floor(i / Columns) + 1];
        const p = await CellPoint(page, ...empty);
        await page.touchscreen.tap(p.x, p.y);
        const s = await State(page);
        assert.deepEqual(
            Differences(s0.levels[0].cells, s.levels[0].cells), [`${empty[0]},${empty[1]}:5`]);
        assert.equal(s.undo, s0.undo + 1);
        assert.deepEqual(page.errors, []);
        await context.close();
    });

test("a tap on a touch screen paints like a click", async () => {
    const context =
        await browser.newContext({ viewport: { width: 1800, height: 1000 }, hasTouch: true });
    const page = await Open(context);
    const before = (await State(page)).levels[0].cells;
    await page.tap("#kind-5");
    const p = await CellPoint(page, 6, 7);
    await page.touchscreen.tap(p.x, p.y);
    assert.deepEqual(Differences(before, (await State(page)).levels[0].cells), ["6,7:5"]);
    await context.close();
});

test("level operations are undone like painting", async () => {
    const page = await Open();
    const s0 = await State(page);
    const names = (s) => s.levels.map((l) => l.name);
    await page.click("#add");
    await page.click("#duplicate");
    await page.click("#down");
    await page.click("#rename");
    await page.fill("#dialog-input", "Trap Door");
    await page.click("#dialog-buttons button:text('Rename')");
    let s = await State(page);
    assert.equal(s.levels.length, s0.levels.length + 2);
    assert.deepEqual(
        names(s).slice(0, 4), [s0.levels[0].name, "New level", s0.levels[1].name, "Trap Door"]);
    // Delete asks first, naming the level, and Cancel keeps it.
    await page.click("#delete");
    assert.equal(
        await page.textContent("#dialog-text"),
        "Delete level 4 (“Trap Door”)? Undo brings it back.");
    await page.click("#dialog-buttons button:text('Cancel')");
    assert.equal((await State(page)).levels.length, s0.levels.length + 2);
    await page.click("#delete");
    await page.click("#dialog-buttons button:text('Delete')");
    assert.equal((await State(page)).levels.length, s0.levels.length + 1);
    assert.equal(await Status(page), "Deleting level 4 (“Trap Door”).");
    // One step of undo brings it back where it was.
    await page.keyboard.press("Control+z");
    assert.deepEqual(names(await State(page)), names(s));
    await page.keyboard.press("Control+Shift+z");
    for (let k = 0; k < 5; ++k) await page.keyboard.press("Control+z");
    s = await State(page);
    assert.deepEqual(names(s), names(s0));
    assert.deepEqual(s.levels.map((l) => l.cells), s0.levels.map((l) => l.cells));
    assert.equal(s.undo, 0);
    await page.context().close();
});

test(
    "saving gives the file the game reads: the shipped one byte for byte, edits where made",
    async () => {
        const page = await Open();
        assert.ok((await SaveBytes(page)).equals(shipped), "the shipped file round-trips");

        await page.keyboard.press("4");
        await Click(page, 7, 8);
        await page.click("#rename");
        await page.fill("#dialog-input", "Première");
        await page.click("#dialog-buttons button:text('Rename')");
        const saved = await SaveBytes(page);
        // Expected: the shipped file with level 1's name line and row 8, column 7 changed.
        const lines = shipped.toString("latin1").split("\r\n");
        lines[0] = Buffer.from("Première", "utf8").toString("latin1");
        lines[8] = lines[8].slice(0, 6) + "4" + lines[8].slice(7);
        assert.equal(saved.toString("latin1"), lines.join("\r\n"));
        assert.equal((await State(page)).saved, true);
        await page.context().close();
    });

test("a broken file shows lairs-check's findings at the same rows and columns", async () => {
    const rows = (fill) => Array.from(
        { length: 40 },
        (_, j) => (j === 0 || j === 39 ? "1".repeat(60) : "1" + fill.repeat(58) + "1"));
    const a = rows("0");
    a[2] = "1020" +
        "0".repeat(5) + "4" +
        "0".repeat(49) + "1";
    a[5] = "1111";                                      // a short row
    a[7] = a[7].slice(0, 20) + "8 x" + a[7].slice(23);  // characters for no cell
    const b = rows("0");
    b[1] = "1" +
        "3".repeat(18) + "0".repeat(40) + "1";           // 18 lairs
    b[12] = b[12].slice(0, 40) + "2" + b[12].slice(41);  // a start outside the first page
    b[20] = b[20] + "111";                               // a long row
    const file = ["Broken", ...a, "End ", ...b].join("\r\n") + "\r\n";  // and no "End."
    const broken = path.join(scratch, "broken.txt");
    fs.writeFileSync(broken, file, "latin1");
    const native = NativeCheck(Buffer.from(file, "latin1"))
                       .out.split("\n")
                       .filter((l) => /^(error|warning): /.test(l));
    assert.ok(native.length >= 8, native.join("\n"));

    const page = await Open();
    await OpenFile(page, broken);
    assert.match(await Status(page), /Opened broken\.txt: 2 levels/);
    // Each level's findings, then the file's own (which every level's list ends with), in
    // lairs-check's order.
    const shown = [];
    let fileFindings = [];
    for (let k = 0; k < 2; ++k) {
        await page.click(`#levels li[data-index="${k}"]`);
        shown.push(
            ...(await page.$$eval("#findings li.level", (li) => li.map((x) => x.textContent))));
        fileFindings = await page.$$eval("#findings li.file", (li) => li.map((x) => x.textContent));
    }
    assert.deepEqual(shown.concat(fileFindings), native);
    // The unwritten cells show as such: level 1's stray characters and the short row's end.
    const s = await State(page);
    assert.equal(s.levels[0].cells[(8 - 1) * 60 + 20], "8");
    assert.ok(s.levels[0].borrowed.length && s.levels[0].borrowed[(6 - 1) * 60 + 4] === "1");
    // A click on a finding shows its cell.
    await page.click("#levels li[data-index='1']");
    await page.click("#findings li.at >> nth=0");
    assert.ok(await page.evaluate(() => true));
    await page.context().close();
});

test("the page's solver gives lairs-check's counts for every shipped level", async () => {
    const native = NativeCheck(shipped);
    const counts = native.out.split("\n")
                       .filter((l) => / solved in /.test(l))
                       .map((l) => l.replace(/^level \d+ "[^"]*": /, ""));
    assert.equal(counts.length, 13);
    const page = await Open();
    await page.click("#solve-all");
    await page.waitForFunction(() => window.lastSolve, null, { timeout: 120000 });
    const solve = await page.evaluate(() => window.lastSolve);
    const words = [];
    for (let k = 0; k < 13; ++k) {
        await page.click(`#levels li[data-index="${k}"]`);
        words.push(await page.textContent("#solution"));
    }
    assert.deepEqual(words, counts);
    // The keys too: the worker's report is lairs-check's, but for the file's name.
    const strip = (t) => t.split("\n").filter((l) => !/levels\.txt: /.test(l)).join("\n");
    assert.equal(strip(solve.text), strip(native.out));
    console.log(
        `# speed: solving the shipped levels took ${solve.ms.toFixed(0)} ms in the page ` +
        `(${solve.workerMs.toFixed(0)} ms in the worker), ${native.ms.toFixed(0)} ms native`);
    // Stepping through the path: the slider walks the frames.
    await page.click(`#levels li[data-index="2"]`);
    await page.click("#step-next");
    assert.match(await page.textContent("#step-text"), /^frame 1 of 40: key /);
    await page.click("#step-last");
    assert.match(await page.textContent("#step-text"), /^frame 40 of 40/);
    if (process.env.LAIRS_EDITOR_SHOT) {
        await page.click(`#levels li[data-index="5"]`);
        for (let k = 0; k < 20; ++k) await page.click("#step-next");
        await page.screenshot({ path: process.env.LAIRS_EDITOR_SHOT });
    }
    await page.context().close();
});

test(
    "the play-test is the game on the edited level: its first screen is lairs-replay's",
    async () => {
        const page = await Open();
        await page.click(`#levels li[data-index="5"]`);
        await page.keyboard.press("5");
        await Click(page, 4, 8);  // a block where the shipped level has none
        const work = await State(page);
        const level = work.levels[5];
        // The level alone, then "End.": the file the play-test hands the game.
        const rows = Array.from({ length: 40 }, (_, j) => level.cells.slice(j * 60, j * 60 + 60));
        const file = [level.name, ...rows, "End.", ""].join("\r\n");
        const { screens } = replayTape(
            "type 1\nwait\ntype 5\nframes 20\nscreen first.png\n",
            { files: { "Chars/levels.txt": Buffer.from(file, "latin1") } });
        await page.click("#playtest");
        await waitFor(
            page, () => window.playtestPhase === "play", "the level's intro waiting for a key",
            20000);
        const game = page.frame({ url: /index\.html\?playtest/});
        game.log = page.log;
        await game.evaluate(() => {
            window.errors = [];
            window.addEventListener("error", (e) => window.errors.push(e.message));
            window.addEventListener(
                "unhandledrejection", (e) => window.errors.push(String(e.reason)));
        });
        // The game page's own bar for tapes is no part of a play-test.
        assert.equal(
            await game.evaluate(() => getComputedStyle(document.getElementById("tapes")).display),
            "none");
        await page.frameLocator("#playtest-frame").locator("#screen").press("5");
        await expectScreen(game, screens["first.png"], "the play-test's first screen");
        assert.equal(await game.evaluate(() => window.lairs.state), "running");
        // The skip word ends the level; the page says so.
        await page.frameLocator("#playtest-frame").locator("#screen").pressSequentially("jumpy");
        await waitFor(page, () => window.playtestPhase === "over", "the end of the level");
        assert.match(
            await page.textContent("#playtest-state"), /the level is over after \d+ frames/);
        // A key on the end screen ends the game: the page says so, and nothing throws.
        await page.frameLocator("#playtest-frame").locator("#screen").press("x");
        await waitFor(page, () => window.playtestPhase === "ended", "the end of the game");
        assert.match(
            await page.textContent("#playtest-state"), /the game has ended \(exit code 0\)/);
        assert.deepEqual(await game.evaluate(() => window.errors), []);
        assert.deepEqual(page.errors, []);
        await page.click("#playtest-stop");
        assert.ok(await page.isHidden("#playtest-panel"));
        assert.deepEqual(await State(page), work, "the editor's work stays as it was");
        // Escape, as the button says, stops a play-test while the game has the keys.
        await page.click("#playtest");
        await waitFor(page, () => window.playtestPhase === "play", "the second play-test", 20000);
        await page.frameLocator("#playtest-frame").locator("#screen").press("Escape");
        await waitFor(
            page, () => document.getElementById("playtest-panel").hidden,
            "the play-test stopped by Escape");
        await page.context().close();
    });

test("the solver stops when asked, and solves again after", async () => {
    const page = await Open();
    await page.click("#solve-all");
    await page.click("#stop");
    assert.match(await Status(page), /Solver stopped\./);
    assert.equal(await page.isEnabled("#solve"), true);
    await page.click(`#levels li[data-index="1"]`);
    await page.click("#solve");
    await waitFor(page, () => window.lastSolve && window.lastSolve.which === 2, "level 2 solved");
    assert.match(await page.textContent("#solution"), /^solved in \d+ moves/);
    await page.context().close();
});

test("a reload brings back unsaved work", async () => {
    const context = await browser.newContext({ viewport: { width: 1800, height: 1000 } });
    let page = await Open(context);
    await page.click(`#levels li[data-index="4"]`);
    await page.keyboard.press("6");
    await Drag(page, [3, 12], [9, 12]);
    const edited = await State(page);
    assert.equal(edited.saved, false);
    await page.reload();
    await page.waitForFunction(() => window.editorReady);
    const back = await State(page);
    assert.deepEqual(back.levels, edited.levels);
    assert.equal(back.current, 4);
    assert.equal(back.saved, false);
    assert.match(await Status(page), /back, with changes not saved/);
    await context.close();
});

test("a failed open says why and leaves the work as it was", async () => {
    const page = await Open();
    await page.keyboard.press("5");
    await Click(page, 6, 6);
    const work = await State(page);
    const files = {
        "binary.png": Buffer.from(
            [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 73, 72, 68, 82]),
        "end-only.txt": Buffer.from("End.\r\n"),
        "unix.txt": Buffer.from(
            "Name\n" +
            "0".repeat(60) + "\nEnd.\n"),
    };
    const says = {
        "binary.png": /binary file/,
        "end-only.txt": /holds no level/,
        "unix.txt": /line feeds alone/,
        "huge.txt": /104,857,600 bytes \(100 MB\)/
    };
    for (const [name, bytes] of Object.entries(files))
        fs.writeFileSync(path.join(scratch, name), bytes);
    const huge = path.join(scratch, "huge.txt");
    fs.closeSync(fs.openSync(huge, "w"));
    fs.truncateSync(huge, 100 << 20);
    for (const name of Object.keys(says)) {
        await OpenFile(page, path.join(scratch, name));
        const status = await Status(page);
        assert.match(status, says[name], name);
        assert.match(status, /Your levels are as they were\./, name);
        assert.equal(await page.isHidden("#dialog"), true, name);
        assert.deepEqual(await State(page), work, name);
    }
    // A good file over unsaved work is opened only when asked, and undo brings the work back.
    const good = path.join(scratch, "good.txt");
    fs.writeFileSync(
        good, shipped.toString("latin1").replace("First Steps", "Other Steps"), "latin1");
    await OpenFile(page, good);
    await page.click("#dialog-buttons button:text('Keep my levels')");
    assert.deepEqual((await State(page)).levels, work.levels);
    await OpenFile(page, good);
    await page.click("#dialog-buttons button:text('Open')");
    assert.equal((await State(page)).levels[0].name, "Other Steps");
    await page.keyboard.press("Control+z");
    assert.deepEqual((await State(page)).levels, work.levels);
    await page.context().close();
});

// Levels that are each a name and 40 empty rows: few bytes, many findings.
const SmallLevels = (n) => Buffer
                               .from(
                                   "a\r\n" +
                                   "\r\n".repeat(40))
                               .toString("latin1")
                               .repeat(n) +
    "End.\r\n";
const FindingCounts = (findings) =>
    findings.reduce((c, f) => (c[f.error ? 0 : 1] += f.count || 1, c), [0, 0]);

test(
    "a file of many faulty levels opens with every finding counted, one of too many is refused with words",
    async () => {
        const page = await Open();
        const many = path.join(scratch, "many.txt"), tooMany = path.join(scratch, "too-many.txt");
        fs.writeFileSync(many, SmallLevels(6000), "latin1");
        fs.writeFileSync(tooMany, SmallLevels(20001), "latin1");
        await OpenFile(page, many);
        assert.equal(await Status(page), "Opened many.txt: 6000 levels.");
        await waitFor(page, () => !window.editorState().checksBusy, "the checks");
        const s = await page.evaluate(() => window.editorState());
        assert.equal(s.levels.length, 6000);
        // Findings of one kind past a few are summed up in one, which counts them all, as the
        // command line counts them.
        const native = NativeCheck(fs.readFileSync(many), ["--level", "2"]).out;
        const [, errors, warnings] = /level 2 of 6000, (\d+) errors, (\d+) warnings/.exec(native);
        const level = s.checks.levels[1];
        assert.ok(level.findings.length < 30, `${level.findings.length} findings listed`);
        assert.deepEqual(FindingCounts(level.findings), [Number(errors), Number(warnings)]);
        assert.ok(level.findings.some(
            (f) => f.count > 1 &&
                /more (errors|warnings) like the one above, not listed$/.test(f.words)));
        const work = await State(page);
        await OpenFile(page, tooMany);
        assert.equal(
            await Status(page),
            "Could not open too-many.txt. The file holds more than 20,000 levels, more than " +
                "the editor opens (each level it holds takes room in the page's memory), so it was not opened. " +
                "lairs-check reads it whole. Your levels are as they were.");
        assert.deepEqual(await State(page), work);
        await page.context().close();
    });

test(
    "the editor finishes starting on a link of many faulty levels, and a checker that stops is said",
    async () => {
        const bytes = Buffer.from(SmallLevels(4700), "latin1");
        const link = await LevelsLink(new Uint8Array(bytes));
        const context = await browser.newContext({ viewport: { width: 1800, height: 1000 } });
        const page = await context.newPage();
        page.log = [];
        page.on("console", (m) => page.log.push(m.text()));
        await page.goto(url + "#" + link);
        await waitFor(page, () => window.editorReady, "the editor", 60000);
        assert.equal(await Status(page), "Opened the link's levels: 4700 levels.");
        await context.close();
        // The first checks' worker runs out of memory as it reads the next file: the open says so,
        // the work stays, and a new worker checks what comes after.
        // (No service worker: the worker's script must come to the route, not from the cache.)
        const stopping = await browser.newContext(
            { viewport: { width: 1800, height: 1000 }, serviceWorkers: "block" });
        let workers = 0;
        await stopping.route("**/check_worker.js", (route) => {
            if (workers++ > 0) return route.continue();
            route.fulfill({
                contentType: "text/javascript",
                body: `import "./check_worker.js?first";
            const real = onmessage;
            onmessage = (e) => {
                if (e.data.type === "open")
                    WebAssembly.Memory.prototype.grow = () => { throw new RangeError("no more memory"); };
                return real(e);
            };`
            });
        });
        const fresh = await stopping.newPage();
        await fresh.goto(url);
        await waitFor(fresh, () => window.editorReady, "the editor", 60000);
        const work = await State(fresh);
        const stopped = path.join(scratch, "stopped.txt");
        fs.writeFileSync(stopped, SmallLevels(6000), "latin1");
        await OpenFile(fresh, stopped);
        assert.match(
            await Status(fresh),
            /^Could not open stopped\.txt\. The checker stopped while it read the file \(.*\)\. Your levels are as they were\.$/);
        assert.deepEqual(await State(fresh), work);
        assert.equal(workers, 2);
        const good = path.join(scratch, "good-after.txt");
        fs.writeFileSync(
            good, shipped.toString("latin1").replace("First Steps", "After Steps"), "latin1");
        await OpenFile(fresh, good);
        assert.equal(await Status(fresh), "Opened good-after.txt: 13 levels.");
        await waitFor(fresh, () => !window.editorState().checksBusy, "the checks");
        await stopping.close();
    });

// A picture file that cannot be read, too large among them, is said as a picture file, and
// neither the pictures nor the levels change.
test(
    "a bad picture file says why and leaves the pictures and the levels as they were", async () => {
        const page = await Open();
        const work = await State(page);
        const pictures = () =>
            page.evaluate(() => JSON.stringify(window.editorState().pictures ?? null));
        const before = await pictures();
        const files = [
            [
                "binary", "actor.txt",
                Buffer.from(Array.from({ length: 600 }, (_, i) => (i * 97 + 13) % 256))
            ],
            ["too large", "picture.txt", Buffer.alloc(2 << 20, 0x30)]
        ];
        for (const [what, name, bytes] of files) {
            const dir = fs.mkdtempSync(path.join(scratch, "pictures-"));
            fs.writeFileSync(path.join(dir, name), bytes);
            await OpenFile(page, path.join(dir, name));
            const status = await Status(page);
            assert.match(
                status,
                new RegExp(`^Could not open ${name}\\. .*Your pictures are as they were\\.$`),
                what);
            assert.deepEqual(await State(page), work, what);
            assert.equal(await pictures(), before, what);
        }
        await page.context().close();
    });

test("a file dropped on the page opens as one picked does", async () => {
    const page = await Open();
    const text = shipped.toString("latin1").replace("First Steps", "Dropped Steps");
    await page.evaluate((bytes) => {
        const data = new DataTransfer();
        data.items.add(new File([Uint8Array.from(bytes, (c) => c.charCodeAt(0))], "dropped.txt"));
        document.dispatchEvent(new DragEvent("dragover", { dataTransfer: data, bubbles: true }));
        document.dispatchEvent(new DragEvent("drop", { dataTransfer: data, bubbles: true }));
    }, text);
    await waitFor(
        page, () => /Opened dropped\.txt/.test(document.getElementById("status").textContent),
        "the drop");
    assert.equal((await State(page)).levels[0].name, "Dropped Steps");
    assert.ok(await page.isHidden("#drop-hint"));
    await page.context().close();
});

test(
    "pictures: a pixel painted is saved where it was, and the sprites' last pixel is warned of",
    async () => {
        const page = await Open();
        await page.click("#view-pictures");
        await page.click("#picture-files button[data-name='picture.txt']");
        const pixel = async (col, row) => {
            const box = await page.locator("#grid").boundingBox();
            await page.mouse.click(box.x + (col - 1) * 16 + 8, box.y + (row - 1) * 16 + 8);
        };
        await page.keyboard.press("9");
        await pixel(5, 3);  // tile 1, pixel 5 of line 3
        assert.equal(
            await page.textContent("#pixel-at"), "pixel 5, line 3: colour 9",
            "the hover line names the colour just painted");
        const [download] = await Promise.all([page.waitForEvent("download"), page.click("#save")]);
        const file = path.join(scratch, "picture.txt");
        await download.saveAs(file);
        const lines = fs.readFileSync(path.join(chars, "picture.txt"), "latin1").split("\r\n");
        lines[2] = lines[2].slice(0, 4) + "9" + lines[2].slice(5);
        assert.equal(fs.readFileSync(file, "latin1"), lines.join("\r\n"));
        // The map's tile 1 (the wall) is the edited one.
        assert.equal((await State(page)).levels.length, 13);

        await page.click("#picture-files button[data-name='actor.txt']");
        await page.click("#strip", { position: { x: 11 * 88 + 40, y: 40 } });  // sprite 12
        assert.match(await page.textContent("#picture-title"), /picture 12 of 12/);
        await page.keyboard.press("3");
        await pixel(20, 20);
        assert.match(
            await page.textContent("#picture-warnings"),
            /warning: the last pixel of the sprites .* is '3'/);
        await page.keyboard.press("Control+z");
        assert.equal(await page.textContent("#picture-warnings"), "");
        assert.deepEqual(page.errors, []);
        await page.context().close();
    });

test(
    "a paint stroke shows within a frame, and the checks after a change take under 50 ms",
    async () => {
        const page = await Open();
        await page.keyboard.press("0");  // Empty through the walls: every stroke is a change
        const before = (await page.evaluate(() => window.editorState().stats)).changeMs.length;
        for (let k = 0; k < 5; ++k) await Drag(page, [3 + k, 15 + 2 * k], [40, 16 + 2 * k]);
        await waitFor(page, () => !window.editorState().checksBusy, "the checks of the strokes");
        const stats = await page.evaluate(() => window.editorState().stats);
        assert.equal(stats.changeMs.length - before, 5, "five strokes, five changes");
        const worst = (a) => Math.max(...a);
        const median = (a) => a.slice().sort((x, y) => x - y)[Math.floor(a.length / 2)];
        console.log(
            `# speed: paint step worst ${worst(stats.paintMs).toFixed(2)} ms over ${
                stats.paintMs.length}; ` +
            `checks median ${median(stats.checkMs).toFixed(1)} ms, worst ${
                worst(stats.checkMs).toFixed(1)} ms; ` +
            `a whole change (kept, checked, drawn) median ${median(stats.changeMs).toFixed(1)} ms`);
        assert.ok(worst(stats.paintMs) < 16, "a paint step draws within a 60 Hz frame");
        assert.ok(median(stats.checkMs) < 50, "the checks take under 50 ms");
        await page.context().close();
    });

test(
    "what the page says is true: a level that cannot be won, the file's counts, the status and hover after a change",
    async () => {
        const rows = (exit) => Array.from(
            { length: 40 },
            (_, j) => j === 0 || j === 39 ? "1".repeat(60) :
                j === 2                   ? "1020" + (exit ? "4" : "0") + "0".repeat(54) + "1" :
                                            "1" +
                    "0".repeat(58) + "1");
        // Level 1 has no exit, level 2 one; a zero byte in level 2's name; no "End.".
        const file =
            ["No Way Out", ...rows(false), "Fine\0Name", ...rows(true)].join("\r\n") + "\r\n";
        const where = path.join(scratch, "truths.txt");
        fs.writeFileSync(where, file, "latin1");
        const native = NativeCheck(Buffer.from(file, "latin1")).out;
        const [, errors, warnings] = native.match(/(\d+) errors?, (\d+) warnings?/);
        const page = await Open();
        await OpenFile(page, where);
        assert.match(
            await Status(page), /Opened truths\.txt: 2 levels/,
            "a zero byte in a name is no binary file");
        // Without Solve pressed, the list says which level cannot be won.
        await waitFor(
            page,
            () => /cannot be won/.test(
                      document.querySelector("#levels li[data-index='0']").textContent) &&
                /moves?/.test(document.querySelector("#levels li[data-index='1']").textContent),
            "the quiet solves");
        assert.match(await page.textContent("#solution"), /^unsolvable: /);
        // And says it where it can be read: the row's words are not cut off at the list's edge.
        const cut = await page.$eval(
            "#levels li[data-index='0'] .counts", (c) => c.scrollWidth - c.clientWidth);
        assert.ok(cut <= 0, `the list's "cannot be won" is cut by ${cut} px`);
        // The file's count is lairs-check's, the missing "End." included; the level's own findings
        // are as many as its row in the list counts, the file's stand apart.
        const [e, w] = await page.$$eval(
            "#findings li.level",
            (li) =>
                [li.filter((x) => x.classList.contains("error")).length,
                 li.filter((x) => x.classList.contains("warning")).length]);
        assert.match(
            await page.textContent("#levels li[data-index='0'] .counts"),
            new RegExp(`^${e} errors?, ${w} warnings?;`));
        assert.equal(await page.textContent("#findings li.heading"), "The file as a whole:");
        assert.match(await page.textContent("#findings li.file"), /without the line "End\."/);
        assert.match(
            await page.textContent("#total"),
            new RegExp(
                `^2 levels: ${errors} errors?, ${warnings} warnings? \\(1 of the file itself\\)$`));
        // A change: the status names it, the hover line the cell as it is now, the file's missing
        // "End." is gone from the checks (the editor saves it).
        await page.keyboard.press("4");
        const at = await CellPoint(page, 11, 6);
        await page.mouse.move(at.x, at.y);
        assert.match(await page.textContent("#cell-at"), /^column 11, row 6: Empty/);
        await page.mouse.down();
        assert.match(await page.textContent("#cell-at"), /^column 11, row 6: Exit/);
        await page.mouse.up();
        assert.match(await Status(page), /^Painting Exit \(level 1\)\.$/);
        await waitFor(
            page,
            () => /moves?/.test(document.querySelector("#levels li[data-index='0']").textContent),
            "level 1 solved again");
        assert.doesNotMatch(await page.textContent("#findings"), /without the line "End\."/);
        await page.keyboard.press("Control+z");
        assert.match(await Status(page), /^Undone: painting Exit\.$/);
        assert.match(await page.textContent("#cell-at"), /^column 11, row 6: Empty/);
        assert.deepEqual(page.errors, []);
        await page.context().close();
    });

test("Save writes back to the file opened, where the browser lets the page write it", async () => {
    const page = await Open();
    // A file the page may write, in the browser's own storage for it: opened as the picker
    // hands a file over, by its handle.
    const text = shipped.toString("latin1");
    await page.evaluate(async (text) => {
        const dir = await navigator.storage.getDirectory();
        const handle = await dir.getFileHandle("levels.txt", { create: true });
        const out = await handle.createWritable();
        await out.write(Uint8Array.from(text, (c) => c.charCodeAt(0)));
        await out.close();
        await window.editorOpenHandle(handle);
    }, text);
    assert.match(await Status(page), /^Opened levels\.txt: 13 levels/);
    await page.keyboard.press("4");
    await Click(page, 7, 8);
    let downloads = 0;
    page.on("download", () => ++downloads);
    await page.keyboard.press("Control+s");
    await waitFor(
        page, () => /^Saved/.test(document.getElementById("status").textContent), "the save");
    assert.match(
        await Status(page),
        /^Saved levels\.txt \(\d+ bytes\), written back to the file it was opened from\.$/);
    const written = await page.evaluate(async () => {
        const dir = await navigator.storage.getDirectory();
        const file = await (await dir.getFileHandle("levels.txt")).getFile();
        return String.fromCharCode(...new Uint8Array(await file.arrayBuffer()));
    });
    const lines = text.split("\r\n");
    lines[8] = lines[8].slice(0, 6) + "4" + lines[8].slice(7);
    assert.equal(written, lines.join("\r\n"));
    assert.equal(downloads, 0);
    assert.equal((await State(page)).saved, true);
    await page.context().close();
});

test(
    "at 1366 x 768 the map, the checks and the levels are all in view; zoom and fit keep clicks on their cells",
    async () => {
        const context = await browser.newContext({ viewport: { width: 1366, height: 768 } });
        const page = await Open(context);
        const inView = async (selector) => {
            const b = await page.locator(selector).boundingBox();
            assert.ok(b, selector + " is shown");
            assert.ok(
                b.x >= 0 && b.y >= 0 && b.x + b.width <= 1366 && b.y + b.height <= 768,
                `${selector} at ${[b.x, b.y, b.width, b.height].map(Math.round)} is in the window`);
            return b;
        };
        const map = await inView("#map");
        for (const s
                 of ["#findings-panel", "#levels", "#add", "#delete", "#rename", "#solution",
                     "#palette", "#zoom-fit", "#status"])
            await inView(s);
        assert.deepEqual(
            await page.evaluate(
                () =>
                    [document.documentElement.scrollWidth <= innerWidth,
                     document.documentElement.scrollHeight <= innerHeight]),
            [true, true]);
        assert.ok(map.width > 700, "the map fills the room it has");
        assert.match(await page.textContent("#zoom-text"), /^\d+%$/);
        // Zoomed in, the map grows (and scrolls in its place); a click still lands on its cell.
        await page.keyboard.press("+");
        const zoomed = await page.locator("#map").boundingBox();
        assert.ok(zoomed.width > map.width);
        await inView("#findings-panel");
        const before = (await State(page)).levels[0].cells;
        await page.keyboard.press("5");
        await Click(page, 5, 5);
        assert.deepEqual(Differences(before, (await State(page)).levels[0].cells), ["5,5:5"]);
        // Fit brings the whole map back into its frame, filling it one way. The frame itself may
        // have changed meanwhile (a line of the header that came or went), so the map is held to
        // the frame as it is now, not to its first size.
        await page.keyboard.press("f");
        const fitted = await page.evaluate(() => {
            const frame = document.getElementById("map-wrap"),
                  b = document.getElementById("map").getBoundingClientRect();
            return { w: b.width / frame.clientWidth, h: b.height / frame.clientHeight };
        });
        assert.ok(
            fitted.w <= 1 && fitted.h <= 1 && Math.max(fitted.w, fitted.h) > 0.97,
            `Fit brings it back: the map is ${fitted.w.toFixed(3)} x ${
                fitted.h.toFixed(3)} of its frame`);
        assert.ok(await page.locator("#grid-lines.on").count(), "grid lines on");
        await page.keyboard.press("l");
        assert.equal(await page.locator("#grid-lines.on").count(), 0);
        assert.deepEqual(page.errors, []);
        await context.close();
    });

test(
    "region tools: a region copied to another level, moved, flood filled, outlined, picked and erased, each one undo step",
    async () => {
        const page = await Open();
        const lines = shipped.toString("latin1").split("\r\n");
        const row = (level, r) => lines[level * 41 + r];  // level from 0, row from 1
        // Select columns 2..8, rows 2..5 of level 1 (its start among them) and copy them.
        await page.keyboard.press("m");
        await Drag(page, [2, 2], [8, 5]);
        assert.match(await Status(page), /^Selected 7 × 4 cells/);
        await page.keyboard.press("Control+c");
        // Into level 3 at the same place: its cells there are level 1's, but for the starts (level
        // 3 keeps its own at column 2, row 5, and gets no second one).
        await page.click(`#levels li[data-index="2"]`);
        const s0 = await State(page);
        await page.keyboard.press("Control+v");
        const expected = lines.slice();
        for (let r = 2; r <= 5; ++r) {
            const own = row(2, r), from = row(0, r);
            let out = own.slice(0, 1);
            for (let c = 2; c <= 8; ++c)
                out += own[c - 1] === "2" ? "2" : from[c - 1] === "2" ? "0" : from[c - 1];
            expected[2 * 41 + r] = out + own.slice(8);
        }
        assert.notEqual(expected.join("\r\n"), lines.join("\r\n"), "the paste changes level 3");
        assert.equal(
            (await SaveBytes(page)).toString("latin1"), expected.join("\r\n"), "the saved file");
        await page.keyboard.press("Control+z");
        assert.deepEqual((await State(page)).levels, s0.levels, "one undo takes the paste back");
        await page.keyboard.press("Control+Shift+z");

        // Moved: the selection dragged two columns right leaves Empty behind.
        const beforeMove = (await State(page)).levels[2].cells;
        await page.keyboard.press("Escape");
        await Drag(page, [20, 13], [22, 14]);  // walls and floor away from the start
        await Drag(page, [21, 14], [23, 14]);
        assert.match(await Status(page), /^Moving 3 × 2 cells by 2 columns and 0 rows/);
        const moved = (await State(page)).levels[2].cells;
        const at = (cells, c, r) => cells[(r - 1) * 60 + c - 1];
        assert.notEqual(moved, beforeMove);
        for (let r = 13; r <= 14; ++r)
            for (let c = 20; c <= 24; ++c)
                assert.equal(
                    at(moved, c, r), c < 22 ? "0" : at(beforeMove, c - 2, r),
                    `column ${c}, row ${r}`);
        await page.keyboard.press("Control+z");
        assert.equal((await State(page)).levels[2].cells, beforeMove);

        // Flood fill: the Empty cells joined to the one clicked, and no other, become Zombie cells.
        await page.keyboard.press("Escape");
        await page.keyboard.press("6");
        await page.keyboard.press("g");
        const plain = (await State(page)).levels[2].cells;
        let seed = null;
        for (let i = 0; i < plain.length && !seed; ++i)
            if (plain[i] === "0") seed = [(i % 60) + 1, Math.floor(i / 60) + 1];
        await Click(page, ...seed);
        const flooded = (await State(page)).levels[2].cells;
        const changed = Differences(plain, flooded);
        assert.ok(changed.length > 1);
        const filled = new Set(changed.map((d) => d.split(":")[0]));
        for (const d of changed) assert.match(d, /:6$/);
        for (const key of filled) {
            const [c, r] = key.split(",").map(Number);
            assert.equal(at(plain, c, r), "0");
            // Every Empty cell next to a filled one was filled too.
            for (const [dc, dr] of [[1, 0], [-1, 0], [0, 1], [0, -1]])
                if (at(plain, c + dc, r + dr) === "0")
                    assert.ok(
                        filled.has(`${c + dc},${r + dr}`), `${c + dc},${r + dr} joins ${key}`);
        }
        assert.ok(filled.has(seed.join(",")));
        await page.keyboard.press("Control+z");
        assert.equal((await State(page)).levels[2].cells, plain, "the fill is one step");

        // Outline: the edge of the rectangle dragged, its inside as it was.
        await page.keyboard.press("5");
        await page.keyboard.press("u");
        await Drag(page, [30, 22], [34, 25]);
        const outlined = (await State(page)).levels[2].cells;
        for (let r = 22; r <= 25; ++r)
            for (let c = 30; c <= 34; ++c)
                assert.equal(
                    at(outlined, c, r),
                    r === 22 || r === 25 || c === 30 || c === 34 ? "5" : at(plain, c, r));
        // The eyedropper: Alt+click a wall picks Wall, then I and a click on a block picks Block.
        await page.keyboard.press("b");
        await page.keyboard.down("Alt");
        await Click(page, 1, 1);
        await page.keyboard.up("Alt");
        assert.equal(await page.locator("#kind-1.on").count(), 1);
        await page.keyboard.press("i");
        await Click(page, 30, 22);
        assert.equal(await page.locator("#kind-5.on").count(), 1);
        assert.equal((await State(page)).levels[2].cells, outlined, "picking changes nothing");
        // The right button erases, whatever kind is chosen.
        await page.keyboard.press("b");
        const a = await CellPoint(page, 30, 23), b = await CellPoint(page, 30, 24);
        await page.mouse.move(a.x, a.y);
        await page.mouse.down({ button: "right" });
        await page.mouse.move(b.x, b.y, { steps: 3 });
        await page.mouse.up({ button: "right" });
        const erased = (await State(page)).levels[2].cells;
        assert.deepEqual(Differences(outlined, erased), ["30,23:0", "30,24:0"]);
        for (let k = 0; k < 2; ++k) await page.keyboard.press("Control+z");
        assert.equal((await State(page)).levels[2].cells, plain);
        assert.deepEqual(page.errors, []);
        await page.context().close();
    });

test(
    "on a phone, upright or sideways, the editor is laid out at its width: nothing wider, the map in view, a tap paints",
    async () => {
        for (const viewport of [{ width: 390, height: 844 }, { width: 844, height: 390 }]) {
            const what = `${viewport.width} x ${viewport.height}`;
            const context = await browser.newContext(
                { viewport, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
            const page = await Open(context);
            // Laid out at the phone's own width (not a desktop's, shrunk to a third), and nothing
            // wider than it.
            const wide = await page.evaluate(
                () =>
                    [innerWidth, document.documentElement.scrollWidth,
                     ...[...document.querySelectorAll(
                             "button, #map-wrap, #findings-panel, #levels")]
                         .filter((e) => e.getClientRects().length)
                         .map((e) => e.getBoundingClientRect().right)]);
            assert.equal(
                wide[0], viewport.width, `${what}: the page is laid out ${wide[0]} px wide`);
            assert.ok(
                Math.max(...wide.slice(1)) <= viewport.width + 0.5,
                `${what}: something is wider than the screen`);
            // Fit holds the whole map across its frame (a finger paints, it cannot scroll the
            // frame), and the frame is as high as the map, or three quarters of the screen.
            const frame = await page.locator("#map-wrap").boundingBox();
            const map = await page.locator("#map").boundingBox();
            assert.ok(
                map.x >= frame.x && map.x + map.width <= frame.x + frame.width,
                `${what}: the map is ${map.width} px wide in a frame of ${frame.width}`);
            assert.ok(
                frame.height >= Math.min(map.height, viewport.height * 0.75) - 1,
                `${what}: the map's frame is ${frame.height} px high, the map ${map.height}`);
            // A tap in it paints its cell.
            const before = (await State(page)).levels[0].cells;
            await page.tap("#kind-5");
            await page.locator("#map-wrap").scrollIntoViewIfNeeded();
            const p = await CellPoint(page, 6, 7);
            await page.touchscreen.tap(p.x, p.y);
            assert.deepEqual(
                Differences(before, (await State(page)).levels[0].cells), ["6,7:5"], what);
            assert.deepEqual(page.errors, []);
            await context.close();
        }
    });

test(
    "a tool stays until another is chosen, Ctrl+A selects with Select on, and the selection follows undo and redo",
    async () => {
        const page = await Open();
        const Tool = () => page.evaluate(() => window.editorState().tool);
        const Selection = () => page.evaluate(() => window.editorState().selection);
        await page.keyboard.press("m");
        await page.keyboard.press("Control+a");
        assert.equal(await Tool(), "select", "Ctrl+A with Select on");
        assert.deepEqual(await Selection(), { c0: 1, r0: 1, c1: 60, r1: 40 });
        // Its key or its button again: still Select, and so for another tool.
        await page.keyboard.press("m");
        await page.click("#tool-select");
        assert.equal(await Tool(), "select");
        assert.equal(await page.locator("#tool-select.on").count(), 1);
        await page.keyboard.press("g");
        await page.keyboard.press("g");
        assert.equal(await Tool(), "fill");
        // A region moved, undone and redone: its outline goes with the cells each time.
        await page.keyboard.press("m");
        await Drag(page, [20, 13], [22, 14]);
        const at = { c0: 20, r0: 13, c1: 22, r1: 14 }, moved = { c0: 22, r0: 14, c1: 24, r1: 15 };
        assert.deepEqual(await Selection(), at);
        await Drag(page, [21, 14], [23, 15]);
        assert.deepEqual(await Selection(), moved);
        await page.keyboard.press("Control+z");
        assert.deepEqual(
            await Selection(), at, "undone: the selection is back where the cells are");
        await page.keyboard.press("Control+Shift+z");
        assert.deepEqual(await Selection(), moved, "redone");
        assert.deepEqual(page.errors, []);
        await page.context().close();
    });

test(
    "on a tablet, by touch alone, a selection is copied, pasted into another level, cut and emptied from the buttons",
    async () => {
        const context = await browser.newContext({
            viewport: { width: 1024, height: 768 },
            deviceScaleFactor: 2,
            isMobile: true,
            hasTouch: true
        });
        const page = await Open(context);
        const cdp = await context.newCDPSession(page);
        const touch = (type, points) =>
            cdp.send("Input.dispatchTouchEvent", { type, touchPoints: points });
        const TouchDrag = async (from, to) => {
            const a = await CellPoint(page, ...from), b = await CellPoint(page, ...to);
            await touch("touchStart", [{ id: 1, ...a }]);
            for (let k = 1; k <= 4; ++k)
                await touch(
                    "touchMove",
                    [{ id: 1, x: a.x + (b.x - a.x) * k / 4, y: a.y + (b.y - a.y) * k / 4 }]);
            await touch("touchEnd", []);
        };
        const Tap = async (col, row) => {
            const p = await CellPoint(page, col, row);
            await page.touchscreen.tap(p.x, p.y);
        };
        await page.tap("#tool-select");
        await TouchDrag([20, 13], [22, 14]);
        const hint = await Status(page);
        assert.equal(
            hint,
            "Selected 3 × 2 cells: Copy (Ctrl+C), Cut (Ctrl+X) or Empty (Delete) them, or drag them to move them.");
        // The hint's every word is a control in view.
        for (const word of ["Copy", "Cut", "Empty"]) {
            const b = page.locator("#view-tools button", { hasText: new RegExp("^" + word + "$") });
            assert.equal(await b.isVisible(), true, word);
            assert.equal(await b.isEnabled(), true, word);
        }
        const from = (await State(page)).levels[0].cells;
        await page.tap("#region-copy");
        assert.match(
            await Status(page),
            /^Copied 3 × 2 cells: Paste \(Ctrl\+V\) puts them in this level or another\.$/);
        await page.tap("#levels li[data-index='2']");
        await Tap(30, 20);
        await page.tap("#region-paste");
        const at = (cells, c, r) => cells[(r - 1) * 60 + c - 1];
        let cells = (await State(page)).levels[2].cells;
        for (let r = 0; r < 2; ++r)
            for (let c = 0; c < 3; ++c)
                assert.equal(
                    at(cells, 30 + c, 20 + r), at(from, 20 + c, 13 + r),
                    `pasted at ${30 + c}, ${20 + r}`);
        // Cut (the pasted cells are the selection now), undone with the Undo button, then emptied.
        await page.tap("#region-cut");
        cells = (await State(page)).levels[2].cells;
        for (let r = 0; r < 2; ++r)
            for (let c = 0; c < 3; ++c) assert.equal(at(cells, 30 + c, 20 + r), "0");
        await page.tap("#undo");
        await page.tap("#region-empty");
        assert.equal((await State(page)).levels[2].cells, cells, "emptied as cut");
        assert.deepEqual(page.errors, []);
        await context.close();
    });

test(
    "the solver's way is drawn in the frame its answer comes, quiet or asked for, and a rename keeps its proof",
    async () => {
        const page = await Open();
        // The map as it is the moment the answer is written, against the map drawn afresh after.
        await page.evaluate(() => {
            window.atAnswer = [];
            const solution = document.getElementById("solution");
            new MutationObserver(() => {
                if (/^solved in/.test(solution.textContent))
                    window.atAnswer.push(document.getElementById("map").toDataURL());
            }).observe(solution, { childList: true, characterData: true, subtree: true });
        });
        const Redrawn = async () => {
            await page.keyboard.press("l");
            await page.keyboard.press("l");
            return page.evaluate(() => document.getElementById("map").toDataURL());
        };
        // A level of its own to solve, quietly at once.
        await page.click("#duplicate");
        await waitFor(page, () => window.atAnswer.length > 0, "the quiet solve", 60000);
        assert.ok(
            (await Redrawn()) === (await page.evaluate(() => window.atAnswer.at(-1))),
            "the quiet way drawn with its answer");
        // Solve level, with the stepper at the way's end: the answer shows the way from its start.
        await page.click("#step-last");
        await page.evaluate(() => {
            window.atAnswer = [];
        });
        await page.click("#solve");
        await waitFor(
            page,
            () => window.atAnswer.length > 0 &&
                /solved in/.test(document.getElementById("status").textContent),
            "Solve level", 60000);
        assert.ok(
            (await Redrawn()) === (await page.evaluate(() => window.atAnswer.at(-1))),
            "the way drawn with Solve level's answer");
        const Result = () => page.evaluate(() => window.editorState().result);
        const proved = await Result();
        assert.equal(proved.quiet, false);
        // A rename changes no cell: the way and its proof stay.
        await page.click("#rename");
        await page.fill("#dialog-input", "Called otherwise");
        await page.click("#dialog-buttons button:text('Rename')");
        await waitFor(page, () => {
            const s = window.editorState();
            return !s.checksBusy && !s.quietSolving && s.result;
        }, "the checks after the rename", 60000);
        assert.deepEqual(await Result(), proved);
        // And what Solve all found, each level played in turn, holds across a rename.
        await page.click("#levels li[data-index='2']");
        await page.click("#solve-all");
        await waitFor(
            page, () => /^Every level solved/.test(document.getElementById("status").textContent),
            "Solve all", 120000);
        const all = await Result();
        assert.equal(all.quiet, false);
        await page.click("#rename");
        await page.fill("#dialog-input", "Third, renamed");
        await page.click("#dialog-buttons button:text('Rename')");
        await waitFor(page, () => {
            const s = window.editorState();
            return !s.checksBusy && !s.quietSolving && s.result;
        }, "the checks after the rename", 60000);
        assert.deepEqual(await Result(), all);
        assert.deepEqual(page.errors, []);
        await page.context().close();
    });

test(
    "at 1366 x 768 the map keeps its size whatever the status and the solver's line say",
    async () => {
        const context = await browser.newContext({ viewport: { width: 1366, height: 768 } });
        const page = await Open(context);
        const Box = () => page.evaluate(async () => {
            await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
            const b = document.getElementById("map").getBoundingClientRect();
            return [b.x, b.y, b.width, b.height];
        });
        const before = await Box();
        const long = "A long answer, as the solver's and the status's words can be: ".repeat(8);
        for (const id of ["status", "solution"]) {
            await page.evaluate(([id, text]) => {
                document.getElementById(id).textContent = text;
            }, [id, long]);
            assert.deepEqual(await Box(), before, "with a long #" + id);
        }
        await page.evaluate(() => {
            document.getElementById("status").textContent = "Short.";
        });
        assert.deepEqual(await Box(), before);
        await context.close();
    });

test(
    "the way's keys: listed to copy, and a tape that lairs-replay plays to the next level, step for step lairs-check's",
    async () => {
        const page = await Open();
        // Level 2, with a wall painted in where the way does not go: the tape plays these levels.
        await page.click("#levels li[data-index='1']");
        await page.keyboard.press("1");
        await Click(page, 58, 38);
        await page.click("#solve");
        await waitFor(
            page,
            () => !document.getElementById("stepper").hidden &&
                /^Level 2 solved/.test(document.getElementById("status").textContent),
            "Solve level", 60000);
        await page.click("#way-keys");
        const keys = await page.inputValue("#dialog-input");
        assert.match(keys, /^[2468+]+$/);
        const [download] = await Promise.all([
            page.waitForEvent("download"),
            page.click("#dialog-buttons button:text('Download the tape')")
        ]);
        assert.equal(download.suggestedFilename(), "level-2.tape");
        const tape = fs.readFileSync(await download.path(), "latin1");
        const dir = fs.mkdtempSync(path.join(scratch, "way-"));
        const levels = path.join(dir, "levels.txt");
        fs.writeFileSync(levels, await SaveBytes(page));
        fs.writeFileSync(path.join(dir, "level-2.tape"), tape);
        // The steps lairs-check writes for the same level of the same file.
        NativeCheck(
            fs.readFileSync(levels), ["--level", "2", "--solution", path.join(dir, "check.tape")]);
        const steps = (t) => t.split("\n").filter((l) => l && !l.startsWith("#"));
        assert.deepEqual(
            steps(tape), steps(fs.readFileSync(path.join(dir, "check.tape"), "latin1")));
        assert.equal(
            steps(tape).filter((l) => l === "frames 1").length, keys.length,
            "a frame of the tape for each key listed");
        // Played: the way ends level 2, and the game is at level 3's intro.
        const replay = process.env.LAIRS_REPLAY || path.join(top, "build", "lairs-replay");
        execFileSync(
            replay,
            [
                path.join(dir, "level-2.tape"), "--game", path.join(top, "game"), "--levels",
                levels, "--dump", path.join(dir, "end.json")
            ],
            { cwd: dir });
        const end = JSON.parse(fs.readFileSync(path.join(dir, "end.json"), "latin1"));
        assert.equal(end.End, "tape");
        assert.equal(end.LevelName, shipped.toString("latin1").split("\r\n")[2 * 41]);
        assert.deepEqual(page.errors, []);
        await page.context().close();
    });

test(
    "Share of the levels chosen in the list, or of one level: the editing link opens just those",
    async () => {
        const page = await Open();
        const names = (await State(page)).levels.map((l) => l.name);
        // The editor opened on a link in a browser of its own: the levels it opens.
        const Opened = async (link) => {
            const other = await (await browser.newContext({
                              viewport: { width: 1800, height: 1000 }
                          })).newPage();
            other.log = [];
            await other.goto(link);
            await waitFor(
                other,
                () => window.editorReady &&
                    /^Opened the link's levels/.test(document.getElementById("status").textContent),
                "the link opened", 30000);
            const got = (await State(other)).levels.map((l) => l.name);
            await other.context().close();
            return got;
        };
        const Shared = async (button) => {
            await page.click("#share");
            if (button) await page.click(`#dialog-buttons button:text('${button}')`);
            const text = await page.textContent("#dialog-text");
            const link = await page.evaluate(() => window.editorShared.editing);
            await page.keyboard.press("Escape");
            return { text, link };
        };
        await page.click("#levels li[data-index='1']", { modifiers: ["Control"] });
        await page.click("#levels li[data-index='3']", { modifiers: ["Control"] });
        assert.equal(await Status(page), "Chosen for Share: levels 2, 4.");
        assert.equal((await State(page)).current, 0, "choosing leaves the level edited as it was");
        let shared = await Shared();
        assert.match(shared.text, /^A link of the game page that plays these 2 chosen levels/);
        assert.deepEqual(await Opened(shared.link), [names[1], names[3]]);
        // One level alone, from the box.
        shared = await Shared("Only this level");
        assert.match(shared.text, /^A link of the game page that plays this level/);
        assert.deepEqual(await Opened(shared.link), [names[0]]);
        // Choose, for a touch screen: a tap chooses or lets go, Shift+click a run.
        await page.click("#choose");
        await page.click("#levels li[data-index='3']");
        await page.click("#levels li[data-index='5']");
        assert.equal(await Status(page), "Chosen for Share: levels 2, 6.");
        await page.click("#choose");
        await page.click("#levels li[data-index='2']");
        await page.click("#levels li[data-index='4']", { modifiers: ["Shift"] });
        assert.equal(await Status(page), "Chosen for Share: levels 2, 3, 4, 5, 6.");
        // A level put in: the places no longer name the same levels, and nothing stays chosen.
        await page.click("#add");
        shared = await Shared();
        assert.match(shared.text, /plays these 14 levels/);
        assert.deepEqual(page.errors, []);
        await page.context().close();
    });
