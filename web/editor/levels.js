// Levels as the editor holds them, with no page around them: the map's measures, byte strings,
// names, and the changes to a level's cells. A level is { id, name, cells, borrowed }: name a
// byte string, cells 2400 characters row by row, borrowed "0"/"1" for each cell ("" when no cell
// is) where the file's row ended before it. Levels are never changed in place.

export const Columns = 60, Rows = 40, PageColumns = 16, PageRows = 10;
export const MaxZombies = 16;
export const StartChar = "2";
export const MaxFileBytes = 16 << 20; // as the C++ reader refuses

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
    return "The file is " + bytes.toLocaleString("en") + " bytes (" + mb(bytes) + "), more than the " +
           MaxFileBytes.toLocaleString("en") + " bytes (" + mb(MaxFileBytes) + ") a level file may have " +
           "(a thousand levels are about 2.5 MB), so it was not opened.";
}
