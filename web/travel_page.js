// What the page's Play levels…, Shipped levels, Link and a dropped file do, and the reading of a
// link or of levels kept for this start (travel.js loads it when one of them is in play). The
// levels go into the game's file system as /Chars/levels.txt before the game starts, bytes
// untouched, so that the game reads them exactly as its own and the tape it records names them
// by size and CRC-32. A link's game is watched as a tape opened on the page is: the game starts
// anew with it, the link staying in the address.
import {MaxTapeBytes, TextOfBytes} from "./game.js";
import {Crc32, GameLink, LinkError, ReadLink, TooLongWhy} from "./links.js";

// As large as a tape may be: the tab's session storage keeps it across the new start.
const MaxLevelsBytes = 4 * 1024 * 1024;

const Hex = (n) => n.toString(16).padStart(8, "0");
const $ = (id) => document.getElementById(id);
const Forever = () => new Promise(() => {});

export function Open(game, canvas) {
    function Tell(text, bad = false) {
        $("levels-status").textContent = text;
        $("levels-status").className = bad ? "bad" : "";
    }

    // Starts the game anew with the levels (and a tape to watch, or none).
    function StartWith(levels, name, tape) {
        try {
            game.Restart({ levels, name, tape });
        } catch (error) {
            Tell(
                `${name} could not be kept for the new start (${
                    error.message}); this game goes on.`,
                true);
        }
    }
    const Shipped = () => game.Restart();

    // A tape or levels: a file named .tape, or one that begins as a recording does.
    async function IsTape(file) {
        if (/\.tape$/i.test(file.name)) return true;
        return TextOfBytes(new Uint8Array(await file.slice(0, 19).arrayBuffer())) ===
            "# Recorded by lairs";
    }
    async function Files(files) {
        canvas.focus();
        const tapes = [], levels = [];
        for (const file of files) (await IsTape(file) ? tapes : levels).push(file);
        if (tapes.length > 1 || levels.length > 1) {
            Tell(
                "Drop one levels file, or one tape, or a tape with the levels file it was played " +
                    "with; this game goes on.",
                true);
            return;
        }
        for (const [file, max, what] of [
                 [tapes[0], MaxTapeBytes, "a tape"],
                 [levels[0], MaxLevelsBytes, "a levels file"]]) {
            if (file && file.size > max) {
                Tell(
                    `${file.name} is ${file.size} bytes, too large for ${
                        what} on the page (at most ` +
                        `${max}); this game goes on.`,
                    true);
                return;
            }
        }
        try {
            const bytes = async (file) => file && new Uint8Array(await file.arrayBuffer());
            StartWith(await bytes(levels[0]), levels[0]?.name || "", await bytes(tapes[0]));
        } catch (error) {
            Tell(`The file could not be opened (${error.message}); this game goes on.`, true);
        }
    }

    async function MakeLink() {
        if (game.state === "loading") return;
        const address =
            location.origin + location.pathname + "#" + await GameLink(game.Tape(), game.levels);
        const tooLong = TooLongWhy(address);
        if (tooLong) {
            Tell(
                tooLong + " Send the tape (\u25cf Record)" +
                    (game.levels ? " and the levels file" : "") + " instead.",
                true);
            return;
        }
        const field = $("link-field");
        field.value = address;
        field.hidden = false;
        let copied = false;
        try {
            await navigator.clipboard.writeText(address);
            copied = true;
        } catch {
            copied = false;
        }
        Tell(
            `A link to this game so far, ${address.length} characters` +
            (copied ? ", copied." : ": copy it from the field."));
        canvas.focus();
        // Last, once the field and the word show it (the clipboard is waited on before the word):
        // whoever waits for the link finds the page saying it.
        game.LinkMade(address);
    }

    // The levels in play: said, with the shipped ones offered beside them.
    function Playing(bytes, from) {
        $("shipped-levels").hidden = false;
        Tell(`Playing ${from} (${bytes.length} bytes, CRC-32 ${Hex(Crc32(bytes))}).`);
        // A game that ended (a run-time error among the ways) offers the shipped levels beside
        // Start again, which plays these again.
        game.addEventListener("end", () => {
            if ($("again-shipped")) return;
            const back = $("shipped-levels").cloneNode(true);
            back.id = "again-shipped";
            back.addEventListener("click", Shipped);
            $("again").after(back);
        });
    }

    // Before the game starts: what the address's link or the kept file holds. Resolves with the
    // link's levels ({ bytes, from }, or null) when the game may start; never when the page
    // starts anew instead.
    async function Start(isLink) {
        if (!isLink) {
            if (game.levels) Playing(game.levels, game.levelsFrom);
            return null;
        }
        let read;
        try {
            read = await ReadLink(location.hash);
        } catch (error) {
            if (!(error instanceof LinkError)) throw error;
            Tell(error.message + " The game plays its own levels.", true);
            // The address forgets the link: a new start is a game of the shipped levels.
            game.ForgetLink();
            return null;
        }
        if (read.kind === "game" && !game.params.has("link")) {
            if (read.tape.length > MaxTapeBytes) {
                Tell(
                    `The link's tape is ${read.tape.length} bytes, more than the page watches ` +
                        `(${MaxTapeBytes}). The game plays its own levels.`,
                    true);
                return null;
            }
            game.Watch(read.tape, { fromLink: true });
            return Forever();
        }
        // A game's levels, while it is watched and after (Escape leaves the tape, not the levels).
        if (read.levels) {
            const from =
                read.kind === "game" ? "the levels of the link's game" : "the levels of the link";
            Playing(read.levels, from);
            return { bytes: read.levels, from };
        }
        if (read.kind === "game") Tell("The link's game, on the shipped levels.");
        return null;
    }

    return { Start, Files, MakeLink, Shipped };
}
