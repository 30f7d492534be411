// The level editor page: the levels list, the map, painting, undo, the live checks, the solver
// in a worker, the play-test, and the work kept in the browser's storage as it is made.
"use strict";

const Columns = 60, Rows = 40, PageColumns = 16, PageRows = 10;
const Cell = 20, Gutter = 2;
const StoreKey = "lairs-editor-work";
const MaxFileBytes = 16 << 20; // as the C++ reader refuses
const MaxZombies = 16;
// From the game's table of cell kinds: each level character's tile (0 draws nothing, the page
// stays black) and name, in the order of the characters.
let PagePicture = {};
let Kinds = [];
let StartChar = "2";
const $ = (id) => document.getElementById(id);
const map = $("map"), ctx = map.getContext("2d");

let core = null;        // the C++ on the page
let tiles = [];         // canvases of tiles 1..6
let palette = [];
// The work: levels are never changed in place, so that undo can keep whole states cheaply.
// A level: { name: byte string, cells: 2400 characters row by row, borrowed: "0"/"1" × 2400 or "" }.
let levels = [];
let current = 0;
const undoStack = [], redoStack = [];
let savedText = null;   // the packed levels as last opened or saved: unsaved work differs
let fileName = "levels.txt";
let kind = "1";
let rectMode = false;
let checks = null;      // the last report of the checks alone
let opened = null;      // { packed, checks }: the file as opened, checked as it stood on disk
let results = [];       // per level: { key, level report } of the last solve
let path = null;        // { level, steps, at } when a path is shown
let pathShown = true;
let highlight = null;   // { cols: [a, b], rows: [a, b], until }
let stats = { checkMs: [], paintMs: [], changeMs: [] };

// ---------------------------------------------------------------------------------------------
// Names: byte strings in the file, shown as UTF-8 where they are.

function ShowName(bytes) {
    try { return decodeURIComponent(escape(bytes)); } catch (e) { return bytes; }
}
function NameBytes(text) { return unescape(encodeURIComponent(text)); }

// ---------------------------------------------------------------------------------------------
// Cells.

const At = (level, col, row) => level.cells[(row - 1) * Columns + (col - 1)];
const Writes = (c) => c in PagePicture;
function CellX(col) { return (col - 1) * Cell + Math.floor((col - 1) / PageColumns) * Gutter; }
function CellY(row) { return (row - 1) * Cell + Math.floor((row - 1) / PageRows) * Gutter; }
function CellAtPixel(x, y) {
    const pageW = PageColumns * Cell + Gutter, pageH = PageRows * Cell + Gutter;
    const px = Math.floor(x / pageW), py = Math.floor(y / pageH);
    const col = px * PageColumns + Math.min(PageColumns - 1, Math.floor((x - px * pageW) / Cell)) + 1;
    const row = py * PageRows + Math.min(PageRows - 1, Math.floor((y - py * pageH) / Cell)) + 1;
    return { col: Math.max(1, Math.min(Columns, col)), row: Math.max(1, Math.min(Rows, row)) };
}
function InFirstPage(col, row) { return col <= PageColumns && row <= PageRows; }

function BlankLevel(name) {
    let cells = "";
    for (let row = 1; row <= Rows; ++row)
        for (let col = 1; col <= Columns; ++col) {
            const edge = row === 1 || row === Rows || col === 1 || col === Columns;
            cells += edge ? "1" : row === 3 && col === 3 ? StartChar : "0";
        }
    return { name, cells, borrowed: "" };
}

// ---------------------------------------------------------------------------------------------
// Changes, undo and the work kept.

function Packed() { return PackLevels(levels); }

// This tab's mark on the work it keeps, so that another tab's changes can be told.
const TabId = Math.random().toString(36).slice(2);

function Keep() {
    const work = { levels: levels.map((l) => ({ name: l.name, cells: l.cells, borrowed: l.borrowed })),
                   current, savedText, fileName, tab: TabId, pictures, savedPictures };
    try {
        localStorage.setItem(StoreKey, JSON.stringify(work));
        return true;
    } catch (e) {
        Say("The browser would not keep this work (" + e.name + "): save it to a file.", true);
        return false;
    }
}

// Every change to the work passes here: the state before goes on the undo stack.
function Change(newLevels, newCurrent, what) {
    undoStack.push({ levels, current, pictures, what });
    redoStack.length = 0;
    levels = newLevels;
    current = Math.max(0, Math.min(newCurrent, levels.length - 1));
    AfterChange();
}

// A change to a picture file: undone like the levels' changes.
function ChangePictures(name, digits, what) {
    undoStack.push({ levels, current, pictures, what });
    redoStack.length = 0;
    pictures = { ...pictures, [name]: digits };
    AfterPictures(name);
    AfterChange();
}

function AfterChange() {
    const t0 = performance.now();
    path = null;
    Keep();
    Recheck();
    Render();
    stats.changeMs.push(performance.now() - t0); // kept, checked and drawn again
}

function Undo() {
    if (!undoStack.length) return;
    const s = undoStack.pop();
    redoStack.push({ levels, current, pictures, what: s.what });
    Restored(s);
    Say("Undone: " + s.what + ".");
    AfterChange();
}

function Redo() {
    if (!redoStack.length) return;
    const s = redoStack.pop();
    undoStack.push({ levels, current, pictures, what: s.what });
    Restored(s);
    Say("Redone: " + s.what + ".");
    AfterChange();
}

function Restored(s) {
    levels = s.levels;
    current = s.current;
    for (const name of PictureNames)
        if (s.pictures[name] !== pictures[name]) {
            pictures = { ...pictures, [name]: s.pictures[name] };
            AfterPictures(name);
        }
    pictures = s.pictures;
}

function WithLevel(index, level) {
    const copy = levels.slice();
    copy[index] = level;
    return copy;
}

function Say(text, bad = false) {
    const s = $("status");
    s.textContent = text;
    s.className = bad ? "bad" : "";
}

// ---------------------------------------------------------------------------------------------
// Checks: the checker's reader and findings over the whole file after every change.

function Recheck() {
    const t0 = performance.now();
    checks = core.check(levels);
    const ms = performance.now() - t0;
    stats.checkMs.push(ms);
    // Until the first change, the file as it stands on disk: short rows, stray line ends and
    // the like, which the levels the editor holds (and saves) no longer have.
    const asOpened = opened && opened.packed === Packed();
    if (asOpened) checks = opened.checks;
    $("check-time").textContent = (asOpened ? "the file " + fileName + " as opened; " : "") +
        "checked in " + ms.toFixed(1) + " ms";
}

function LevelReport(i) { return checks && checks.levels ? checks.levels[i] : null; }

