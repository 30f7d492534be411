// The work kept in the browser (IndexedDB) after every change, undo history included, so that a
// reload or a closed tab loses nothing; and the other tabs of the editor, which keep theirs in
// the same place. Each keep carries a revision: a tab writes only over the revision it read or
// wrote itself, so it never overwrites newer work of another tab. A tab that finds newer work
// kept (told at once by the other tab over a BroadcastChannel, or seen when it keeps) keeps its
// own as a copy beside it and says so; a copy is never dropped unless the author takes it back.
// Every record is read back as if it may be spoilt: what cannot be read is moved aside, as it
// was, into a store of its own (never written over, downloadable), and everything else comes
// back. Announces "state" events (detail: { state: "kept" | "failed" | "outdated", ... }).
import {NamedIds, ReadCopy, ReadLevel, ReadNote, ReadWork, SpoiltBytes} from "./records.js";
import {Announce} from "./work.js";

const Db = "lairs-editor", Version = 2;
const Marker = "lairs-editor-unkept";  // in localStorage: the changes the browser would not keep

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
        tx.onabort = () =>
            reject(tx.error || new DOMException("The keep was given up", "AbortError"));
    });
}

export class Keeper extends EventTarget {
    constructor(work, {
        indexedDB = globalThis.indexedDB,
        storage = globalThis.localStorage,
        channel = "BroadcastChannel" in globalThis ? new BroadcastChannel("lairs-editor") : null
    } = {}) {
        super();
        this.work = work;
        this.idb = indexedDB;
        this.storage = storage;
        this.copies = [];  // the copies of other tabs' work, newest first
        this.spoilt = [];  // the records moved aside, unread: { key, what, time }
        this.channel = channel;
        this.db = null;
        this.revision = 0;        // the kept revision this tab's work continues
        this.stored = new Set();  // level ids already in the store
        this.asCopy = false;  // newer work of another tab is kept: this tab keeps a copy of its own
        this.copyKept =
            false;           // and has put its copy in the store (a tab with no change keeps none)
        this.failed = null;  // { error, since, count, first, last } while changes are not kept
        this.running = null;
        this.again = false;
        this.lastWhat = "";
        if (this.channel)
            this.channel.onmessage = (e) => {
                const m = e.data;
                if (m && m.type === "kept" && m.tab !== work.tab && !m.copy &&
                    m.revision > this.revision && !this.asCopy)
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
            for (const name of ["work", "levels", "copies", "spoilt"])
                if (!db.objectStoreNames.contains(name)) db.createObjectStore(name);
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
    // nothing was kept. What the author is told: { time, undo, revision } when levels came back;
    // notBack, the kept levels that did not ({ number, name, why: "spoilt" | "missing" });
    // workSpoilt, historyLost, picturesLost, noteSpoilt, workMissing (levels were found without the
    // work that names them: they are kept as a copy); aside, the records moved aside now; lost, the
    // note of changes the browser did not keep.
    async Load() {
        const tx = this.db.transaction(["work", "levels", "copies", "spoilt"], "readonly");
        const rawWork = await Request(tx.objectStore("work").get("work"));
        const copyKeys = await Request(tx.objectStore("copies").getAllKeys());
        const copyValues = await Request(tx.objectStore("copies").getAll());
        const asideBefore = new Set(await Request(tx.objectStore("spoilt").getAllKeys()));
        const levels = tx.objectStore("levels");
        const aside = [];  // { key, what, value, from: [store, key] } to move to the spoilt store
        const now = Date.now();
        const said = { notBack: [], aside: [] };
        const byId = new Map();
        const ReadLevels = async (ids) => {
            const why = new Map();
            await Promise.all(ids.map(async (id) => {
                if (byId.has(id)) return;
                const raw = await Request(levels.get(id));
                const l = raw === undefined ? null : ReadLevel(raw);
                if (l)
                    byId.set(id, { id, ...l });
                else if (raw !== undefined) {
                    why.set(id, {
                        why: "spoilt",
                        name: raw && typeof raw.name === "string" ? raw.name : ""
                    });
                    aside.push({
                        key: "level " + id,
                        what: "level " + id,
                        value: raw,
                        from: ["levels", id]
                    });
                } else
                    why.set(
                        id,
                        { why: asideBefore.has("level " + id) ? "spoilt" : "missing", name: "" });
            }));
            return why;
        };

        let record = null, restored = false;
        if (rawWork !== undefined) {
            const read = ReadWork(rawWork);
            if (!read) {
                said.workSpoilt = true;
                aside.push({
                    key: "work " + now,
                    what: "the kept work",
                    value: rawWork,
                    from: ["work", "work"]
                });
                this.revision = 0;
            } else {
                record = read.record;
                this.revision = record.revision;
                if (read.pictures === "spoilt") {
                    said.picturesLost = true;
                    aside.push({
                        key: "pictures " + record.revision,
                        what: "the pictures of the kept work",
                        value: rawWork,
                        from: null
                    });
                }
                if (read.history === "spoilt") {
                    said.historyLost = true;
                    aside.push({
                        key: "history " + record.revision,
                        what: "the undo history of the kept work",
                        value: rawWork,
                        from: null
                    });
                }
                const why = await ReadLevels(NamedIds(record));
                record.levels.forEach((id, k) => {
                    const w = why.get(id);
                    if (w) said.notBack.push({ number: k + 1, ...w });
                });
                if (said.notBack.length) {
                    // The history was made with the levels that are not back: it cannot be undone
                    // over the others.
                    if (record.undo.length || record.redo.length) said.historyLost = true;
                    record.levels = record.levels.filter((id) => byId.has(id));
                    record.undo = record.redo = [];
                    record.current =
                        Math.min(record.current, Math.max(0, record.levels.length - 1));
                }
                if (record.levels.length && this.work.Restore(record, byId)) {
                    restored = true;
                    for (const id of byId.keys()) this.stored.add(id);
                    Object.assign(said, {
                        time: record.time,
                        undo: this.work.undoStack.length,
                        revision: this.revision
                    });
                }
            }
        }

        const copies = [];
        copyKeys.forEach((key, k) => {
            const c = ReadCopy(copyValues[k], key);
            if (c)
                copies.push(c);
            else
                aside.push({
                    key: "copy " + key,
                    what: "a copy of another tab's work",
                    value: copyValues[k],
                    from: ["copies", key]
                });
        });
        // Levels no record names, with no kept work to name them: the work's record is missing.
        let found = null;
        if (rawWork === undefined) {
            const named = new Set(copies.flatMap((c) => c.levels));
            const ids = (await Request(levels.getAllKeys()))
                            .filter((id) => typeof id === "string" && !named.has(id));
            if (ids.length) {
                ids.sort((a, b) => a.localeCompare(b, "en", { numeric: true }));
                found = {
                    levels: ids,
                    time: now,
                    fileName: "levels.txt",
                    copy: true,
                    key: "found-" + now
                };
                said.workMissing = ids.length;
            }
        }

        let note = null;
        const rawNote = this.#Note();
        if (rawNote !== null) {
            note = ReadNote(rawNote);
            if (!note) {
                said.noteSpoilt = true;
                aside.push({
                    key: "note " + now,
                    what: "the note of changes the browser did not keep",
                    value: rawNote,
                    from: null
                });
            }
        }
        await Done(tx).catch(() => {});

        if (aside.length || found) {
            // Moved aside in one step: the spoilt store holds each before its place forgets it.
            const wtx = this.db.transaction(["work", "levels", "copies", "spoilt"], "readwrite");
            const done = Done(wtx);
            for (const a of aside) {
                wtx.objectStore("spoilt").put({ what: a.what, time: now, value: a.value }, a.key);
                if (a.from) wtx.objectStore(a.from[0]).delete(a.from[1]);
            }
            if (found) wtx.objectStore("copies").put(found, found.key);
            await done;
            if (found) copies.push(found);
            if (said.noteSpoilt) this.#ClearNote();
            said.aside = aside.map((a) => a.what);
        }
        this.copies = copies.sort((a, b) => b.time - a.time);
        this.spoilt = await this.#Spoilt();

        if (note && restored && note.revision >= said.revision)
            said.lost = note;
        else if (note && !restored)
            said.lost = note;
        const told = restored || said.notBack.length || said.workSpoilt || said.historyLost ||
            said.picturesLost || said.lost || said.noteSpoilt || said.workMissing;
        return told ? said : null;
    }

    async #Spoilt() {
        const tx = this.db.transaction(["spoilt"], "readonly");
        const keys = await Request(tx.objectStore("spoilt").getAllKeys());
        const values = await Request(tx.objectStore("spoilt").getAll());
        return keys
            .map((key, k) => {
                const v = values[k];
                return {
                    key,
                    what: v && typeof v.what === "string" ? v.what : String(key),
                    time: v && typeof v.time === "number" ? v.time : 0
                };
            })
            .sort((a, b) => b.time - a.time);
    }
    // A record moved aside, as bytes to download just as it was kept.
    async SpoiltBytes(key) {
        const tx = this.db.transaction(["spoilt"], "readonly");
        const v = await Request(tx.objectStore("spoilt").get(key));
        return SpoiltBytes(v && typeof v === "object" && "value" in v ? v.value : v);
    }
    async DropSpoilt(key) {
        const tx = this.db.transaction(["spoilt"], "readwrite");
        tx.objectStore("spoilt").delete(key);
        await Done(tx);
        this.spoilt = this.spoilt.filter((s) => s.key !== key);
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
            if (!this.db)
                throw this.openError ||
                    new DOMException(
                        "The browser keeps nothing for this page", "InvalidStateError");
            tx = this.db.transaction(["work", "levels", "copies"], "readwrite");
        } catch (error) {
            return this.#Failed(error);
        }
        const done = Done(tx);
        done.catch(() => {});
        let outdated = null;
        try {
            const kept = await Request(tx.objectStore("work").get("work"));
            if (!this.asCopy && kept !== undefined && RevisionOf(kept) !== this.revision)
                outdated = kept;
            const store = tx.objectStore("levels");
            for (const [id, l] of levels)
                if (!this.stored.has(id))
                    store.put({ name: l.name, cells: l.cells, borrowed: l.borrowed }, id);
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
        this.#ClearNote();
        this.channel?.postMessage(
            { type: "kept", tab: this.work.tab, revision: record.revision, copy: !!record.copy });
        Announce(this, "state", { state: this.asCopy ? "copy" : "kept", was });
    }

    #Failed(error) {
        const name = (error && error.name) || "Error";
        if (!this.failed)
            this.failed = {
                error: name,
                since: Date.now(),
                count: 1,
                first: this.lastWhat,
                last: this.lastWhat,
                revision: this.revision
            };
        this.failed.error = name;
        this.#WriteNote(this.failed);
        Announce(this, "state", { state: "failed", failed: this.failed });
    }

