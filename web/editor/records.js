// The records the browser kept for the editor, read back as if any of them may be spoilt (a
// failing disk, an old version of the page, a hand in the browser's tools): each reader gives
// the record in the shape the work takes, or null when it cannot be read as one. Nothing here
// throws on what it is given.
import {Columns, Rows} from "./levels.js";
import {PictureNames} from "./work.js";

const IsObject = (v) => v !== null && typeof v === "object" && !Array.isArray(v);
const IsCount = (v) => Number.isInteger(v) && v >= 0;
const IsBytes = (v) => typeof v === "string" && !/[^\x00-\xff]/.test(v);
const IsIds = (v) => Array.isArray(v) && v.every((id) => typeof id === "string");

// A level: { name, cells, borrowed }.
export function ReadLevel(value) {
    if (!IsObject(value) || !IsBytes(value.name) || /[\r\n]/.test(value.name)) return null;
    if (!IsBytes(value.cells) || value.cells.length !== Columns * Rows) return null;
    const borrowed = value.borrowed === undefined ? "" : value.borrowed;
    if (typeof borrowed !== "string" ||
        (borrowed && (borrowed.length !== Columns * Rows || /[^01]/.test(borrowed))))
        return null;
    return { name: value.name, cells: value.cells, borrowed };
}

// One step of the undo history, as the work writes it.
function ReadEntry(e) {
    if (!IsObject(e) || typeof e.what !== "string") return null;
    if (![e.before, e.after, e.from, e.to].every(IsCount)) return null;
    if (e.picture !== undefined) {
        if (!PictureNames.includes(e.picture) || typeof e.now !== "string" ||
            !(e.was === undefined || typeof e.was === "string"))
            return null;
        return {...e };
    }
    if (!IsCount(e.at) || !IsIds(e.removed) || !IsIds(e.added)) return null;
    return {...e };
}

// The kept work: { record, history, pictures } with history "read" or "spoilt" (the record's
// undo and redo could not be read: the record comes without them) and pictures "read" or
// "spoilt" (a picture file of it could not be read: it is left out, the shipped one stays), or
// null when the record's levels cannot be had.
export function ReadWork(value) {
    if (!IsObject(value) || !IsIds(value.levels) || !value.levels.length) return null;
    if (new Set(value.levels).size !== value.levels.length) return null;
    const count = (v, or = 0) => (IsCount(v) ? v : or);
    const record = {
        tab: typeof value.tab === "string" ? value.tab : "",
        nextId: count(value.nextId, 1),
        levels: value.levels.slice(),
        current: count(value.current),
        fileName: typeof value.fileName === "string" && value.fileName ? value.fileName :
                                                                         "levels.txt",
        pictures: ReadPictures(value.pictures),
        savedPictures: ReadPictures(value.savedPictures),
        undo: [],
        redo: [],
        state: count(value.state),
        savedState: count(value.savedState),
        nextState: count(value.nextState),
        revision: count(value.revision),
        time: typeof value.time === "number" && Number.isFinite(value.time) ? value.time : 0,
    };
    const pictures =
        PicturesSpoilt(value.pictures) || PicturesSpoilt(value.savedPictures) ? "spoilt" : "read";
    let history = "read";
    const entries = (list) => {
        if (list === undefined) return [];
        if (!Array.isArray(list)) return null;
        const out = list.map(ReadEntry);
        return out.some((e) => !e) ? null : out;
    };
    const undo = entries(value.undo), redo = entries(value.redo);
    if (undo && redo) {
        record.undo = undo;
        record.redo = redo;
    } else
        history = "spoilt";
    return { record, history, pictures };
}

function PicturesSpoilt(value) {
    if (value === undefined) return false;
    if (!IsObject(value)) return true;
    return PictureNames.some(
        (name) => value[name] !== undefined &&
            !(typeof value[name] === "string" && /^[0-9]+$/.test(value[name])));
}

function ReadPictures(value) {
    const out = {};
    if (!IsObject(value)) return out;
    for (const name of PictureNames)
        if (typeof value[name] === "string" && /^[0-9]+$/.test(value[name]))
            out[name] = value[name];
    return out;
}

// A copy of another tab's work, kept beside the work: { key, time, levels, fileName }.
export function ReadCopy(value, key) {
    if (!IsObject(value) || !IsIds(value.levels) || !value.levels.length) return null;
    if (typeof value.time !== "number" || !Number.isFinite(value.time)) return null;
    return {
        ...value,
        key,
        levels: value.levels.slice(),
        fileName: typeof value.fileName === "string" ? value.fileName : "levels.txt"
    };
}

// The note left in the browser's local storage while changes are not kept (a JSON text):
// { error, since, count, first, last, revision }.
export function ReadNote(text) {
    let v;
    try {
        v = JSON.parse(text);
    } catch {
        return null;
    }
    if (!IsObject(v) || typeof v.error !== "string" || !IsCount(v.count) || !v.count) return null;
    if (typeof v.since !== "number" || !Number.isFinite(v.since) ||
        Number.isNaN(new Date(v.since).getTime()))
        return null;
    const text_ = (t) => (typeof t === "string" ? t : "");
    return {
        error: v.error,
        since: v.since,
        count: v.count,
        first: text_(v.first),
        last: text_(v.last),
        revision: IsCount(v.revision) ? v.revision : 0
    };
}

// Every level id a record names: its levels and its undo history's.
export function NamedIds(record) {
    const ids = new Set(record.levels);
    for (const e of record.undo.concat(record.redo))
        if (e.picture === undefined)
            for (const id of e.removed.concat(e.added)) ids.add(id);
    return [...ids];
}

// A record that could not be read, as bytes to download as it was kept: a text or bytes as
// they are, anything else as the JSON nearest to it.
export function SpoiltBytes(value) {
    if (typeof value === "string") return new TextEncoder().encode(value);
    if (value instanceof ArrayBuffer) return new Uint8Array(value);
    if (ArrayBuffer.isView(value))
        return new Uint8Array(value.buffer, value.byteOffset, value.byteLength);
    let text;
    try {
        text = JSON.stringify(
            value,
            (k, v) =>
                (v === undefined           ? null :
                     typeof v === "bigint" ? String(v) :
                                             v),
            1);
    } catch {
        text = undefined;
    }
    return new TextEncoder().encode(text === undefined ? String(value) : text);
}