function SolutionKey(i) {
    // A solution holds while this level and the ones before it stay as they were.
    return PackLevels(levels.slice(0, i + 1));
}

function ResultOf(i) {
    const r = results[i];
    return r && r.key === SolutionKey(i) ? r.report : null;
}

function ResultWords(r) {
    switch (r.result) {
    case "solved":
        return "solved in " + r.moves + (r.moves === 1 ? " move" : " moves") + " (" +
               r.frames.length + (r.frames.length === 1 ? " frame" : " frames") + ")" +
               (r.fewest ? "" : ", maybe not the fewest (the search stopped at its bound)");
    case "unsolved": return "unsolved: " + r.why;
    case "unsolvable": return "unsolvable: " + r.why;
    default: return "not solved yet";
    }
}

// ---------------------------------------------------------------------------------------------
// Drawing.

function MakeTiles(t) {
    palette = t.palette;
    StartChar = t.start;
    for (const k of t.kinds) PagePicture[k.char] = k.picture;
    const named = t.kinds.map((k) => ({ key: k.char, name: k.name[0].toUpperCase() + k.name.slice(1) }));
    named.push({ key: StartChar, name: "Start" });
    Kinds = named.sort((a, b) => (a.key < b.key ? -1 : 1));
    tiles = [null];
    for (const digits of t.tiles) {
        const c = document.createElement("canvas");
        c.width = c.height = Cell;
        const g = c.getContext("2d");
        const img = g.createImageData(Cell, Cell);
        for (let k = 0; k < 400; ++k) {
            const rgb = parseInt(palette[digits.charCodeAt(k) - 48].slice(1), 16);
            img.data[4 * k] = rgb >> 16;
            img.data[4 * k + 1] = (rgb >> 8) & 255;
            img.data[4 * k + 2] = rgb & 255;
            img.data[4 * k + 3] = 255;
        }
        g.putImageData(img, 0, 0);
        tiles.push(c);
    }
}

let hatch = null;
function Hatch() {
    if (hatch) return hatch;
    const c = document.createElement("canvas");
    c.width = c.height = 8;
    const g = c.getContext("2d");
    g.fillStyle = "rgba(48,48,48,.6)";
    g.fillRect(0, 0, 8, 8);
    g.strokeStyle = "#ff55ff";
    g.beginPath();
    g.moveTo(0, 8); g.lineTo(8, 0);
    g.stroke();
    hatch = ctx.createPattern(c, "repeat");
    return hatch;
}

function DrawCell(level, col, row, c) {
    const x = CellX(col), y = CellY(row);
    ctx.fillStyle = "#000";
    ctx.fillRect(x, y, Cell, Cell);
    const borrowed = level.borrowed && level.borrowed[(row - 1) * Columns + col - 1] === "1";
    if (c === StartChar) {
        ctx.fillStyle = "#ffffff";
        ctx.fillRect(x + 3, y + 3, Cell - 6, Cell - 6);
        ctx.fillStyle = "#0000aa";
        ctx.font = "bold 12px sans-serif";
        ctx.textAlign = "center";
        ctx.textBaseline = "middle";
        ctx.fillText("S", x + Cell / 2, y + Cell / 2 + 1);
    } else if (Writes(c)) {
        const t = PagePicture[c];
        if (t) ctx.drawImage(tiles[t], x, y);
        else {
            ctx.fillStyle = "#1a1a1a";
            ctx.fillRect(x, y, 1, 1);
        }
    } else {
        // Unwritten: what the levels before leave there, under a hatch.
        const rep = LevelReport(current);
        const kept = rep && rep.kept ? rep.kept[(row - 1) * Columns + col - 1] : "0";
        const t = PagePicture[kept];
        if (t) ctx.drawImage(tiles[t], x, y);
        ctx.fillStyle = Hatch();
        ctx.fillRect(x, y, Cell, Cell);
    }
    if (borrowed) {
        ctx.strokeStyle = "#ffbb55";
        ctx.setLineDash([2, 2]);
        ctx.strokeRect(x + 0.5, y + 0.5, Cell - 1, Cell - 1);
        ctx.setLineDash([]);
    }
}

function DrawLairNumbers(level) {
    let n = 0;
    ctx.font = "bold 10px sans-serif";
    ctx.textAlign = "center";
    ctx.textBaseline = "middle";
    for (let row = 1; row <= Rows; ++row)
        for (let col = 1; col <= Columns; ++col) {
            if (At(level, col, row) !== "3") continue;
            ++n;
            const x = CellX(col) + Cell / 2, y = CellY(row) + Cell / 2;
            ctx.fillStyle = "rgba(0,0,0,.6)";
            ctx.fillRect(x - 8, y - 6, 16, 12);
            ctx.fillStyle = n > MaxZombies ? "#ff5555" : "#ffff55";
            ctx.fillText(String(n), x, y + 1);
            if (n > MaxZombies) { // no zombie lives here
                ctx.strokeStyle = "#ff5555";
                ctx.beginPath();
                ctx.moveTo(x - 9, y - 9); ctx.lineTo(x + 9, y + 9);
                ctx.moveTo(x + 9, y - 9); ctx.lineTo(x - 9, y + 9);
                ctx.stroke();
            }
        }
}

function DrawPages() {
    ctx.fillStyle = "#888888";
    for (let p = 1; p < 4; ++p) {
        ctx.fillRect(p * (PageColumns * Cell + Gutter) - Gutter, 0, Gutter, map.height);
        ctx.fillRect(0, p * (PageRows * Cell + Gutter) - Gutter, map.width, Gutter);
    }
    // The first page, shown when the level begins.
    ctx.strokeStyle = "#ffff55";
    ctx.lineWidth = 2;
    ctx.strokeRect(1, 1, PageColumns * Cell - 2, PageRows * Cell - 2);
    ctx.lineWidth = 1;
}

// The cells with the path's pushes played up to its step.
function ShownLevel() {
    const level = levels[current];
    if (!path || path.level !== current || path.at === 0) return level;
    const cells = level.cells.split("");
    let start = cells.indexOf(StartChar);
    for (let k = 0; k < path.at; ++k) {
        const s = path.steps[k];
        if (s[3]) {
            cells[(s[4] - 1) * Columns + s[3] - 1] = "0";
            cells[(s[6] - 1) * Columns + s[5] - 1] = "5";
        }
    }
    if (start >= 0) cells[start] = "0";
    return { name: level.name, cells: cells.join(""), borrowed: level.borrowed };
}

