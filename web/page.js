// The game's page: the game (game.js) and the modules round it, wired; what the page says when
// the program ends; the service worker that keeps the page for offline play. With ?playtest
// the page is the level editor's play-test (editor/playtest.js): the editor's level, no tapes.
import {Game, PublishTestFace} from "./game.js";
import {Keyboard} from "./keys.js";
import {Tapes} from "./record.js";
import {TouchKeys} from "./touch.js";
import {Travel} from "./travel.js";
import {ArrowsChoice, gameScreen, ShowIn} from "./view.js";

const canvas = document.getElementById("screen");
const endedBox = document.getElementById("ended");
const game = new Game(gameScreen);
PublishTestFace(game);
const playtest = game.params.has("playtest");

let aids = null;  // what the page says beside the picture (aids.js), once the title is shown
game.addEventListener("shown", () => {
import("./aids.js")
        .then(
            (module) => {
                if (game.state !== "ended") aids =
                    module.ShowAids(() => game.Stage(), canvas, () => game.levelsFrom);
            },
            () => {});
// The running game kept as it is played, and a kept one offered.
import("./resume.js")
        .then((module) => module.KeepGame(game, bar))
        .catch((error) => console.warn("the game is not kept:", error.message));
});

game.addEventListener("end", ({ detail }) => {
    document.body.classList.add("ended");  // nothing takes keys now: the page's CSS
    document.getElementById("ended-text").textContent = detail.text;
    document.getElementById("ended-output").textContent = game.output;
    endedBox.hidden = false;
    // The end's own screen in words, from the game's stage as it was at the end.
    aids?.ended(detail.stage, game.exitCode);
    document.getElementById("again").focus();
});
game.addEventListener("output", () => {
    if (game.state === "ended") document.getElementById("ended-output").textContent = game.output;
});
document.getElementById("again").addEventListener("click", () => game.Again());
// The browser's word that a ResizeObserver's notes wait for the next frame (the controls laid
// out anew as they change size) is no error of the game.
window.addEventListener("error", (event) => {
    if (event.error || !/^ResizeObserver loop/.test(event.message))
        game.Crashed(event.error || event.message);
});
window.addEventListener("unhandledrejection", (event) => game.Crashed(event.reason));

Keyboard(game, canvas);
// Game controllers: their module once the browser says that one is connected.
window.addEventListener("gamepadconnected", () => {
import("./gamepad.js").then((module) => module.Gamepads(game), () => {});
}, { once: true });
TouchKeys(game, canvas);
const { bar, watching } = Tapes(game, canvas);
let levels = null;
if (playtest) {
    document.documentElement.classList.add("playtest");
    document.title = "Lairs play-test";
    levels = import("./editor/playtest.js").then((m) => m.Playtest(game, canvas));
} else {
    levels = Travel(game, canvas, bar);
}
ShowIn(bar);
ArrowsChoice(game);
game.start(Promise.all([levels, watching]).then(([read]) => read));
canvas.focus();

// Playable offline after this visit: the service worker keeps every file the page may load,
// registered once the title is on the screen (it never competes with the start's own files).
let kept = false;
function KeepOffline() {
    if (kept || !("serviceWorker" in navigator)) return;
    kept = true;
    navigator.serviceWorker.register(new URL("offline.js", import.meta.url)).catch((error) => {
        console.warn("the page will not play offline:", error.message);
    });
}
game.addEventListener("wait", KeepOffline);
game.addEventListener("end", KeepOffline);
