// The panels beside the map: the levels list with each level's counts and whether it can be
// won, the findings of the current level and of the file, and the solver with its stepper.
import {ShowName} from "./levels.js";

const Plural = (n, one, many) => n + " " + (n === 1 ? one : many);

export function ResultWords(r) {
    switch (r.result) {
        case "solved":
            return "solved in " + Plural(r.moves, "move", "moves") + " (" +
                Plural(r.frames.length, "frame", "frames") + ")" +
                (r.fewest ? "" : ", maybe not the fewest (the search stopped at its bound)");
        case "unsolved":
            return "unsolved: " + r.why;
        case "unsolvable":
            return "unsolvable: " + r.why;
        default:
            return "not solved yet";
    }
}

const Counts = (findings) => {
    let errors = 0, warnings = 0;
    // A finding that sums up others of its kind counts them all.
    for (const f of findings) {
        if (f.error)
            errors += f.count || 1;
        else
            warnings += f.count || 1;
    }
    return { errors, warnings };
};
// A level's counts, worked out once for each report.
const CountsOf = (c) => c.counts || (c.counts = Counts(c.report.findings));

// The list draws only the rows in its view (a file may hold thousands of levels), each of the
// same height, over a spacer as tall as all of them.
const RowHeight = 36;

export class LevelsView {
    constructor(list, total, work, checks, solutions) {
        this.list = list;
        this.total = total;
        this.work = work;
        this.checks = checks;
        this.solutions = solutions;  // level: its result, or null
        // (an item of the list, as a list holds nothing else, hidden from a screen reader)
        this.spacer = document.createElement("li");
        this.spacer.className = "spacer";
        this.spacer.setAttribute("aria-hidden", "true");
        list.append(this.spacer);
        this.shown = new Map();  // index: li
        this.totals = null;
        // The levels chosen (by place), for Share: Ctrl+click chooses one more (or no longer),
        // Shift+click those from the current one to it; with Choose on, a tap does as Ctrl+click.
        this.chosen = new Set();
        this.choosing = false;
        this.onChosen = () => {};
        list.addEventListener("click", (e) => {
            const li = e.target.closest("li[data-index]");
            if (!li) return;
            const i = Number(li.dataset.index);
            if (e.shiftKey) {
                for (let k = Math.min(i, work.current); k <= Math.max(i, work.current); ++k)
                    this.chosen.add(k);
                this.#Chosen();
            } else if (e.ctrlKey || e.metaKey || this.choosing) {
                if (this.chosen.has(i))
                    this.chosen.delete(i);
                else
                    this.chosen.add(i);
                this.#Chosen();
            } else
                work.Select(i);
        });
        list.addEventListener("scroll", () => this.#Fill());
        new ResizeObserver(() => this.#Fill()).observe(list);
    }

    // The levels chosen, in the order of the file.
    get Chosen() {
        return [...this.chosen].filter((k) => k < this.work.levels.length).sort((a, b) => a - b);
    }
    Choose(indices) {
        this.chosen = new Set(indices);
        this.#Chosen();
    }
    #Chosen() {
        // (the row's mark, "✓ " before its number, is read out with it)
        for (const [k, li] of this.shown) li.classList.toggle("chosen", this.chosen.has(k));
        this.onChosen(this.Chosen);
    }

    #Row(level, i) {
        const li = document.createElement("li");
        li.dataset.index = i;
        li.dataset.id = level.id;
        li.style.top = i * RowHeight + "px";
        if (i === this.work.current) li.className = "current";
        if (this.chosen.has(i)) li.classList.add("chosen");
        const number = document.createElement("span");
        number.className = "number";
        number.textContent = i + 1 + ".";
        const name = document.createElement("span");
        name.className = "name";
        name.textContent = ShowName(level.name) || "(no name)";
        const counts = document.createElement("span");
        counts.className = "counts";
        li.append(number, name, counts);
        this.#Counts(li, level);
        return li;
    }

