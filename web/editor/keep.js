// The work kept in the browser (IndexedDB) after every change, undo history included, so that a
// reload or a closed tab loses nothing; and the other tabs of the editor, which keep theirs in
// the same place. Each keep carries a revision: a tab writes only over the revision it read or
// wrote itself, so it never overwrites newer work of another tab. A tab that finds newer work
// kept (told at once by the other tab over a BroadcastChannel, or seen when it keeps) keeps its
// own as a copy beside it and says so; a copy is never dropped unless the author takes it back.
// Announces "state" events (detail: { state: "kept" | "failed" | "outdated", ... }).

const Db = "lairs-editor", Version = 1;
const Marker = "lairs-editor-unkept"; // in localStorage: the changes the browser would not keep

function Request(r) {
    return new Promise((resolve, reject) => {
        r.onsuccess = () => resolve(r.result);
        r.onerror = () => reject(r.error);
    });
}
function Done(tx) {
    return new Promise((resolve, reject) => {
        tx.oncomplete = () => resolve();
        tx.onerror = () => reject(tx.error);
        tx.onabort = () => reject(tx.error || new DOMException("The keep was given up", "AbortError"));
    });
}

export class Keeper extends EventTarget {
    constructor(work, { indexedDB = globalThis.indexedDB, channel = "BroadcastChannel" in globalThis ? new BroadcastChannel("lairs-editor") : null } = {}) {
        super();
        this.work = work;
        this.idb = indexedDB;
        this.channel = channel;
        this.db = null;
        this.revision = 0;    // the kept revision this tab's work continues
        this.stored = new Set(); // level ids already in the store
        this.asCopy = false;  // newer work of another tab is kept: this tab keeps a copy of its own
        this.copyKept = false; // and has put its copy in the store (a tab with no change keeps none)
        this.failed = null;   // { error, since, count, first, last } while changes are not kept
        this.running = null;
        this.again = false;
        this.lastWhat = "";
        if (this.channel)
            this.channel.onmessage = (e) => {
                const m = e.data;
                if (m && m.type === "kept" && m.tab !== work.tab && !m.copy && m.revision > this.revision && !this.asCopy)
                    this.#Outdated(m);
            };
    }

