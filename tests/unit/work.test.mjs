// The editor's work model without a page: every change undone and redone exactly, what is
// saved, and the record the browser keeps read back with its undo history.
import assert from "node:assert/strict";
import {test} from "node:test";

import {BlankCells, Columns} from "../../web/editor/levels.js";
import {UndoDepth, Work} from "../../web/editor/work.js";

function Painted(cells, index, c) {
    return cells.slice(0, index) + c + cells.slice(index + 1);
}

function Fixture() {
    const work = new Work("t");
    work.Begin(["One", "Two", "Three"].map((name) => work.Make({ name, cells: BlankCells() })));
    work.pictures = { "picture.txt": "1".repeat(2400) };
    work.savedPictures = {...work.pictures };
    const events = [];
    for (const type of ["change", "select", "saved"])
        work.addEventListener(type, (e) => events.push({ type, ...e.detail }));
    return { work, events };
}

const Names = (work) => work.levels.map((l) => l.name);
const Snapshot = (work) => ({
    levels: work.levels.map((l) => [l.name, l.cells, l.borrowed]),
    current: work.current,
    pictures: {...work.pictures },
    saved: work.Saved
});

test("each kind of change is one step: undone and redone exactly, in order", () => {
    const { work, events } = Fixture();
    const start = Snapshot(work);
    const steps = [
        () => work.SetLevel(
            1, work.WithCells(work.levels[1], Painted(work.levels[1].cells, 70, "5")),
            "painting Block"),
        () => work.Insert(2, work.Blank("New level"), "adding a level"),
        () => work.Swap(2, -1, "moving level 3 up"),
        () => work.Delete(0, "deleting level 1"),
        () => work.SetPictures("picture.txt", "2".repeat(2400), "painting tiles"),
        () => work.Replace([work.Make({ name: "Opened", cells: BlankCells() })], "opening x.txt"),
    ];
    const after = [start];
    for (const step of steps) {
        assert.equal(step(), true);
        after.push(Snapshot(work));
    }
    assert.deepEqual(Names(work), ["Opened"]);
    assert.equal(work.undoStack.length, steps.length);
    // Back through every state, then forward again.
    for (let k = steps.length - 1; k >= 0; --k) {
        assert.ok(work.Undo());
        assert.deepEqual(Snapshot(work), after[k], "undone to state " + k);
    }
    assert.equal(work.Undo(), null, "nothing left to undo");
    for (let k = 1; k <= steps.length; ++k) {
        assert.ok(work.Redo());
        assert.deepEqual(Snapshot(work), after[k], "redone to state " + k);
    }
    // The events say what changed where.
    const changes = events.filter((e) => e.type === "change");
    assert.deepEqual(
        changes.slice(0, 4).map((e) => [e.how, e.at, e.removed, e.added]),
        [["do", 1, 1, 1], ["do", 2, 0, 1], ["do", 1, 2, 2], ["do", 0, 1, 0]]);
    assert.equal(changes[4].picture, "picture.txt");
    assert.equal(changes.at(-1).how, "redo");
});

test("a new change after undo drops what could be redone; refused changes leave no step", () => {
    const { work } = Fixture();
    work.Insert(0, work.Blank("A"), "adding a level");
    work.Undo();
    assert.equal(work.redoStack.length, 1);
    work.Insert(0, work.Blank("B"), "adding a level");
    assert.equal(work.redoStack.length, 0);
    assert.equal(work.Redo(), null);
    assert.deepEqual(Names(work), ["B", "One", "Two", "Three"]);
    const steps = work.undoStack.length;
    assert.equal(work.Swap(0, -1, "up"), false);
    assert.equal(work.Swap(3, 1, "down"), false);
    assert.equal(work.SetPictures("picture.txt", work.pictures["picture.txt"], "nothing"), false);
    const one = new Work("u");
    one.Begin([one.Blank("Only")]);
    assert.equal(one.Delete(0, "deleting"), false, "the last level stays");
    assert.equal(work.undoStack.length, steps);
});