function DrawPath() {
    if (!path || path.level !== current || !pathShown) return;
    const steps = path.steps;
    const centre = (col, row) => [CellX(col) + Cell / 2, CellY(row) + Cell / 2];
    ctx.strokeStyle = "rgba(85,255,85,.85)";
    ctx.lineWidth = 2;
    ctx.beginPath();
    let [x, y] = centre(path.startCol, path.startRow);
    ctx.moveTo(x, y);
    for (const s of steps) {
        [x, y] = centre(s[0], s[1]);
        ctx.lineTo(x, y);
    }
    ctx.stroke();
    ctx.lineWidth = 1;
    for (const s of steps)
        if (s[2]) { // a page flip
            [x, y] = centre(s[0], s[1]);
            ctx.fillStyle = "#55ffff";
            ctx.beginPath();
            ctx.arc(x, y, 4, 0, 7);
            ctx.fill();
        }
    // The player where the step puts him.
    const at = path.at ? steps[path.at - 1] : [path.startCol, path.startRow];
    [x, y] = centre(at[0], at[1]);
    ctx.fillStyle = "#ffffff";
    ctx.strokeStyle = "#000";
    ctx.beginPath();
    ctx.arc(x, y, 7, 0, 7);
    ctx.fill();
    ctx.stroke();
}

function DrawHighlight() {
    if (!highlight) return;
    const [c0, c1] = highlight.cols, [r0, r1] = highlight.rows;
    ctx.strokeStyle = "#ff55ff";
    ctx.lineWidth = 3;
    const x0 = CellX(c0), y0 = CellY(r0);
    ctx.strokeRect(x0 - 2, y0 - 2, CellX(c1) + Cell - x0 + 4, CellY(r1) + Cell - y0 + 4);
    ctx.lineWidth = 1;
}

function DrawMap() {
    const level = ShownLevel();
    ctx.fillStyle = "#000";
    ctx.fillRect(0, 0, map.width, map.height);
    DrawPages();
    for (let row = 1; row <= Rows; ++row)
        for (let col = 1; col <= Columns; ++col) DrawCell(level, col, row, At(level, col, row));
    DrawPages();
    DrawLairNumbers(level);
    DrawPath();
    DrawHighlight();
    if (rect) DrawRect();
}

// ---------------------------------------------------------------------------------------------
// The panels.

function RenderLevels() {
    const list = $("levels");
    list.textContent = "";
    levels.forEach((level, i) => {
        const li = document.createElement("li");
        li.className = i === current ? "current" : "";
        li.dataset.index = i;
        const name = document.createElement("span");
        name.className = "name";
        name.textContent = ShowName(level.name) || "(no name)";
        li.append(name);
        const counts = document.createElement("span");
        counts.className = "counts";
        const rep = LevelReport(i);
        if (rep) {
            const errors = rep.findings.filter((f) => f.error).length;
            const warnings = rep.findings.length - errors;
            const e = document.createElement("span");
            e.className = errors ? "errors" : "";
            e.textContent = errors + (errors === 1 ? " error" : " errors");
            const w = document.createElement("span");
            w.className = warnings ? "warnings" : "";
            w.textContent = ", " + warnings + (warnings === 1 ? " warning" : " warnings");
            counts.append(e, w);
        }
        const r = ResultOf(i);
        if (r) {
            const s = document.createElement("span");
            s.className = r.result === "solved" ? "solved" : "errors";
            s.textContent = r.result === "solved" ? "; " + r.moves + " moves" : "; " + r.result;
            counts.append(s);
        }
        li.append(counts);
        li.addEventListener("click", () => Select(i));
        list.append(li);
    });
    const cur = list.children[current];
    if (cur) cur.scrollIntoView({ block: "nearest" });
}

function RenderFindings() {
    const list = $("findings");
    list.textContent = "";
    const rep = LevelReport(current);
    const all = (rep ? rep.findings : []).concat(checks ? checks.file : []);
    const r = ResultOf(current);
    if (r && r.solveFindings) all.push(...r.solveFindings);
    if (!all.length) {
        const li = document.createElement("li");
        li.textContent = "Nothing to report.";
        list.append(li);
    }
    const fileFindings = new Set(checks ? checks.file : []);
    for (const f of all) {
        const li = document.createElement("li");
        li.className = (f.error ? "error" : "warning") + (fileFindings.has(f) ? " file" : " level") +
                       (f.row || f.col ? " at" : "");
        li.textContent = f.words;
        if (f.row || f.col)
            li.addEventListener("click", () => ShowFinding(f));
        list.append(li);
    }
}

function ShowFinding(f) {
    const rows = f.row ? [f.row, Math.min(Rows, f.rowTo || f.row)] : [1, Rows];
    const cols = f.col ? [Math.min(Columns, f.col), Math.min(Columns, f.colTo || f.col)] : [1, Columns];
    highlight = { rows, cols };
    DrawMap();
    map.scrollIntoView({ block: "nearest", inline: "nearest" });
    clearTimeout(ShowFinding.timer);
    ShowFinding.timer = setTimeout(() => { highlight = null; DrawMap(); }, 2500);
}

function RenderSolver() {
    const r = ResultOf(current);
    const stepper = $("stepper");
    if (!r) {
        $("solution").textContent = results[current] ? "Not solved since the last change." : "Not solved yet.";
        stepper.hidden = true;
        return;
    }
    $("solution").textContent = ResultWords(r);
    stepper.hidden = !(r.result === "solved" && r.path);
    if (!stepper.hidden) {
        if (!path || path.level !== current)
            path = { level: current, steps: r.path, at: 0, startCol: r.start[0], startRow: r.start[1] };
        const range = $("step");
        range.max = path.steps.length;
        range.value = path.at;
        const s = path.at ? path.steps[path.at - 1] : null;
        const key = s ? r.frames[path.at - 1] : "";
        $("step-text").textContent = "frame " + path.at + " of " + path.steps.length +
            (s ? ": key " + (key === "+" ? "none (the page flip's key plays again)" : key) +
                 (s[2] ? ", page flip" : "") + (s[3] ? ", pushes a block" : "") : "");
    }
}

function Render() {
    RenderPictures();
    RenderLevels();
    RenderSolver();
    RenderFindings();
    DrawMap();
    $("undo").disabled = !undoStack.length;
    $("redo").disabled = !redoStack.length;
    $("delete").disabled = levels.length <= 1;
    $("up").disabled = current === 0;
    $("down").disabled = current === levels.length - 1;
    document.title = (Packed() === savedText ? "" : "* ") + "Lairs level editor";
}

function Select(i) {
    current = i;
    path = null;
    Keep();
    Render();
}

// ---------------------------------------------------------------------------------------------
// Painting.

let stroke = null; // { cells: array, changed, what }
let rect = null;   // { from: {col,row}, to }