    #Outdated(m) {
        if (this.asCopy) return;
        this.asCopy = true;
        // What this tab put in the store may since have been tidied away with the other tab's
        // older records: its copy brings every level of its own.
        this.stored.clear();
        Announce(this, "state", { state: "outdated", time: m.time });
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
        Announce(this, "state", { state: "kept" });
        return said;
    }

    // This tab's work as the kept work; what was kept there goes to the copies first.
    async MakeMineTheWork() {
        await this.running;
        const tx = this.db.transaction(["work", "copies", "spoilt"], "readwrite");
        const done = Done(tx);
        const kept = await Request(tx.objectStore("work").get("work"));
        if (kept !== undefined && ReadWork(kept)) {
            kept.copy = true;
            kept.key = kept.tab + "-" + RevisionOf(kept);
            tx.objectStore("copies").put(kept, kept.key);
        } else if (kept !== undefined) {
            const now = Date.now();
            tx.objectStore("spoilt").put(
                { what: "the kept work", time: now, value: kept }, "work " + now);
        }
        this.revision = RevisionOf(kept);
        tx.objectStore("copies").delete(this.work.tab);
        await done;
        this.asCopy = false;
        this.copyKept = false;
        return this.Keep();
    }

    // A copy kept by another tab, read into this tab's work as one change (undo goes back):
    // { levels, time, fileName, notBack: the numbers of its levels that could not be read }, or
    // null when none of its levels can.
    async CopyLevels(key) {
        const tx = this.db.transaction(["copies", "levels"], "readonly");
        const copy = ReadCopy(await Request(tx.objectStore("copies").get(key)), key);
        if (!copy) return null;
        const levels = tx.objectStore("levels");
        const out = [], notBack = [];
        for (const [k, id] of copy.levels.entries()) {
            const l = ReadLevel(await Request(levels.get(id)));
            if (l)
                out.push(l);
            else
                notBack.push(k + 1);
        }
        return out.length ? { levels: out, time: copy.time, fileName: copy.fileName, notBack } :
                            null;
    }
    async DropCopy(key) {
        const tx = this.db.transaction(["copies"], "readwrite");
        tx.objectStore("copies").delete(key);
        await Done(tx);
        this.copies = this.copies.filter((c) => c.key !== key);
    }

    // The levels no kept record names any more are dropped from the store; while any record
    // cannot be read, what it names is not known, and nothing is dropped.
    async Tidy() {
        const tx = this.db.transaction(["work", "levels", "copies"], "readwrite");
        const done = Done(tx);
        const named = new Set();
        const raw = await Request(tx.objectStore("work").get("work"));
        const work = raw === undefined ? null : ReadWork(raw);
        const copies = await Request(tx.objectStore("copies").getAll());
        const read = copies.map((c) => ReadCopy(c, ""));
        if ((raw !== undefined && (!work || work.history !== "read")) || read.some((c) => !c)) {
            tx.abort();
            await done.catch(() => {});
            return;
        }
        if (work)
            for (const id of NamedIds(work.record)) named.add(id);
        for (const c of read)
            for (const id of NamedIds({ undo: [], redo: [], ...c })) named.add(id);
        for (const id of this.work.Levels().keys()) named.add(id);
        const store = tx.objectStore("levels");
        for (const id of await Request(store.getAllKeys()))
            if (!named.has(id)) {
                store.delete(id);
                this.stored.delete(id);
            }
        await done;
    }

    // The note in local storage of changes the browser would not keep, which outlives a reload.
    #Note() {
        try {
            return this.storage ? this.storage.getItem(Marker) : null;
        } catch {
            return null;
        }
    }
    #WriteNote(failed) {
        try {
            this.storage?.setItem(Marker, JSON.stringify(failed));
        } catch {
            // Nowhere to say it after a reload either: the page says it now.
        }
    }
    #ClearNote() {
        try {
            this.storage?.removeItem(Marker);
        } catch {
            // nothing kept there
        }
    }
}

// The revision a kept record says it is (0 when it says none it could).
function RevisionOf(record) {
    return record !== null && typeof record === "object" && Number.isInteger(record.revision) &&
            record.revision >= 0 ?
        record.revision :
        0;
}
