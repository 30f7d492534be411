// The level editor page: wires the work, its keeping and its checks to the views, the files,
// the solver, the play-test and the keys.
import {IsLink, LevelsLink, LinkError, ReadLink, TooLongWhy} from "../links.js";

import {Checks} from "./checks.js";
import {LoadCore} from "./core.js";
import {Ask, Asking} from "./dialog.js";
import {CanWrite, Download, PickFile, WriteBack} from "./files.js";
import {Keeper} from "./keep.js";
import {
    BytesOf,
    ByteString,
    NameBytes,
    PagesCells,
    ShowName,
    StartChar,
    TooLargeWhy
} from "./levels.js";
import {MapHeight, MapView, MapWidth} from "./map_view.js";
import {FindingsView, LevelsView, ResultWords} from "./panels.js";
import {PicturesView, PictureUse} from "./pictures_view.js";
import {Playtest} from "./playtest_view.js";
import {Solver} from "./solver_view.js";
import {WayTape} from "./tape.js";
import {PictureNames, Work} from "./work.js";

const $ = (id) => document.getElementById(id);

function Say(text, bad = false) {
    const s = $("status");
    s.textContent = text;
    s.className = bad ? "bad" : "";
}
const Capital = (t) => t.charAt(0).toUpperCase() + t.slice(1);
const Clock = (ms) => new Date(ms).toLocaleTimeString(
    "en-GB", { hour: "2-digit", minute: "2-digit", second: "2-digit" });

// The game's tiles and cell kinds, as the page draws them.
function Art(core) {
    const t = core.tiles();
    const pagePicture = {};
    for (const k of t.kinds) pagePicture[k.char] = k.picture;
    const kinds =
        t.kinds.map((k) => ({ key: k.char, name: k.name[0].toUpperCase() + k.name.slice(1) }));
    kinds.push({ key: t.start, name: "Start" });
    kinds.sort((a, b) => (a.key < b.key ? -1 : 1));
    const art = {
        palette: t.palette,
        pagePicture,
        kinds,
        tiles: [],
        writes: (c) => c in pagePicture
    };
    art.SetTiles = (digits) => {
        art.tiles = [null];
        for (let n = 0; n < 6; ++n) {
            const c = document.createElement("canvas");
            c.width = c.height = 20;
            const g = c.getContext("2d");
            const img = g.createImageData(20, 20);
            for (let k = 0; k < 400; ++k) {
                const rgb = parseInt(t.palette[digits.charCodeAt(n * 400 + k) - 48].slice(1), 16);
                img.data.set([rgb >> 16, (rgb >> 8) & 255, rgb & 255, 255], 4 * k);
            }
            g.putImageData(img, 0, 0);
            art.tiles.push(c);
        }
    };
    art.SetTiles(t.tiles.join(""));
    return art;
}

const core = await LoadCore();
const art = Art(core);
const work = new Work();
const checks = new Checks(work);
const keeper = new Keeper(work);
const played = new Map();  // level id: its result in a solve of every level, played in turn
const Solution = (level) => played.get(level.id) || checks.Result(level);

const map = new MapView($("map"), $("cell-at"), work, checks, art, Say);
const levelsView = new LevelsView($("levels"), $("total"), work, checks, Solution);
const findings = new FindingsView(
    $("findings"), $("check-time"), work, checks, Solution, (f) => map.ShowFinding(f));
const pictures = new PicturesView(work, core, art.palette, (digits) => {
    art.SetTiles(digits);
    map.Draw();
});
const solver = new Solver(work, checks, map, played, Say, () => PictureFiles());
const playtest = new Playtest(work, core, art, Say, () => map.map.focus());
let view = "levels";
let fileHandle = null;  // the file opened, where the browser lets the page write it back

// The pictures as edited, for whatever reads the levels after them.
const PictureFiles = () =>
    PictureNames.map((name) => [name, core.savePictures(work.pictures[name])]);

function Buttons() {
    $("undo").disabled = !work.undoStack.length;
    $("redo").disabled = !work.redoStack.length;
    $("undo").title =
        work.undoStack.length ? "Undo " + work.undoStack.at(-1).what + " (Ctrl+Z)" : "Ctrl+Z";
    $("redo").title = work.redoStack.length ?
        "Redo " + work.redoStack.at(-1).what + " (Ctrl+Shift+Z or Ctrl+Y)" :
        "Ctrl+Shift+Z or Ctrl+Y";
    $("delete").disabled = work.levels.length <= 1;
    $("up").disabled = work.current === 0;
    $("down").disabled = work.current === work.levels.length - 1;
    document.title = (work.Saved ? "" : "* ") + "Lairs level editor";
}

function RenderLevel() {
    map.Draw();
    findings.Render();
    solver.Render();
    Buttons();
}

