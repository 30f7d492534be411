// The running game: the one owner of the program built with emscripten (lairs.js and its
// wasm), of the files it reads and writes, and of its starts. It starts the game (with the
// shipped levels, levels kept for this start, or a tape to watch), starts it anew with other
// bytes, and announces what happens as events: "wait" (the game waits for a key: the title, a
// level's intro, the end screen), "typed" (a key went into the game), "warning" (the game's
// words on its standard error), "watchend" (a watched tape's run is over), "end" (the program
// has ended; the words why), "link" (a link to this game was made), "shown" (the first picture is
// on the screen), "caughtup" (a tape played first ran out or was taken over: the player has the
// game from that frame, in detail). A tape played first (PlayFirst) and then live is the one way
// the page goes on from a tape: the editor's play-test plays a solver's way so, watched, and the
// page's resume of a kept game (resume.js) plays its tape so, unwatched. It draws through the
// screen it is given (open, put) and touches no element of the page: the modules round it
// listen and ask. window.lairs is its face for the browser tests alone (PublishTestFace).

export const Width = 640, Height = 480;
// The largest tape the page watches: far above any real recording (a 13-minute game is about
// 33 KB), and what the tab's session storage, which keeps it across the new start, holds.
export const MaxTapeBytes = 4 * 1024 * 1024;

// Bytes kept in session storage as a string of one character (0-255) a byte, and back.
export function TextOfBytes(bytes) {
    let text = "";
    for (let i = 0; i < bytes.length; i += 0x8000)
        text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return text;
}
export function BytesOfText(text) {
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
    return bytes;
}

// For tests only: ?speed=N runs the game's clock N times as fast (0 stops it). Delays and the
// frame pacing follow the clock; the game's frames and rules stay as they are. Playing, leave
// it out: the default is real time.
export function SpeedSetting(search) {
    const text = new URLSearchParams(search).get("speed");
    const speed = text === null ? 1 : Number(text);
    return Number.isFinite(speed) && speed >= 0 ? speed : 1;
}

// What a run-time error on the console means, as the README's table says: which of the game's
// files was missing or could not be read, by where the game stopped.
const ErrorPlaces = {
    "0C1F:0024": "the title pictures, Chars/OUT_TEXT.txt",
    "0C3A:0012": "the tiles, Chars/picture.txt",
    "0C4D:0012": "the sprites, Chars/actor.txt",
    "0B2E:0035": "the levels, Chars/levels.txt",
};
export function ErrorHint(text) {
    const found = /Runtime error (\d{3}) at ([0-9A-F]{4}:[0-9A-F]{4})/.exec(text);
    if (!found) return "";
    const file = ErrorPlaces[found[2]] || "one of the game's files";
    const rebuild = " The page carries the game's files: build it again from a whole game " +
        "folder (bash scripts/web.sh).";
    switch (found[1]) {
        case "002":
            return ` A file of the game is missing: ${file}.` + rebuild;
        case "003":
            return " The game's folder Chars/ is missing." + rebuild;
        case "004":
            return " Too many files were open at once.";
        case "005":
            return ` A file of the game could not be read: ${file}.`;
        default:
            return "";
    }
}

// The keys of session storage that carry bytes across a new start, and the address's words
// that ask for them.
const Kept = {
    levels: "lairs-levels",
    levelsName: "lairs-levels-name",
    watch: "lairs-watch",
    first: "lairs-resume"
};

