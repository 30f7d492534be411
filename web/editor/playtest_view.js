// The play-test: the real game in a frame, on this level alone (the level is then the first of
// the run, so cells it leaves unwritten are Empty). The clock runs fast until the level's intro
// waits for a key (the 200 s pause passes at once), then in real time; the game's own rules
// and frames are never touched.
import { ByteString, ShowName, StartChar } from "./levels.js";
import { PlaytestKey } from "./playtest.js";

const Fast = 1000;
const $ = (id) => document.getElementById(id);

export class Playtest {
    constructor(work, core, art, say, done) {
        this.work = work;
        this.core = core;
        this.art = art;
        this.say = say;
        this.done = done;
        this.state = null; // { phase }
        $("playtest").addEventListener("click", () => this.Start());
        $("playtest-stop").addEventListener("click", () => this.Stop());
        // The game's frame tells what happens in it.
        window.addEventListener("message", (event) => {
            const frame = $("playtest-frame").contentWindow;
            if (event.source !== frame || event.origin !== location.origin || !this.state) return;
            this.#Heard(event.data);
        });
    }

    get running() {
        return !!this.state;
    }

    Start() {
        const level = this.work.Level, index = this.work.current;
        const saved = this.core.save([level]);
        if (!saved.bytes) return this.say("No play-test: " + saved.why, true);
        this.Stop();
        try {
            sessionStorage.setItem(PlaytestKey, ByteString(saved.bytes));
        } catch (error) {
            return this.say("No play-test: the level could not be handed to the game (" + error.message + ")", true);
        }
        this.state = { phase: "title" };
        const unwritten = level.cells.split("").some((c) => !this.art.writes(c) && c !== StartChar);
        $("playtest-title").textContent = "Play-test of level " + (index + 1) + " \u201c" + ShowName(level.name) + "\u201d" +
            (unwritten ? " (its unwritten cells are Empty here)" : "") + ": ";
        $("playtest-state").textContent = "starting…";
        $("playtest-panel").hidden = false;
        $("playtest-frame").src = "../index.html?playtest&speed=" + Fast;
    }

    #Heard(message) {
        if (message.stop) return this.Stop();
        const p = this.state;
        p.phase = message.playtest;
        const words = {
            play: "press a key to begin; 8 4 6 2 move.",
            playing: "playing.",
            over: "the level is over after " + message.frames + " frames; the end screen waits for a key.",
            ended: "the game has ended (exit code " + message.exitCode + ").",
        }[p.phase];
        if (words) $("playtest-state").textContent = words;
        window.playtestPhase = p.phase;
    }

    Stop() {
        if (!this.state) return;
        this.state = null;
        window.playtestPhase = null;
        $("playtest-frame").src = "about:blank";
        $("playtest-panel").hidden = true;
        this.done();
    }
}
