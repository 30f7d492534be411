// The editor's C++ (the checker's reader, findings and solver, built for the page) as plain
// functions over byte strings, on the page and in its workers alike.
import LairsEditor from "./editor_core.js";
import {BytesOf, ByteString, PackLevels} from "./levels.js";

const utf8 = new TextDecoder();

export async function LoadCore() {
    const module = await LairsEditor();
    const call = (name, bytes, ...rest) => {
        const p = module._malloc(bytes.length + 1);
        module.HEAPU8.set(bytes, p);
        const r = module["_" + name](p, bytes.length, ...rest);
        module._free(p);
        return module.HEAPU8.slice(r, r + module._ResultLength());
    };
    const text = (name, value) => {
        const p = module._malloc(value.length + 1);
        module.HEAPU8.set(BytesOf(value + "\0"), p);
        return p;
    };
    // JSON answers are UTF-8, and each character of their texts is one byte (U+0000..U+00FF):
    // each becomes one character of a byte string.
    const json = (bytes) => JSON.parse(utf8.decode(bytes));
    return {
        open: (bytes) => json(call("EditorOpen", bytes)),
        // The file opened and checked as it stands, in one reading: { opened, report }.
        openChecked: (bytes) => json(call("EditorOpenChecked", bytes)),
        save: (levels) => {
            const bytes = call("EditorSave", BytesOf(PackLevels(levels)));
            if (bytes.length === 0) return { why: module.UTF8ToString(module._EditorWhy()) };
            return { bytes };
        },
        // solve: -1 the checks alone, 0 every level, N level N alone.
        check: (levels, solve = -1, maxStates = 0, seconds = 0) =>
            json(call("EditorCheck", BytesOf(PackLevels(levels)), solve, maxStates, seconds)),
        // The checks of every level, their contexts kept for recheck: { report, contexts }.
        checkAll: (levels) => json(call("EditorCheckAll", BytesOf(PackLevels(levels)))),
        splice: (at, removed, inserted) => module._EditorSplice(at, removed, inserted),
        // Levels from index first on checked again: { report, contexts, changed }.
        recheck: (levels, first) => json(call("EditorRecheck", BytesOf(PackLevels(levels)), first)),
        // The levels that set the scene for level index: { skip, levels (packed), context }.
        context: (index) => {
            const r = module._EditorContext(index);
            return json(module.HEAPU8.slice(r, r + module._ResultLength()));
        },
        adopt: () => module._EditorAdopt(),
        // The checks and solver over packed levels whose first skip levels set the scene.
        checkAfter: (packed, skip, first, solve, maxStates = 0, seconds = 0) =>
            json(call("EditorCheckAfter", BytesOf(packed), skip, first, solve, maxStates, seconds)),
        tiles: () => JSON.parse(module.UTF8ToString(module._EditorTiles())),
        // A shipped file of Chars by name, as a byte string.
        shipped: (name = "levels.txt") => {
            const p = text("name", name);
            const r = module._EditorShipped(p);
            module._free(p);
            return ByteString(module.HEAPU8.slice(r, r + module._ResultLength()));
        },
        pictures: (name, bytes) => {
            const n = text("name", name);
            const p = module._malloc(bytes.length + 1);
            module.HEAPU8.set(bytes, p);
            const r = module._EditorPictures(n, p, bytes.length);
            module._free(p);
            module._free(n);
            return json(module.HEAPU8.slice(r, r + module._ResultLength()));
        },
        savePictures: (digits) => call("EditorSavePictures", BytesOf(digits)),
    };
}
