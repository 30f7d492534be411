// The play-test: the real game in a frame, on this level alone (the level is then the first of
// the run, so cells it leaves unwritten are Empty). The clock runs fast until the level's intro
// waits for a key (the 200 s pause passes at once), then in real time; the game's own rules
// and frames are never touched.
import { ShowName, StartChar } from "./levels.js";

const Fast = 1000;
const $ = (id) => document.getElementById(id);

export class Playtest {
    constructor(work, core, art, say, done) {
        this.work = work;
        this.core = core;
        this.art = art;
        this.say = say;
        this.done = done;
        this.state = null; // { bytes, timer, phase }
        // The play-test page takes its level from here before the game starts.
        window.EditorPlaytestFile = () => this.state && this.state.bytes;
        $("playtest").addEventListener("click", () => this.Start());
        $("playtest-stop").addEventListener("click", () => this.Stop());
    }

    get running() {
        return !!this.state;
    }

    Start() {
        const level = this.work.Level, index = this.work.current;
        const saved = this.core.save([level]);
        if (!saved.bytes) return this.say("No play-test: " + saved.why, true);
        this.Stop();
        this.state = { bytes: saved.bytes, phase: "title" };
        const unwritten = level.cells.split("").some((c) => !this.art.writes(c) && c !== StartChar);
        $("playtest-title").textContent = "Play-test of level " + (index + 1) + " \u201c" + ShowName(level.name) + "\u201d" +
            (unwritten ? " (its unwritten cells are Empty here)" : "") + ": ";
        $("playtest-state").textContent = "starting…";
        $("playtest-panel").hidden = false;
        $("playtest-frame").src = "playtest.html?speed=" + Fast;
        this.state.timer = setInterval(() => this.#Watch(), 20);
    }

    #Type(game, key, code) {
        game.document.getElementById("screen").focus();
        game.dispatchEvent(new game.KeyboardEvent("keydown", { key, code, bubbles: true }));
    }

    #Watch() {
        const game = $("playtest-frame").contentWindow;
        const lairs = game && game.lairs, p = this.state;
        if (!p || !lairs || lairs.state === "loading") return;
        if (!p.escape) {
            // The game's frame has the keys while it plays: Escape there comes back to the
            // editor, as the Stop button says.
            p.escape = true;
            game.addEventListener("keydown", (e) => {
                if (e.key !== "Escape") return;
                e.preventDefault();
                this.Stop();
            }, true);
        }
        const waits = lairs.keyWaits();
        if (p.phase === "title" && waits >= 1) {
            this.#Type(game, "1", "Digit1"); // the menu's "play"
            p.phase = "intro";
        } else if (p.phase === "intro" && waits >= 2) {
            lairs.setSpeed(1); // the intro waits for a key: from here on, real time
            p.phase = "play";
            $("playtest-state").textContent = "press a key to begin; 8 4 6 2 move.";
            game.document.getElementById("screen").focus();
        } else if (p.phase === "play" && lairs.frames() > 0) {
            $("playtest-state").textContent = "playing.";
            p.phase = "playing";
        } else if (p.phase === "playing" && waits >= 3) {
            // Play never waits for a key: the level is over, and the end screen waits.
            $("playtest-state").textContent = "the level is over after " + lairs.frames() +
                " frames; the end screen waits for a key.";
            p.phase = "over";
        }
        if (lairs.state === "ended" && p.phase !== "ended") {
            p.phase = "ended";
            $("playtest-state").textContent = "the game has ended (exit code " + lairs.exitCode + ").";
        }
        window.playtestPhase = p.phase;
    }

    Stop() {
        if (!this.state) return;
        clearInterval(this.state.timer);
        this.state = null;
        window.playtestPhase = null;
        $("playtest-frame").src = "about:blank";
        $("playtest-panel").hidden = true;
        this.done();
    }
}