function PaintAt(col, row) {
    const i = (row - 1) * Columns + col - 1;
    const level = levels[current];
    if (kind === StartChar) {
        if (!InFirstPage(col, row)) {
            Say("The start must lie in the first page (columns 1..16, rows 1..10): the game opens " +
                "every level on that page. Column " + col + ", row " + row + " is outside it.", true);
            return;
        }
        for (let k = 0; k < stroke.cells.length; ++k)
            if (stroke.cells[k] === StartChar && k !== i) {
                stroke.cells[k] = "0";
                DrawCell(level, k % Columns + 1, Math.floor(k / Columns) + 1, "0");
                stroke.changed = true;
            }
    }
    // The start is moved with the start, never painted over.
    if (stroke.cells[i] === kind || (stroke.cells[i] === StartChar && kind !== StartChar)) return;
    stroke.cells[i] = kind;
    stroke.changed = true;
    DrawCell(level, col, row, kind);
}

function PaintLine(a, b) {
    // Every cell between two mouse positions, so that a fast stroke leaves no gaps.
    let { col: x0, row: y0 } = a;
    const { col: x1, row: y1 } = b;
    const dx = Math.abs(x1 - x0), dy = -Math.abs(y1 - y0);
    const sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    let err = dx + dy;
    for (;;) {
        PaintAt(x0, y0);
        if (x0 === x1 && y0 === y1) break;
        const e2 = 2 * err;
        if (e2 >= dy) { err += dy; x0 += sx; }
        if (e2 <= dx) { err += dx; y0 += sy; }
    }
}

function EventCell(e) {
    const box = map.getBoundingClientRect();
    return CellAtPixel((e.clientX - box.left) * map.width / box.width,
                       (e.clientY - box.top) * map.height / box.height);
}

function DrawRect() {
    const c0 = Math.min(rect.from.col, rect.to.col), c1 = Math.max(rect.from.col, rect.to.col);
    const r0 = Math.min(rect.from.row, rect.to.row), r1 = Math.max(rect.from.row, rect.to.row);
    ctx.strokeStyle = "#55ffff";
    ctx.setLineDash([4, 3]);
    ctx.lineWidth = 2;
    ctx.strokeRect(CellX(c0), CellY(r0), CellX(c1) + Cell - CellX(c0), CellY(r1) + Cell - CellY(r0));
    ctx.setLineDash([]);
    ctx.lineWidth = 1;
}

map.addEventListener("pointerdown", (e) => {
    if (e.button !== 0) return;
    e.preventDefault();
    const at = EventCell(e);
    if (rectMode || e.shiftKey) {
        rect = { from: at, to: at };
        DrawMap();
        return;
    }
    path = null;
    stroke = { cells: levels[current].cells.split(""), changed: false, last: at };
    const t0 = performance.now();
    PaintAt(at.col, at.row);
    stats.paintMs.push(performance.now() - t0);
});

map.addEventListener("pointermove", (e) => {
    const at = EventCell(e);
    const c = At(levels[current], at.col, at.row);
    const k = Kinds.find((x) => x.key === c);
    const level = levels[current];
    const borrowed = level.borrowed && level.borrowed[(at.row - 1) * Columns + at.col - 1] === "1";
    $("cell-at").textContent = "column " + at.col + ", row " + at.row + ": " +
        (k ? k.name : "unwritten (the cell stays as the levels before leave it" + KeptName(at) + ")") +
        (borrowed ? "; the file's row ends before this cell" : "") +
        (InFirstPage(at.col, at.row) ? "; first page" : "");
});
function KeptName(at) {
    const rep = LevelReport(current);
    const c = rep && rep.kept ? rep.kept[(at.row - 1) * Columns + at.col - 1] : "";
    const k = Kinds.find((x) => x.key === c);
    return k ? ": " + k.name : "";
}
map.addEventListener("pointerleave", () => { $("cell-at").textContent = ""; });

window.addEventListener("pointermove", (e) => {
    if (rect) {
        rect.to = EventCell(e);
        DrawMap();
        return;
    }
    if (!stroke) return;
    const t0 = performance.now();
    const at = EventCell(e);
    PaintLine(stroke.last, at);
    stroke.last = at;
    stats.paintMs.push(performance.now() - t0);
});

// A stroke ends when the button or the finger is lifted (or the browser takes the touch).
for (const type of ["pointerup", "pointercancel"]) window.addEventListener(type, EndStroke);
function EndStroke() {
    if (rect) {
        const r = rect;
        rect = null;
        FillRect(r.from, r.to);
        return;
    }
    if (!stroke) return;
    const s = stroke;
    stroke = null;
    if (!s.changed) { DrawMap(); return; }
    const level = levels[current];
    const name = Kinds.find((k) => k.key === kind).name;
    Change(WithLevel(current, { name: level.name, cells: s.cells.join(""), borrowed: ClearBorrowed(level, s.cells) }),
           current, "painting " + name);
}

// Cells painted are written by the level itself from now on.
function ClearBorrowed(level, cells) {
    if (!level.borrowed) return "";
    const b = level.borrowed.split("");
    let any = false;
    for (let k = 0; k < b.length; ++k) {
        if (cells[k] !== level.cells[k]) b[k] = "0";
        any = any || b[k] === "1";
    }
    return any ? b.join("") : "";
}

function FillRect(a, b) {
    const c0 = Math.min(a.col, b.col), c1 = Math.max(a.col, b.col);
    const r0 = Math.min(a.row, b.row), r1 = Math.max(a.row, b.row);
    if (kind === StartChar && (c0 !== c1 || r0 !== r1)) {
        Say("A level has one start: place it with a click, not a rectangle.", true);
        DrawMap();
        return;
    }
    stroke = { cells: levels[current].cells.split(""), changed: false };
    for (let row = r0; row <= r1; ++row)
        for (let col = c0; col <= c1; ++col) PaintAt(col, row);
    const s = stroke;
    stroke = null;
    if (!s.changed) { DrawMap(); return; }
    const level = levels[current];
    Change(WithLevel(current, { name: level.name, cells: s.cells.join(""), borrowed: ClearBorrowed(level, s.cells) }),
           current, "filling " + (c1 - c0 + 1) + " × " + (r1 - r0 + 1) + " cells");
}

function FillUnwritten() {
    const level = levels[current];
    const fill = kind === StartChar ? "0" : kind;
    const cells = level.cells.split("").map((c) => (Writes(c) || c === StartChar ? c : fill));
    const b = level.borrowed ? level.borrowed.split("") : [];
    let n = 0;
    for (let k = 0; k < cells.length; ++k) {
        if (cells[k] !== level.cells[k]) ++n;
        if (b.length && b[k] === "1") { b[k] = "0"; ++n; }
    }
    if (!n) { Say("This level writes every cell itself."); return; }
    Change(WithLevel(current, { name: level.name, cells: cells.join(""), borrowed: "" }), current,
           "filling the unwritten cells");
}

