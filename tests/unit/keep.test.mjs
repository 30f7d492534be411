// The work kept in the browser, read back from a store where any record may be spoilt: what
// cannot be read is said and moved aside as it was, everything else comes back, and the keeps
// after it go on over it; and changes made while a keep is in flight are never lost.
import assert from "node:assert/strict";
import {test} from "node:test";

import {Keeper} from "../../web/editor/keep.js";
import {BlankCells, Columns} from "../../web/editor/levels.js";
import {Work} from "../../web/editor/work.js";

import {FakeIndexedDB, FakeStorage} from "./fake_idb.mjs";

const Painted = (cells, index, c) => cells.slice(0, index) + c + cells.slice(index + 1);
const Shipped =
    (work) => ["One", "Two", "Three"].map((name) => work.Make({ name, cells: BlankCells() }));

// A tab of the editor on the store: its work read back (or the shipped levels), each change kept.
async function Tab(idb, storage, tab) {
    const work = new Work(tab);
    const keeper = new Keeper(work, { indexedDB: idb, storage, channel: null });
    await keeper.Open();
    const said = await keeper.Load();
    if (!said || !said.time) work.Begin(Shipped(work));
    work.addEventListener("change", (e) => {
        if (e.detail.how !== "restore") keeper.Keep(e.detail.what);
    });
    const Paint = (index, at, c) => work.SetLevel(
        index, work.WithCells(work.levels[index], Painted(work.levels[index].cells, at, c)),
        "painting " + c);
    return {
        work,
        keeper,
        said,
        Paint,
        Settled: async () => {
            while (keeper.running) await keeper.running;
        }
    };
}
const Names = (work) => work.levels.map((l) => l.name);
const Cell = (work, index, at) => work.levels[index].cells[at];

// A store with the shipped levels, level 2 painted and then level 3 renamed (two undo steps).
async function Kept() {
    const idb = new FakeIndexedDB(), storage = new FakeStorage();
    const a = await Tab(idb, storage, "a");
    a.Paint(1, Columns + 5, "5");
    a.work.SetLevel(
        2, a.work.Make({...a.work.levels[2], name: "Three renamed" }), "renaming level 3");
    await a.Settled();
    return { idb, storage, a, work: () => idb.Store("work").get("work") };
}

// The tab after a spoilt store goes on: its next change is kept over the kept work (not as a
// copy), and comes back in the next tab.
async function GoesOn(idb, storage, b, index = 0) {
    b.Paint(index, Columns + 7, "4");
    await b.Settled();
    assert.equal(b.keeper.asCopy, false, "kept as the work, not as a copy");
    assert.equal(b.keeper.failed, null);
    const c = await Tab(idb, storage, "c");
    assert.deepEqual(Names(c.work), Names(b.work));
    assert.equal(Cell(c.work, index, Columns + 7), "4");
    return c;
}

test(
    "a spoilt level record: said by its number, moved aside as it was, the other levels back",
    async () => {
        const ok = BlankCells();
        const table = [
            "garbage",
            42,
            null,
            [1, 2],
            { name: "Two" },
            { name: "Two", cells: ok.slice(1) },
            { name: 5, cells: ok },
            { name: "Two", cells: ok, borrowed: "2".repeat(ok.length) },
            { name: "T\u0100wo", cells: ok },
            { name: "Two", cells: [...ok] },
        ];
        for (const spoilt of table) {
            const what = JSON.stringify(spoilt);
            const { idb, storage, work } = await Kept();
            const id = work().levels[1];
            idb.Store("levels").set(id, spoilt);
            const b = await Tab(idb, storage, "b");
            assert.deepEqual(
                b.said.notBack, [{
                    number: 2,
                    why: "spoilt",
                    name: spoilt && typeof spoilt.name === "string" ? spoilt.name : ""
                }],
                what);
            assert.deepEqual(Names(b.work), ["One", "Three renamed"], what);
            assert.equal(b.said.historyLost, true, "the history made with level 2 goes: " + what);
            assert.equal(b.work.undoStack.length, 0);
            // Aside as it was, and nowhere else: no later keep or tidy can write over it.
            assert.equal(idb.Store("levels").has(id), false, what);
            assert.deepEqual(idb.Store("spoilt").get("level " + id).value, spoilt, what);
            assert.deepEqual(b.keeper.spoilt.map((s) => s.key), ["level " + id]);
            await b.keeper.Tidy();
            const c = await GoesOn(idb, storage, b);
            assert.deepEqual(c.said.notBack, [], "the work kept since names only its own levels");
            assert.deepEqual(c.keeper.spoilt.map((s) => s.what), ["level " + id]);
            const bytes = Buffer.from(await c.keeper.SpoiltBytes("level " + id)).toString();
            assert.equal(
                bytes, typeof spoilt === "string" ? spoilt : JSON.stringify(spoilt, null, 1), what);
        }
    });

