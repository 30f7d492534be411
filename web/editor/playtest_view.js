// The play-test: the real game in a frame, on this level alone (the level is then the first of
// the run, so cells it leaves unwritten are Empty). The clock runs fast until the level's intro
// waits for a key (the 200 s pause passes at once), then in real time; the game's own rules
// and frames are never touched. Play the way plays the solver's way in it, watched, at the
// speed chosen, until it runs out or is taken over: from that frame the player has the game.
import {ByteString, ShowName, StartChar} from "./levels.js";
import {PlaytestKey, WayKey} from "./playtest.js";
import {WayTape} from "./tape.js";

const Fast = 1000;
const $ = (id) => document.getElementById(id);

export class Playtest {
    constructor(work, core, art, say, done) {
        this.work = work;
        this.core = core;
        this.art = art;
        this.say = say;
        this.done = done;
        this.state = null;  // { phase }
        $("playtest").addEventListener("click", () => this.Start());
        $("playtest-stop").addEventListener("click", () => this.Stop());
        $("way-stop").addEventListener("click", () => this.#Frame({ takeOver: true }));
        $("way-speed").addEventListener("change", () => this.#Frame({ speed: this.Speed }));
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

    get Speed() {
        return Number($("way-speed").value);
    }
    #Frame(message) {
        if (this.state?.phase === "way")
            $("playtest-frame").contentWindow.postMessage(message, location.origin);
    }

    // way: the solver's answer, { frames, moves }, played first; none: the player plays.
    Start(way = null) {
        const level = this.work.Level, index = this.work.current;
        const saved = this.core.save([level]);
        if (!saved.bytes) return this.say("No play-test: " + saved.why, true);
        this.Stop();
        try {
            sessionStorage.setItem(PlaytestKey, ByteString(saved.bytes));
            sessionStorage.removeItem(WayKey);
            // The level alone: the file's first and last.
            if (way)
                sessionStorage.setItem(WayKey, ByteString(WayTape({
                                           fileName: "the play-test",
                                           levels: [{ name: level.name }],
                                           frames: way.frames,
                                           moves: way.moves,
                                           last: true
                                       })));
        } catch (error) {
            return this.say(
                "No play-test: the level could not be handed to the game (" + error.message + ")",
                true);
        }
        this.state = { phase: "title", way: !!way };
        $("way-stop").hidden = true;
        const unwritten = level.cells.split("").some((c) => !this.art.writes(c) && c !== StartChar);
        $("playtest-title").textContent = "Play-test of level " + (index + 1) + " \u201c" +
            ShowName(level.name) + "\u201d" +
            (unwritten ? " (its unwritten cells are Empty here)" : "") + ": ";
        $("playtest-state").textContent = "starting…";
        $("playtest-panel").hidden = false;
        $("playtest-frame").src =
            "../index.html?playtest&speed=" + Fast + (way ? "&way=" + this.Speed : "");
    }

    #Heard(message) {
        if (message.stop) return this.Stop();
        const p = this.state;
        p.phase = message.playtest;
        const words = {
            play: "press a key to begin; 8 4 6 2 move.",
            playing: message.takenOver ? "yours from frame " + message.frames + ": 8 4 6 2 move." :
                                         "playing.",
            way: "playing the way (" + this.Speed +
                "x); a key of the game or Stop the way takes it over.",
            over: "the level is over after " + message.frames +
                " frames; the end screen waits for a key.",
            ended: "the game has ended (exit code " + message.exitCode + ").",
        }[p.phase];
        if (words) $("playtest-state").textContent = words;
        $("way-stop").hidden = p.phase !== "way";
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