const stats = {
    changeMs: []
};
work.addEventListener("change", (e) => {
    const t0 = performance.now();
    const d = e.detail;
    // What Solve all found holds while no cell changes (a rename); any other change to a level
    // may change the start of every level after it.
    if (d.same)
        for (const [from, to] of d.same) {
            if (played.has(from)) played.set(to, played.get(from));
        }
    else
        for (let i = Math.max(0, d.at); i < work.levels.length && d.at >= 0; ++i)
            played.delete(work.levels[i].id);
    if (d.how !== "restore") keeper.Keep(d.what);
    map.Follow(d);
    if (d.picture) {
        pictures.Read(d.picture);
        checks.Pictures(PictureFiles());
        pictures.Render();
    }
    levelsView.Changed(d.picture ? {...d, how: "none", at: 0, removed: 0, added: 0 } : d);
    RenderLevel();
    if (d.how === "undo")
        Say("Undone: " + d.what + ".");
    else if (d.how === "redo")
        Say("Redone: " + d.what + ".");
    // A change that names its level is said as it is; one to the cells says the level.
    else if (d.how === "do")
        Say(Capital(d.what) +
            (d.picture || /\blevel \d/.test(d.what) ? "." :
                                                      " (level " + (work.current + 1) + ")."));
    stats.changeMs.push(performance.now() - t0);
});
work.addEventListener("select", () => {
    levelsView.Select();
    RenderLevel();
    if (!Solution(work.Level)) checks.QueueQuiet([work.current]);
});
work.addEventListener("saved", () => {
    Buttons();
    pictures.Render();
    KeptState();
});
checks.addEventListener("checked", (e) => {
    levelsView.Update(e.detail.ids);
    if (e.detail.full) levelsView.Render();
    if (e.detail.full || e.detail.ids.includes(work.Level.id)) {
        // The map shows what the checks say only in the cells the level leaves unwritten.
        const c = checks.Of(work.Level), kept = c && c.report ? c.report.kept || "" : "";
        if (e.detail.full || kept !== drawnKept) map.Draw();
        drawnKept = kept;
        findings.Render();
        solver.Render();
        Buttons();
    } else
        levelsView.Total();
});
let drawnKept = "";
checks.addEventListener("solved", (e) => {
    levelsView.Update([e.detail.id]);
    if (e.detail.id === work.Level.id) {
        solver.Render();
        findings.Render();
    }
});

// ---------------------------------------------------------------------------------------------
// The work kept: the line in the header says whenever it is not.

let keptNote = "";
function KeptState(detail = {}) {
    const el = $("kept");
    if (detail.state === "outdated" || keeper.asCopy) {
        el.textContent = keeper.copyKept ?
            "Another tab of the editor has kept newer work: this tab's work is kept as a copy beside it, not over it." :
            "Another tab of the editor has kept newer work. This tab has no change of its own to keep; a change made here goes to a copy beside it, not over it.";
        el.className = "bad";
        $("kept-actions").hidden = false;
        return;
    }
    $("kept-actions").hidden = true;
    if (keeper.failed) {
        const f = keeper.failed;
        el.textContent = "Not kept: the browser would not keep this work (" + f.error + "). " +
            (f.count === 1 ? "The last change" : "The last " + f.count + " changes") + " since " +
            Clock(f.since) + (f.count === 1 ? " is" : " are") + " only on this page" +
            (work.Saved        ? ", and saved to a file." :
                 f.count === 1 ? ": save it to a file." :
                                 ": save them to a file.");
        el.className = work.Saved ? "" : "bad";
        return;
    }
    el.textContent = keptNote;
    el.className = "";
}
keeper.addEventListener("state", (e) => {
    if (e.detail.state === "outdated")
        Say("This work was changed in another tab, which has kept it since: your changes here go to a copy.",
            true);
    if (e.detail.was && e.detail.state === "kept") keptNote = "Kept again in this browser.";
    KeptState(e.detail);
});
$("take-newer").addEventListener("click", async () => {
    const copy = keeper.copyKept;
    await keeper.TakeNewer();
    Say("The newer work of the other tab is here" +
        (copy ? "; this tab's is kept as a copy." : "."));
    KeptState();
});
$("make-mine").addEventListener("click", async () => {
    await keeper.MakeMineTheWork();
    Say("This tab's work is the kept work now; the other tab's is kept as a copy.");
    KeptState();
});

// ---------------------------------------------------------------------------------------------
// Level operations.

async function Rename() {
    const level = work.Level, index = work.current;
    const text = await Ask(
        "The name of level " + (index + 1) + ":", ["Rename", "Cancel"], ShowName(level.name));
    if (!text || text.button !== "Rename") return;
    const name = text.value;
    if (/[\r\x1a]/.test(name))
        return Say(
            "A name cannot hold a carriage return or byte 26: the line or the file would end there.",
            true);
    if (/[\x00-\x1f]/.test(name))
        return Say("A name cannot hold control characters such as line ends.", true);
    if (name === "End.")
        return Say("\"End.\" ends the levels for the game: a level cannot be called so.", true);
    if (NameBytes(name) === level.name) return;
    work.SetLevel(
        index, work.Make({...level, name: NameBytes(name) }), "renaming level " + (index + 1));
}

$("add").addEventListener(
    "click", () => work.Insert(work.current + 1, work.Blank("New level"), "adding a level"));
$("add-pages")
    .addEventListener(
        "click",
        () => work.Insert(
            work.current + 1, work.Make({ name: "New level", cells: PagesCells(3) }),
            "adding a level of three pages"));
$("duplicate")
    .addEventListener(
        "click",
        () => work.Insert(
            work.current + 1, work.Make(work.Level), "duplicating level " + (work.current + 1)));
