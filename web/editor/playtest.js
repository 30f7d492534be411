// The play-test's side in its frame: the game's own page (../index.html?playtest) on the level
// the editor kept in the tab's session storage for it, the level then the first of the run, so
// that cells it leaves unwritten are Empty. The clock runs fast (?speed=) until the level's
// intro waits for a key (the 200 s pause passes at once), then in real time; the game's own
// rules and frames are never touched. What happens is told to the editor by messages (its
// phase: "title", "intro", "play", "playing", "way", "over", "ended"), and Escape asks it to
// stop. With ?way=SPEED the solver's way, kept beside the level, plays first in the game as a
// watched tape, fast through the title and the intro and then at SPEED times real time, until
// it runs out or is taken over (a key of the game, or the editor's Stop the way): from that frame
// the player has the game.
import {BytesOfText} from "../game.js";

// Where the editor keeps the level for the play-test's frame, and the way's tape.
export const PlaytestKey = "lairs-playtest";
export const WayKey = "lairs-playtest-way";

export function Playtest(game, canvas) {
    let phase = "title";
    const Tell = (what = {}) => {
        if (parent !== window) parent.postMessage({ playtest: phase, ...what }, location.origin);
    };
    const waySpeed = Number(game.params.get("way"));
    const way = waySpeed > 0 ? sessionStorage.getItem(WayKey) : null;
    if (way !== null) {
        game.PlayFirst(BytesOfText(way), { watched: true });
        // The way's tape types the menu's key and the intro's; its first frame of play is shown at
        // the speed asked.
        game.AtFrame(1, () => {
            if (phase !== "title") return;
            game.setSpeed(waySpeed);
            phase = "way";
            canvas.focus();
            Tell();
        });
        game.addEventListener("caughtup", ({ detail }) => {
            game.setSpeed(1);
            phase = "playing";
            Tell({ frames: detail.frames, takenOver: true });
        });
    }
    game.addEventListener("wait", ({ detail }) => {
        if (way !== null) {
            // The way's tape holds the waits before play; once the player has the game, play never
            // waits for a key: the level is over, and the end screen waits.
            if (phase === "playing") {
                phase = "over";
                Tell({ frames: game.frames() });
            }
        } else if (phase === "title" && detail.waits >= 1) {
            phase = "intro";
            game.Type("1", "Digit1", 0);  // the menu's "play"
        } else if (phase === "intro" && detail.waits >= 2) {
            game.setSpeed(1);  // the intro waits for a key: from here on, real time
            phase = "play";
            canvas.focus();
            Tell();
        } else if (phase === "playing" && detail.waits >= 3) {
            phase = "over";
            Tell({ frames: game.frames() });
        }
    });
    game.addEventListener("typed", () => {
        if (phase !== "play") return;
        phase = "playing";
        Tell();
    });
    game.addEventListener("end", () => {
        phase = "ended";
        Tell({ exitCode: game.exitCode });
    });
    // The game's frame has the keys while it plays: Escape there comes back to the editor. Before
    // the way's first frame of play, the way has the keys.
    window.addEventListener("keydown", (event) => {
        if (event.key === "Escape") {
            event.preventDefault();
            Tell({ stop: true });
        } else if (way !== null && phase === "title") {
            event.preventDefault();
            event.stopImmediatePropagation();
        }
    }, true);
    // The editor's words: the way taken over at this frame, or shown at another speed.
    window.addEventListener("message", (event) => {
        if (event.source !== parent || event.origin !== location.origin || phase !== "way") return;
        if (event.data?.takeOver)
            game.TakeOver();
        else if (event.data?.speed > 0)
            game.setSpeed(event.data.speed);
    });
    const level = sessionStorage.getItem(PlaytestKey);
    return level === null ? null : { bytes: BytesOfText(level), from: "the editor's level" };
}
