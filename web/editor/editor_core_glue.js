// The editor's C++ (the checker's reader, findings and solver) as plain functions over byte
// strings: each character of a byte string is one byte, 0..255.
"use strict";

function BytesOf(text) {
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i) & 0xff;
    return bytes;
}

function ByteString(bytes) {
    let out = "";
    for (let i = 0; i < bytes.length; i += 0x8000)
        out += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return out;
}

// The levels as the C++ takes them: each name, a carriage return, its 2400 cells.
function PackLevels(levels) {
    let out = "";
    for (const level of levels) out += level.name + "\r" + level.cells;
    return out;
}

function EditorCore(module) {
    const call = (name, bytes, ...rest) => {
        const p = module._malloc(bytes.length + 1);
        module.HEAPU8.set(bytes, p);
        const r = module["_" + name](p, bytes.length, ...rest);
        module._free(p);
        return module.HEAPU8.slice(r, r + module._ResultLength());
    };
    // JSON answers carry bytes above 126 as \u00XX: each becomes one character of a byte string.
    const json = (bytes) => JSON.parse(ByteString(bytes));
    return {
        open: (bytes) => json(call("EditorOpen", bytes)),
        save: (levels) => {
            const bytes = call("EditorSave", BytesOf(PackLevels(levels)));
            if (bytes.length === 0) return { why: module.UTF8ToString(module._EditorWhy()) };
            return { bytes };
        },
        // solve: -1 the checks alone, 0 every level, N level N alone.
        check: (levels, solve = -1, maxStates = 0, seconds = 0) =>
            json(call("EditorCheck", BytesOf(PackLevels(levels)), solve, maxStates, seconds)),
        checkFile: (bytes) => json(call("EditorCheckFile", bytes)),
        tiles: () => JSON.parse(module.UTF8ToString(module._EditorTiles())),
        // A shipped file of Chars by name, as a byte string.
        shipped: (name = "levels.txt") => {
            const p = module._malloc(name.length + 1);
            module.HEAPU8.set(BytesOf(name + "\0"), p);
            const r = module._EditorShipped(p);
            module._free(p);
            return ByteString(module.HEAPU8.slice(r, r + module._ResultLength()));
        },
        pictures: (name, bytes) => {
            const n = module._malloc(name.length + 1);
            module.HEAPU8.set(BytesOf(name + "\0"), n);
            const p = module._malloc(bytes.length + 1);
            module.HEAPU8.set(bytes, p);
            const r = module._EditorPictures(n, p, bytes.length);
            module._free(p);
            module._free(n);
            return JSON.parse(ByteString(module.HEAPU8.slice(r, r + module._ResultLength())));
        },
        savePictures: (digits) => call("EditorSavePictures", BytesOf(digits)),
    };
}