export class Game extends EventTarget {
    // screen: { open() -> bool, put(image, x, y, width, height) }, the picture's drawer.
    constructor(
        screen,
        { location: where = location, history: past = history, storage = sessionStorage } = {}) {
        super();
        this.screen = screen;
        this.where = where;
        this.past = past;
        this.storage = storage;
        this.params = new URLSearchParams(where.search);
        this.speed = SpeedSetting(where.search);
        this.state = "loading";  // then "running", "ended"
        this.exitCode = null;
        this.error = null;
        this.firstPicture = null;  // performance.now() when the first picture was put on the screen
        this.output = "";
        this.link = "";      // the last link made to this game
        this.levels = null;  // the levels played in place of the shipped ones, bytes
        this.levelsFrom = "";
        this.watchEnded = false;
        this.first =
            null;  // the tape played first, { tape, watched }, until the player has the game
        this.atFrame = null;  // { frames, then }: called once the game has played that many frames
        this.beforeStart = [];  // the browser tests' changes to the file system before the start
        this.module = null;
        this.wake = null;  // ends the game's current sleep early
        this.waits = 0;
        this.typedAny = false;
        this.resumed = false;  // the game goes on from a kept one
        this.channel = new MessageChannel();

        const stored = this.params.has("watch") ? this.storage.getItem(Kept.watch) : null;
        this.watching = stored !== null;
        this.tapeToWatch = this.watching ? BytesOfText(stored) : null;
        // An address that asks for a tape the tab no longer holds plays a game of one's own.
        if (this.params.has("watch") && !this.watching) this.#Forget(["watch"]);
        // A kept game resumed: its tape is played first, unseen, then the game goes on live.
        if (this.params.has("resume")) {
            const first = this.storage.getItem(Kept.first);
            this.storage.removeItem(Kept.first);
            if (first !== null) this.PlayFirst(BytesOfText(first));
            this.resumed = first !== null;
            this.#Forget(["resume"]);
        }
        if (this.params.has("levels")) {
            const levels = this.storage.getItem(Kept.levels);
            if (levels !== null) {
                this.levels = BytesOfText(levels);
                this.levelsFrom = this.storage.getItem(Kept.levelsName) || "a levels file";
            } else {
                // Levels the tab no longer holds: the shipped ones.
                this.#Forget(["levels"]);
            }
        }
    }

