// The checks of the work, kept up to date by a worker after every change, and the quiet solver
// that then tells of each changed level whether it can be won. Announces "checked" (detail:
// { ids, ms }) when checks arrive and "solved" (detail: { id }) when a quiet solve does.
import {PackLevels} from "./levels.js";

const QuietStates = 300000, QuietSeconds = 3;

export class Checks extends EventTarget {
    constructor(work) {
        super();
        this.work = work;
        this.reports = new Map();  // level id: { report, context, asOpened }
        this.file = [];            // the file's own findings
        this.fileAsOpened = false;
        this.seq = 0;
        this.waiting = new Map();  // seq: resolve
        this.pending = 0;          // changes sent and not yet answered
        this.lastMs = 0;
        this.checkMs = [];  // each change's checks, in the worker
        this.adopting = false;
        this.pictureFiles = null;
        this.#Start();
        work.addEventListener("change", (e) => this.#Changed(e.detail));
        // Quiet solves: one at a time, newest first.
        this.results = new Map();  // ResultKey: level report of a solve
        this.queue = [];
        this.solving = null;
        this.quiet = null;
    }

    #Start() {
        this.worker = new Worker("check_worker.js", { type: "module" });
        this.worker.onmessage = (e) => this.#Answer(e.data);
        this.worker.onerror = (e) => this.#Stopped(e.message || String(e));
    }
    // The worker's checker stopped (out of memory, say): every call waiting on it is answered,
    // so that nothing waits for good, and a new worker takes the work as it stands.
    #Stopped(why) {
        console.error("the checks' worker: " + why);
        this.worker.terminate();
        const waiting = [...this.waiting.values()];
        this.waiting.clear();
        this.pending = 0;
        this.#Start();
        if (this.pictureFiles) this.Pictures(this.pictureFiles);
        this.Load();
        for (const resolve of waiting) resolve({ type: "stopped", why });
    }

    Of(level) {
        return level ? this.reports.get(level.id) || null : null;
    }
    get Busy() {
        return this.pending > 0;
    }

    #Post(message) {
        message.seq = ++this.seq;
        this.worker.postMessage(message);
        return new Promise((resolve) => this.waiting.set(message.seq, resolve));
    }

    Load() {
        this.pending++;
        return this.#Post({ type: "load", levels: this.work.levels.map(Plain) });
    }
    Pictures(files) {
        this.pictureFiles = files;
        this.worker.postMessage({ type: "pictures", files });
    }
    // A file's bytes read as the game reads them, checked as they stand: { opened, report }.
    async Open(bytes) {
        const m = await this.#Post({ type: "open", bytes });
        if (m.type !== "stopped") return m;
        return {
            opened:
                { ok: false, why: "The checker stopped while it read the file (" + m.why + ")." }
        };
    }
    // The levels just opened (by Open) become the work's: their checks are those of the file.
    Adopt(report, contexts) {
        this.adopting = true;
        return (levels, fileName) => {
            this.work.Opened(levels, fileName);
            this.adopting = false;
            this.worker.postMessage({ type: "adopt", ids: levels.map((l) => l.id) });
            levels.forEach(
                (l, k) => this.reports.set(
                    l.id, { report: report.levels[k], context: contexts[k], asOpened: true }));
            this.file = report.file;
            this.fileAsOpened = true;
            this.#Prune();
            this.dispatchEvent(new CustomEvent(
                "checked", { detail: { ids: levels.map((l) => l.id), ms: 0, full: true } }));
            this.QueueQuiet(levels.length <= 60 ? levels.map((_, k) => k) : [0]);
        };
    }

    #Changed(d) {
        if (d.picture || this.adopting) return;
        if (d.how === "restore") return this.Load();
        const added = this.work.levels.slice(d.at, d.at + d.added).map(Plain);
        this.pending++;
        this.#Post({ type: "edit", at: d.at, removed: d.removed, added });
    }

    #Answer(m) {
        if (m.type === "stopped") return this.#Stopped(m.why);
        if (m.type === "checked") {
            this.pending--;
            if (m.why) console.error("the checks: " + m.why);
            for (const e of m.entries)
                this.reports.set(e.id, { report: e.report, context: e.context, asOpened: false });
            if (m.file) {
                this.file = m.file;
                this.fileAsOpened = false;
            }
            this.lastMs = m.ms;
            if (!m.full && m.ms !== undefined) this.checkMs.push(m.ms);
            this.#Prune();
            const ids = m.entries.map((e) => e.id);
            this.dispatchEvent(
                new CustomEvent("checked", { detail: { ids, ms: m.ms, full: !!m.full } }));
            // Whether each level checked anew can be won, quietly.
            const index = new Map(this.work.levels.map((l, k) => [l.id, k]));
            const todo = m.full ? (ids.length <= 60 ? ids : [this.work.Level.id]) : ids;
            this.QueueQuiet(todo.map((id) => index.get(id)).filter((k) => k !== undefined));
        }
        const resolve = this.waiting.get(m.seq);
        this.waiting.delete(m.seq);
        if (resolve) resolve(m);
    }

    #Prune() {
        if (this.reports.size < 2 * this.work.levels.length + 200) return;
        const live = new Set(this.work.levels.map((l) => l.id));
        for (const id of this.reports.keys())
            if (!live.has(id)) this.reports.delete(id);
    }

    // A solve of the level by the page's own Solve, or a quiet one, while it holds.
    Result(level) {
        const c = this.Of(level);
        if (!c) return null;
        return this.results.get(ResultKey(level, c.context)) || null;
    }
    Keep(level, context, report) {
        this.results.set(ResultKey(level, context), report);
    }

    // The levels at these places are solved quietly, in the background, with small bounds.
    QueueQuiet(indices) {
        for (const k of indices.slice().reverse()) {
            const level = this.work.levels[k];
            if (!level) continue;
            this.queue = this.queue.filter((q) => q !== level.id);
            this.queue.unshift(level.id);
        }
        if (this.queue.length > 200) this.queue.length = 200;
        this.#NextQuiet();
    }

    async #NextQuiet() {
        if (this.solving) return;
        while (this.queue.length) {
            const id = this.queue.shift();
            const index = this.work.levels.findIndex((l) => l.id === id);
            if (index < 0) continue;
            const c = await this.#Post({ type: "context", index });
            const level = this.work.levels[index];
            if (!level || level.id !== id || c.id !== id) continue;
            if (this.results.has(ResultKey(level, c.context))) continue;
            this.solving = id;
            const report = await this.SolveAfter(
                c, index, level, { maxStates: QuietStates, seconds: QuietSeconds }, true);
            this.solving = null;
            if (report && report.levels && report.levels[0]) {
                this.results.set(ResultKey(level, c.context), {...report.levels[0], quiet: true });
                this.dispatchEvent(new CustomEvent("solved", { detail: { id } }));
            }
        }
    }

    // Level index solved after the levels that set its scene (c, from the worker's context).
    SolveAfter(c, index, level, { maxStates = 0, seconds = 0 } = {}, quiet = false) {
        if (quiet && !this.quiet) {
            this.quiet = new Worker("solve_worker.js", { type: "module" });
            this.quiet.onerror = (e) => console.error("the quiet solver: " + (e.message || e));
        }
        const worker = quiet ? this.quiet : null;
        const message = {
            id: ++this.seq,
            packed: c.levels + PackLevels([level]),
            skip: c.skip,
            first: index,
            solve: c.skip + 1,
            maxStates,
            seconds
        };
        if (!worker) return message;
        return new Promise((resolve) => {
            worker.onmessage = (e) => resolve(e.data.report);
            worker.postMessage(message);
        });
    }
    Context(index) {
        return this.#Post({ type: "context", index });
    }
}

const Plain = (l) => ({ id: l.id, name: l.name, cells: l.cells });
// A solve holds for the level's cells played from the map the levels before leave, whatever
// the level is called: a rename keeps the way found and its proof.
const ResultKey = (level, context) => context + "|" + level.cells + "|" + (level.borrowed || "");
