// Watching a tape: the page's keys are the watcher's, before the game's own handler sees them
// (Space pauses, + and - double and halve the speed, Escape leaves the tape); on a touch screen
// buttons stand for them, and the keys on the screen are put away. Loaded by record.js only
// while a tape is watched.
import {Modifiers, NextSpeed, WatcherAction} from "./keymap.js";
import {Element} from "./record.js";
import {WatchEndWords, WatchingWords} from "./tape_bar.js";

export function Watcher(game, canvas, bar, Tell) {
    document.getElementById("record").hidden = true;
    document.body.classList.add("watching");
    let speed = game.speed, paused = false;
    const touch = () => document.body.classList.contains("touch");
    function Say() {
        if (game.watchEnded || game.state === "ended") return;
        Tell(WatchingWords({ paused, speed, touch: touch() }));
    }
    Say();
    function Act(action) {
        canvas.focus();
        if (action === "leave") {
            game.LeaveTape();
            return;
        }
        if (game.state !== "running") return;
        if (action === "pause") paused = !paused;
        speed = NextSpeed(speed, action);
        game.setSpeed(paused ? 0 : speed);
        Say();
    }
    // The watcher's keys as buttons (shown on a touch screen): pause, slower, faster, leave.
    const watcher = Element("div", { id: "watcher" });
    for (const [action, text, label] of [
             ["pause", "\u275a\u275a", "Pause or go on (Space)"],
             ["slower", "\u00ab", "Slower (-)"], ["faster", "\u00bb", "Faster (+)"],
             ["leave", "\u2715", "Leave the tape (Escape)"]]) {
        const button = Element("button", { type: "button", textContent: text, title: label });
        button.setAttribute("aria-label", label);
        button.addEventListener("click", () => Act(action));
        watcher.append(button);
    }
    bar.insertBefore(watcher, document.getElementById("tape-status"));
    game.addEventListener("watchend", ({ detail }) => {
        Tell(WatchEndWords(detail.end, detail.code, detail.frames, touch()));
    });
    // A tape the game refused (or a game that ended some other way) ends the program: the page
    // says so, and Escape or Start again leave the tape.
    game.addEventListener("end", () => {
        Tell(
            "The tape could not be played to its end. Escape or Start again goes to a game of " +
            "your own.");
    });
    window.addEventListener("keydown", (event) => {
        const action = WatcherAction(event);
        if (event.key === "Escape" && (game.state === "ended" || game.watchEnded)) {
            event.preventDefault();
            event.stopImmediatePropagation();
            game.LeaveTape();
            return;
        }
        if (document.activeElement !== canvas && document.activeElement !== document.body) return;
        if (game.state !== "running") return;
        // The browser's keys and the fullscreen key go on as they would; the game's keys are the
        // watcher's or nobody's.
        if (!action && game.KeyKind(event.key, event.code, Modifiers(event)) !== 2) return;
        event.preventDefault();
        event.stopImmediatePropagation();
        if (action && !event.repeat) Act(action);
    }, { capture: true });
}