    #Tell(type, detail = {}) {
        this.dispatchEvent(Object.assign(new Event(type), { detail }));
    }
    // The address with the words of the query as they are now, and a # part.
    Address(hash = this.where.hash) {
        const query = this.params.toString();
        return this.where.pathname + (query ? "?" + query : "") + hash;
    }
    #Forget(keys) {
        for (const key of keys) this.params.delete(key);
        this.past.replaceState(this.past.state, "", this.Address());
    }
    // The address forgets its link (# part): a new start plays what the query says.
    ForgetLink() {
        for (const key of ["levels", "watch", "link"]) this.params.delete(key);
        this.past.replaceState(this.past.state, "", this.Address(""));
    }

    // Starts the game once levels is settled: null (the shipped levels or those kept for this
    // start) or { bytes, from }, the levels of a link; a promise that never settles keeps the
    // game from starting (the page starts anew instead).
    async start(levels = null) {
        // The wasm asked for and compiled at once, beside the script; a server that does not call
        // it application/wasm gets it read whole first.
        const wasm = fetch(new URL("lairs.wasm", import.meta.url), {
                         credentials: "same-origin"
                     }).then((response) => {
            if (!response.ok)
                throw new Error(`lairs.wasm: ${response.status} ${response.statusText}`);
            return WebAssembly.compileStreaming(response.clone())
                .catch(() => response.arrayBuffer().then((bytes) => WebAssembly.compile(bytes)));
        });
        wasm.catch(() => {});  // said when the game asks for it
        const script = new URL("lairs.js", import.meta.url);
        const program = import(script.href);
        program.catch(() => {});
        let read;
        try {
            read = await levels;
        } catch (error) {
            // The game plays its own levels.
            this.levels = null;
            this.#Tell("levelsfailed", { error });
            read = null;
        }
        if (read) this.UseLevels(read.bytes, read.from);
        let factory;
        try {
            factory = (await program).default;
        } catch {
            this.#Failed(`The game could not be loaded (${script.pathname} was not served).`);
            return;
        }
        const game = this;
        const module = {
            instantiateWasm(imports, receive) {
                wasm.then((compiled) => WebAssembly.instantiate(compiled, imports))
                    .then(
                        (instance) => receive(instance),
                        (error) => game.#Failed(
                            `The game could not be loaded (${error.message || error}).`));
                return {};
            },
            lairsPage: this.#PageHooks(),
            lairsRecord: {
                caughtUp(frames) {
                    game.first = null;
                    game.#Tell("caughtup", { frames });
                },
                watchEnded(end, code, frames) {
                    game.watchEnded = true;
                    game.#Tell("watchend", { end, code, frames });
                },
            },
            print: (text) => this.#Write(text + "\n"),
            printErr: (text) => {
                console.warn(text);
                this.#Tell("warning", { text });
            },
            onAbort: (what) => this.Crashed(what),
            onRuntimeInitialized: () => {
                if (this.watching) module.FS.writeFile("/watch.tape", this.tapeToWatch);
                if (this.first) module.FS.writeFile("/catch-up.tape", this.first.tape);
                if (this.first?.watched) module.FS.writeFile("/catch-up.watched", "");
                if (this.levels) module.FS.writeFile("/Chars/levels.txt", this.levels);
                for (const change of this.beforeStart) change(module.FS);
                module._lairs_arrows_walk(game.arrowsWalk ? 1 : 0);
                this.state = "running";
            },
        };
        this.module = module;
        // A failed start is said by onAbort.
        Promise.resolve(factory(module)).catch(() => {});
    }

    // Before the start: the game plays tape (bytes) first and then goes on live, recorded whole. At
    // full speed and unseen, or watched: shown at the clock's speed until the tape runs out or the
    // game is taken over (TakeOver, or a key of the game typed).
    PlayFirst(tape, { watched = false } = {}) {
        this.first = { tape, watched };
    }
    // The tape played first runs out at the frame the game is at; true when one was playing.
    TakeOver() {
        return this.state === "running" && !!this.first && this.module._lairs_take_over() === 1;
    }
    // then() once the game has played frames frames (checked as the game sleeps, before it goes
    // on); one at a time.
    AtFrame(frames, then) {
        this.atFrame = { frames, then };
    }

    // The levels played in place of the shipped ones; written where the game reads its own.
    UseLevels(bytes, from) {
        this.levels = bytes;
        this.levelsFrom = from;
        this.#Tell("levels", { bytes, from });
    }

    #PageHooks() {
        let picture = null;  // an ImageData over the game's RGBA pixels in its memory
        return {
            speed: this.speed,
            open: () => this.screen.open(),
            put: (pixels, x, y, width, height) => {
                const heap = this.module.HEAPU8;
                if (!picture || picture.data.buffer !== heap.buffer ||
                    picture.data.byteOffset !== pixels) {
                    picture = new ImageData(
                        new Uint8ClampedArray(heap.buffer, pixels, Width * Height * 4), Width,
                        Height);
                }
                this.screen.put(picture, x, y, width, height);
                if (this.firstPicture === null) {
                    this.firstPicture = performance.now();
                    this.#Tell("shown");
                }
            },
            // The program's standard output, a line at a time.
            write: (text) => this.#Write(text),
            ended: (code) => {
                // The game's stage at its end, read while the game is still there to say how it
                // ended.
                const stage = this.Stage();
                this.exitCode = code;
                this.#End(
                    "The game has ended with exit code " + code + "." + ErrorHint(this.output),
                    stage);
            },
            // A wait of the game: a timer for ms > 0, only a turn of the browser's event loop for 0
            // (a message, which no timer clamping delays), and no end of its own for ms < 0. A key
            // or a new speed ends it early.
            sleep: (ms, resume) => {
                let timer = null;
                const done = () => {
                    if (this.wake !== done) return;
                    this.wake = null;
                    if (timer !== null) clearTimeout(timer);
                    // The program's normal end unwinds through here as an ExitStatus: no error.
                    try {
                        resume();
                    } catch (error) {
                        if (error?.name !== "ExitStatus") throw error;
                    }
                };
                this.wake = done;
                if (ms > 0) {
                    timer = setTimeout(done, ms);
                } else if (ms === 0) {
                    this.channel.port1.onmessage = done;
                    this.channel.port2.postMessage(0);
                }
                // Told once the game's stack has unwound into its sleep: a listener may type a key.
                queueMicrotask(() => {
                    if (this.state !== "running") return;
                    if (this.atFrame && this.frames() >= this.atFrame.frames) {
                        const then = this.atFrame.then;
                        this.atFrame = null;
                        then();
                    }
                    const waits = this.keyWaits();
                    if (waits === this.waits) return;
                    this.waits = waits;
                    this.#Tell("wait", { waits });
                });
            },
        };
    }

    #Write(text) {
        this.output += text;
        console.log(text.replace(/\n$/, ""));
        this.#Tell("output", { text });
    }
    // stage: where the game was when it ended (null when it was not read).
    #End(text, stage = null) {
        this.state = "ended";
        if (this.wake) this.wake();
        this.#Tell("end", { text, stage });
    }
    #Failed(text) {
        if (this.state === "ended") return;
        this.error = text;
        this.#End(text);
    }
    // A run-time error of the page or the program.
    Crashed(what) {
        if (this.state === "ended") return;
        this.error = String(what);
        this.output += (this.output && !this.output.endsWith("\n") ? "\n" : "") + this.error + "\n";
        this.#End("The game stopped with an error.");
    }

    // A game controller's buttons (a bit each) and left stick as the page sees them now: the
    // game types what they give on its screen.
    Pad(buttons, x, y) {
        if (!this.TakesPads()) return;
        if (this.module._lairs_pad(buttons, x, y) > 0) {
            const first = !this.typedAny;
            this.typedAny = true;
            if (this.wake) this.wake();
            this.#Tell("typed", { first });
        }
    }
    // Whether a controller plays the game now: a game of the player's own is running.
    TakesPads() {
        return this.state === "running" && !this.watching;
    }
    // How long until the direction a controller holds repeats (ms): -1 with none held, or no
    // game of the player's own running.
    PadDueMs() {
        if (!this.TakesPads()) return -1;
        return this.module._lairs_pad_due_ms();
    }
    // The page's "Arrow keys walk", for this game and every one after it.
    SetArrowsWalk(on) {
        this.arrowsWalk = on;
        if (this.state === "running") this.module._lairs_arrows_walk(on ? 1 : 0);
    }
    setSpeed(speed) {
        this.module._lairs_set_speed(speed);
        if (this.wake) this.wake();
    }
    frames() {
        return this.module._lairs_frames();
    }
    keyWaits() {
        return this.module._lairs_key_waits();
    }
    keysWaiting() {
        return this.module._lairs_keys_waiting();
    }
    // Where the game is (its stage, the intro's time left, the level's name, the countdown, how it
    // ended), as the game's lairs_stage() says it; null while the game does not run.
    Stage() {
        const m = this.module;
        if (this.state !== "running" || !m._lairs_stage) return null;
        const at = m._lairs_stage();
        let end = at;
        while (m.HEAPU8[end]) ++end;
        return JSON.parse(new TextDecoder().decode(m.HEAPU8.subarray(at, end)));
    }

    // What a key (its key and code names, as a key event gives them, and the modifiers' bits) is:
    // 1 the fullscreen key, 2 a key the game reads, 0 the browser's own (or any key before the
    // game runs). With type, the game's key goes into its keyboard.
    #Key(key, code, modifiers, type) {
        if (this.state !== "running") return 0;
        const m = this.module;
        const encoder = new TextEncoder();
        const names = m._lairs_key_names();
        const keyBytes = encoder.encode(key).subarray(0, 60);
        const codeBytes = encoder.encode(code).subarray(0, 60);
        m.HEAPU8.set(keyBytes, names);
        m.HEAPU8[names + keyBytes.length] = 0;
        m.HEAPU8.set(codeBytes, names + keyBytes.length + 1);
        m.HEAPU8[names + keyBytes.length + 1 + codeBytes.length] = 0;
        return m._lairs_key(modifiers, type ? 1 : 0);
    }
    KeyKind(key, code, modifiers) {
        return this.#Key(key, code, modifiers, false);
    }
    // Hands a key to the game, as KeyKind says what it is.
    Type(key, code, modifiers) {
        // A key of the player's takes a watched tape over: from this frame on the keys are theirs.
        if (this.first?.watched && this.KeyKind(key, code, modifiers) === 2) this.TakeOver();
        const result = this.#Key(key, code, modifiers, true);
        if (result === 2) {
            const first = !this.typedAny;
            this.typedAny = true;
            if (this.wake) this.wake();
            this.#Tell("typed", { first });
        }
        return result;
    }

    // The tape of the game so far, as bytes.
    Tape() {
        const fs = this.module.FS;
        if (this.state === "running") {
            this.module._lairs_save_tape();
            return fs.readFile("/download.tape");
        }
        return fs.readFile("/recorded.tape");
    }
    // A file of the game's file system as text; null when it is not there.
    File(path) {
        try {
            return this.module.FS.readFile(path, { encoding: "utf8" });
        } catch {
            return null;
        }
    }
    LinkMade(address) {
        this.link = address;
        this.#Tell("link", { address });
    }

    // Starts anew. Start again: the same levels, a fresh game (watching, the tape is left).
    Again() {
        if (this.watching)
            this.LeaveTape();
        else
            this.where.reload();
    }
    // Leaves the tape for a fresh game of one's own, forgetting it.
    LeaveTape() {
        if (this.leaving) return;
        this.leaving = true;
        this.storage.removeItem(Kept.watch);
        this.params.delete("watch");
        this.where.replace(this.Address());
    }
    // Watches a tape (bytes), on the levels in play: the tape replaces this page in the history,
    // Back still leads where it did. Throws when the tab cannot keep it.
    Watch(tape, { fromLink = false } = {}) {
        try {
            this.storage.setItem(Kept.watch, TextOfBytes(tape));
        } catch (error) {
            this.storage.removeItem(Kept.watch);
            throw error;
        }
        this.params.set("watch", "1");
        if (fromLink) this.params.set("link", "1");
        this.where.replace(this.Address());
    }
    // Starts anew with levels (bytes, their name; none: the shipped ones) and a tape to watch
    // or one to play first (or none), the link forgotten. Throws when the tab cannot keep them.
    Restart({ levels = null, name = "", tape = null, first = null } = {}) {
        try {
            this.storage.removeItem(Kept.levels);
            this.storage.removeItem(Kept.watch);
            if (levels) {
                this.storage.setItem(Kept.levels, TextOfBytes(levels));
                this.storage.setItem(Kept.levelsName, name);
            }
            if (tape) this.storage.setItem(Kept.watch, TextOfBytes(tape));
            if (first) this.storage.setItem(Kept.first, TextOfBytes(first));
        } catch (error) {
            this.storage.removeItem(Kept.levels);
            throw error;
        }
        for (const key of ["levels", "watch", "link"]) this.params.delete(key);
        if (levels) this.params.set("levels", "1");
        if (tape) this.params.set("watch", "1");
        if (first) this.params.set("resume", "1");
        this.where.replace(this.Address(""));
    }
}

