// Recording and watching on the page. The game records every game it plays into its file
// system; Record downloads that tape, brought up to this very moment. Watch opens a tape file:
// the game starts anew and plays it, the keys then belong to the watcher: Space pauses, + and -
// double and halve the speed, Escape leaves the tape for a game of one's own. A tape is bytes,
// read as lairs-replay reads them: nothing decodes it as text.
// What is needed only while a tape is watched, or once a tape was chosen or warned of, is
// loaded then (watcher.js, tape_bar.js).
import {MaxTapeBytes} from "./game.js";

export function Element(tag, properties) {
    return Object.assign(document.createElement(tag), properties);
}

// The bar of the tape buttons, put on the page for game; gives the bar, and when a tape is
// watched what the game waits for before it starts: the watcher's keys in place.
export function Tapes(game, canvas) {
    const bar = Element("nav", { id: "tapes" });
    bar.setAttribute("aria-label", "Tapes");
    const recordButton = Element("button", {
        type: "button",
        id: "record",
        textContent: "\u25cf Record",
        title: "Download the tape of this game, to watch it again or send with a bug report",
    });
    const watchButton =
        Element("button", { type: "button", id: "watch", textContent: "Watch a tape\u2026" });
    const chooser = Element(
        "input", { type: "file", id: "watch-file", accept: ".tape,text/plain", hidden: true });
    const status = Element("span", { id: "tape-status" });
    status.setAttribute("role", "status");
    // What the game says of a tape on its standard error, as the window says it on the
    // terminal: levels other than the tape was recorded with, a last line cut short, keys the
    // full buffer dropped. The page says it too.
    const warning = Element("span", { id: "tape-warning" });
    warning.setAttribute("role", "status");
    bar.append(recordButton, watchButton, chooser, status, warning);
    document.body.append(bar);
    const Tell = (text) => {
        status.textContent = text;
    };
    const words = () => import("./tape_bar.js");
    game.addEventListener("warning", ({ detail }) => {
        words().then(({ WarningWords }) => {
            const said = WarningWords(detail.text);
            if (said) warning.textContent += (warning.textContent ? " " : "") + said;
        });
    });

    recordButton.addEventListener("click", () => {
        canvas.focus();
        if (game.state === "loading") return;
        // The moment to the second, in UTC: lairs-2026-12-25T10-52-38Z.tape.
        const stamp = new Date().toISOString().replace(/\.\d+Z$/, "Z").replace(/:/g, "-");
        const link = Element("a", {
            href: URL.createObjectURL(new Blob([game.Tape()], { type: "text/plain" })),
            download: `lairs-${stamp}.tape`,
        });
        document.body.append(link);
        link.click();
        link.remove();
        setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    });
    // The chooser's dialog takes the keys while it is open; closed, chosen or cancelled, they go
    // back to the game.
    watchButton.addEventListener("click", () => {
        chooser.click();
        canvas.focus();
    });
    chooser.addEventListener("cancel", () => canvas.focus());
    chooser.addEventListener("change", async () => {
        const file = chooser.files[0];
        chooser.value = "";
        canvas.focus();
        if (!file) return;
        // Refused before anything is read or changed: the game on the page plays on.
        if (file.size > MaxTapeBytes) {
            const { SizeWords } = await words();
            Tell(
                `${file.name} is ${SizeWords(file.size)}, too large for a tape (the page watches ` +
                `tapes of up to ${SizeWords(MaxTapeBytes)}); this game goes on.`);
            return;
        }
        try {
            game.Watch(new Uint8Array(await file.arrayBuffer()));
        } catch (error) {
            Tell(`${file.name} could not be opened (${error.message}); this game goes on.`);
        }
    });

    const watching =
        game.watching && import("./watcher.js").then((m) => m.Watcher(game, canvas, bar, Tell));
    return { bar, watching };
}
