// Levels as the editor holds them, with no page around them: the map's measures, byte strings,
// names, and the changes to a level's cells. A level is { id, name, cells, borrowed }: name a
// byte string, cells 2400 characters row by row, borrowed "0"/"1" for each cell ("" when no cell
// is) where the file's row ended before it. Levels are never changed in place.

export const Columns = 60, Rows = 40, PageColumns = 16, PageRows = 10;
export const MaxZombies = 16;
export const StartChar = "2";
export const MaxFileBytes = 16 << 20;  // as the C++ reader refuses

// Byte strings: each character one byte, 0..255.
export function BytesOf(text) {
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i) & 0xff;
    return bytes;
}

export function ByteString(bytes) {
    let out = "";
    for (let i = 0; i < bytes.length; i += 0x8000)
        out += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return out;
}

// The levels as the C++ takes them: each name, a carriage return, its 2400 cells.
export function PackLevels(levels) {
    let out = "";
    for (const level of levels) out += level.name + "\r" + level.cells;
    return out;
}

// Names are byte strings in the file, shown as UTF-8 where they are.
export function ShowName(bytes) {
    try {
        return decodeURIComponent(escape(bytes));
    } catch {
        return bytes;
    }
}
export function NameBytes(text) {
    return unescape(encodeURIComponent(text));
}

export const CellIndex = (col, row) => (row - 1) * Columns + (col - 1);
export const At = (level, col, row) => level.cells[CellIndex(col, row)];
export const InFirstPage = (col, row) => col <= PageColumns && row <= PageRows;

export function BlankCells() {
    let cells = "";
    for (let row = 1; row <= Rows; ++row)
        for (let col = 1; col <= Columns; ++col) {
            const edge = row === 1 || row === Rows || col === 1 || col === Columns;
            cells += edge ? "1" : row === 3 && col === 3 ? StartChar : "0";
        }
    return cells;
}

// A level of pages in a row from the first (three fill the width of the play a level of
// the shipped kind has): Empty inside a wall round them, the start near their top left, and
// every other cell of the map Wall.
export function PagesCells(pages = 3) {
    let cells = "";
    const right = Math.min(Columns, pages * PageColumns);
    for (let row = 1; row <= Rows; ++row)
        for (let col = 1; col <= Columns; ++col) {
            const inside = col > 1 && col < right && row > 1 && row < PageRows;
            cells += !inside ? "1" : row === 3 && col === 3 ? StartChar : "0";
        }
    return cells;
}

// Cells written by the level itself from now on carry nothing over from a short row.
export function BorrowedAfter(level, cells) {
    if (!level.borrowed) return "";
    const b = level.borrowed.split("");
    let any = false;
    for (let k = 0; k < b.length; ++k) {
        if (cells[k] !== level.cells[k]) b[k] = "0";
        any = any || b[k] === "1";
    }
    return any ? b.join("") : "";
}

// The size of the file the game reads for these levels: a name line and 40 rows of 60, each
// with CR LF, and "End.".
export function SavedSize(levels) {
    let n = 6;
    for (const level of levels) n += level.name.length + 2 + Rows * (Columns + 2);
    return n;
}

// Why a file of this many bytes is not opened as a level file, or "" when it may be.
export function TooLargeWhy(bytes) {
    if (bytes <= MaxFileBytes) return "";
    const mb = (n) => (n / (1 << 20)).toFixed(n % (1 << 20) ? 2 : 0) + " MB";
    return "The file is " + bytes.toLocaleString("en") + " bytes (" + mb(bytes) +
        "), more than the " + MaxFileBytes.toLocaleString("en") + " bytes (" + mb(MaxFileBytes) +
        ") a level file may have " +
        "(a thousand levels are about 2.5 MB), so it was not opened.";
}

// Regions of a level's cells, for the tools that work on more than one cell. A rectangle is
// { c0, r0, c1, r1 } (columns and rows from 1, both ends in it); a region is { w, h, cells }
// (its characters row by row). Each takes cells and gives new cells; the start is never
// written over, and moves only with a region that holds it.

export function Rect(a, b) {
    return {
        c0: Math.min(a.col, b.col),
        r0: Math.min(a.row, b.row),
        c1: Math.max(a.col, b.col),
        r1: Math.max(a.row, b.row)
    };
}
export const InRect = (r, col, row) => col >= r.c0 && col <= r.c1 && row >= r.r0 && row <= r.r1;

