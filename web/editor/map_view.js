// The map: all 60 x 40 cells of the current level with the game's tiles, the page borders, the
// start, the lairs in the game's order, the unwritten and carried-over cells, the solver's path;
// painting and rectangles with the mouse or a finger, two fingers dragging the map in its frame,
// and the line that names the cell under it.
import {
    At,
    CellIndex,
    Columns,
    Filled,
    FloodFilled,
    InFirstPage,
    InRect,
    MaxZombies,
    Moved,
    Outlined,
    PageColumns,
    PageRows,
    Pasted,
    Rect,
    RegionOf,
    Rows,
    StartChar
} from "./levels.js";

export const Cell = 20, Gutter = 2;
// The map's size at 100%: four pages across (the last one part of a page) and four down.
export const MapWidth = 3 * (PageColumns * Cell + Gutter) + (Columns - 3 * PageColumns) * Cell;
export const MapHeight = 4 * (PageRows * Cell + Gutter) - Gutter;
const CellX = (col) => (col - 1) * Cell + Math.floor((col - 1) / PageColumns) * Gutter;
const CellY = (row) => (row - 1) * Cell + Math.floor((row - 1) / PageRows) * Gutter;

function CellAtPixel(x, y) {
    const pageW = PageColumns * Cell + Gutter, pageH = PageRows * Cell + Gutter;
    const px = Math.floor(x / pageW), py = Math.floor(y / pageH);
    const col =
        px * PageColumns + Math.min(PageColumns - 1, Math.floor((x - px * pageW) / Cell)) + 1;
    const row = py * PageRows + Math.min(PageRows - 1, Math.floor((y - py * pageH) / Cell)) + 1;
    return { col: Math.max(1, Math.min(Columns, col)), row: Math.max(1, Math.min(Rows, row)) };
}

export class MapView {
    // art: { tiles, kinds, pagePicture, writes(c) }; say(text, bad) for the status line.
    constructor(canvas, hover, work, checks, art, say) {
        this.map = canvas;
        this.ctx = canvas.getContext("2d");
        this.hover = hover;
        this.work = work;
        this.checks = checks;
        this.art = art;
        this.say = say;
        this.kind = "1";
        // The tool: "paint", "rect", "outline", "fill", "pick" or "select".
        this.tool = "paint";
        this.onPick = () => {};
        this.stroke = null;  // { cells: array, changed, last, kind }
        this.rect = null;    // a drag: { type: "rect" | "outline" | "select" | "move", from, to }
        this.selection = null;  // { c0, r0, c1, r1 }
        this.clipboard = null;  // { w, h, cells }
        this.preview = null;    // cells shown in place of the level's while a region moves
        this.path = null;       // { steps, at, startCol, startRow, id } of the solver's way
        this.pathShown = true;
        this.highlight = null;
        this.hoverAt = null;
        this.stats = { paintMs: [] };
        this.hatch = null;
        this.scale = 1;
        this.grid = true;
        // The fingers on the map (pointer id: where it is), the middle of them while they drag
        // the map, and a finger's tap that fills or picks once it is lifted.
        this.fingers = new Map();
        this.pan = null;
        this.tap = null;
        this.#Listen();
    }

