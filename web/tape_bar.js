// What the tape bar says while a tape is watched, as plain rules, no DOM: the watcher's state,
// the end of the tape's run, and the game's warnings on a tape as sentences.

// Watching: paused or at a speed; on a touch screen the buttons stand for the keys, and the
// words leave them out.
export function WatchingWords({paused, speed, touch}) {
    if (touch) return paused ? "Watching, paused" : `Watching at ${speed}x`;
    return paused ? "Watching, paused (Space goes on, Escape leaves)" :
                    `Watching at ${speed}x (Space pauses, + and - change the speed, Escape leaves)`;
}

// How a watched tape's run ended ("tape", "exit", "blocked", "limit"), after frames frames.
export function WatchEndWords(end, code, frames, touch) {
    const played = `after ${frames} frame${frames === 1 ? "" : "s"}`;
    const how = {
        tape: `The tape has ended ${played}.`,
        exit: `The game on the tape has ended (exit code ${code}) ${played}.`,
        blocked: `The tape has stopped ${played}: the game waits for a key it does not give.`,
        limit: `The tape has stopped at the frame limit, ${played}.`,
    }[end] ||
        `The tape has stopped (${end}) ${played}.`;
    return how + (touch ? " \u2715 leaves it." : " Escape leaves it.");
}

// What the game says of a tape on its standard error ("lairs: warning: the tape to watch: tape
// line 3 is cut short ..."), as a sentence of the bar ("Tape line 3 is cut short ..."); "" for
// nothing to say.
export function WarningWords(text) {
    const words = text.replace(/^lairs: (warning: )?(the tape to watch: )?/, "");
    if (!words) return "";
    return words[0].toUpperCase() + words.slice(1) + (/[.!]$/.test(words) ? "" : ".");
}

// A size in words: bytes, KB or MB.
export function SizeWords(bytes) {
    if (bytes < 10000) return `${bytes} bytes`;
    if (bytes < 10000000) return `${(bytes / 1000).toFixed(0)} KB`;
    return `${(bytes / 1000000).toFixed(1)} MB`;
}