export function RegionOf(cells, r) {
    let out = "";
    for (let row = r.r0; row <= r.r1; ++row)
        out += cells.slice(CellIndex(r.c0, row), CellIndex(r.c1, row) + 1);
    return { w: r.c1 - r.c0 + 1, h: r.r1 - r.r0 + 1, cells: out };
}

// The region put with its top left at (col, row), cut at the map's edge; its start, if any,
// left out (a level has one). { cells, startLeftOut }.
export function Pasted(cells, region, col, row) {
    const out = cells.split("");
    let startLeftOut = false;
    for (let y = 0; y < region.h; ++y)
        for (let x = 0; x < region.w; ++x) {
            const c = col + x, r = row + y;
            if (c < 1 || c > Columns || r < 1 || r > Rows) continue;
            let k = region.cells[y * region.w + x];
            if (k === StartChar) {
                startLeftOut = true;
                k = "0";
            }
            const i = CellIndex(c, r);
            if (out[i] !== StartChar) out[i] = k;
        }
    return { cells: out.join(""), startLeftOut };
}

// Every cell of the rectangle the kind (the start excepted).
export function Filled(cells, r, kind) {
    const out = cells.split("");
    for (let row = r.r0; row <= r.r1; ++row)
        for (let col = r.c0; col <= r.c1; ++col) {
            const i = CellIndex(col, row);
            if (out[i] !== StartChar) out[i] = kind;
        }
    return out.join("");
}

// The rectangle's edge cells the kind (the start excepted).
export function Outlined(cells, r, kind) {
    const out = cells.split("");
    for (let row = r.r0; row <= r.r1; ++row)
        for (let col = r.c0; col <= r.c1; ++col) {
            if (row !== r.r0 && row !== r.r1 && col !== r.c0 && col !== r.c1) continue;
            const i = CellIndex(col, row);
            if (out[i] !== StartChar) out[i] = kind;
        }
    return out.join("");
}

// The cells joined to (col, row) side by side that hold its character become the kind; the
// start stays. Nothing changes when the cell is the start or holds the kind already.
export function FloodFilled(cells, col, row, kind) {
    const from = cells[CellIndex(col, row)];
    if (from === StartChar || from === kind) return cells;
    const out = cells.split("");
    const todo = [CellIndex(col, row)];
    out[todo[0]] = kind;
    while (todo.length) {
        const i = todo.pop(), c = (i % Columns) + 1, r = Math.floor(i / Columns) + 1;
        for (const [dc, dr] of [[1, 0], [-1, 0], [0, 1], [0, -1]]) {
            const nc = c + dc, nr = r + dr;
            if (nc < 1 || nc > Columns || nr < 1 || nr > Rows) continue;
            const j = CellIndex(nc, nr);
            if (out[j] === from) {
                out[j] = kind;
                todo.push(j);
            }
        }
    }
    return out.join("");
}

// The rectangle's cells moved by (dc, dr), the cells they leave Empty; the part moved past the
// map's edge is lost. The start moves with them: { cells } or, when it would leave the first
// page (or the map), { why }.
export function Moved(cells, r, dc, dr) {
    const region = RegionOf(cells, r);
    const out = cells.split("");
    let start = null;
    for (let row = r.r0; row <= r.r1; ++row)
        for (let col = r.c0; col <= r.c1; ++col) {
            const i = CellIndex(col, row);
            if (out[i] === StartChar) start = { col: col + dc, row: row + dr };
            out[i] = "0";
        }
    if (start && !(start.col >= 1 && start.row >= 1 && InFirstPage(start.col, start.row)))
        return {
            why:
                "the start would leave the first page (columns 1..16, rows 1..10), where the game opens every level"
        };
    for (let y = 0; y < region.h; ++y)
        for (let x = 0; x < region.w; ++x) {
            const c = r.c0 + x + dc, rr = r.r0 + y + dr;
            if (c < 1 || c > Columns || rr < 1 || rr > Rows) continue;
            const i = CellIndex(c, rr), k = region.cells[y * region.w + x];
            // The start outside the region stays where it is, under whatever comes.
            if (out[i] === StartChar) continue;
            out[i] = k;
        }
    return { cells: out.join("") };
}