    async Open() {
        try {
            await this.#OpenDb();
        } catch (error) {
            this.openError = error;
            throw error;
        }
    }
    async #OpenDb() {
        const open = this.idb.open(Db, Version);
        open.onupgradeneeded = () => {
            const db = open.result;
            db.createObjectStore("work");
            db.createObjectStore("levels");
            db.createObjectStore("copies");
        };
        this.db = await Request(open);
        // Another tab asks for a newer version: let it have the store (this tab's keeps then
        // fail, and say so).
        this.db.onversionchange = () => {
            this.db.close();
            this.db = null;
        };
    }

    // The kept work, read back into the work: { back: words for the author } or null when
    // nothing was kept. Copies of other tabs' work are named too.
    async Load() {
        const tx = this.db.transaction(["work", "levels", "copies"], "readonly");
        const record = await Request(tx.objectStore("work").get("work"));
        const copies = await Request(tx.objectStore("copies").getAll());
        let said = null;
        if (record) {
            const byId = new Map();
            const levels = tx.objectStore("levels");
            await Promise.all(NamedIds(record).map(async (id) => {
                const l = await Request(levels.get(id));
                if (l) byId.set(id, { id, ...l });
            }));
            if (this.work.Restore(record, byId)) {
                this.revision = record.revision | 0;
                for (const id of byId.keys()) this.stored.add(id);
                said = { time: record.time, undo: this.work.undoStack.length, revision: this.revision };
            }
        }
        const unkept = ReadMarker();
        if (unkept && said && unkept.revision >= said.revision) said.lost = unkept;
        else if (unkept && !said) said = { lost: unkept };
        this.copies = copies;
        return said;
    }

    // After every change: keeps the work (one keep at a time; changes meanwhile go in the next).
    Keep(what = "") {
        if (what) {
            this.lastWhat = what;
            this.dirty = true;
        }
        if (this.failed && what) {
            this.failed.count++;
            this.failed.last = what;
        }
        if (this.running) {
            this.again = true;
            return this.running;
        }
        this.running = (async () => {
            try {
                do {
                    this.again = false;
                    await this.#KeepOnce();
                } while (this.again);
            } finally {
                this.running = null;
            }
        })();
        return this.running;
    }

    async #KeepOnce() {
        const record = this.work.Record();
        const levels = this.work.Levels();
        let tx;
        try {
            if (!this.db) throw this.openError || new DOMException("The browser keeps nothing for this page", "InvalidStateError");
            tx = this.db.transaction(["work", "levels", "copies"], "readwrite");
        } catch (error) {
            return this.#Failed(error);
        }
        const done = Done(tx);
        done.catch(() => {});
        let outdated = null;
        try {
            const kept = await Request(tx.objectStore("work").get("work"));
            if (!this.asCopy && kept && (kept.revision | 0) !== this.revision) outdated = kept;
            const store = tx.objectStore("levels");
            for (const [id, l] of levels)
                if (!this.stored.has(id)) store.put({ name: l.name, cells: l.cells, borrowed: l.borrowed }, id);
            record.time = Date.now();
            if (this.asCopy || outdated) {
                record.copy = true;
                record.key = this.work.tab;
                tx.objectStore("copies").put(record, record.key);
            } else {
                record.revision = this.revision + 1;
                tx.objectStore("work").put(record, "work");
            }
            await done;
        } catch (error) {
            try {
                tx.abort();
            } catch {
                // already ended
            }
            return this.#Failed(error);
        }
        for (const id of levels.keys()) this.stored.add(id);
        if (record.copy) this.copyKept = true;
        this.dirty = this.again;
        if (outdated) return this.#Outdated(outdated);
        if (!this.asCopy) this.revision = record.revision;
        const was = this.failed;
        this.failed = null;
        ClearMarker();
        this.channel?.postMessage({ type: "kept", tab: this.work.tab, revision: record.revision, copy: !!record.copy });
        this.dispatchEvent(new CustomEvent("state", { detail: { state: this.asCopy ? "copy" : "kept", was } }));
    }

    #Failed(error) {
        const name = (error && error.name) || "Error";
        if (!this.failed)
            this.failed = { error: name, since: Date.now(), count: 1, first: this.lastWhat, last: this.lastWhat, revision: this.revision };
        this.failed.error = name;
        WriteMarker(this.failed);
        this.dispatchEvent(new CustomEvent("state", { detail: { state: "failed", failed: this.failed } }));
    }

    #Outdated(m) {
        if (this.asCopy) return;
        this.asCopy = true;
        // What this tab put in the store may since have been tidied away with the other tab's
        // older records: its copy brings every level of its own.
        this.stored.clear();
        this.dispatchEvent(new CustomEvent("state", { detail: { state: "outdated", time: m.time } }));
        // This tab's changes, if it has any the store does not hold, go beside the newer work at
        // once; a tab with none of its own keeps no copy.
        if (this.dirty) this.Keep();
    }

    // The newer work of the other tab in place of this tab's, which stays kept as a copy.
    async TakeNewer() {
        await this.running;
        const said = await this.Load();
        this.asCopy = false;
        this.copyKept = false;
        this.dirty = false;
        this.dispatchEvent(new CustomEvent("state", { detail: { state: "kept" } }));
        return said;
    }

    // This tab's work as the kept work; what was kept there goes to the copies first.
    async MakeMineTheWork() {
        await this.running;
        const tx = this.db.transaction(["work", "copies"], "readwrite");
        const done = Done(tx);
        const kept = await Request(tx.objectStore("work").get("work"));
        if (kept) {
            kept.copy = true;
            kept.key = kept.tab + "-" + (kept.revision | 0);
            tx.objectStore("copies").put(kept, kept.key);
            this.revision = kept.revision | 0;
        }
        tx.objectStore("copies").delete(this.work.tab);
        await done;
        this.asCopy = false;
        this.copyKept = false;
        return this.Keep();
    }

    // A copy kept by another tab, read into this tab's work as one change (undo goes back).
    async CopyLevels(key) {
        const tx = this.db.transaction(["copies", "levels"], "readonly");
        const copy = await Request(tx.objectStore("copies").get(key));
        if (!copy) return null;
        const levels = tx.objectStore("levels");
        const out = [];
        for (const id of copy.levels) {
            const l = await Request(levels.get(id));
            if (!l) return null;
            out.push(l);
        }
        return { levels: out, time: copy.time, fileName: copy.fileName };
    }
    async DropCopy(key) {
        const tx = this.db.transaction(["copies"], "readwrite");
        tx.objectStore("copies").delete(key);
        await Done(tx);
        this.copies = (this.copies || []).filter((c) => c.key !== key);
    }

    // The levels no kept record names any more are dropped from the store.
    async Tidy() {
        const tx = this.db.transaction(["work", "levels", "copies"], "readwrite");
        const done = Done(tx);
        const named = new Set();
        const work = await Request(tx.objectStore("work").get("work"));
        if (work) for (const id of NamedIds(work)) named.add(id);
        for (const c of await Request(tx.objectStore("copies").getAll())) for (const id of NamedIds(c)) named.add(id);
        for (const id of this.work.Levels().keys()) named.add(id);
        const store = tx.objectStore("levels");
        for (const id of await Request(store.getAllKeys()))
            if (!named.has(id)) {
                store.delete(id);
                this.stored.delete(id);
            }
        await done;
    }
}

// Every level id a record names: its levels and its undo history's.
function NamedIds(record) {
    const ids = new Set(record.levels);
    for (const e of (record.undo || []).concat(record.redo || []))
        if (!e.picture) for (const id of e.removed.concat(e.added)) ids.add(id);
    return [...ids];
}

function ReadMarker() {
    try {
        return JSON.parse(localStorage.getItem(Marker));
    } catch {
        return null;
    }
}
function WriteMarker(failed) {
    try {
        localStorage.setItem(Marker, JSON.stringify(failed));
    } catch {
        // Nowhere to say it after a reload either: the page says it now.
    }
}
function ClearMarker() {
    try {
        localStorage.removeItem(Marker);
    } catch {
        // nothing kept there
    }
}