    #Counts(li, level) {
        const counts = li.lastChild;
        counts.textContent = "";
        const c = this.checks.Of(level);
        if (c) {
            const { errors, warnings } = CountsOf(c);
            const e = document.createElement("span");
            e.className = errors ? "errors" : "";
            e.textContent = Plural(errors, "error", "errors");
            const w = document.createElement("span");
            w.className = warnings ? "warnings" : "";
            w.textContent = ", " + Plural(warnings, "warning", "warnings");
            counts.append(e, w);
        } else
            counts.append("checking…");
        const r = this.solutions(level);
        const s = document.createElement("span");
        if (r && r.result === "solved") {
            s.className = "solved";
            s.textContent = "; " + Plural(r.moves, "move", "moves");
        } else if (r && r.result === "unsolvable") {
            s.className = "errors";
            s.textContent = "; cannot be won";
        } else if (r && r.result === "unsolved") {
            s.className = "warnings";
            s.textContent = r.quiet ? "; not solved in a quick look" : "; unsolved";
        }
        if (s.textContent) counts.append(s);
        // The longest words may still be cut at the list's edge: the whole line on hover.
        counts.title = counts.textContent;
    }

    // The rows in view drawn, those out of it dropped.
    #Fill(again = false) {
        const n = this.work.levels.length;
        this.spacer.style.height = n * RowHeight + "px";
        const first = Math.max(0, Math.floor(this.list.scrollTop / RowHeight) - 4);
        const last = Math.min(
            n - 1,
            Math.ceil((this.list.scrollTop + (this.list.clientHeight || 760)) / RowHeight) + 4);
        for (const [i, li] of this.shown)
            if (again || i < first || i > last ||
                li.dataset.id !== (this.work.levels[i] || {}).id) {
                li.remove();
                this.shown.delete(i);
            }
        for (let i = first; i <= last; ++i)
            if (!this.shown.has(i)) {
                const li = this.#Row(this.work.levels[i], i);
                this.shown.set(i, li);
                this.list.append(li);
            }
    }

    Render() {
        this.totals = null;
        this.#Fill(true);
        this.Select();
        this.Total();
    }

    // After a change: the rows it touched.
    Changed(d) {
        // A level put in, taken out or moved: the places chosen no longer name the same levels.
        if (this.chosen.size && (d.how === "restore" || d.removed !== 1 || d.added !== 1) &&
            !d.picture) {
            this.chosen.clear();
            this.onChosen([]);
        }
        if (d.how === "restore" || d.removed !== d.added) {
            this.totals = null;
            this.#Fill(true);
        } else {
            for (let i = d.at; i < d.at + d.added; ++i) this.#Forget(i);
            this.#Fill();
        }
        this.Select(false);
        this.Total();
    }
    #Forget(i) {
        const li = this.shown.get(i);
        if (li) {
            li.remove();
            this.shown.delete(i);
        }
        this.totals = null;
    }

    // The rows of these levels, their counts anew.
    Update(ids) {
        const set = new Set(ids);
        for (const [i, li] of this.shown) {
            const level = this.work.levels[i];
            if (level && set.has(level.id)) this.#Counts(li, level);
        }
        this.totals = null;
        this.Total();
    }

    // The current level's row marked (and scrolled into the list's view).
    Select(scroll = true) {
        const i = this.work.current;
        if (scroll) {
            const top = i * RowHeight, view = this.list.clientHeight || 760;
            if (top < this.list.scrollTop)
                this.list.scrollTop = top;
            else if (top + RowHeight > this.list.scrollTop + view)
                this.list.scrollTop = top + RowHeight - view;
            this.#Fill();
        }
        for (const [k, li] of this.shown) li.classList.toggle("current", k === i);
    }

    // The whole file's count, as lairs-check closes its report: every level's and the file's own.
    Total() {
        if (!this.totals) {
            let errors = 0, warnings = 0, unknown = 0;
            for (const level of this.work.levels) {
                const c = this.checks.Of(level);
                if (!c) {
                    unknown++;
                    continue;
                }
                const n = CountsOf(c);
                errors += n.errors;
                warnings += n.warnings;
            }
            this.totals = { errors, warnings, unknown };
        }
        let { errors, warnings, unknown } = this.totals;
        const f = Counts(this.checks.file);
        errors += f.errors;
        warnings += f.warnings;
        this.total.textContent = Plural(this.work.levels.length, "level", "levels") + ": " +
            Plural(errors, "error", "errors") + ", " + Plural(warnings, "warning", "warnings") +
            (f.errors + f.warnings ? " (" + (f.errors + f.warnings) + " of the file itself)" : "") +
            (unknown ? "; " + unknown + " not checked yet" : "");
        this.total.classList.toggle("bad", errors > 0);
    }
}

export class FindingsView {
    constructor(list, time, work, checks, solutions, show) {
        this.list = list;
        this.time = time;
        this.work = work;
        this.checks = checks;
        this.solutions = solutions;
        this.show = show;  // a finding's cells on the map
    }

    Render() {
        const list = this.list, level = this.work.Level;
        list.textContent = "";
        const c = this.checks.Of(level);
        const own = c ? c.report.findings : [];
        const all = own.map((f) => ({ f, file: false }))
                        .concat(this.checks.file.map((f) => ({ f, file: true })));
        const r = this.solutions(level);
        if (r && r.solveFindings) all.push(...r.solveFindings.map((f) => ({ f, file: false })));
        if (!c) {
            const li = document.createElement("li");
            li.textContent = "Checking…";
            list.append(li);
        } else if (!all.length) {
            const li = document.createElement("li");
            li.textContent = "Nothing to report.";
            list.append(li);
        }
        let heading = false;
        for (const { f, file } of all) {
            // The file's own findings under a heading of their own: the level's counts in the
            // list are those above it, the file's count beside the list's total.
            if (file && !heading) {
                heading = true;
                const h = document.createElement("li");
                h.className = "heading";
                h.textContent = "The file as a whole:";
                list.append(h);
            }
            const li = document.createElement("li");
            li.className = (f.error ? "error" : "warning") + (file ? " file" : " level") +
                (f.row || f.col ? " at" : "");
            li.textContent = f.words;
            if (f.row || f.col) li.addEventListener("click", () => this.show(f));
            list.append(li);
        }
        this.time.textContent = !c ?
            "checking…" :
            (c.asOpened ? "level " + (this.work.current + 1) + " as it stands in " +
                     this.work.fileName + " on disk" :
                          "level " + (this.work.current + 1) + " as it will be saved") +
                (this.checks.lastMs ? "; last check " + this.checks.lastMs.toFixed(1) + " ms" : "");
    }
}