function BuildPalette() {
    const p = $("palette");
    for (const k of Kinds) {
        const b = document.createElement("button");
        b.id = "kind-" + k.key;
        b.title = k.name + " (key " + k.key + ")";
        const c = document.createElement("canvas");
        c.width = c.height = Cell;
        const g = c.getContext("2d");
        g.fillStyle = "#000";
        g.fillRect(0, 0, Cell, Cell);
        const t = PagePicture[k.key];
        if (k.key === StartChar) {
            g.fillStyle = "#fff"; g.fillRect(3, 3, 14, 14);
        } else if (t) g.drawImage(tiles[t], 0, 0);
        b.append(c, k.key + " " + k.name);
        b.addEventListener("click", () => SetKind(k.key));
        p.append(b);
    }
    const r = document.createElement("button");
    r.id = "rect";
    r.textContent = "Rectangle (R)";
    r.title = "Drag to fill a rectangle (or hold Shift while dragging)";
    r.addEventListener("click", () => { rectMode = !rectMode; SetKind(kind); });
    const u = document.createElement("button");
    u.id = "fill-unwritten";
    u.textContent = "Fill unwritten cells";
    u.title = "Write the chosen kind (Empty for the start) into every cell this level leaves unwritten";
    u.addEventListener("click", FillUnwritten);
    p.append(r, u);
    SetKind(kind);
}

function SetKind(k) {
    kind = k;
    for (const b of $("palette").querySelectorAll("button[id^=kind-]"))
        b.classList.toggle("on", b.id === "kind-" + k);
    $("rect").classList.toggle("on", rectMode);
}

// ---------------------------------------------------------------------------------------------
// Level operations.

async function Rename() {
    const level = levels[current];
    const text = await Ask("The name of level " + (current + 1) + ":", ["Rename", "Cancel"], ShowName(level.name));
    if (!text || text.button !== "Rename") return;
    const name = text.value;
    if (/[\x00-\x1f]/.test(name)) { Say("A name cannot hold control characters such as line ends.", true); return; }
    if (name === "End.") { Say("\"End.\" ends the levels for the game: a level cannot be called so.", true); return; }
    if (NameBytes(name) === level.name) return;
    Change(WithLevel(current, { ...level, name: NameBytes(name) }), current, "renaming level " + (current + 1));
}

function Move(delta) {
    const j = current + delta;
    if (j < 0 || j >= levels.length) return;
    const copy = levels.slice();
    [copy[current], copy[j]] = [copy[j], copy[current]];
    Change(copy, j, "moving level " + (current + 1) + (delta < 0 ? " up" : " down"));
}

$("add").addEventListener("click", () => {
    const copy = levels.slice();
    copy.splice(current + 1, 0, BlankLevel("New level"));
    Change(copy, current + 1, "adding a level");
});
$("duplicate").addEventListener("click", () => {
    const copy = levels.slice();
    copy.splice(current + 1, 0, { ...levels[current] });
    Change(copy, current + 1, "duplicating level " + (current + 1));
});
$("delete").addEventListener("click", () => {
    if (levels.length <= 1) return;
    const copy = levels.slice();
    copy.splice(current, 1);
    Change(copy, Math.min(current, copy.length - 1), "deleting level " + (current + 1));
});
$("rename").addEventListener("click", Rename);
$("up").addEventListener("click", () => Move(-1));
$("down").addEventListener("click", () => Move(1));
$("undo").addEventListener("click", Undo);
$("redo").addEventListener("click", Redo);

// ---------------------------------------------------------------------------------------------
// The dialog: a question with buttons, and an optional line of text.

function Ask(text, buttons, input) {
    return new Promise((resolve) => {
        $("dialog-text").textContent = text;
        const field = $("dialog-input");
        field.hidden = input === undefined;
        field.value = input || "";
        const row = $("dialog-buttons");
        row.textContent = "";
        const done = (button) => {
            $("dialog").hidden = true;
            resolve({ button, value: field.value });
        };
        for (const label of buttons) {
            const b = document.createElement("button");
            b.textContent = label;
            b.addEventListener("click", () => done(label));
            row.append(b);
        }
        field.onkeydown = (e) => { if (e.key === "Enter") done(buttons[0]); if (e.key === "Escape") done(null); };
        $("dialog").hidden = false;
        if (!field.hidden) { field.focus(); field.select(); } else row.firstChild.focus();
    });
}

// ---------------------------------------------------------------------------------------------
// Files.

async function OpenBytes(bytes, name) {
    const read = core.open(bytes);
    if (!read.ok) {
        Say("Could not open " + name + ". " + read.why + " Your levels are as they were.", true);
        return false;
    }
    if (Packed() !== savedText) {
        const a = await Ask("Your levels have changes that are not saved to a file. Open " + name +
                            " in their place? (Undo brings them back.)", ["Open", "Keep my levels"]);
        if (!a || a.button !== "Open") { Say("Not opened: your levels are as they were."); return false; }
    }
    const newLevels = read.levels.map((l) => ({
        name: l.name, cells: l.cells, borrowed: l.borrowed.includes("1") ? l.borrowed : "" }));
    fileName = name;
    results = [];
    opened = { packed: PackLevels(newLevels), checks: core.checkFile(bytes) };
    Change(newLevels, 0, "opening " + name);
    savedText = Packed();
    Keep();
    Render();
    Say("Opened " + name + ": " + newLevels.length + (newLevels.length === 1 ? " level." : " levels."));
    return true;
}

async function OpenFile(file) {
    if (PictureNames.includes(file.name) && file.size <= MaxFileBytes)
        return OpenPictureBytes(new Uint8Array(await file.arrayBuffer()), file.name);
    if (file.size > MaxFileBytes) {
        Say("Could not open " + file.name + ". The file is " + (file.size / (1 << 20)).toFixed(1) +
            " MB, far more than any level file (16.0 MB at most), so it was not opened. Your levels are as they were.", true);
        return false;
    }
    const bytes = new Uint8Array(await file.arrayBuffer());
    return OpenBytes(bytes, file.name);
}

function Download(bytes, name) {
    const url = URL.createObjectURL(new Blob([bytes], { type: "text/plain" }));
    const a = document.createElement("a");
    a.href = url;
    a.download = name;
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
}

function Save() {
    if (view === "pictures") return SavePictureFile();
    const saved = core.save(levels);
    if (!saved.bytes) { Say("Not saved. " + saved.why, true); return null; }
    Download(saved.bytes, fileName);
    savedText = Packed();
    Keep();
    Render();
    Say("Saved " + fileName + " (" + saved.bytes.length + " bytes).");
    return saved.bytes;
}

