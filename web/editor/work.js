// The author's work, with no page around it: the levels, the level being edited, the three
// picture files, undo and redo, and whether the work differs from the file last opened or saved.
// Every change is announced as a "change" event (detail: { what, how: "do" | "undo" | "redo",
// at, removed, added, picture, selection, same }: same, for a change that leaves every cell as
// it was (a rename), pairs each level's id before it with its id after), a new current level as
// "select", a save as "saved"; the views listen. The work can be written out as a plain record
// (levels by id) and read back, undo history included.
import {BlankCells, BorrowedAfter} from "./levels.js";

// An event with its detail, as a CustomEvent has it (Node 18 has no CustomEvent).
export function Announce(target, type, detail) {
    const event = new Event(type);
    event.detail = detail;
    target.dispatchEvent(event);
}

export const PictureNames = ["OUT_TEXT.txt", "picture.txt", "actor.txt"];
// Undo goes back this many changes; older ones are forgotten first.
export const UndoDepth = 400;

export class Work extends EventTarget {
    constructor(tab = Math.random().toString(36).slice(2, 8)) {
        super();
        this.tab = tab;
        this.nextId = 1;
        this.levels = [];
        this.current = 0;
        this.fileName = "levels.txt";
        this.pictures = {};
        this.savedPictures = {};
        this.undoStack = [];
        this.redoStack = [];
        // Every state of the levels has a number: the one saved to a file, and the one now.
        this.state = 0;
        this.savedState = 0;
        this.nextState = 1;
    }

    // The work begins with these levels, saved as they are, and no history.
    Begin(levels, fileName = "levels.txt") {
        this.levels = levels;
        this.current = 0;
        this.fileName = fileName;
        this.undoStack = [];
        this.redoStack = [];
        this.state = this.savedState = 0;
        Announce(this, "change", {
            what: "beginning",
            how: "restore",
            picture: null,
            at: 0,
            removed: 0,
            added: levels.length
        });
    }

    // A new level, with an id no other level of any tab has.
    Make({ name, cells, borrowed = "" }) {
        return {
            id: this.tab + "." + this.nextId++,
            name,
            cells,
            borrowed: borrowed.includes("1") ? borrowed : ""
        };
    }
    Blank(name) {
        return this.Make({ name, cells: BlankCells() });
    }
    // The level with these cells (and name), what its short rows carried over dropped where
    // the cells now differ.
    WithCells(level, cells, name = level.name) {
        return this.Make({ name, cells, borrowed: BorrowedAfter(level, cells) });
    }

    get Level() {
        return this.levels[this.current];
    }
    get Saved() {
        return this.state === this.savedState &&
            PictureNames.every((n) => this.pictures[n] === this.savedPictures[n]);
    }
    get LevelsSaved() {
        return this.state === this.savedState;
    }

    // The levels from at on: removed of them taken out, those of added put in their place; the
    // level current after it. One step of undo. selection, if given ({ before, after }), is
    // where the map's selection was before the change and is after it: undo and redo take it
    // back there with the cells.
    Splice(at, removed, added, current, what, selection) {
        const entry = {
            what,
            at,
            removed: this.levels.slice(at, at + removed),
            added,
            before: this.current,
            after: current,
            from: this.state,
            to: this.nextState++
        };
        if (selection) entry.selection = selection;
        this.#Push(entry);
        return this.#Apply(entry, "do");
    }
    SetLevel(index, level, what, selection) {
        return this.Splice(index, 1, [level], index, what, selection);
    }
    Replace(levels, what) {
        return this.Splice(0, this.levels.length, levels, 0, what);
    }
    Insert(index, level, what) {
        return this.Splice(index, 0, [level], index, what);
    }
    Delete(index, what) {
        if (this.levels.length <= 1) return false;
        return this.Splice(index, 1, [], Math.min(index, this.levels.length - 2), what);
    }
    Swap(index, delta, what) {
        const j = index + delta;
        if (j < 0 || j >= this.levels.length || delta === 0) return false;
        const lo = Math.min(index, j);
        return this.Splice(lo, 2, [this.levels[lo + 1], this.levels[lo]], j, what);
    }
    SetPictures(name, digits, what) {
        if (this.pictures[name] === digits) return false;
        const entry = {
            what,
            picture: name,
            was: this.pictures[name],
            now: digits,
            before: this.current,
            after: this.current,
            from: this.state,
            to: this.state
        };
        this.#Push(entry);
        return this.#Apply(entry, "do");
    }

    Undo() {
        const e = this.undoStack.pop();
        if (!e) return null;
        this.redoStack.push(e);
        this.#Apply(this.#Inverse(e), "undo");
        return e.what;
    }
    Redo() {
        const e = this.redoStack.pop();
        if (!e) return null;
        this.undoStack.push(e);
        this.#Apply(e, "redo");
        return e.what;
    }