// Delete asks first, naming the level; the deletion is one step of undo.
$("delete").addEventListener("click", async () => {
    if (work.levels.length <= 1) return;
    const index = work.current,
          named = "level " + (index + 1) + " (\u201c" + ShowName(work.Level.name) + "\u201d)";
    const a = await Ask("Delete " + named + "? Undo brings it back.", ["Delete", "Cancel"]);
    if (!a || a.button !== "Delete" || work.Level !== work.levels[index]) return;
    work.Delete(index, "deleting " + named);
});
$("rename").addEventListener("click", Rename);
$("up").addEventListener(
    "click", () => work.Swap(work.current, -1, "moving level " + (work.current + 1) + " up"));
$("down").addEventListener(
    "click", () => work.Swap(work.current, 1, "moving level " + (work.current + 1) + " down"));
$("undo").addEventListener("click", () => work.Undo());
$("redo").addEventListener("click", () => work.Redo());

// ---------------------------------------------------------------------------------------------
// The palette.

function SetKind(k) {
    map.kind = k;
    for (const b of $("palette").querySelectorAll("button[id^=kind-]"))
        b.classList.toggle("on", b.id === "kind-" + k);
}
map.onPick = SetKind;

// The tools, each with the key an author would try.
const Tools = [
    {
        tool: "paint",
        id: "tool-paint",
        label: "Paint",
        key: "b",
        title: "Click and drag to paint (B)"
    },
    {
        tool: "rect",
        id: "rect",
        label: "Rectangle",
        key: "r",
        title: "Drag to fill a rectangle (R, or Shift while painting)"
    },
    {
        tool: "outline",
        id: "tool-outline",
        label: "Outline",
        key: "u",
        title: "Drag to draw a rectangle's edge (U)"
    },
    {
        tool: "fill",
        id: "tool-fill",
        label: "Fill",
        key: "g",
        title: "Click to fill the cells joined to it that are as it is (G)"
    },
    {
        tool: "pick",
        id: "tool-pick",
        label: "Pick",
        key: "i",
        title: "Click a cell to paint its kind (I, or Alt+click)"
    },
    {
        tool: "select",
        id: "tool-select",
        label: "Select",
        key: "m",
        title:
            "Drag to select cells (M): Copy (Ctrl+C), Cut (Ctrl+X), Paste (Ctrl+V, in any level), Empty (Delete), drag the selection to move it"
    },
];
// A tool stays until another is chosen: its key or button again changes nothing.
function SetTool(tool) {
    map.tool = tool;
    for (const t of Tools) $(t.id).classList.toggle("on", t.tool === map.tool);
    for (const id of ["region-copy", "region-cut", "region-paste", "region-empty"])
        $(id).disabled = map.tool !== "select";
    if (map.tool !== "select") map.Deselect();
}
// The selection's operations as buttons too, for a touch screen's author.
$("region-copy").addEventListener("click", () => map.Copy());
$("region-cut").addEventListener("click", () => map.Cut());
$("region-paste").addEventListener("click", () => map.Paste());
$("region-empty").addEventListener("click", () => map.Erase());

function BuildPalette() {
    const p = $("palette");
    for (const k of art.kinds) {
        const b = document.createElement("button");
        b.id = "kind-" + k.key;
        b.title = k.name + " (key " + k.key + ")";
        const c = document.createElement("canvas");
        c.width = c.height = 20;
        const g = c.getContext("2d");
        g.fillStyle = "#000";
        g.fillRect(0, 0, 20, 20);
        const t = art.pagePicture[k.key];
        if (k.key === StartChar) {
            g.fillStyle = "#fff";
            g.fillRect(3, 3, 14, 14);
        } else if (t)
            g.drawImage(art.tiles[t], 0, 0);
        b.append(c, k.key + " " + k.name);
        b.addEventListener("click", () => SetKind(k.key));
        p.append(b);
    }
    const tools = document.createElement("span");
    tools.className = "tools";
    for (const t of Tools) {
        const b = document.createElement("button");
        b.id = t.id;
        b.textContent = t.label + " (" + t.key.toUpperCase() + ")";
        b.title = t.title;
        b.addEventListener("click", () => SetTool(t.tool));
        tools.append(b);
    }
    const u = document.createElement("button");
    u.id = "fill-unwritten";
    u.textContent = "Fill unwritten cells";
    u.title =
        "Write the chosen kind (Empty for the start) into every cell this level leaves unwritten";
    u.addEventListener("click", () => map.FillUnwritten());
    p.append(tools, u);
    SetKind(map.kind);
    SetTool("paint");
}

// ---------------------------------------------------------------------------------------------
// Zoom: the whole map in the window (Fit, as the page starts), or a step of the scale.