$("open").addEventListener("click", () => $("file").click());
$("file").addEventListener("change", async (e) => {
    const f = e.target.files[0];
    e.target.value = "";
    if (f) await OpenFile(f);
});
$("save").addEventListener("click", Save);
document.addEventListener("dragover", (e) => { e.preventDefault(); $("drop-hint").hidden = false; });
document.addEventListener("dragleave", (e) => { if (!e.relatedTarget) $("drop-hint").hidden = true; });
document.addEventListener("drop", async (e) => {
    e.preventDefault();
    $("drop-hint").hidden = true;
    const f = e.dataTransfer.files[0];
    if (f) await OpenFile(f);
});

// ---------------------------------------------------------------------------------------------
// The solver, in a worker so that the page never waits for it.

let worker = null, job = 0, solving = null;

function StartWorker() {
    worker = new Worker("editor_worker.js");
    worker.onmessage = (e) => Solved(e.data);
}

function Solve(which) {
    if (solving) return;
    if (!worker) StartWorker();
    solving = { id: ++job, which, levels: levels.slice(), t0: performance.now() };
    // The pictures as edited: the worker's folder must hold what the page's does.
    const files = PictureNames.map((name) => [name, core.savePictures(pictures[name])]);
    worker.postMessage({ id: solving.id, levels: solving.levels, solve: which, pictures: files });
    $("stop").disabled = false;
    $("solve").disabled = $("solve-all").disabled = true;
    Say(which ? "Solving level " + which + "…" : "Solving every level…");
}

function Solved(msg) {
    if (!solving || msg.id !== solving.id) return;
    const s = solving;
    solving = null;
    $("stop").disabled = true;
    $("solve").disabled = $("solve-all").disabled = false;
    const ms = performance.now() - s.t0;
    window.lastSolve = { which: s.which, ms, workerMs: msg.ms, text: msg.report.text };
    msg.report.levels.forEach((r, i) => {
        if (s.which && r.number !== s.which) return;
        if (r.result === "not tried") return;
        // Findings only the solver makes (a way longer than the countdown) come with it.
        const seen = new Set((LevelReport(i) || { findings: [] }).findings.map((f) => f.words));
        r.solveFindings = r.findings.filter((f) => !seen.has(f.words));
        results[i] = { key: PackLevels(s.levels.slice(0, i + 1)), report: r };
    });
    path = null;
    Say((s.which ? "Level " + s.which : "Every level") + " solved in " + (ms / 1000).toFixed(2) + " s.");
    Render();
}

$("solve").addEventListener("click", () => Solve(current + 1));
$("solve-all").addEventListener("click", () => Solve(0));
$("stop").addEventListener("click", () => {
    if (!solving) return;
    worker.terminate();
    worker = null;
    solving = null;
    $("stop").disabled = true;
    $("solve").disabled = $("solve-all").disabled = false;
    Say("Solver stopped.");
});

function Step(to) {
    if (!path) return;
    path.at = Math.max(0, Math.min(path.steps.length, to));
    RenderSolver();
    DrawMap();
}
$("step").addEventListener("input", (e) => Step(Number(e.target.value)));
$("step-first").addEventListener("click", () => Step(0));
$("step-back").addEventListener("click", () => Step(path.at - 1));
$("step-next").addEventListener("click", () => Step(path.at + 1));
$("step-last").addEventListener("click", () => Step(path.steps.length));
$("path-hide").addEventListener("click", () => {
    pathShown = !pathShown;
    $("path-hide").textContent = pathShown ? "Hide path" : "Show path";
    DrawMap();
});

// ---------------------------------------------------------------------------------------------
// The play-test: the real game in a frame, on this level alone (the level is then the first of
// the run, so cells it leaves unwritten are Empty). The clock runs fast until the level's intro
// waits for a key (the 200 s pause passes at once), then in real time; the game's own rules
// and frames are never touched.

const Fast = 1000;
let playtest = null; // { bytes, timer, phase }

window.EditorPlaytestFile = () => playtest.bytes;

function StartPlaytest() {
    const level = levels[current];
    const saved = core.save([level]);
    if (!saved.bytes) { Say("No play-test: " + saved.why, true); return; }
    StopPlaytest();
    playtest = { bytes: saved.bytes, phase: "title" };
    const frame = $("playtest-frame");
    const unwritten = level.cells.split("").some((c) => !Writes(c) && c !== StartChar);
    $("playtest-title").textContent = "Play-test of level " + (current + 1) + " \u201c" +
        ShowName(level.name) + "\u201d" + (unwritten ? " (its unwritten cells are Empty here)" : "") + ": ";
    $("playtest-state").textContent = "starting…";
    $("playtest-panel").hidden = false;
    frame.src = "playtest.html?speed=" + Fast;
    playtest.timer = setInterval(WatchPlaytest, 20);
}

function TypeInGame(game, key, code) {
    game.document.getElementById("screen").focus();
    game.dispatchEvent(new game.KeyboardEvent("keydown", { key, code, bubbles: true }));
}

function WatchPlaytest() {
    const game = $("playtest-frame").contentWindow;
    const lairs = game && game.lairs;
    if (!playtest || !lairs || lairs.state === "loading") return;
    const waits = lairs.keyWaits();
    if (playtest.phase === "title" && waits >= 1) {
        TypeInGame(game, "1", "Digit1"); // the menu's "play"
        playtest.phase = "intro";
    } else if (playtest.phase === "intro" && waits >= 2) {
        lairs.setSpeed(1); // the intro waits for a key: from here on, real time
        playtest.phase = "play";
        $("playtest-state").textContent = "press a key to begin; 8 4 6 2 move.";
        game.document.getElementById("screen").focus();
    } else if (playtest.phase === "play" && lairs.frames() > 0) {
        $("playtest-state").textContent = "playing.";
        playtest.phase = "playing";
    } else if (playtest.phase === "playing" && waits >= 3) {
        // Play never waits for a key: the level is over, and the end screen waits.
        $("playtest-state").textContent = "the level is over after " + lairs.frames() +
            " frames; the end screen waits for a key.";
        playtest.phase = "over";
    }
    if (lairs.state === "ended" && playtest.phase !== "ended") {
        playtest.phase = "ended";
        $("playtest-state").textContent = "the game has ended (exit code " + lairs.exitCode + ").";
    }
    window.playtestPhase = playtest.phase;
}

function StopPlaytest() {
    if (!playtest) return;
    clearInterval(playtest.timer);
    playtest = null;
    window.playtestPhase = null;
    $("playtest-frame").src = "about:blank";
    $("playtest-panel").hidden = true;
    map.focus();
}

