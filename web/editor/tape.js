// The tape that plays the solver's way in lairs-replay, as lairs-check --level N --solution
// writes it: from the title menu, each level before it skipped (the skip word typed once its
// intro waits, or, for a level whose start is next to an exit, one key in the frame that ends
// it), then the way, a key typed for each frame that has one, and the wait of what follows.
import {BytesOf} from "./levels.js";

export const SkipWord = "jumpy";
// A frame of the way with no key of its own: the page flip's key plays again.
export const RepeatFrame = "+";

// levels: the levels of the file up to the one played, each { name, endsAtOnce }; frames: the
// way's keys, one a frame; last: whether it is the file's last level. The tape as bytes.
export function WayTape({fileName, levels, frames, moves, last}) {
    const n = levels.length;
    const title = (k) => "level " + (k + 1) + " \"" + levels[k].name.replace(/[\r\n]/g, " ") + "\"";
    let body = "", count = 0;
    for (let k = 0; k < n - 1; ++k) {
        if (levels[k].endsAtOnce) {
            body += "# " + title(k) + ": ends at once\nwait\ntype 5\nframes 1\n";
            count += 1;
        } else {
            body += "# " + title(k) + ": skipped\nwait\ntype " + SkipWord + "\nframes " +
                SkipWord.length + "\n";
            count += SkipWord.length;
        }
    }
    body += "# " + title(n - 1) + ": " + moves + (moves === 1 ? " move" : " moves") + "\nwait\n";
    for (const c of frames) body += (c === RepeatFrame ? "" : "type " + c + "\n") + "frames 1\n";
    count += frames.length;
    const head = "# Written by the Lairs level editor for " + fileName.replace(/[\r\n]/g, " ") +
        ": level " + n + " played, the ones before skipped\n# frames: " + count + "\ntype 1\n";
    return BytesOf(
        head + body + "# " + (last ? "the end screen" : "the next level's intro") + "\nwait\n");
}