const Zooms = [0.4, 0.5, 0.6, 0.75, 0.9, 1, 1.25, 1.5, 2, 2.5, 3];
let fit = true;
// Fit goes below the least step where the frame is narrower (a phone's), down to a quarter:
// the whole map is then in reach of a finger, which paints (two fingers drag the map, zoomed in).
const LeastFit = 0.25;
function FitScale() {
    const wrap = $("map-wrap");
    const s = Math.min((wrap.clientWidth - 2) / MapWidth, (wrap.clientHeight - 2) / MapHeight);
    return Math.max(LeastFit, Math.min(Zooms.at(-1), Math.floor(s * 100) / 100));
}
function Zoom(scale, fitting = false) {
    fit = fitting;
    if (Math.abs(scale - map.scale) > 1e-9 || map.map.width === 0) map.SetScale(scale);
    $("zoom-text").textContent = Math.round(scale * 100) + "%";
    $("zoom-fit").classList.toggle("on", fit);
}
function ZoomStep(delta) {
    const now = map.scale;
    const next =
        delta > 0 ? Zooms.find((z) => z > now + 1e-9) : Zooms.findLast((z) => z < now - 1e-9);
    if (next !== undefined) Zoom(next);
}
function Grid(on) {
    map.grid = on;
    $("grid-lines").classList.toggle("on", on);
    map.Draw();
}
$("zoom-in").addEventListener("click", () => ZoomStep(1));
$("zoom-out").addEventListener("click", () => ZoomStep(-1));
$("zoom-fit").addEventListener("click", () => Zoom(FitScale(), true));
$("grid-lines").addEventListener("click", () => Grid(!map.grid));
new ResizeObserver(() => {
    if (fit) Zoom(FitScale(), true);
}).observe($("map-wrap"));

// ---------------------------------------------------------------------------------------------
// Views.

function ShowView(v) {
    view = v;
    $("view-levels").classList.toggle("on", v === "levels");
    $("view-pictures").classList.toggle("on", v === "pictures");
    $("body").hidden = v !== "levels";
    $("pictures-view").hidden = v !== "pictures";
    for (const id of ["solve", "solve-all", "playtest"]) $(id).disabled = v !== "levels";
    pictures.shown = v === "pictures";
    pictures.Render();
}
$("view-levels").addEventListener("click", () => ShowView("levels"));
$("view-pictures").addEventListener("click", () => ShowView("pictures"));

// ---------------------------------------------------------------------------------------------
// Files.

async function OpenPictureBytes(bytes, name) {
    const read = core.pictures(name, bytes);
    if (!read.ok) {
        pictures.Read(name);  // the folder keeps the file it had
        Say("Could not open " + name + ". " + read.why + " Your pictures are as they were.", true);
        return false;
    }
    if (work.pictures[name] !== work.savedPictures[name]) {
        const a = await Ask(
            "Your " + name + " has changes that are not saved to a file. Open the one " +
                "from disk in their place? (Undo brings them back.)",
            ["Open", "Keep my pictures"]);
        if (!a || a.button !== "Open") {
            pictures.Read(name);
            Say("Not opened: your pictures are as they were.");
            return false;
        }
    }
    pictures.file = name;
    pictures.index = 0;
    work.SetPictures(name, read.pixels, "opening " + name);
    work.MarkSaved(work.fileName, name);
    keeper.Keep();
    ShowView("pictures");
    Say("Opened " + name + ": " + read.count + " pictures.");
    return true;
}

async function OpenBytes(bytes, name, handle = null) {
    Say("Opening " + name + "…");
    const t0 = performance.now();
    const { opened, report, contexts } = await checks.Open(bytes);
    if (!opened.ok) {
        Say("Could not open " + name + ". " + opened.why + " Your levels are as they were.", true);
        return false;
    }
    if (!work.LevelsSaved) {
        const a = await Ask(
            "Your levels have changes that are not saved to a file. Open " + name +
                " in their place? (Undo brings them back.)",
            ["Open", "Keep my levels"]);
        if (!a || a.button !== "Open") {
            Say("Not opened: your levels are as they were.");
            return false;
        }
    }
    const levels = opened.levels.map((l) => work.Make(l));
    checks.Adopt(report, contexts)(levels, name);
    fileHandle = handle;
    const n = levels.length;
    window.lastOpen = { ms: performance.now() - t0, checkMs: 0 };
    // Whether the browser keeps it is the line below's to say, once the keep is done.
    Say("Opened " + name + ": " + n + (n === 1 ? " level." : " levels."));
    return true;
}

async function OpenFile(file, handle = null) {
    if (PictureNames.includes(file.name)) {
        if (file.size <= 1 << 20)
            return OpenPictureBytes(new Uint8Array(await file.arrayBuffer()), file.name);
        Say("Could not open " + file.name + ". It is " + file.size.toLocaleString("en") +
                " bytes, too large " +
                "for a picture file (at most 1 MB). Your pictures are as they were.",
            true);
        return false;
    }
    const why = TooLargeWhy(file.size);
    if (why) {
        Say("Could not open " + file.name + ". " + why + " Your levels are as they were.", true);
        return false;
    }
    return OpenBytes(new Uint8Array(await file.arrayBuffer()), file.name, handle);
}

async function Save() {
    if (view === "pictures") return SavePictureFile();
    const saved = core.save(work.levels);
    if (!saved.bytes) {
        Say("Not saved. " + saved.why, true);
        return null;
    }
    let where = "downloaded";
    if (fileHandle && fileHandle.name === work.fileName) {
        const w = await WriteBack(fileHandle, saved.bytes);
        if (w.ok)
            where = "written back to the file it was opened from";
        else {
            Download(saved.bytes, work.fileName);
            where = "downloaded, as " + w.why;
        }
    } else
        Download(saved.bytes, work.fileName);
    work.MarkSaved(work.fileName);
    keeper.Keep();
    Say("Saved " + work.fileName + " (" + saved.bytes.length + " bytes), " + where + ".");
    KeptState();
    return saved.bytes;
}