// Puts window.lairs on the page, for the browser tests alone: the game's state and clock, and
// what the tape, the watcher and the links have done, under the names the tests read. No
// module reads it.
export function PublishTestFace(game) {
    globalThis.lairs = TestFace(game);
}
function TestFace(game) {
    const Live = () => game.module?.HEAPU8 !== undefined && game.state !== "loading";
    const face = {
        // Before the game runs, no frames, waits or keys.
        setSpeed: (speed) => game.setSpeed(speed),
        frames: () => (Live() ? game.frames() : 0),
        keyWaits: () => (Live() ? game.keyWaits() : 0),
        keysWaiting: () => (Live() ? game.keysWaiting() : 0),
        stage: () => game.Stage(),
        output: () => game.output,
        // The tape of the game so far, and a file of the game's file system, as text.
        tape: () => new TextDecoder().decode(game.Tape()),
        file: (path) => game.File(path),
        fileBytes: (path) => Array.from(game.module.FS.readFile(path)),
        maxTapeBytes: MaxTapeBytes,
        // Functions a test adds as the face is published, called with the game's file system just
        // before it starts.
        beforeStart: game.beforeStart,
    };
    for (const name
             of ["state", "exitCode", "error", "firstPicture", "watching", "watchEnded", "link",
                 "levels", "levelsFrom"])
        Object.defineProperty(face, name, { get: () => game[name], enumerable: true });
    return face;
}
