// The solver on the page's demand: Solve level (the level after the levels before leave its
// map, as lairs-check --level solves it), Solve all (every level, each played by its solution
// before the next is read), Stop; and the stepper through the way found.
import {ResultWords} from "./panels.js";

const $ = (id) => document.getElementById(id);

export class Solver {
    constructor(work, checks, map, played, say, pictureFiles) {
        this.work = work;
        this.checks = checks;
        this.map = map;
        this.played = played;
        this.say = say;
        this.pictureFiles = pictureFiles;
        this.worker = null;
        this.job = 0;
        this.solving = null;
        $("solve").addEventListener("click", () => this.Solve(work.current + 1));
        $("solve-all").addEventListener("click", () => this.Solve(0));
        $("stop").addEventListener("click", () => this.Stop());
        $("step").addEventListener("input", (e) => this.Step(Number(e.target.value)));
        $("step-first").addEventListener("click", () => this.Step(0));
        $("step-back").addEventListener("click", () => this.Step(map.path.at - 1));
        $("step-next").addEventListener("click", () => this.Step(map.path.at + 1));
        $("step-last").addEventListener("click", () => this.Step(map.path.steps.length));
        $("path-hide").addEventListener("click", () => {
            map.pathShown = !map.pathShown;
            $("path-hide").textContent = map.pathShown ? "Hide path" : "Show path";
            map.Draw();
        });
    }

    Result(level) {
        return this.played.get(level.id) || this.checks.Result(level);
    }

    #Worker() {
        if (!this.worker) {
            this.worker = new Worker("solve_worker.js", { type: "module" });
            this.worker.onmessage = (e) => this.#Solved(e.data);
            this.worker.onerror = (e) => console.error("the solver: " + (e.message || e));
        }
        return this.worker;
    }

    async Solve(which) {
        if (this.solving) return;
        const id = ++this.job, t0 = performance.now();
        this.solving = { id, which, t0 };
        $("stop").disabled = false;
        $("solve").disabled = $("solve-all").disabled = true;
        this.say(which ? "Solving level " + which + "…" : "Solving every level…");
        if (which) {
            const index = which - 1, level = this.work.levels[index];
            const c = await this.checks.Context(index);
            if (!this.solving || this.solving.id !== id) return;
            Object.assign(this.solving, { levels: [level], first: index, context: c.context });
            const m = this.checks.SolveAfter(c, index, level);
            this.#Worker().postMessage({...m, id, pictures: this.pictureFiles() });
        } else {
            this.solving.levels = this.work.levels.slice();
            this.solving.first = 0;
            this.#Worker().postMessage(
                { id, levels: this.solving.levels, solve: 0, pictures: this.pictureFiles() });
        }
    }

    #Solved(msg) {
        if (!this.solving || msg.id !== this.solving.id) return;
        const s = this.solving;
        this.solving = null;
        $("stop").disabled = true;
        $("solve").disabled = $("solve-all").disabled = false;
        const ms = performance.now() - s.t0;
        window.lastSolve = { which: s.which, ms, workerMs: msg.ms, text: msg.report.text };
        if (msg.report.why) return this.say("Not solved: " + msg.report.why, true);
        const ids = [];
        msg.report.levels.forEach((r, k) => {
            if (r.result === "not tried") return;
            const level = s.levels[s.which ? 0 : k];
            // Findings only the solver makes (a way longer than the countdown) come with it.
            const seen =
                new Set(((this.checks.Of(level) || { report: { findings: [] } }).report.findings)
                            .map((f) => f.words));
            r.solveFindings = r.findings.filter((f) => !seen.has(f.words));
            if (s.which)
                this.checks.Keep(level, s.context, r);
            else if (this.work.levels[k] === level)
                this.played.set(level.id, r);
            ids.push(level.id);
        });
        this.map.path = null;
        this.say(
            (s.which ? "Level " + s.which : "Every level") + " solved in " +
            (ms / 1000).toFixed(2) + " s.");
        this.checks.dispatchEvent(new CustomEvent("checked", { detail: { ids, ms: 0 } }));
    }

    Stop() {
        if (!this.solving) return;
        this.worker?.terminate();
        this.worker = null;
        this.solving = null;
        $("stop").disabled = true;
        $("solve").disabled = $("solve-all").disabled = false;
        this.say("Solver stopped.");
    }

    Render() {
        const level = this.work.Level;
        if (!level) return;
        const r = this.Result(level);
        const stepper = $("stepper");
        if (!r) {
            const c = this.checks.Of(level);
            $("solution").textContent = !c       ? "Checking…" :
                this.checks.solving === level.id ? "Solving quietly…" :
                                                   "Not solved yet.";
            stepper.hidden = $("way-tools").hidden = true;
            return;
        }
        $("solution").textContent = ResultWords(r) +
            (r.quiet && r.result === "unsolved" ? " (a quick look: Solve level searches further)" :
                                                  "");
        stepper.hidden = $("way-tools").hidden = !(r.result === "solved" && r.path);
        if (stepper.hidden) return;
        const map = this.map;
        // The way is drawn as soon as it is found.
        if (!map.path || map.path.id !== level.id) {
            map.path = {
                id: level.id,
                steps: r.path,
                at: 0,
                startCol: r.start[0],
                startRow: r.start[1]
            };
            map.Draw();
        }
        const path = map.path, range = $("step");
        range.max = path.steps.length;
        range.value = path.at;
        const s = path.at ? path.steps[path.at - 1] : null;
        const key = s ? r.frames[path.at - 1] : "";
        $("step-text").textContent = "frame " + path.at + " of " + path.steps.length +
            (s ? ": key " + (key === "+" ? "none (the page flip's key plays again)" : key) +
                     (s[2] ? ", page flip" : "") + (s[3] ? ", pushes a block" : "") :
                 "");
    }

    Step(to) {
        const path = this.map.path;
        if (!path) return;
        path.at = Math.max(0, Math.min(path.steps.length, to));
        this.Render();
        this.map.Draw();
    }

    // The stepper's keys: true when the key was one.
    Key(e) {
        const path = this.map.path;
        if (!path || path.id !== this.work.Level.id) return false;
        if (e.key === "ArrowRight")
            this.Step(path.at + 1);
        else if (e.key === "ArrowLeft")
            this.Step(path.at - 1);
        else if (e.key === "Home")
            this.Step(0);
        else if (e.key === "End")
            this.Step(path.steps.length);
        else
            return false;
        return true;
    }
}
