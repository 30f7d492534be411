// The level editor never loses an author's work without a word: two tabs, a full storage, a
// file of 5,000 levels and a reload, each with what the page says; and an edit on that file
// answers at once (the time is printed, the bound is loose).
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import {after, before, test} from "node:test";

import {start, top, waitFor} from "./support.mjs";

const shipped = fs.readFileSync(path.join(top, "game", "Chars", "levels.txt"), "latin1");
const Cell = 20, Gutter = 2;
let session, browser, url, scratch, big;

before(async () => {
    session = await start();
    browser = session.browser;
    url = session.url + "editor/editor.html";
    scratch = fs.mkdtempSync(path.join(os.tmpdir(), "lairs-keep-"));
    // 5,000 levels: the shipped ones over and over, each with a name of its own.
    const lines = shipped.split("\r\n");
    const blocks = [];
    for (let i = 0; lines[i] !== "End."; i += 41) blocks.push(lines.slice(i, i + 41));
    const out = [];
    for (let k = 0; k < 5000; ++k)
        out.push(
            blocks[k % blocks.length][0] + " " + (k + 1), ...blocks[k % blocks.length].slice(1));
    big = path.join(scratch, "5000.txt");
    fs.writeFileSync(big, out.concat("End.", "").join("\r\n"), "latin1");
});
after(async () => {
    await session?.stop();
    if (scratch) fs.rmSync(scratch, { recursive: true, force: true });
});

const Context = () =>
    browser.newContext({ viewport: { width: 1800, height: 1000 }, acceptDownloads: true });