$("playtest").addEventListener("click", StartPlaytest);
$("playtest-stop").addEventListener("click", StopPlaytest);

// ---------------------------------------------------------------------------------------------
// Pictures: the three picture files, pixel by pixel in the game's ten colours.

const PictureNames = ["OUT_TEXT.txt", "picture.txt", "actor.txt"];
const PictureUse = {
    "OUT_TEXT.txt": { title: "Title (OUT_TEXT.txt)", count: 5, apart: 2, drawn: "pixels two apart" },
    "picture.txt": { title: "Tiles (picture.txt)", count: 6, apart: 2, drawn: "pixels two apart, in their 40 × 40 cells" },
    "actor.txt": { title: "Sprites (actor.txt)", count: 12, apart: 1, drawn: "1:1 in the middle of their cells" },
};
let pictures = {};      // name: 400 colour digits a picture
let savedPictures = {}; // name: digits as last opened or saved
let pictureWarnings = {};
let view = "levels";
let pictureFile = "picture.txt", pictureIndex = 0, colour = "1";
const strip = $("strip"), grid = $("grid"), sctx = strip.getContext("2d"), gctx = grid.getContext("2d");
const Pixel = 16;

function Rgb(digit) { return palette[digit.charCodeAt(0) - 48] || "#000000"; }

// What the files read after this one see changes with it: the checks of the levels too.
function AfterPictures(name) {
    const bytes = core.savePictures(pictures[name]);
    const read = core.pictures(name, bytes);
    pictureWarnings[name] = read.ok ? read.warnings : [read.why];
    if (name === "picture.txt") MakeTileCanvases(pictures[name]);
}

function MakeTileCanvases(digits) {
    tiles = [null];
    for (let t = 0; t < 6; ++t) {
        const c = document.createElement("canvas");
        c.width = c.height = Cell;
        const g = c.getContext("2d");
        const img = g.createImageData(Cell, Cell);
        for (let k = 0; k < 400; ++k) {
            const rgb = parseInt(Rgb(digits[t * 400 + k]).slice(1), 16);
            img.data.set([rgb >> 16, (rgb >> 8) & 255, rgb & 255, 255], 4 * k);
        }
        g.putImageData(img, 0, 0);
        tiles.push(c);
    }
}

function DrawStrip() {
    const use = PictureUse[pictureFile];
    const digits = pictures[pictureFile];
    strip.width = use.count * 44;
    strip.height = 44;
    strip.style.width = strip.width * 2 + "px";
    strip.style.height = strip.height * 2 + "px";
    sctx.fillStyle = "#000";
    sctx.fillRect(0, 0, strip.width, strip.height);
    for (let k = 0; k < use.count; ++k) {
        const x0 = k * 44 + 2, y0 = 2;
        if (k === pictureIndex) {
            sctx.strokeStyle = "#ffff55";
            sctx.strokeRect(x0 - 1.5, y0 - 1.5, 43, 43);
        }
        // Two apart: each pixel alone, with black between; sprites whole, 1:1 in the cell's middle.
        const off = use.apart === 1 ? 10 : 0;
        for (let row = 0; row < 20; ++row)
            for (let col = 0; col < 20; ++col) {
                sctx.fillStyle = Rgb(digits[k * 400 + row * 20 + col]);
                sctx.fillRect(x0 + off + col * use.apart, y0 + off + row * use.apart, 1, 1);
            }
    }
}

function DrawGrid() {
    const digits = pictures[pictureFile];
    for (let row = 0; row < 20; ++row)
        for (let col = 0; col < 20; ++col) {
            gctx.fillStyle = Rgb(digits[pictureIndex * 400 + row * 20 + col]);
            gctx.fillRect(col * Pixel + 1, row * Pixel + 1, Pixel - 1, Pixel - 1);
        }
    gctx.fillStyle = "#444";
    for (let k = 0; k <= 20; ++k) {
        gctx.fillRect(k * Pixel, 0, 1, grid.height);
        gctx.fillRect(0, k * Pixel, grid.width, 1);
    }
}

function RenderPictures() {
    if (view !== "pictures") return;
    for (const b of $("picture-files").children) b.classList.toggle("on", b.dataset.name === pictureFile);
    for (const b of $("colours").children) b.classList.toggle("on", b.dataset.colour === colour);
    const use = PictureUse[pictureFile];
    $("drawn-as").textContent = use.drawn;
    $("picture-title").textContent = use.title + ", picture " + (pictureIndex + 1) + " of " + use.count +
        (pictures[pictureFile] === savedPictures[pictureFile] ? "" : " (not saved)");
    const list = $("picture-warnings");
    list.textContent = "";
    for (const w of pictureWarnings[pictureFile] || []) {
        const li = document.createElement("li");
        li.textContent = "warning: " + w;
        list.append(li);
    }
    DrawStrip();
    DrawGrid();
}

function ShowView(v) {
    view = v;
    $("view-levels").classList.toggle("on", v === "levels");
    $("view-pictures").classList.toggle("on", v === "pictures");
    $("body").hidden = v !== "levels";
    $("pictures-view").hidden = v !== "pictures";
    for (const id of ["solve", "solve-all", "playtest"]) $(id).disabled = v !== "levels";
    RenderPictures();
}

let brush = null; // { digits: array, changed }
function PixelAt(e) {
    const box = grid.getBoundingClientRect();
    const col = Math.floor((e.clientX - box.left) * grid.width / box.width / Pixel);
    const row = Math.floor((e.clientY - box.top) * grid.height / box.height / Pixel);
    return { col: Math.max(0, Math.min(19, col)), row: Math.max(0, Math.min(19, row)) };
}
function PaintPixel(at) {
    const i = pictureIndex * 400 + at.row * 20 + at.col;
    if (brush.digits[i] === colour) return;
    brush.digits[i] = colour;
    brush.changed = true;
    gctx.fillStyle = Rgb(colour);
    gctx.fillRect(at.col * Pixel + 1, at.row * Pixel + 1, Pixel - 1, Pixel - 1);
}
grid.addEventListener("pointerdown", (e) => {
    if (e.button !== 0) return;
    e.preventDefault();
    brush = { digits: pictures[pictureFile].split(""), changed: false };
    PaintPixel(PixelAt(e));
});
grid.addEventListener("pointermove", (e) => {
    const at = PixelAt(e);
    $("pixel-at").textContent = "pixel " + (at.col + 1) + ", line " + (at.row + 1) + ": colour " +
        pictures[pictureFile][pictureIndex * 400 + at.row * 20 + at.col];
    if (brush) PaintPixel(at);
});
for (const type of ["pointerup", "pointercancel"]) window.addEventListener(type, () => {
    if (!brush) return;
    const b = brush;
    brush = null;
    if (b.changed) ChangePictures(pictureFile, b.digits.join(""), "painting " + PictureUse[pictureFile].title);
});
strip.addEventListener("click", (e) => {
    const box = strip.getBoundingClientRect();
    pictureIndex = Math.min(PictureUse[pictureFile].count - 1,
                            Math.floor((e.clientX - box.left) * strip.width / box.width / 44));
    RenderPictures();
});

