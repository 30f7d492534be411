// The keyboard's keys for the game. The keys the game reads belong to it while it runs and
// nothing else on the page has the focus: none of them scrolls the page then. The browser's
// own keys (Tab, reload, the address bar, find, zoom, the developer tools, back and forward,
// print, save) stay the browser's: the game never sees them and the page does not hold them
// back. The game's fullscreen key switches the page to the full screen.
import {Modifiers} from "./keymap.js";

function ToggleFullscreen() {
    if (document.fullscreenElement)
        document.exitFullscreen().catch(() => {});
    else
        document.documentElement.requestFullscreen().catch(() => {});
}

export function Keyboard(game, canvas) {
    window.addEventListener("keydown", (event) => {
        const focused = document.activeElement;
        if (game.state !== "running" || (focused !== canvas && focused !== document.body) ||
            event.isComposing)
            return;
        const kind = game.KeyKind(event.key, event.code, Modifiers(event));
        if (kind === 0) return;
        event.preventDefault();
        if (kind === 2)
            game.Type(event.key, event.code, Modifiers(event));
        else if (!event.repeat)
            ToggleFullscreen();
    });
}