function SavePictureFile() {
    const name = pictures.file;
    const bytes = core.savePictures(work.pictures[name]);
    Download(bytes, name);
    work.MarkSaved(work.fileName, name);
    keeper.Keep();
    Say("Saved " + name + " (" + bytes.length + " bytes).");
    return bytes;
}

$("open").addEventListener("click", async () => {
    if (!CanWrite()) return $("file").click();
    let picked = null;
    try {
        picked = await PickFile();
    } catch {
        return $("file").click();
    }
    if (picked) await OpenFile(picked.file, picked.handle);
});
$("file").addEventListener("change", async (e) => {
    const f = e.target.files[0];
    e.target.value = "";
    if (f) await OpenFile(f);
});
$("save").addEventListener("click", Save);

// The solver's way as keys, one for each frame: shown to copy, and as a tape that plays it in
// lairs-replay with these levels saved.
async function WayKeys() {
    const index = work.current, level = work.Level, r = Solution(level);
    if (!r || r.result !== "solved")
        return Say("No way is found for this level yet: Solve level finds one.", true);
    const before = work.levels.slice(0, index).map((l) => checks.Of(l));
    if (before.some((c) => !c || !c.report))
        return Say(
            "The levels before this one are still being checked: ask again in a moment.", true);
    const n = r.frames.length, file = work.fileName;
    const a = await Ask(
        "The way's " + n + (n === 1 ? " key" : " keys") +
            ", one for each frame (+ is a frame with no key of " +
            "its own: the page flip's key plays again). The tape plays it from the title, the levels before " +
            "skipped: lairs-replay level-" + (index + 1) + ".tape --levels " + file +
            ", with these levels saved as " + file + ".",
        ["Copy the keys", "Download the tape", "Close"], r.frames);
    if (!a || a.button === "Close") return;
    if (a.button === "Download the tape") {
        const levels =
            work.levels.slice(0, index + 1)
                .map(
                    (l, k) =>
                        ({ name: l.name, endsAtOnce: k < index && !!before[k].report.endsAtOnce }));
        Download(
            WayTape({
                fileName: file,
                levels,
                frames: r.frames,
                moves: r.moves,
                last: index === work.levels.length - 1
            }),
            "level-" + (index + 1) + ".tape");
        return Say(
            "The tape of level " + (index + 1) +
            "'s way is downloaded: play it with lairs-replay and these levels.");
    }
    try {
        await navigator.clipboard.writeText(r.frames);
        Say("The way's " + n + " keys are copied.");
    } catch {
        Say("The browser did not let the page copy the keys: select them in the box and copy them.",
            true);
    }
}
$("way-keys").addEventListener("click", WayKeys);
// The way played in the game, from the title, at the speed the play-test's bar says.
$("way-play").addEventListener("click", () => {
    const r = Solution(work.Level);
    if (!r || r.result !== "solved")
        return Say("No way is found for this level yet: Solve level finds one.", true);
    playtest.Start(r);
});

// Share: the levels as the game reads them, in a link of the game page (opened, it plays them)
// and of this editor (opened, it opens them for editing).
// The levels shared are those chosen in the list (Choose, Ctrl+click, Shift+click), else all;
// the box offers the current level alone too.
async function Share(only = null) {
    const chosen = levelsView.Chosen;
    const levels = only || (chosen.length ? chosen.map((k) => work.levels[k]) : work.levels);
    const saved = core.save(levels);
    if (!saved.bytes) {
        Say("Nothing to share. " + saved.why, true);
        return null;
    }
    const hash = "#" + (await LevelsLink(saved.bytes));
    const game = new URL("../index.html", location.href).href.split("#")[0] + hash;
    const editing = location.href.split("#")[0] + hash;
    window.editorShared = { game, editing };
    const tooLong = TooLongWhy(game);
    if (tooLong) {
        const a = await Ask(
            tooLong + " Save the levels to a file and send that instead: the game page plays it " +
                "with Play levels\u2026.",
            ["Save the file", "Close"]);
        if (a && a.button === "Save the file") await Save();
        return null;
    }
    const some = !only && chosen.length ? " chosen" : "";
    const a = await Ask(
        "A link of the game page that plays " +
            (levels.length === 1 ? "this level" : "these " + levels.length + some + " levels") +
            " (" + game.length +
            " characters). Whoever opens it plays them; nothing goes to a server.",
        [
            "Copy", "Copy the editing link", "Open",
            ...(levels.length > 1 ? ["Only this level"] : []), "Close"
        ],
        game);
    if (!a || a.button === "Close") return game;
    if (a.button === "Only this level") return Share([work.Level]);
    if (a.button === "Open")
        window.open(game, "_blank");
    else {
        const text = a.button === "Copy" ? game : editing;
        try {
            await navigator.clipboard.writeText(text);
            Say("The " + (a.button === "Copy" ? "game's" : "editor's") + " link is copied (" +
                text.length + " characters).");
        } catch {
            Say("The browser did not let the page copy the link: select it in the Share box and copy it.",
                true);
        }
    }
    return game;
}
$("share").addEventListener("click", () => Share());
$("choose").addEventListener("click", () => {
    levelsView.choosing = !levelsView.choosing;
    $("choose").classList.toggle("on", levelsView.choosing);
    $("choose").setAttribute("aria-pressed", String(levelsView.choosing));
    Say(levelsView.choosing ?
            "Tap the levels to share; Choose again to go back to picking the level to edit." :
            "");
});
levelsView.onChosen = (chosen) =>
    Say(chosen.length ? "Chosen for Share: level" + (chosen.length > 1 ? "s " : " ") +
                chosen.map((k) => k + 1).join(", ") + "." :
                        "No level is chosen.");