    Select(index) {
        const i = Math.max(0, Math.min(index, this.levels.length - 1));
        if (i === this.current) return;
        const from = this.current;
        this.current = i;
        Announce(this, "select", { from, to: i });
    }

    // The file holds the work as it stands now.
    MarkSaved(fileName = this.fileName, pictureName = null) {
        if (pictureName)
            this.savedPictures = {
                ...this.savedPictures,
                [pictureName]: this.pictures[pictureName]
            };
        else {
            this.savedState = this.state;
            this.fileName = fileName;
        }
        Announce(this, "saved", { fileName, picture: pictureName });
    }
    // A file just opened: its levels are saved as they are.
    Opened(levels, fileName) {
        this.Replace(levels, "opening " + fileName);
        this.MarkSaved(fileName);
    }

    #Push(entry) {
        this.undoStack.push(entry);
        if (this.undoStack.length > UndoDepth)
            this.undoStack.splice(0, this.undoStack.length - UndoDepth);
        this.redoStack.length = 0;
    }
    #Inverse(e) {
        if (e.picture)
            return {
                ...e,
                was: e.now,
                now: e.was,
                before: e.after,
                after: e.before,
                from: e.to,
                to: e.from
            };
        return {
            ...e,
            removed: e.added,
            added: e.removed,
            before: e.after,
            after: e.before,
            from: e.to,
            to: e.from
        };
    }
    #Apply(e, how) {
        let detail;
        if (e.picture) {
            this.pictures = {...this.pictures, [e.picture]: e.now };
            detail = { what: e.what, how, picture: e.picture, at: -1, removed: 0, added: 0 };
        } else {
            this.levels = this.levels.slice(0, e.at).concat(
                e.added, this.levels.slice(e.at + e.removed.length));
            const same = e.removed.length === e.added.length &&
                e.removed.every(
                    (l, k) => l.cells === e.added[k].cells && l.borrowed === e.added[k].borrowed);
            detail = {
                what: e.what,
                how,
                picture: null,
                at: e.at,
                removed: e.removed.length,
                added: e.added.length,
                selection: e.selection,
                same: same ? e.removed.map((l, k) => [l.id, e.added[k].id]) : null
            };
        }
        this.current = Math.max(0, Math.min(e.after, this.levels.length - 1));
        this.state = e.to;
        Announce(this, "change", detail);
        return true;
    }

    // The work as a plain record: the levels by id (levels: the ids in order; every level the
    // record names is in Levels()).
    Record() {
        const ids = (list) => list.map((l) => l.id);
        const entry = (e) =>
            (e.picture ? {...e } : {...e, removed: ids(e.removed), added: ids(e.added) });
        return {
            tab: this.tab,
            nextId: this.nextId,
            levels: ids(this.levels),
            current: this.current,
            fileName: this.fileName,
            pictures: this.pictures,
            savedPictures: this.savedPictures,
            undo: this.undoStack.map(entry),
            redo: this.redoStack.map(entry),
            state: this.state,
            savedState: this.savedState,
            nextState: this.nextState,
        };
    }
    // Every level the record names, by id.
    Levels() {
        const all = new Map();
        const add = (list) => {
            for (const l of list) all.set(l.id, l);
        };
        add(this.levels);
        for (const e of this.undoStack.concat(this.redoStack))
            if (!e.picture) {
                add(e.removed);
                add(e.added);
            }
        return all;
    }
    // Reads a record back (byId gives each level by its id). What the record holds that cannot
    // be had (a level missing) makes the undo history (and redo) end there; the levels
    // themselves must all be there, or the record is refused (false).
    Restore(record, byId) {
        const get = (id) => byId.get(id);
        const levels = record.levels.map(get);
        if (!levels.length || levels.some((l) => !l)) return false;
        // Undo (and redo) goes back as far as the levels it needs are there.
        const entries = (list) => {
            let out = [];
            for (const e of list || []) {
                if (e.picture) {
                    out.push({...e });
                    continue;
                }
                const removed = e.removed.map(get), added = e.added.map(get);
                if (removed.some((l) => !l) || added.some((l) => !l))
                    out = [];
                else
                    out.push({...e, removed, added });
            }
            return out;
        };
        this.levels = levels;
        this.current = Math.max(0, Math.min(record.current | 0, levels.length - 1));
        this.fileName = record.fileName || "levels.txt";
        this.pictures = {...this.pictures, ...(record.pictures || {}) };
        this.savedPictures = {...this.savedPictures, ...(record.savedPictures || {}) };
        this.undoStack = entries(record.undo);
        this.redoStack = entries(record.redo);
        this.state = record.state | 0;
        this.savedState = record.savedState | 0;
        this.nextState = Math.max(record.nextState | 0, this.state + 1);
        this.nextId = Math.max(this.nextId, record.tab === this.tab ? record.nextId | 0 : 1);
        Announce(this, "change", {
            what: "restoring",
            how: "restore",
            picture: null,
            at: 0,
            removed: 0,
            added: levels.length
        });
        return true;
    }
}