    // The map drawn at this scale of its size (each cell then scale * 20 CSS pixels), sharp
    // on the screen's own pixels.
    SetScale(scale) {
        this.scale = scale;
        const ratio = window.devicePixelRatio || 1;
        this.map.width = Math.round(MapWidth * scale * ratio);
        this.map.height = Math.round(MapHeight * scale * ratio);
        this.map.style.width = MapWidth * scale + "px";
        this.map.style.height = MapHeight * scale + "px";
        this.hatch = null;
        this.Draw();
    }
    #Transform() {
        const k = this.map.width / MapWidth;
        this.ctx.setTransform(k, 0, 0, k, 0, 0);
        this.ctx.imageSmoothingEnabled = false;
        return k;
    }
    Kept(col, row) {
        const c = this.checks.Of(this.work.Level);
        return c && c.report && c.report.kept ? c.report.kept[CellIndex(col, row)] : "0";
    }

    #Hatch() {
        if (this.hatch) return this.hatch;
        const c = document.createElement("canvas");
        c.width = c.height = 8;
        const g = c.getContext("2d");
        g.fillStyle = "rgba(48,48,48,.6)";
        g.fillRect(0, 0, 8, 8);
        g.strokeStyle = "#ff55ff";
        g.beginPath();
        g.moveTo(0, 8);
        g.lineTo(8, 0);
        g.stroke();
        this.hatch = this.ctx.createPattern(c, "repeat");
        return this.hatch;
    }

    DrawCell(level, col, row, c) {
        const ctx = this.ctx, x = CellX(col), y = CellY(row);
        ctx.fillStyle = "#000";
        ctx.fillRect(x, y, Cell, Cell);
        const borrowed = level.borrowed && level.borrowed[CellIndex(col, row)] === "1";
        if (c === StartChar) {
            ctx.fillStyle = "#ffffff";
            ctx.fillRect(x + 3, y + 3, Cell - 6, Cell - 6);
            ctx.fillStyle = "#0000aa";
            ctx.font = "bold 12px sans-serif";
            ctx.textAlign = "center";
            ctx.textBaseline = "middle";
            ctx.fillText("S", x + Cell / 2, y + Cell / 2 + 1);
        } else if (this.art.writes(c)) {
            const t = this.art.pagePicture[c];
            if (t)
                ctx.drawImage(this.art.tiles[t], x, y);
            else {
                ctx.fillStyle = "#1a1a1a";
                ctx.fillRect(x, y, 1, 1);
            }
        } else {
            // Unwritten: what the levels before leave there, under a hatch.
            const t = this.art.pagePicture[this.Kept(col, row)];
            if (t) ctx.drawImage(this.art.tiles[t], x, y);
            ctx.fillStyle = this.#Hatch();
            ctx.fillRect(x, y, Cell, Cell);
        }
        if (borrowed) {
            ctx.strokeStyle = "#ffbb55";
            ctx.setLineDash([2, 2]);
            ctx.strokeRect(x + 0.5, y + 0.5, Cell - 1, Cell - 1);
            ctx.setLineDash([]);
        }
    }

    #LairNumbers(level) {
        const ctx = this.ctx;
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
                if (n > MaxZombies) {  // no zombie lives here
                    ctx.strokeStyle = "#ff5555";
                    ctx.beginPath();
                    ctx.moveTo(x - 9, y - 9);
                    ctx.lineTo(x + 9, y + 9);
                    ctx.moveTo(x + 9, y - 9);
                    ctx.lineTo(x - 9, y + 9);
                    ctx.stroke();
                }
            }
    }

    #Pages() {
        const ctx = this.ctx;
        ctx.fillStyle = "#888888";
        for (let p = 1; p < 4; ++p) {
            ctx.fillRect(p * (PageColumns * Cell + Gutter) - Gutter, 0, Gutter, MapHeight);
            ctx.fillRect(0, p * (PageRows * Cell + Gutter) - Gutter, MapWidth, Gutter);
        }
        // The first page, shown when the level begins.
        ctx.strokeStyle = "#ffff55";
        ctx.lineWidth = 2;
        ctx.strokeRect(1, 1, PageColumns * Cell - 2, PageRows * Cell - 2);
        ctx.lineWidth = 1;
    }

    #PathHere() {
        return this.path && this.path.id === this.work.Level.id ? this.path : null;
    }

    // The cells with the path's pushes played up to its step.
    #Shown() {
        if (this.preview) return {...this.work.Level, cells: this.preview };
        const level = this.work.Level, path = this.#PathHere();
        if (!path || path.at === 0) return level;
        const cells = level.cells.split("");
        const start = cells.indexOf(StartChar);
        for (let k = 0; k < path.at; ++k) {
            const s = path.steps[k];
            if (s[3]) {
                cells[CellIndex(s[3], s[4])] = "0";
                cells[CellIndex(s[5], s[6])] = "5";
            }
        }
        if (start >= 0) cells[start] = "0";
        return {...level, cells: cells.join("") };
    }

    #Path() {
        const path = this.#PathHere();
        if (!path || !this.pathShown) return;
        const ctx = this.ctx, steps = path.steps;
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
            if (s[2]) {  // a page flip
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

    #Highlight() {
        if (!this.highlight) return;
        const ctx = this.ctx, [c0, c1] = this.highlight.cols, [r0, r1] = this.highlight.rows;
        ctx.strokeStyle = "#ff55ff";
        ctx.lineWidth = 3;
        const x0 = CellX(c0), y0 = CellY(r0);
        ctx.strokeRect(x0 - 2, y0 - 2, CellX(c1) + Cell - x0 + 4, CellY(r1) + Cell - y0 + 4);
        ctx.lineWidth = 1;
    }

    #Rect(box, colour) {
        const ctx = this.ctx, { c0, c1, r0, r1 } = box;
        ctx.strokeStyle = colour;
        ctx.setLineDash([4, 3]);
        ctx.lineWidth = 2;
        ctx.strokeRect(
            CellX(c0), CellY(r0), CellX(c1) + Cell - CellX(c0), CellY(r1) + Cell - CellY(r0));
        ctx.setLineDash([]);
        ctx.lineWidth = 1;
    }

    // Thin lines between the cells, one screen pixel wide.
    #Grid(k) {
        if (!this.grid) return;
        const ctx = this.ctx, w = 1 / k;
        ctx.fillStyle = "rgba(160,160,160,.28)";
        for (let col = 2; col <= Columns; ++col)
            if ((col - 1) % PageColumns) ctx.fillRect(CellX(col) - w / 2, 0, w, MapHeight);
        for (let row = 2; row <= Rows; ++row)
            if ((row - 1) % PageRows) ctx.fillRect(0, CellY(row) - w / 2, MapWidth, w);
    }

    Draw() {
        if (!this.work.Level) return;
        const ctx = this.ctx, level = this.#Shown();
        const k = this.#Transform();
        ctx.fillStyle = "#000";
        ctx.fillRect(0, 0, MapWidth, MapHeight);
        this.#Pages();
        for (let row = 1; row <= Rows; ++row)
            for (let col = 1; col <= Columns; ++col)
                this.DrawCell(level, col, row, At(level, col, row));
        this.#Grid(k);
        this.#Pages();
        this.#LairNumbers(level);
        this.#Path();
        this.#Highlight();
        if (this.selection) {
            const s = this.selection,
                  m = this.rect && this.rect.type === "move" ? this.#Offset() : { dc: 0, dr: 0 };
            this.#Rect(
                { c0: s.c0 + m.dc, c1: s.c1 + m.dc, r0: s.r0 + m.dr, r1: s.r1 + m.dr }, "#ffff55");
        }
        if (this.rect && this.rect.type !== "move")
            this.#Rect(
                Rect(this.rect.from, this.rect.to),
                this.rect.type === "select" ? "#ffff55" : "#55ffff");
        this.ShowHover();
    }

    ShowFinding(f) {
        const rows = f.row ? [f.row, Math.min(Rows, f.rowTo || f.row)] : [1, Rows];
        const cols =
            f.col ? [Math.min(Columns, f.col), Math.min(Columns, f.colTo || f.col)] : [1, Columns];
        this.highlight = { rows, cols };
        this.Draw();
        this.map.scrollIntoView({ block: "nearest", inline: "nearest" });
        clearTimeout(this.highlightTimer);
        this.highlightTimer = setTimeout(() => {
            this.highlight = null;
            this.Draw();
        }, 2500);
    }

    // The line under the map: the cell under the pointer as the work now has it.
    ShowHover() {
        const at = this.hoverAt;
        if (!at) {
            this.hover.textContent = "";
            return;
        }
        const level = this.stroke ? {...this.work.Level, cells: this.stroke.cells.join("") } :
            this.preview          ? {...this.work.Level, cells: this.preview } :
                                    this.work.Level;
        const k = this.art.kinds.find((x) => x.key === At(level, at.col, at.row));
        const borrowed = level.borrowed && level.borrowed[CellIndex(at.col, at.row)] === "1";
        const kept = this.art.kinds.find((x) => x.key === this.Kept(at.col, at.row));
        this.hover.textContent = "column " + at.col + ", row " + at.row + ": " +
            (k ? k.name :
                 "unwritten (the cell stays as the levels before leave it" +
                     (kept ? ": " + kept.name : "") + ")") +
            (borrowed ? "; the file's row ends before this cell" : "") +
            (InFirstPage(at.col, at.row) ? "; first page" : "");
    }

    #EventCell(e) {
        const box = this.map.getBoundingClientRect();
        return CellAtPixel(
            (e.clientX - box.left) * MapWidth / box.width,
            (e.clientY - box.top) * MapHeight / box.height);
    }

    #PaintAt(col, row) {
        const i = CellIndex(col, row), s = this.stroke, level = this.work.Level, kind = s.kind;
        if (kind === StartChar) {
            if (!InFirstPage(col, row)) {
                this.say(
                    "The start must lie in the first page (columns 1..16, rows 1..10): the game opens " +
                        "every level on that page. Column " + col + ", row " + row +
                        " is outside it.",
                    true);
                return;
            }
            for (let k = 0; k < s.cells.length; ++k)
                if (s.cells[k] === StartChar && k !== i) {
                    s.cells[k] = "0";
                    this.DrawCell(level, (k % Columns) + 1, Math.floor(k / Columns) + 1, "0");
                    s.changed = true;
                }
        }
        // The start is moved with the start, never painted over.
        if (s.cells[i] === kind || (s.cells[i] === StartChar && kind !== StartChar)) return;
        s.cells[i] = kind;
        s.changed = true;
        this.DrawCell(level, col, row, kind);
    }

    #PaintLine(a, b) {
        // Every cell between two pointer positions, so that a fast stroke leaves no gaps.
        let { col: x0, row: y0 } = a;
        const { col: x1, row: y1 } = b;
        const dx = Math.abs(x1 - x0), dy = -Math.abs(y1 - y0);
        const sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
        let err = dx + dy;
        for (;;) {
            this.#PaintAt(x0, y0);
            if (x0 === x1 && y0 === y1) break;
            const e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y0 += sy;
            }
        }
    }

    #KindName(kind = this.kind) {
        return this.art.kinds.find((k) => k.key === kind).name;
    }
    #Size(r) {
        return (r.c1 - r.c0 + 1) + " × " + (r.r1 - r.r0 + 1) + " cells";
    }
    #Offset() {
        return {
            dc: this.rect.to.col - this.rect.from.col,
            dr: this.rect.to.row - this.rect.from.row
        };
    }
    #Set(cells, what, selection) {
        const level = this.work.Level;
        if (cells === level.cells) return false;
        return this.work.SetLevel(
            this.work.current, this.work.WithCells(level, cells), what, selection);
    }
    // A change undone or redone takes the selection back where it was before or after it.
    Follow(change) {
        const s = change.selection;
        if (!s || this.tool !== "select" || (change.how !== "undo" && change.how !== "redo"))
            return;
        const r = change.how === "undo" ? s.before : s.after;
        const ok = r && [r.c0, r.r0, r.c1, r.r1].every(Number.isInteger) && r.c0 >= 1 &&
            r.r0 >= 1 && r.c1 <= Columns && r.r1 <= Rows && r.c0 <= r.c1 && r.r0 <= r.r1;
        this.selection = ok ? { c0: r.c0, r0: r.r0, c1: r.c1, r1: r.r1 } : null;
        this.rect = null;
        this.preview = null;
    }

    // The kind of the cell becomes the one painted.
    Pick(at) {
        const c = At(this.work.Level, at.col, at.row);
        const k = this.art.kinds.find((x) => x.key === c);
        if (!k)
            return this.say(
                "Column " + at.col + ", row " + at.row + " is unwritten: there is no kind to pick.",
                true);
        this.onPick(c);
        this.say("Picked " + k.name + " from column " + at.col + ", row " + at.row + ".");
    }

    // The cells joined to this one that hold its character become the kind painted.
    Flood(at) {
        if (this.kind === StartChar)
            return this.say("A level has one start: place it with a click, not a fill.", true);
        const level = this.work.Level;
        const cells = FloodFilled(level.cells, at.col, at.row, this.kind);
        let n = 0;
        for (let k = 0; k < cells.length; ++k)
            if (cells[k] !== level.cells[k]) ++n;
        if (!n) return this.say("Nothing to fill there.");
        this.#Set(
            cells,
            "filling " + n + (n === 1 ? " cell" : " cells") + " with " + this.#KindName() +
                " from column " + at.col + ", row " + at.row);
    }

    Copy() {
        if (!this.selection)
            return this.say("Nothing is selected: drag over cells with Select (M) first.", true),
                   false;
        this.clipboard = RegionOf(this.work.Level.cells, this.selection);
        this.say(
            "Copied " + this.#Size(this.selection) +
            ": Paste (Ctrl+V) puts them in this level or another.");
        return true;
    }
    Erase(what = "emptying") {
        if (!this.selection)
            return this.say("Nothing is selected: drag over cells with Select (M) first.", true);
        this.#Set(
            Filled(this.work.Level.cells, this.selection, "0"),
            what + " " + this.#Size(this.selection));
    }
    Cut() {
        if (this.Copy()) this.Erase("cutting");
    }
    // The cells copied, with their top left at the selection's (or the cell under the pointer).
    Paste() {
        const region = this.clipboard;
        if (!region)
            return this.say("Nothing is copied yet: select cells and Copy (Ctrl+C) them.", true);
        const at = this.selection ? { col: this.selection.c0, row: this.selection.r0 } :
                                    this.hoverAt || { col: 2, row: 2 };
        const { cells, startLeftOut } = Pasted(this.work.Level.cells, region, at.col, at.row);
        const before = this.selection;
        this.selection = {
            c0: at.col,
            r0: at.row,
            c1: Math.min(Columns, at.col + region.w - 1),
            r1: Math.min(Rows, at.row + region.h - 1)
        };
        const changed = this.#Set(
            cells,
            "pasting " + this.#Size({ c0: 1, r0: 1, c1: region.w, r1: region.h }) + " at column " +
                at.col + ", row " + at.row,
            { before, after: this.selection });
        if (!changed) this.Draw();
        if (startLeftOut)
            this.say("Pasted, but for the start: a level has one, and this one keeps its own.");
    }
    SelectAll() {
        this.selection = { c0: 1, r0: 1, c1: Columns, r1: Rows };
        this.Draw();
    }
    Deselect() {
        this.selection = null;
        this.rect = null;
        this.preview = null;
        this.Draw();
    }

    #EndStroke() {
        if (this.rect) {
            const r = this.rect;
            this.rect = null;
            this.preview = null;
            if (r.type === "rect")
                this.FillRect(r.from, r.to);
            else if (r.type === "outline")
                this.OutlineRect(r.from, r.to);
            else if (r.type === "select") {
                this.selection = Rect(r.from, r.to);
                this.say(
                    "Selected " + this.#Size(this.selection) +
                    ": Copy (Ctrl+C), Cut (Ctrl+X) or Empty (Delete) them, or drag them to move them.");
                this.Draw();
            } else
                this.#MoveSelection(r);
            return;
        }
        if (!this.stroke) return;
        const s = this.stroke, level = this.work.Level;
        this.stroke = null;
        if (!s.changed) {
            this.Draw();
            return;
        }
        this.work.SetLevel(
            this.work.current, this.work.WithCells(level, s.cells.join("")),
            s.kind === this.kind ? "painting " + this.#KindName() : "erasing");
    }

    FillRect(a, b) {
        const c0 = Math.min(a.col, b.col), c1 = Math.max(a.col, b.col);
        const r0 = Math.min(a.row, b.row), r1 = Math.max(a.row, b.row);
        if (this.kind === StartChar && (c0 !== c1 || r0 !== r1)) {
            this.say("A level has one start: place it with a click, not a rectangle.", true);
            this.Draw();
            return;
        }
        const level = this.work.Level;
        this.stroke = { cells: level.cells.split(""), changed: false, kind: this.kind };
        for (let row = r0; row <= r1; ++row)
            for (let col = c0; col <= c1; ++col) this.#PaintAt(col, row);
        const s = this.stroke;
        this.stroke = null;
        if (!s.changed) {
            this.Draw();
            return;
        }
        this.work.SetLevel(
            this.work.current, this.work.WithCells(level, s.cells.join("")),
            "filling " + (c1 - c0 + 1) + " × " + (r1 - r0 + 1) + " cells with " + this.#KindName());
    }

    OutlineRect(a, b) {
        const r = Rect(a, b);
        if (this.kind === StartChar) {
            this.say("A level has one start: place it with a click, not a rectangle.", true);
            return this.Draw();
        }
        if (!this.#Set(
                Outlined(this.work.Level.cells, r, this.kind),
                "outlining " + this.#Size(r) + " with " + this.#KindName()))
            this.Draw();
    }

    #MoveSelection(drag) {
        const { dc, dr } = { dc: drag.to.col - drag.from.col, dr: drag.to.row - drag.from.row };
        const s = this.selection;
        if (!dc && !dr) return this.Draw();
        const moved = Moved(this.work.Level.cells, s, dc, dr);
        if (moved.why) {
            this.say("Not moved: " + moved.why + ".", true);
            return this.Draw();
        }
        this.selection = {
            c0: Math.max(1, s.c0 + dc),
            r0: Math.max(1, s.r0 + dr),
            c1: Math.min(Columns, s.c1 + dc),
            r1: Math.min(Rows, s.r1 + dr)
        };
        if (this.selection.c0 > this.selection.c1 || this.selection.r0 > this.selection.r1)
            this.selection = null;
        if (!this.#Set(
                moved.cells,
                "moving " + this.#Size(s) + " by " + dc + " columns and " + dr + " rows",
                { before: s, after: this.selection }))
            this.Draw();
    }

    FillUnwritten() {
        const level = this.work.Level;
        const fill = this.kind === StartChar ? "0" : this.kind;
        const cells =
            level.cells.split("").map((c) => (this.art.writes(c) || c === StartChar ? c : fill));
        const joined = cells.join("");
        if (joined === level.cells && !level.borrowed) {
            this.say("This level writes every cell itself.");
            return;
        }
        this.work.SetLevel(
            this.work.current, this.work.Make({ name: level.name, cells: joined }),
            "filling the unwritten cells");
    }

    #StartStroke(at, kind) {
        this.path = null;
        this.stroke = { cells: this.work.Level.cells.split(""), changed: false, last: at, kind };
        const t0 = performance.now();
        this.#PaintAt(at.col, at.row);
        this.stats.paintMs.push(performance.now() - t0);
        this.ShowHover();
    }

    #Listen() {
        const map = this.map;
        map.addEventListener("contextmenu", (e) => e.preventDefault());
        map.addEventListener("pointerdown", (e) => {
            if (e.button !== 0 && e.button !== 2) return;
            e.preventDefault();
            if (e.pointerType === "touch") {
                // The first finger of a touch: none is on the map before it.
                if (e.isPrimary) {
                    this.fingers.clear();
                    this.pan = null;
                }
                this.fingers.set(e.pointerId, { x: e.clientX, y: e.clientY });
                if (this.fingers.size > 1 || this.pan) return this.#StartPan();
            }
            const at = this.#EventCell(e);
            this.hoverAt = at;
            // The right button erases (and never the start), with any tool.
            if (e.button === 2) return this.#StartStroke(at, "0");
            // A finger fills or picks once it is lifted, unless a second one came to drag.
            if (e.pointerType === "touch" && (this.tool === "pick" || this.tool === "fill"))
                return (this.tap = at);
            if (e.altKey || this.tool === "pick") return this.Pick(at);
            if (this.tool === "fill") return this.Flood(at);
            if (this.tool === "select") {
                const move = this.selection && InRect(this.selection, at.col, at.row);
                if (!move) this.selection = null;
                this.rect = { type: move ? "move" : "select", from: at, to: at };
                return this.Draw();
            }
            if (this.tool === "rect" || this.tool === "outline" || e.shiftKey) {
                this.rect = {
                    type: this.tool === "outline" ? "outline" : "rect",
                    from: at,
                    to: at
                };
                return this.Draw();
            }
            this.#StartStroke(at, this.kind);
        });
        map.addEventListener("pointermove", (e) => {
            this.hoverAt = this.#EventCell(e);
            this.ShowHover();
        });
        map.addEventListener("pointerleave", () => {
            this.hoverAt = null;
            this.ShowHover();
        });
        window.addEventListener("pointermove", (e) => {
            if (this.fingers.has(e.pointerId)) {
                this.fingers.set(e.pointerId, { x: e.clientX, y: e.clientY });
                if (this.pan) {
                    // From where the drag began (a browser keeps a frame's scroll to whole
                    // pixels: steps of it added up would stray).
                    const middle = this.#Middle(), wrap = map.parentElement;
                    wrap.scrollLeft = this.pan.left + this.pan.x - middle.x;
                    wrap.scrollTop = this.pan.top + this.pan.y - middle.y;
                    return;
                }
            }
            if (this.rect) {
                this.rect.to = this.#EventCell(e);
                if (this.rect.type === "move") {
                    const { dc, dr } = this.#Offset();
                    const moved = Moved(this.work.Level.cells, this.selection, dc, dr);
                    this.preview = moved.cells || null;
                }
                this.Draw();
                return;
            }
            if (!this.stroke) return;
            const t0 = performance.now();
            const at = this.#EventCell(e);
            this.#PaintLine(this.stroke.last, at);
            this.stroke.last = at;
            this.stats.paintMs.push(performance.now() - t0);
            this.ShowHover();
        });
        // A stroke ends when the button or the finger is lifted (or the browser takes the touch).
        for (const type of ["pointerup", "pointercancel"])
            window.addEventListener(type, (e) => {
                if (this.fingers.delete(e.pointerId) && this.pan) {
                    // The drag goes on with the fingers left, and ends with the last.
                    this.pan = this.fingers.size ? this.#Pan() : null;
                    return;
                }
                const tap = this.tap;
                this.tap = null;
                if (tap && type === "pointerup") {
                    if (this.tool === "pick")
                        this.Pick(tap);
                    else if (this.tool === "fill")
                        this.Flood(tap);
                }
                this.#EndStroke();
            });
    }

    #Middle() {
        let x = 0, y = 0;
        for (const f of this.fingers.values()) {
            x += f.x;
            y += f.y;
        }
        return { x: x / this.fingers.size, y: y / this.fingers.size };
    }
    // Where a drag of the map begins: the fingers' middle and the frame's scroll.
    #Pan() {
        const wrap = this.map.parentElement;
        return {...this.#Middle(), left: wrap.scrollLeft, top: wrap.scrollTop };
    }
    // A second finger: the touch drags the map. What the first one began (a stroke, a
    // rectangle, a selection or its move, a tap) is dropped before it becomes a change.
    #StartPan() {
        this.stroke = null;
        this.rect = null;
        this.preview = null;
        this.tap = null;
        this.pan = this.#Pan();
        this.Draw();
    }
}