document.addEventListener("dragover", (e) => {
    e.preventDefault();
    $("drop-hint").hidden = false;
});
document.addEventListener("dragleave", (e) => {
    if (!e.relatedTarget) $("drop-hint").hidden = true;
});
document.addEventListener("drop", async (e) => {
    e.preventDefault();
    $("drop-hint").hidden = true;
    // The drop's file and handle are to be had only while the event lasts: both taken first.
    const f = e.dataTransfer.files[0];
    const item = e.dataTransfer.items && e.dataTransfer.items[0];
    const asked = item && item.getAsFileSystemHandle ? item.getAsFileSystemHandle() : null;
    let handle = null;
    try {
        handle = asked ? await asked : null;
    } catch {
        handle = null;
    }
    if (f) await OpenFile(f, handle && handle.kind === "file" ? handle : null);
});

// ---------------------------------------------------------------------------------------------
// Keys.

document.addEventListener("keydown", (e) => {
    if (Asking() || e.target.tagName === "INPUT" || playtest.running) {
        if (playtest.running && e.key === "Escape") playtest.Stop();
        return;
    }
    const k = e.key.toLowerCase();
    const ctrl = e.ctrlKey || e.metaKey;
    if (ctrl && k === "z") {
        e.preventDefault();
        e.shiftKey ? work.Redo() : work.Undo();
        return;
    }
    if (ctrl && k === "y") {
        e.preventDefault();
        work.Redo();
        return;
    }
    if (ctrl && k === "s") {
        e.preventDefault();
        Save();
        return;
    }
    if (view === "levels" && ctrl && ["c", "x", "v", "a"].includes(k)) {
        e.preventDefault();
        if (k === "c")
            map.Copy();
        else if (k === "x")
            map.Cut();
        else if (k === "v")
            map.Paste();
        else {
            if (map.tool !== "select") SetTool("select");
            map.SelectAll();
        }
        return;
    }
    if (ctrl || e.altKey) return;
    if (view === "pictures") {
        if (e.key >= "0" && e.key <= "9") pictures.SetColour(e.key);
        return;
    }
    if (e.key >= "0" && e.key <= "7") return SetKind(e.key);
    const tool = Tools.find((t) => t.key === k);
    if (tool) return SetTool(tool.tool);
    if ((e.key === "Delete" || e.key === "Backspace") && map.selection) return map.Erase();
    if (e.key === "Escape") return map.Deselect();
    if (e.key === "+" || e.key === "=") return ZoomStep(1);
    if (e.key === "-") return ZoomStep(-1);
    if (k === "f") return Zoom(FitScale(), true);
    if (k === "l") return Grid(!map.grid);
    if (solver.Key(e)) e.preventDefault();
});

// Closing the tab while a change is still being kept, or could not be kept, asks first.
window.addEventListener("beforeunload", (e) => {
    if ((keeper.failed || keeper.running || keeper.asCopy) && !work.Saved) {
        e.preventDefault();
        e.returnValue = "";
    }
});

// ---------------------------------------------------------------------------------------------
// Start: the work kept last time, or the shipped levels.

function Shipped() {
    const opened = core.open(BytesOf(core.shipped()));
    return opened.levels.map((l) => work.Make(l));
}

