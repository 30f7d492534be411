// The page's keys as plain rules, no DOM: the modifiers' bits the game reads, the watcher's
// keys and what they do to the speed, and the on-screen keys' repeat.

// The modifiers held with a key, as the game's key reader takes them.
export function Modifiers(event) {
    return (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0) |
        (event.metaKey ? 8 : 0) | (event.getModifierState?.("AltGraph") ? 16 : 0);
}

// While a tape is watched: what a key does ("pause", "slower", "faster", "leave"), or null when
// it is no watcher's key (held with Ctrl, Alt or Meta, it is the browser's).
export function WatcherAction(event) {
    if (event.ctrlKey || event.altKey || event.metaKey) return null;
    switch (event.key) {
        case " ":
            return "pause";
        case "-":
            return "slower";
        case "+":
        case "=":
            return "faster";
        case "Escape":
            return "leave";
        default:
            return null;
    }
}

// The watcher's speeds: doubled and halved, from 1/64 to 65536 times real time (the window's
// rule too: both are held to tests/cases/watch_speeds.txt).
export const SlowestWatch = 1 / 64, FastestWatch = 65536;
export function NextSpeed(speed, action) {
    if (action === "faster") return Math.min(speed * 2, FastestWatch);
    if (action === "slower") return Math.max(speed / 2, SlowestWatch);
    return speed;
}

// An on-screen key held repeats as a keyboard's does: after half a second, thirty times a
// second.
export const RepeatDelay = 500, RepeatInterval = 33;