function BuildPictures() {
    for (const name of PictureNames) {
        const b = document.createElement("button");
        b.dataset.name = name;
        b.textContent = PictureUse[name].title;
        b.addEventListener("click", () => { pictureFile = name; pictureIndex = 0; RenderPictures(); });
        $("picture-files").append(b);
    }
    for (let c = 0; c <= 9; ++c) {
        const b = document.createElement("button");
        b.dataset.colour = String(c);
        b.textContent = String(c);
        b.style.background = palette[c];
        b.title = "colour " + c + " (key " + c + ")";
        b.addEventListener("click", () => { colour = String(c); RenderPictures(); });
        $("colours").append(b);
    }
    $("view-levels").addEventListener("click", () => ShowView("levels"));
    $("view-pictures").addEventListener("click", () => ShowView("pictures"));
}

async function OpenPictureBytes(bytes, name) {
    const read = core.pictures(name, bytes);
    if (!read.ok) {
        AfterPictures(name); // the folder keeps the file it had
        Say("Could not open " + name + ". " + read.why + " Your pictures are as they were.", true);
        return false;
    }
    if (pictures[name] !== savedPictures[name]) {
        const a = await Ask("Your " + name + " has changes that are not saved to a file. Open the one " +
                            "from disk in their place? (Undo brings them back.)", ["Open", "Keep my pictures"]);
        if (!a || a.button !== "Open") { AfterPictures(name); Say("Not opened: your pictures are as they were."); return false; }
    }
    pictureFile = name;
    pictureIndex = 0;
    ChangePictures(name, read.pixels, "opening " + name);
    savedPictures = { ...savedPictures, [name]: read.pixels };
    Keep();
    ShowView("pictures");
    Say("Opened " + name + ": " + read.count + " pictures.");
    return true;
}

function SavePictureFile() {
    const bytes = core.savePictures(pictures[pictureFile]);
    Download(bytes, pictureFile);
    savedPictures = { ...savedPictures, [pictureFile]: pictures[pictureFile] };
    Keep();
    RenderPictures();
    Say("Saved " + pictureFile + " (" + bytes.length + " bytes).");
    return bytes;
}

// ---------------------------------------------------------------------------------------------
// Keys.

document.addEventListener("keydown", (e) => {
    if (!$("dialog").hidden || e.target.tagName === "INPUT" || playtest) {
        if (playtest && e.key === "Escape") StopPlaytest();
        return;
    }
    const k = e.key.toLowerCase();
    if ((e.ctrlKey || e.metaKey) && k === "z") { e.preventDefault(); e.shiftKey ? Redo() : Undo(); return; }
    if ((e.ctrlKey || e.metaKey) && k === "y") { e.preventDefault(); Redo(); return; }
    if ((e.ctrlKey || e.metaKey) && k === "s") { e.preventDefault(); Save(); return; }
    if (e.ctrlKey || e.metaKey || e.altKey) return;
    if (view === "pictures") {
        if (e.key >= "0" && e.key <= "9") { colour = e.key; RenderPictures(); }
        return;
    }
    if (e.key >= "0" && e.key <= "7") { SetKind(e.key); return; }
    if (k === "r") { rectMode = !rectMode; SetKind(kind); return; }
    if (path && e.key === "ArrowRight") { e.preventDefault(); Step(path.at + 1); }
    if (path && e.key === "ArrowLeft") { e.preventDefault(); Step(path.at - 1); }
    if (path && e.key === "Home") Step(0);
    if (path && e.key === "End") Step(path.steps.length);
});

// Another tab of the editor keeps its work under the same name: the last change wins there,
// so say so while this tab's levels are still on screen (and kept again at its next change).
window.addEventListener("storage", (e) => {
    if (e.key !== StoreKey || !e.newValue) return;
    try {
        if (JSON.parse(e.newValue).tab === TabId) return;
    } catch (err) {
        return;
    }
    Say("The editor is open in another tab, which has just kept its levels in this browser: " +
        "save these levels to a file, or close one of the tabs.", true);
});

// ---------------------------------------------------------------------------------------------
// Start: the work kept last time, or the shipped levels.

function Restore() {
    let work = null;
    try { work = JSON.parse(localStorage.getItem(StoreKey)); } catch (e) { work = null; }
    if (work && Array.isArray(work.levels) && work.levels.length &&
        work.levels.every((l) => typeof l.name === "string" && typeof l.cells === "string" && l.cells.length === Rows * Columns)) {
        levels = work.levels.map((l) => ({ name: l.name, cells: l.cells, borrowed: l.borrowed || "" }));
        current = Math.min(work.current || 0, levels.length - 1);
        savedText = work.savedText || null;
        fileName = work.fileName || "levels.txt";
        RestorePictures(work);
        return "Your levels from last time are back" + (Packed() === savedText ? "." : ", with changes not saved to a file.");
    }
    const opened = core.open(BytesOf(core.shipped()));
    levels = opened.levels.map((l) => ({ name: l.name, cells: l.cells, borrowed: "" }));
    savedText = Packed();
    RestorePictures({});
    return "The shipped levels.";
}

// The pictures kept (where they are whole), else the shipped ones; each read in the game's
// order, so that the folder the checks read holds them too.
function RestorePictures(work) {
    for (const name of PictureNames) {
        const size = PictureUse[name].count * 400;
        const kept = work.pictures && work.pictures[name];
        const shipped = core.pictures(name, BytesOf(core.shipped(name))).pixels;
        pictures[name] = typeof kept === "string" && kept.length === size && /^[0-9]*$/.test(kept) ? kept : shipped;
        const saved = work.savedPictures && work.savedPictures[name];
        savedPictures[name] = typeof saved === "string" ? saved : shipped;
        AfterPictures(name);
    }
}

LairsEditor().then((module) => {
    core = EditorCore(module);
    MakeTiles(core.tiles());
    BuildPalette();
    BuildPictures();
    const said = Restore();
    Recheck();
    Render();
    Say(said);
    window.editorReady = true;
});

// For the browser tests: the work as it stands.
window.editorState = () => ({ levels, current, undo: undoStack.length, redo: redoStack.length,
                              saved: Packed() === savedText, stats, checks, pictures, pictureWarnings });
window.editorSaveBytes = () => { const s = core.save(levels); return s.bytes ? ByteString(s.bytes) : null; };