async function Start() {
    for (const name of PictureNames) {
        const shipped = core.pictures(name, BytesOf(core.shipped(name))).pixels;
        work.pictures[name] = shipped;
        work.savedPictures[name] = shipped;
    }
    let said = null, why = "";
    try {
        await keeper.Open();
        said = await keeper.Load();
    } catch (e) {
        why = (e && e.name) || String(e);
    }
    if (!said || !said.time) work.Begin(Shipped());
    for (const name of PictureNames) pictures.Read(name);
    checks.Pictures(PictureFiles());
    BuildPalette();
    Grid(true);
    Zoom(FitScale(), true);
    levelsView.Render();
    RenderLevel();
    let text = "";
    if (said && said.workSpoilt)
        text =
            "The work kept last time could not be read: its record is kept aside as it was (Spoilt records\u2026 downloads it). ";
    if (said && said.workMissing)
        text = "The record of the work kept last time is missing: the " + said.workMissing +
            (said.workMissing === 1 ? " level" : " levels") +
            " found without it are kept as a copy (Copies\u2026 opens it). ";
    if (said && said.time) {
        text += "Your levels from " + Clock(said.time) + " are back" +
            (work.LevelsSaved ? "" : ", with changes not saved to a file") +
            (said.undo ? "; Ctrl+Z undoes the last " +
                     (said.undo === 1 ? "change" : said.undo + " changes") + " of last time." :
                         ".");
    } else
        text += said && said.notBack.length ?
            "None of the kept levels could be read back: the shipped levels." :
            "The shipped levels.";
    if (said && said.notBack.length) {
        const list = NotBackWords(said.notBack);
        text += " Not back: " +
            (list.length > 1 ? list.slice(0, -1).join("; ") + "; and " + list.at(-1) : list[0]) +
            ".";
        if (said.historyLost)
            text += " The undo history, made with " + (said.notBack.length > 1 ? "them" : "it") +
                ", is not back either.";
    } else if (said && said.historyLost)
        text +=
            " The undo history kept with them could not be read: it is lost (kept aside as it was), and undo begins here.";
    if (said && said.picturesLost)
        text +=
            " The pictures kept with them could not be read: the shipped ones are here, and the record is kept aside as it was.";
    const copiesAside =
        said ? said.aside.filter((w) => w === "a copy of another tab's work").length : 0;
    if (copiesAside)
        text += " " +
            (copiesAside === 1 ? "A copy of another tab's work" :
                                 copiesAside + " copies of other tabs' work") +
            " could not be read: " + (copiesAside === 1 ? "it is" : "they are") +
            " kept aside as " + (copiesAside === 1 ? "it was." : "they were.");
    if (said && said.noteSpoilt)
        text +=
            " A note of changes the browser did not keep could not be read: it is kept aside as it was.";
    if (said && said.lost) {
        const l = said.lost;
        text += " The browser could not keep " +
            (l.count === 1 ? "the change" : "the " + l.count + " changes") + " made after " +
            Clock(l.since) +
            (l.first ? " (from \u201c" + l.first + "\u201d" +
                     (l.last && l.last !== l.first ? " to \u201c" + l.last + "\u201d" : "") + ")" :
                       "") +
            " (" + l.error + "): " + (l.count === 1 ? "it is" : "they are") +
            " lost, unless they were saved to a file.";
    }
    if (keeper.copies.length && !(said && said.workMissing))
        text += " Kept beside it: " + keeper.copies.length +
            (keeper.copies.length === 1 ? " copy" : " copies") +
            " of another tab's work (Copies… opens one).";
    if (why)
        text += " The browser keeps nothing for this page (" + why + "): save your work to a file.";
    const spoilt = said &&
        (said.aside.length || said.notBack.length || said.historyLost || said.picturesLost ||
         said.workMissing);
    Say(text, !!(said && said.lost) || !!why || !!spoilt);
    keptNote = why ? "" : "Every change is kept in this browser.";
    KeptState();
    $("copies").hidden = !keeper.copies.length;
    $("spoilt").hidden = !keeper.spoilt.length;
    keeper.Tidy().catch(() => {});
    await OpenLink();
    window.editorReady = true;
}

// The kept levels that did not come back, in words: each by its number (and name, where its
// record still gives one) with why; many of one kind as runs of numbers.
function NotBackWords(notBack) {
    const out = [];
    for (const why of ["spoilt", "missing"]) {
        const these = notBack.filter((n) => n.why === why);
        if (!these.length) continue;
        const whose = why === "spoilt" ? " could not be read (kept aside as " : " missing";
        if (these.length <= 3) {
            for (const n of these)
                out.push(
                    "level " + n.number +
                    (n.name ? " (\u201c" + ShowName(n.name) + "\u201d)" : "") +
                    (why === "spoilt" ? ", whose record" + whose + "it was)" :
                                        ", whose record is" + whose));
            continue;
        }
        const runs = [];
        for (const n of these) {
            const last = runs.at(-1);
            if (last && n.number === last[1] + 1)
                last[1] = n.number;
            else
                runs.push([n.number, n.number]);
        }
        out.push(
            "levels " + runs.map(([a, b]) => (a === b ? a : a + "\u2013" + b)).join(", ") +
            (why === "spoilt" ? ", whose records" + whose + "they were)" :
                                ", whose records are" + whose));
    }
    return out;
}

// The editor's own address may carry levels, as Share makes it: they open for editing as a
// file would (asking first over unsaved changes); the address then forgets them.
async function OpenLink() {
    if (!IsLink(location.hash)) return;
    const hash = location.hash;
    history.replaceState(history.state, "", location.href.split("#")[0]);
    try {
        const read = await ReadLink(hash);
        if (read.kind !== "levels") {
            Say("This link holds a game, not levels: open it in the game page to watch it.", true);
            return;
        }
        await OpenBytes(read.levels, "the link's levels");
    } catch (e) {
        if (!(e instanceof LinkError)) throw e;
        Say(e.message + " Your levels are as they were.", true);
    }
}