async function Open(context) {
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
const State = (page) => page.evaluate(() => window.editorState());
const Names = async (page) => (await State(page)).levels.map((l) => l.name);
const Text = (page, id) => page.textContent("#" + id);
// Every change made so far kept (or given up).
const Kept = (page) => waitFor(page, () => {
    const s = window.editorState();
    return s.kept || s.keeping.failed;
}, "the keep", 30000);

async function Paint(page, kind, col, row) {
    await page.keyboard.press(kind);
    const box = await page.locator("#map").boundingBox();
    const k = box.width / 1206;  // the map's zoom
    await page.mouse.click(
        box.x + ((col - 1) * Cell + Math.floor((col - 1) / 16) * Gutter + Cell / 2) * k,
        box.y + ((row - 1) * Cell + Math.floor((row - 1) / 10) * Gutter + Cell / 2) * k);
}
async function Rename(page, name) {
    await page.click("#rename");
    await page.fill("#dialog-input", name);
    await page.click("#dialog-buttons button:text('Rename')");
}
async function OpenFile(page, file) {
    await page.evaluate(() => {
        document.getElementById("status").textContent = "";
    });
    await page.setInputFiles("#file", file);
    await waitFor(
        page,
        () => /Opened|Could not/.test(document.getElementById("status").textContent) ||
            !document.getElementById("dialog").hidden,
        "the file opened", 60000);
}

test(
    "two tabs: the older tab's change goes beside the newer work, told, and comes back from the copy",
    async () => {
        const context = await Context();
        const b = await Open(context);
        const a = await Open(context);
        // Choosing another level is no change: it keeps nothing, and tells no other tab.
        const revision = (await State(a)).keeping.revision;
        await a.click("#levels li[data-index='3']");
        await Kept(a);
        assert.equal((await State(a)).keeping.revision, revision);
        await a.click("#add");
        await Rename(a, "From tab A");
        await Kept(a);
        // B is told at once, before it changes anything.
        await waitFor(
            b, () => /Another tab/.test(document.getElementById("kept").textContent), "tab B told");
        // B has no change of its own yet: it keeps no copy, and says none is kept.
        assert.doesNotMatch(await Text(b, "kept"), /kept as a copy/);
        const e = await Open(context);
        assert.doesNotMatch(await Text(e, "status"), /cop(y|ies)/);
        await e.close();
        await Paint(b, "5", 6, 6);
        await Kept(b);
        assert.match(await Text(b, "kept"), /this tab's work is kept as a copy/);
        const fromB = (await State(b)).levels;
        assert.ok(!fromB.some((l) => l.name === "From tab A"));
        await a.close();  // as the warning suggested once
        const c = await Open(context);
        assert.ok((await Names(c)).includes("From tab A"), "A's work is the kept one");
        assert.match(await Text(c, "status"), /1 copy of another tab's work/);
        // B's work, painted cell and all, comes back from its copy as one change.
        await c.click("#copies");
        await c.click("#dialog-buttons button:text('Open')");
        await waitFor(
            c, () => window.editorState().levels.every((l) => l.name !== "From tab A"),
            "the copy opened");
        assert.deepEqual((await State(c)).levels, fromB);
        await c.keyboard.press("Control+z");
        assert.ok((await Names(c)).includes("From tab A"));
        // B may take its work back as the kept one: A's then goes to the copies.
        await b.click("#make-mine");
        await Kept(b);
        const d = await Open(context);
        assert.deepEqual((await State(d)).levels, fromB);
        assert.match(
            await Text(d, "status"), /copies of another tab's work|copy of another tab's work/);
        for (const p of [b, c, d]) assert.deepEqual(p.errors, []);
        await context.close();
    });

test("a full storage is said until the work is saved, and after a reload what was lost", async () => {
    const context = await Context();
    // The browser's storage full, as the page meets it: once the test says so, every write to
    // IndexedDB is refused with a QuotaExceededError (Chromium's own quota cannot be made to
    // refuse writes to a database that exists already).
    await context.addInitScript(() => {
        const put = IDBObjectStore.prototype.put;
        IDBObjectStore.prototype.put = function(...args) {
            if (sessionStorage.getItem("full"))
                throw new DOMException("The storage is full", "QuotaExceededError");
            return put.apply(this, args);
        };
    });
    const page = await Open(context);
    await Paint(page, "5", 6, 6);
    await Kept(page);
    const keptLevels = (await State(page)).levels;
    await page.evaluate(() => sessionStorage.setItem("full", "1"));
    await OpenFile(page, big);
    await page.click("#dialog-buttons button:text('Open')");
    await waitFor(page, () => window.editorState().levels.length === 5000, "the file opened");
    await Kept(page);
    assert.match(
        await Text(page, "status"), /^Opened 5000\.txt: 5000 levels\.$/,
        "the status claims no keep");
    assert.match(
        await Text(page, "kept"),
        /^Not kept: the browser would not keep this work \(QuotaExceededError\)\. The last change since \d\d:\d\d:\d\d is only on this page, and saved to a file\.$/);
    assert.doesNotMatch(
        await page.getAttribute("#kept", "class"), /bad/, "the file just opened is on disk");
    // Another change, another message on the status line: the warning stays.
    await Paint(page, "4", 7, 7);
    await Kept(page);
    assert.match(await Text(page, "status"), /^Painting Exit/);
    assert.match(
        await Text(page, "kept"),
        /The last 2 changes since .* are only on this page: save them to a file\./);
    assert.match(await page.getAttribute("#kept", "class"), /bad/);
    const [download] = await Promise.all([page.waitForEvent("download"), page.click("#save")]);
    await download.path();
    assert.doesNotMatch(await page.getAttribute("#kept", "class"), /bad/);
    assert.match(await Text(page, "kept"), /only on this page, and saved to a file\./);
    // A reload brings back what was kept, and says what was not.
    await page.reload();
    await waitFor(page, () => window.editorReady, "the editor again", 30000);
    assert.deepEqual((await State(page)).levels, keptLevels);
    assert.match(
        await Text(page, "status"),
        /could not keep the 2 changes made after \d\d:\d\d:\d\d \(from “opening 5000\.txt” to “painting Exit”\) \(QuotaExceededError\): they are lost, unless they were saved to a file\./);
    assert.deepEqual(page.errors, []);
    await context.close();
});

test("a reload keeps the undo history", async () => {
    const context = await Context();
    let page = await Open(context);
    const shippedLevels = (await State(page)).levels;
    await Paint(page, "5", 6, 6);
    await Rename(page, "Renamed");
    await Kept(page);
    await page.reload();
    await waitFor(page, () => window.editorReady, "the editor again", 30000);
    assert.match(
        await Text(page, "status"),
        /back, with changes not saved to a file; Ctrl\+Z undoes the last 2 changes of last time\./);
    assert.equal((await State(page)).levels[0].name, "Renamed");
    await page.keyboard.press("Control+z");
    await page.keyboard.press("Control+z");
    const s = await State(page);
    assert.deepEqual(s.levels, shippedLevels);
    assert.equal(s.saved, true, "back at the shipped file");
    await page.keyboard.press("Control+Shift+z");
    assert.notDeepEqual((await State(page)).levels, shippedLevels);
    await context.close();
});

test("5,000 levels: opened, kept, back after a reload, and an edit answers at once", async () => {
    const context = await Context();
    let page = await Open(context);
    const t0 = Date.now();
    await OpenFile(page, big);
    const openMs = Date.now() - t0;
    assert.match(await Text(page, "status"), /^Opened 5000\.txt: 5000 levels\./);
    await waitFor(page, () => !window.editorState().checksBusy, "the checks");
    assert.match(await Text(page, "total"), /^5000 levels: 0 errors, 0 warnings$/);
    await Kept(page);
    assert.equal((await State(page)).keeping.failed, null);
    // Paint clicks, each timed from the button's press to the page's next frame.
    await page.keyboard.press("5");
    await page.click("#levels li[data-index='2']");
    const times = await page.evaluate(async () => {
        const map = document.getElementById("map"), box = map.getBoundingClientRect(), out = [];
        const z = box.width / 1206;  // the map's zoom
        for (let k = 0; k < 8; ++k) {
            const x = box.left + ((3 + k) * 20 + 10) * z, y = box.top + (14 * 20 + 2 + 10) * z;
            const t0 = performance.now();
            map.dispatchEvent(new PointerEvent(
                "pointerdown", { clientX: x, clientY: y, button: 0, bubbles: true }));
            window.dispatchEvent(new PointerEvent(
                "pointerup", { clientX: x, clientY: y, button: 0, bubbles: true }));
            const handled = performance.now() - t0;
            const frame =
                await new Promise((r) => requestAnimationFrame(() => r(performance.now() - t0)));
            out.push({ handled, frame });
            await new Promise((r) => setTimeout(r, 100));
        }
        return out;
    });
    await waitFor(page, () => !window.editorState().checksBusy, "the checks of the edits");
    const s = await State(page);
    const median = (a) => a.slice().sort((x, y) => x - y)[a.length >> 1];
    const handled = times.map((t) => t.handled), frame = times.map((t) => t.frame);
    console.log(
        `# speed: 5,000 levels opened in ${openMs} ms; an edit handled in median ${
            median(handled).toFixed(1)} ms ` +
        `(worst ${Math.max(...handled).toFixed(1)}), the next frame after median ${
            median(frame).toFixed(1)} ms ` +
        `(worst ${Math.max(...frame).toFixed(1)}); its checks in the worker median ${
            median(s.stats.checkMs).toFixed(1)} ms`);
    assert.ok(median(frame) < 100, "an edit answers within a few frames");
    for (let k = 0; k < 8; ++k)
        assert.equal(s.levels[2].cells[14 * 60 + 3 + k], "5", "row 15, column " + (4 + k));
    // The list counts what the checks found in the level changed.
    const shown = await page.textContent("#levels li[data-index='2'] .counts");
    const findings = s.checks.levels[2].findings;
    assert.match(shown, new RegExp("^" + findings.filter((f) => f.error).length + " errors?, "));
    // A reload brings the 5,000 levels back, edits and all, and undo with them.
    await Kept(page);
    await page.reload();
    await waitFor(page, () => window.editorReady, "the editor again", 60000);
    const back = await State(page);
    assert.equal(back.levels.length, 5000);
    assert.deepEqual(back.levels[2], s.levels[2]);
    assert.match(
        await Text(page, "status"),
        /back, with changes not saved to a file; Ctrl\+Z undoes the last 9 changes/);
    for (let k = 0; k < 8; ++k) await page.keyboard.press("Control+z");
    assert.equal((await State(page)).saved, true, "back at the file as opened");
    assert.deepEqual(page.errors, []);
    await context.close();
});

test("a browser that keeps nothing for the page says so at once and after every change", async () => {
    const context = await Context();
    // IndexedDB refused, as a browser's private mode or its settings may refuse it.
    await context.addInitScript(() => {
        IDBFactory.prototype.open = function() {
            const request = {};
            setTimeout(() => {
                request.error = new DOMException("Refused", "UnknownError");
                request.onerror?.();
            });
            return request;
        };
    });
    const page = await Open(context);
    assert.match(
        await Text(page, "status"),
        /^The shipped levels\. The browser keeps nothing for this page \(UnknownError\): save your work to a file\.$/);
    await Paint(page, "5", 6, 6);
    await Kept(page);
    assert.match(
        await Text(page, "kept"),
        /^Not kept: the browser would not keep this work \(UnknownError\)\. The last change since .* is only on this page: save it to a file\.$/);
    assert.deepEqual(page.errors, []);
    await context.close();
});

// The editor's store in the page, spoilt by hand as a failing disk or an old version of the
// page would leave it: how(stores, work) changes it and gives back what the test needs.
async function Spoil(page, how) {
    return page.evaluate(async (how) => {
        const db = await new Promise((resolve, reject) => {
            const r = indexedDB.open("lairs-editor");
            r.onsuccess = () => resolve(r.result);
            r.onerror = () => reject(r.error);
        });
        const tx = db.transaction(["work", "levels", "copies"], "readwrite");
        const ask = (r) => new Promise((resolve) => {
            r.onsuccess = () => resolve(r.result);
        });
        const work = await ask(tx.objectStore("work").get("work"));
        const out = await new Function("tx", "work", "ask", how)(tx, work, ask);
        await new Promise((resolve) => {
            tx.oncomplete = resolve;
        });
        db.close();
        return out;
    }, how);
}
async function Reload(page) {
    await page.reload();
    await waitFor(page, () => window.editorReady, "the editor to start again", 30000);
}
// A change after the spoilt store is kept as the work (no other tab is said to have changed
// it) and is there after the next reload.
async function GoesOn(page) {
    await Paint(page, "4", 8, 8);
    await Kept(page);
    assert.doesNotMatch(await Text(page, "kept"), /Another tab/);
    assert.equal((await State(page)).keeping.asCopy, false);
    const cells = (await State(page)).levels[0].cells;
    await Reload(page);
    assert.equal((await State(page)).levels[0].cells, cells);
    assert.equal(cells[7 * 60 + 7], "4");
}

test(
    "a spoilt level record: the editor starts, names it, keeps it aside as it was, and the rest is back",
    async () => {
        const context = await Context();
        const page = await Open(context);
        await page.click("#levels li[data-index='1']");
        await Rename(page, "Second");
        await page.click("#levels li[data-index='0']");
        await Paint(page, "5", 6, 6);
        await Kept(page);
        const before = await Names(page);
        const spoilt = await Spoil(page, `
        const id = work.levels[1], spoilt = { name: "Second", cells: 2400, from: "a disk" };
        tx.objectStore("levels").put(spoilt, id);
        return spoilt;`);
        await Reload(page);
        assert.match(
            await Text(page, "status"),
            /^Your levels from .* are back, with changes not saved to a file\. Not back: level 2 \(“Second”\), whose record could not be read \(kept aside as it was\)\. The undo history, made with it, is not back either\.$/);
        assert.deepEqual(await Names(page), before.filter((n) => n !== "Second"));
        assert.equal((await State(page)).levels[0].cells[5 * 60 + 5], "5", "level 1 as painted");
        // The record downloads just as it was kept.
        await page.click("#spoilt");
        const [download] = await Promise.all([
            page.waitForEvent("download"),
            page.click("#dialog-buttons button:text('Download level')")
        ]);
        assert.deepEqual(JSON.parse(fs.readFileSync(await download.path(), "utf8")), spoilt);
        await GoesOn(page);
        assert.equal(await page.isVisible("#spoilt"), true, "still kept aside after the reload");
        assert.deepEqual(page.errors, []);
        await context.close();
    });

test("a missing level record is said, and the rest of the work is back and kept on", async () => {
    const context = await Context();
    const page = await Open(context);
    await Paint(page, "5", 6, 6);
    await Kept(page);
    const before = await Names(page);
    await Spoil(page, `tx.objectStore("levels").delete(work.levels[2]);`);
    await Reload(page);
    assert.match(
        await Text(page, "status"),
        /^Your levels from .* are back.* Not back: level 3, whose record is missing\./);
    assert.deepEqual(await Names(page), before.slice(0, 2).concat(before.slice(3)));
    await GoesOn(page);
    assert.deepEqual(page.errors, []);
    await context.close();
});

test(
    "a spoilt undo history loses only the history, said as such; the levels and later changes are kept",
    async () => {
        const context = await Context();
        const page = await Open(context);
        await Paint(page, "5", 6, 6);
        await Rename(page, "Renamed");
        await Kept(page);
        const levels = (await State(page)).levels;
        await Spoil(page, `work.undo = "garbage"; tx.objectStore("work").put(work, "work");`);
        await Reload(page);
        const said = await Text(page, "status");
        assert.match(
            said,
            /are back, with changes not saved to a file\. The undo history kept with them could not be read: it is lost \(kept aside as it was\), and undo begins here\./);
        assert.doesNotMatch(said, /keeps nothing/);
        assert.deepEqual((await State(page)).levels, levels);
        assert.equal(await page.isDisabled("#undo"), true);
        await GoesOn(page);
        assert.match(await Text(page, "status"), /Ctrl\+Z undoes the last change of last time\./);
        assert.deepEqual(page.errors, []);
        await context.close();
    });

test("Copies… offers every copy, the newest first, and opens the one chosen", async () => {
    const context = await Context();
    const page = await Open(context);
    await Paint(page, "5", 6, 6);
    await Kept(page);
    const names = await Names(page);
    // Two copies of other tabs' work, as they would have kept them: the older of levels 1-2,
    // the newer of level 3.
    await Spoil(page, `
        const at = Date.now();
        tx.objectStore("copies").put({ levels: work.levels.slice(0, 2), time: at - 60000, copy: true, key: "older" }, "older");
        tx.objectStore("copies").put({ levels: work.levels.slice(2, 3), time: at, copy: true, key: "newer" }, "newer");`);
    await Reload(page);
    assert.match(await Text(page, "status"), /Kept beside it: 2 copies of another tab's work/);
    await page.click("#copies");
    const offered = await page.$$eval("#dialog-buttons button", (b) => b.map((x) => x.textContent));
    assert.equal(offered.length, 3);
    assert.match(offered[0], /^The copy of \d\d:\d\d:\d\d \(1 level\)$/);
    assert.match(offered[1], /^The copy of \d\d:\d\d:\d\d \(2 levels\)$/);
    await page.click("#dialog-buttons button:text('2 levels')");
    await page.click("#dialog-buttons button:text('Open')");
    await waitFor(page, () => window.editorState().levels.length === 2, "the older copy opened");
    assert.deepEqual(await Names(page), names.slice(0, 2));
    await page.click("#copies");
    await page.click("#dialog-buttons button:text('1 level')");
    await page.click("#dialog-buttons button:text('Open')");
    await waitFor(page, () => window.editorState().levels.length === 1, "the newer copy opened");
    assert.deepEqual(await Names(page), names.slice(2, 3));
    assert.deepEqual(page.errors, []);
    await context.close();
});