test(
    "a missing level record is told, not taken for nothing kept, and later keeps go on",
    async () => {
        const { idb, storage, work } = await Kept();
        const ids = work().levels;
        idb.Store("levels").delete(ids[2]);
        const b = await Tab(idb, storage, "b");
        assert.deepEqual(b.said.notBack, [{ number: 3, why: "missing", name: "" }]);
        assert.ok(b.said.time, "the work is back");
        assert.deepEqual(Names(b.work), ["One", "Two"]);
        assert.equal(Cell(b.work, 1, Columns + 5), "5", "level 2 as painted");
        assert.equal(idb.Store("spoilt").size, 0, "nothing to move aside");
        await GoesOn(idb, storage, b, 1);
        // A level only the undo history names, missing: undo goes back as far as it can.
        const again = await Kept();
        const before = again.a.work.undoStack[1].removed[0].id;  // level 3 before its rename
        again.idb.Store("levels").delete(before);
        const d = await Tab(again.idb, again.storage, "d");
        assert.deepEqual(d.said.notBack, []);
        assert.equal(d.work.undoStack.length, 0, "the newest step needs the missing level");
        assert.deepEqual(Names(d.work), ["One", "Two", "Three renamed"]);
    });

test(
    "a spoilt undo history loses only the history, said as such; the levels and later changes are kept",
    async () => {
        const table = [
            ["undo", "x"], ["undo", [{}]], ["undo", [5]], ["redo", { a: 1 }],
            [
                "undo", [{
                    what: "painting",
                    at: -1,
                    removed: [],
                    added: [],
                    before: 0,
                    after: 0,
                    from: 0,
                    to: 1
                }]
            ]
        ];
        for (const [field, spoilt] of table) {
            const { idb, storage, work } = await Kept();
            const raw = {...work(), [field]: spoilt };
            idb.Store("work").set("work", raw);
            const b = await Tab(idb, storage, "b");
            assert.equal(b.said.historyLost, true, field);
            assert.deepEqual(b.said.notBack, []);
            assert.deepEqual(Names(b.work), ["One", "Two", "Three renamed"]);
            assert.equal(Cell(b.work, 1, Columns + 5), "5");
            assert.equal(b.work.undoStack.length, 0);
            assert.deepEqual(b.said.aside, ["the undo history of the kept work"]);
            assert.deepEqual(idb.Store("spoilt").get("history " + raw.revision).value, raw);
            const c = await GoesOn(idb, storage, b);
            assert.equal(c.said.historyLost, undefined, "the history kept since reads");
            assert.equal(c.work.undoStack.length, 1);
        }
    });

test(
    "a spoilt work record is moved aside and said; the shipped levels come, and keeps go on",
    async () => {
        for (const spoilt
                 of ["x", 7, null, [], { levels: "a" }, { levels: [] }, { levels: [3] },
                     { levels: ["a", "a"] }]) {
            const what = JSON.stringify(spoilt);
            const { idb, storage } = await Kept();
            idb.Store("work").set("work", spoilt);
            const b = await Tab(idb, storage, "b");
            assert.equal(b.said.workSpoilt, true, what);
            assert.deepEqual(Names(b.work), ["One", "Two", "Three"], what);
            const [aside] = [...idb.Store("spoilt")];
            assert.match(aside[0], /^work \d+$/);
            assert.deepEqual(aside[1].value, spoilt);
            assert.equal(
                idb.Store("levels").size > 0, true,
                "the levels stay where a record may still name them");
            await GoesOn(idb, storage, b);
        }
    });

test("levels without the work record that named them come back as a copy", async () => {
    const { idb, storage, a } = await Kept();
    idb.Store("work").delete("work");
    const b = await Tab(idb, storage, "b");
    assert.equal(b.said.workMissing, 5, "three levels and the two they were before");
    assert.equal(b.keeper.copies.length, 1);
    const found = await b.keeper.CopyLevels(b.keeper.copies[0].key);
    assert.ok(found.levels.some((l) => l.name === "Three renamed"));
    await b.keeper.Tidy();
    assert.equal(idb.Store("levels").size >= a.work.Levels().size, true, "nothing tidied away");
});

test(
    "copies: a spoilt one moved aside, the others offered newest first, each level read with care",
    async () => {
        const { idb, storage, work } = await Kept();
        const ids = work().levels;
        idb.Store("copies").set("old", { levels: ids, time: 1000, copy: true, key: "old" });
        idb.Store("copies").set(
            "new", { levels: [ids[0], "gone", ids[2]], time: 3000, copy: true, key: "new" });
        idb.Store("copies").set(
            "mid", { levels: ids.slice(1), time: 2000, copy: true, key: "mid" });
        idb.Store("copies").set("junk", "junk");
        const b = await Tab(idb, storage, "b");
        assert.deepEqual(b.keeper.copies.map((c) => c.key), ["new", "mid", "old"]);
        assert.deepEqual(b.said.aside, ["a copy of another tab's work"]);
        assert.equal(idb.Store("copies").has("junk"), false);
        assert.equal(idb.Store("spoilt").get("copy junk").value, "junk");
        const found = await b.keeper.CopyLevels("new");
        assert.deepEqual(found.levels.map((l) => l.name), ["One", "Three renamed"]);
        assert.deepEqual(found.notBack, [2]);
    });

