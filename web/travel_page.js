// What the page's Play levels…, Shipped levels, Link and a dropped file do, and the reading of a
// link or of levels kept for this start (travel.js loads it when one of them is in play). The
// levels go into the game's file system as /Chars/levels.txt before the game starts, bytes
// untouched, so that the game reads them exactly as its own and the tape it records names them
// by size and CRC-32. A link's game is watched as a tape opened on the page is (record.js): the
// page starts anew with it, the link staying in the address.
import { Crc32, GameLink, LinkError, ReadLink, TooLongWhy } from "./links.js";

// As large as a tape may be: the tab's session storage keeps it across the new start.
const MaxLevelsBytes = 4 * 1024 * 1024;

// Bytes kept in session storage as one character (0-255) a byte, and back, as record.js
// keeps a tape (it has run before this module is loaded).
const { TextOfBytes, BytesOfText } = window.lairsBytes;
const Hex = (n) => n.toString(16).padStart(8, "0");
const $ = (id) => document.getElementById(id);
const Forever = () => new Promise(() => {});

export function Open(travel) {
  const lairs = window.lairs;
  const record = window.lairsRecord;
  const canvas = $("screen");
  const params = new URLSearchParams(location.search);
  function Address(hash = location.hash) {
    const query = params.toString();
    return location.pathname + (query ? "?" + query : "") + hash;
  }
  function Tell(text, bad = false) {
    $("levels-status").textContent = text;
    $("levels-status").className = bad ? "bad" : "";
  }
  function Forget() {
    for (const key of ["levels", "watch", "link"]) params.delete(key);
  }

  // Starts the page anew with the levels (and a tape to watch, or none) kept for the new start.
  function StartWith(levels, name, tape) {
    try {
      sessionStorage.removeItem("lairs-levels");
      if (levels) {
        sessionStorage.setItem("lairs-levels", TextOfBytes(levels));
        sessionStorage.setItem("lairs-levels-name", name);
      }
      if (tape) sessionStorage.setItem("lairs-watch", TextOfBytes(tape));
    } catch (error) {
      sessionStorage.removeItem("lairs-levels");
      Tell(`${name} could not be kept for the new start (${error.message}); this game goes on.`,
           true);
      return;
    }
    Forget();
    if (levels) params.set("levels", "1");
    if (tape) params.set("watch", "1");
    location.replace(Address(""));
  }
  function Shipped() {
    sessionStorage.removeItem("lairs-levels");
    sessionStorage.removeItem("lairs-watch");
    Forget();
    location.replace(Address(""));
  }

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
      Tell("Drop one levels file, or one tape, or a tape with the levels file it was played " +
           "with; this game goes on.", true);
      return;
    }
    for (const [file, max, what] of [[tapes[0], record.maxTapeBytes, "a tape"],
                                     [levels[0], MaxLevelsBytes, "a levels file"]]) {
      if (file && file.size > max) {
        Tell(`${file.name} is ${file.size} bytes, too large for ${what} on the page (at most ` +
             `${max}); this game goes on.`, true);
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

  // The tape so far, as bytes.
  function TapeBytes() {
    if (lairs.state === "running") {
      Module._lairs_save_tape();
      return Module.FS.readFile("/download.tape");
    }
    return Module.FS.readFile("/recorded.tape");
  }
  async function MakeLink() {
    if (lairs.state === "loading") return;
    const address = location.origin + location.pathname + "#" +
                    await GameLink(TapeBytes(), travel.levels);
    const tooLong = TooLongWhy(address);
    if (tooLong) {
      Tell(tooLong + " Send the tape (\u25cf Record)" +
           (travel.levels ? " and the levels file" : "") + " instead.", true);
      return;
    }
    const field = $("link-field");
    field.value = address;
    field.hidden = false;
    let copied = false;
    try {
      await navigator.clipboard.writeText(address);
      copied = true;
    } catch (error) {
      copied = false;
    }
    Tell(`A link to this game so far, ${address.length} characters` +
         (copied ? ", copied." : ": copy it from the field."));
    canvas.focus();
    // Last, once the field and the word show it (the clipboard is waited on before the word):
    // whoever waits for the link finds the page saying it.
    travel.link = address;
  }

  // The levels played in place of the shipped ones: written where the game reads its own.
  function UseLevels(bytes, from) {
    travel.levels = bytes;
    travel.levelsFrom = from;
    $("shipped-levels").hidden = false;
    Tell(`Playing ${from} (${bytes.length} bytes, CRC-32 ${Hex(Crc32(bytes))}).`);
    lairs.beforeStart.push((fs) => fs.writeFile("/Chars/levels.txt", bytes));
    // A game that ended (a run-time error among the ways) offers the shipped levels beside
    // Start again, which plays these again.
    lairs.onEnd.push(() => {
      if ($("again-shipped")) return;
      const back = $("shipped-levels").cloneNode(true);
      back.id = "again-shipped";
      back.addEventListener("click", Shipped);
      $("again").after(back);
    });
  }

  // Before the game starts: what the address's link or the kept file holds. Resolves when the
  // game may start; never when the page starts anew instead.
  async function Start() {
    if (!travel.isLink) {
      const stored = sessionStorage.getItem("lairs-levels");
      if (stored !== null) {
        UseLevels(BytesOfText(stored), sessionStorage.getItem("lairs-levels-name") || "a levels file");
      } else {
        // An address that asks for levels the tab no longer holds plays the shipped ones.
        params.delete("levels");
        history.replaceState(history.state, "", Address());
      }
      return;
    }
    let read;
    try {
      read = await ReadLink(location.hash);
    } catch (error) {
      if (!(error instanceof LinkError)) throw error;
      travel.linkProblem = error.kind;
      Tell(error.message + " The game plays its own levels.", true);
      // The address forgets the link: a new start is a game of the shipped levels.
      Forget();
      history.replaceState(history.state, "", Address(""));
      return;
    }
    if (read.kind === "game" && !params.has("link")) {
      if (read.tape.length > record.maxTapeBytes) {
        Tell(`The link's tape is ${read.tape.length} bytes, more than the page watches ` +
             `(${record.maxTapeBytes}). The game plays its own levels.`, true);
        return;
      }
      sessionStorage.setItem("lairs-watch", TextOfBytes(read.tape));
      params.set("watch", "1");
      params.set("link", "1");
      location.replace(Address());
      return Forever();
    }
    // A game's levels, while it is watched and after (Escape leaves the tape, not the levels).
    if (read.levels)
      UseLevels(read.levels, read.kind === "game" ? "the levels of the link's game"
                                                  : "the levels of the link");
    else if (read.kind === "game") Tell("The link's game, on the shipped levels.");
  }

  return { Start, Files, MakeLink, Shipped };
}