// The copies of other tabs' work, newest first: one is chosen, then opened or dropped.
$("copies").addEventListener("click", async () => {
    const copies = keeper.copies;
    if (!copies.length) return;
    let c = copies[0];
    if (copies.length > 1) {
        const labels = copies.map(
            (c, k) => "The copy of " + Clock(c.time) + " (" + c.levels.length +
                (c.levels.length === 1 ? " level" : " levels") + ")" +
                (copies.some((d, j) => j !== k && d.time === c.time) ? " #" + (k + 1) : ""));
        const which = await Ask(
            copies.length +
                " copies of other tabs' work are kept beside this work, the newest first. Which one?",
            [...labels, "Cancel"]);
        if (!which || which.button === "Cancel") return;
        c = copies[labels.indexOf(which.button)];
    }
    const a = await Ask(
        "A copy of another tab's work, kept at " + Clock(c.time) + ": " + c.levels.length +
            " levels. Open it in place of these levels (undo brings them back), or drop it?",
        ["Open", "Drop it", "Cancel"]);
    if (!a || a.button === "Cancel") return;
    if (a.button === "Open") {
        const found = await keeper.CopyLevels(c.key);
        if (!found)
            return Say(
                "The copy of " + Clock(c.time) +
                    " could not be read: none of its levels is there. It stays kept.",
                true);
        work.Replace(found.levels.map((l) => work.Make(l)), "opening the copy of " + Clock(c.time));
        const n = found.notBack;
        Say("The copy of " + Clock(c.time) + " is open" +
                (n.length ? ", but for its level" +
                         (n.length > 1 ? "s " + n.slice(0, -1).join(", ") + " and " + n.at(-1) :
                                         " " + n[0]) +
                         ", which could not be read" :
                            "") +
                "; it stays kept as a copy until dropped.",
            n.length > 0);
        return;
    }
    await keeper.DropCopy(c.key);
    $("copies").hidden = !keeper.copies.length;
    Say("The copy of " + Clock(c.time) + " is dropped.");
});

// The records the browser kept that could not be read, each kept aside as it was: any of them
// downloaded as its bytes stand, or all dropped.
$("spoilt").addEventListener("click", async () => {
    const list = keeper.spoilt;
    if (!list.length) return;
    const labels = list.map(
        (r, k) => "Download " + r.what +
            (list.some((q, j) => j !== k && q.what === r.what) ? " #" + (k + 1) : ""));
    const a = await Ask(
        (list.length === 1 ? "A record" : list.length + " records") +
            " the browser kept for this page could not be read, " +
            (list.length === 1 ? "and is" : "and are") + " kept aside as " +
            (list.length === 1 ? "it was" : "they were") + ": " +
            list.map((r) => r.what + (r.time ? " (found at " + Clock(r.time) + ")" : ""))
                .join("; ") +
            ".",
        [...labels, "Drop " + (list.length === 1 ? "it" : "them all"), "Close"]);
    if (!a || a.button === "Close") return;
    if (a.button.startsWith("Drop")) {
        const sure = await Ask(
            "Drop " + (list.length === 1 ? "this record" : "these " + list.length + " records") +
                " for good? Nothing of them can be read by the editor.",
            ["Drop", "Keep"]);
        if (!sure || sure.button !== "Drop") return;
        for (const r of list.slice()) await keeper.DropSpoilt(r.key);
        $("spoilt").hidden = true;
        return Say(
            list.length === 1 ? "The spoilt record is dropped." :
                                "The " + list.length + " spoilt records are dropped.");
    }
    const r = list[labels.indexOf(a.button)];
    Download(
        await keeper.SpoiltBytes(r.key),
        "lairs-editor " + r.key.replace(/[^\w.-]+/g, "-") + ".txt");
    Say("Downloaded " + r.what + " as it was kept.");
});

await Start();

// For the browser tests: the work as it stands.
window.editorState = () => ({
    levels: work.levels.map((l) => ({ name: l.name, cells: l.cells, borrowed: l.borrowed })),
    current: work.current,
    undo: work.undoStack.length,
    redo: work.redoStack.length,
    saved: work.Saved,
    stats: {...stats, paintMs: map.stats.paintMs, checkMs: checks.checkMs },
    checksBusy: checks.Busy,
    checks:
        { file: checks.file, levels: work.levels.map((l) => (checks.Of(l) || {}).report || null) },
    pictures: work.pictures,
    pictureWarnings: pictures.warnings,
    kept: !keeper.running && !keeper.failed,
    keeping: { failed: keeper.failed, asCopy: keeper.asCopy, revision: keeper.revision },
    tool: map.tool,
    selection: map.selection,
    result:
        (({ result, moves, fewest, quiet } = Solution(work.Level) || {}) =>
             (result ? { result, moves, fewest, quiet: !!quiet } : null))(),
    quietSolving: checks.solving,
});
window.editorSaveBytes = () => {
    const s = core.save(work.levels);
    return s.bytes ? ByteString(s.bytes) : null;
};
window.editorResult = ResultWords;
// A file opened by its handle, as the browser's own picker gives it.
window.editorOpenHandle = async (handle) => OpenFile(await handle.getFile(), handle);
window.editorPictureUse = PictureUse;

// Usable offline after this visit: the game page's service worker keeps the editor's files too
// (and the game's, for the play-test), once the page has loaded.
function KeepOffline() {
    navigator.serviceWorker.register("../offline.js")
        .then(() => navigator.serviceWorker.ready)
        .then((registration) => registration.active.postMessage("keep the editor"))
        .catch((error) => console.warn("the editor will not work offline:", error.message));
}
if (location.protocol !== "file:" && "serviceWorker" in navigator) {
    if (document.readyState === "complete")
        KeepOffline();
    else
        window.addEventListener("load", KeepOffline);
}
