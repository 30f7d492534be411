// Game controllers on the page, through the Gamepad API: loaded once the browser has said that
// one is connected (page.js), then looked at only while the page is shown and a game of the
// player's own runs, every 33 ms; what they hold goes to the game, which types it by the
// window's own table for the screen (pad_keys.h): at the title A or Start begins and B or
// Back leaves, the d-pad nothing; in a level's intro the d-pad its move once, any other button
// the intro's key; in play the d-pad and the left stick walk, repeating while held (looked at
// again when a repeat is due), and the other buttons nothing; at the end screen any button.

// The standard mapping's buttons, as the game numbers them (pad_keys.h's PadButton: A, B, X,
// Y, Back, Guide, Start, the sticks, the shoulders, the d-pad's up, down, left, right, and any
// other).
const Other = 15;
const Buttons = [0, 1, 2, 3, 9, 10, Other, Other, 4, 6, 7, 8, 11, 12, 13, 14, 5];
// As often as a direction held repeats: a look for each repeat, none between.
const LookMs = 33;

// What every controller holds at once, as the game takes it: the buttons any holds, a bit each
// (1 << PadButton), and the stick pushed furthest (-32767 .. 32767). Only the standard mapping
// says which button is which: a controller without it has buttons of no known name (each is
// "any other", so that none of them can be the title's B that leaves the game), and its first
// two axes are taken for its stick.
export function PadsHeld(pads) {
    let buttons = 0, x = 0, y = 0;
    for (const pad of pads) {
        if (!pad || !pad.connected) continue;
        const standard = pad.mapping === "standard";
        pad.buttons.forEach((button, i) => {
            if (button.pressed)
                buttons |= 1 << (standard && i < Buttons.length ? Buttons[i] : Other);
        });
        const [px = 0, py = 0] = pad.axes;
        if (Math.max(Math.abs(px), Math.abs(py)) > Math.max(Math.abs(x), Math.abs(y))) {
            x = px;
            y = py;
        }
    }
    const axis = (v) => Math.round(Math.max(-1, Math.min(1, v || 0)) * 32767);
    return { buttons, x: axis(x), y: axis(y) };
}

// Looks at the controllers from now on (a controller is connected), for the game.
export function Gamepads(game) {
    let timer = null, connected = false;
    function Look() {
        timer = null;
        // Not while the page is hidden, nor while no game of the player's own runs (it has not
        // started yet, it has ended, or a tape is watched): its next key wait looks again.
        if (document.visibilityState !== "visible" || !game.TakesPads()) return;
        const pads = [...(navigator.getGamepads?.() || [])].filter((pad) => pad && pad.connected);
        if (!pads.length) {
            connected = false;
            return;
        }
        const { buttons, x, y } = PadsHeld(pads);
        game.Pad(buttons, x, y);
        // Every 33 ms, and at the moment the direction held repeats, so that each repeat comes
        // on time, as the keys on the screen repeat.
        const due = game.PadDueMs();
        timer = setTimeout(Look, due >= 0 ? Math.min(LookMs, due) : LookMs);
    }
    function Start() {
        connected = true;
        if (timer === null) timer = setTimeout(Look, 0);
    }
    window.addEventListener("gamepadconnected", Start);
    document.addEventListener("visibilitychange", () => {
        if (connected && document.visibilityState === "visible") Start();
    });
    game.addEventListener("wait", () => {
        if (connected) Start();
    });
    Start();
}