test("saved follows the state, through undo and redo and the pictures", () => {
    const { work } = Fixture();
    assert.equal(work.Saved, true);
    work.Insert(0, work.Blank("A"), "adding a level");
    assert.equal(work.Saved, false);
    work.Undo();
    assert.equal(work.Saved, true, "undone back to the saved levels");
    work.Redo();
    work.MarkSaved("mine.txt");
    assert.equal(work.Saved, true);
    assert.equal(work.fileName, "mine.txt");
    work.Undo();
    assert.equal(work.Saved, false, "the saved file holds the level undone");
    work.Redo();
    assert.equal(work.Saved, true);
    work.SetPictures("picture.txt", "3".repeat(2400), "painting tiles");
    assert.equal(work.LevelsSaved, true);
    assert.equal(work.Saved, false);
    work.MarkSaved(work.fileName, "picture.txt");
    assert.equal(work.Saved, true);
});

test("the kept record reads back with its undo history, in another page", () => {
    const { work } = Fixture();
    work.SetLevel(
        0, work.WithCells(work.levels[0], Painted(work.levels[0].cells, 65, "4")), "painting Exit");
    work.Insert(1, work.Blank("Added"), "adding a level");
    work.SetPictures("picture.txt", "4".repeat(2400), "painting tiles");
    work.Undo();
    // Through structured cloning, as IndexedDB keeps it.
    const record = structuredClone(work.Record());
    const byId = new Map([...work.Levels()].map(([id, l]) => [id, structuredClone(l)]));
    const back = new Work("v");
    back.pictures = { "picture.txt": "1".repeat(2400) };
    assert.equal(back.Restore(record, byId), true);
    assert.deepEqual(Snapshot(back), Snapshot(work));
    assert.equal(back.undoStack.length, 2);
    assert.equal(back.Redo(), "painting tiles");
    assert.equal(back.pictures["picture.txt"], "4".repeat(2400));
    back.Undo();
    assert.equal(back.Undo(), "adding a level");
    assert.equal(back.Undo(), "painting Exit");
    assert.deepEqual(Names(back), ["One", "Two", "Three"]);
    assert.equal(back.levels[0].cells, BlankCells());
    // New levels of the new page never take an id of the old one's.
    const ids = new Set(byId.keys());
    assert.ok(!ids.has(back.Blank("x").id));
});

test(
    "a record whose levels are not all there is refused; missing history only ends undo there",
    () => {
        const { work } = Fixture();
        work.Insert(0, work.Blank("A"), "adding a level");
        const old = work.levels[1];
        work.SetLevel(1, work.WithCells(old, Painted(old.cells, 61, "5")), "painting Block");
        const record = work.Record();
        const all = work.Levels();
        const lost = new Map(all);
        lost.delete(old.id);  // only undo names it
        const back = new Work("w");
        assert.equal(back.Restore(record, lost), true);
        assert.equal(back.undoStack.length, 0, "the history that needs the lost level is dropped");
        assert.deepEqual(Names(back), Names(work));
        const none = new Map(all);
        none.delete(work.levels[0].id);
        assert.equal(new Work("x").Restore(record, none), false);
    });

test("undo keeps the newest changes up to its depth", () => {
    const work = new Work("d");
    work.Begin([work.Blank("L")]);
    for (let k = 0; k < UndoDepth + 5; ++k)
        work.SetLevel(
            0,
            work.WithCells(
                work.Level, Painted(work.Level.cells, Columns + 1 + (k % 50), String(k % 2))),
            "painting " + k);
    assert.equal(work.undoStack.length, UndoDepth);
    assert.equal(work.undoStack[0].what, "painting 5");
});

test(
    "undo goes back 400 changes, exactly: the 401st undo finds nothing, and redo comes all the way",
    () => {
        const work = new Work("e");
        work.Begin([work.Blank("L")]);
        const first = work.Level.cells;
        const states = [first];
        for (let k = 0; k < 401; ++k) {
            work.SetLevel(
                0,
                work.WithCells(
                    work.Level,
                    Painted(work.Level.cells, Columns + 1 + (k % 58), k % 2 ? "4" : "5")),
                "painting " + k);
            states.push(work.Level.cells);
        }
        for (let k = 0; k < 400; ++k) assert.ok(work.Undo(), "undo " + (k + 1));
        assert.equal(
            work.Level.cells, states[1], "back to just after the oldest change remembered");
        assert.equal(work.Undo(), null);
        for (let k = 0; k < 400; ++k) assert.ok(work.Redo());
        assert.equal(work.Level.cells, states[401]);
    });