test("the note of changes not kept: read back when it reads, moved aside when it does not", async () => {
    const table = [
        ["{", null],
        ['{"count":"x"}', null],
        ["5", null],
        ['{"error":"QuotaExceededError","count":1,"since":1e300}', null],
        [
            '{"error":"QuotaExceededError","count":2,"since":1000,"first":"painting 5","last":"painting 4","revision":9}',
            {
                error: "QuotaExceededError",
                count: 2,
                since: 1000,
                first: "painting 5",
                last: "painting 4",
                revision: 9
            }
        ],
    ];
    for (const [text, note] of table) {
        const { idb, storage } = await Kept();
        storage.setItem("lairs-editor-unkept", text);
        const b = await Tab(idb, storage, "b");
        assert.deepEqual(b.said.lost, note ?? undefined, text);
        assert.equal(b.said.noteSpoilt, note ? undefined : true, text);
        if (!note) {
            assert.equal(storage.getItem("lairs-editor-unkept"), null);
            assert.equal([...idb.Store("spoilt").values()][0].value, text);
        }
    }
});

test("a change made while the one before is being kept is kept too", async () => {
    const idb = new FakeIndexedDB(), storage = new FakeStorage();
    const a = await Tab(idb, storage, "a");
    await a.Settled();
    const release = idb.Hold();
    a.Paint(0, Columns + 2, "5");
    await new Promise((r) => setTimeout(r, 5));  // the first keep is in flight
    assert.ok(a.keeper.running);
    a.Paint(1, Columns + 3, "4");
    release();
    await a.Settled();
    const b = await Tab(idb, storage, "b");
    assert.equal(Cell(b.work, 0, Columns + 2), "5");
    assert.equal(Cell(b.work, 1, Columns + 3), "4", "the change made during the keep");
    assert.equal(b.work.undoStack.length, 2);
});

test(
    "the newer work taken while a keep is in flight with another queued: neither older work over it nor a change lost",
    async () => {
        const idb = new FakeIndexedDB(), storage = new FakeStorage();
        const x = await Tab(idb, storage, "x");
        const y = await Tab(idb, storage, "y");
        y.work.SetLevel(0, y.work.Make({...y.work.levels[0], name: "Newer" }), "renaming level 1");
        await y.Settled();
        x.Paint(0, Columns + 2, "5");  // x finds the newer work: its own goes to a copy
        await x.Settled();
        assert.equal(x.keeper.asCopy, true);
        const release = idb.Hold();
        x.Paint(0, Columns + 3, "4");
        await new Promise((r) => setTimeout(r, 5));
        x.Paint(0, Columns + 4, "3");  // queued behind the keep in flight
        const taken = x.keeper.TakeNewer();
        release();
        await taken;
        await x.Settled();
        assert.deepEqual(Names(x.work), ["Newer", "Two", "Three"]);
        const z = await Tab(idb, storage, "z");
        assert.deepEqual(
            Names(z.work), ["Newer", "Two", "Three"], "the newer work stays the kept one");
        assert.equal(Cell(z.work, 0, Columns + 2), "0");
        const copy = await z.keeper.CopyLevels("x");
        assert.deepEqual(
            [2, 3, 4].map((k) => copy.levels[0].cells[Columns + k]), ["5", "4", "3"],
            "x's every change in its copy");
        // And x goes on over the newer work as the kept one.
        assert.equal(x.keeper.asCopy, false);
        x.Paint(1, Columns + 9, "6");
        await x.Settled();
        const w = await Tab(idb, storage, "w");
        assert.deepEqual(Names(w.work), ["Newer", "Two", "Three"]);
        assert.equal(Cell(w.work, 1, Columns + 9), "6", "x's change after taking the newer work");
    });

test(
    "spoilt pictures in the kept work: the shipped ones stay, the levels and the history come back, said",
    async () => {
        for (const spoilt of ["x", 5, { "picture.txt": 12 }, { "actor.txt": "12a" }]) {
            const { idb, storage, work } = await Kept();
            const raw = {...work(), pictures: spoilt };
            idb.Store("work").set("work", raw);
            const b = await Tab(idb, storage, "b");
            assert.equal(b.said.picturesLost, true, JSON.stringify(spoilt));
            assert.equal(b.said.historyLost, undefined);
            assert.equal(b.work.undoStack.length, 2);
            assert.deepEqual(Names(b.work), ["One", "Two", "Three renamed"]);
            assert.equal(Object.values(b.work.pictures).every((p) => /^[0-9]+$/.test(p)), true);
            assert.deepEqual(idb.Store("spoilt").get("pictures " + raw.revision).value, raw);
        }
        // Pictures that read come back.
        const { idb, storage, work } = await Kept();
        idb.Store("work").set("work", {...work(), pictures: { "actor.txt": "0123" } });
        const c = await Tab(idb, storage, "c");
        assert.equal(c.said.picturesLost, undefined);
        assert.equal(c.work.pictures["actor.txt"], "0123");
    });
