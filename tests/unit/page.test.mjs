// The game page's rules without a browser: the keys' modifiers and the watcher's keys, what the
// tape bar says, and the game's starts anew (what it keeps for the new start and the address
// it goes to), over a fake address and session storage.
import assert from "node:assert/strict";
import {test} from "node:test";

import {BytesOfText, ErrorHint, Game, SpeedSetting, TextOfBytes} from "../../web/game.js";
import {FastestWatch, Modifiers, NextSpeed, SlowestWatch, WatcherAction} from "../../web/keymap.js";
import {WarningWords, WatchEndWords, WatchingWords} from "../../web/tape_bar.js";

import {CaseTable} from "./cases.mjs";

test("the modifiers' bits and the watcher's keys", () => {
    const key = (key, held = {}) => ({ key, ...held });
    assert.equal(Modifiers({}), 0);
    assert.equal(Modifiers({ shiftKey: true, altKey: true }), 1 | 4);
    assert.equal(Modifiers({ ctrlKey: true, metaKey: true }), 2 | 8);
    assert.equal(Modifiers({ getModifierState: (name) => name === "AltGraph" }), 16);
    const cases = [
        [key(" "), "pause"],
        [key("-"), "slower"],
        [key("+"), "faster"],
        [key("="), "faster"],
        [key("Escape"), "leave"],
        [key("8"), null],
        [key("p"), null],
        // Held with Ctrl, Alt or Meta the key is the browser's (zoom is Ctrl + and -).
        [key("+", { ctrlKey: true }), null],
        [key("-", { metaKey: true }), null],
        [key("Escape", { altKey: true }), null],
        [key(" ", { shiftKey: true }), "pause"],
    ];
    for (const [event, action] of cases)
        assert.equal(WatcherAction(event), action, JSON.stringify(event));
});

test("the watcher's speed doubles and halves within its bounds", () => {
    assert.equal(NextSpeed(1, "faster"), 2);
    assert.equal(NextSpeed(1, "slower"), 0.5);
    assert.equal(NextSpeed(3, "pause"), 3);
    let speed = 1;
    for (let i = 0; i < 40; ++i) speed = NextSpeed(speed, "faster");
    assert.equal(speed, FastestWatch);
    for (let i = 0; i < 80; ++i) speed = NextSpeed(speed, "slower");
    assert.equal(speed, SlowestWatch);
    // A speed from the address that is no power of two stays within them too.
    assert.equal(NextSpeed(50000, "faster"), FastestWatch);
});

test("the watcher's speed as the window's: every case of the table both are held to", () => {
    const rows = CaseTable("watch_speeds.txt");
    assert.ok(rows.length >= 5);
    for (const [speed, action, next] of rows) {
        assert.ok(action === "faster" || action === "slower", action);
        assert.equal(NextSpeed(Number(speed), action), Number(next), `${speed} ${action}`);
    }
});

test("the tape bar's words: watching, the tape's end and the game's warnings", () => {
    assert.equal(WatchingWords({ paused: false, speed: 4, touch: true }), "Watching at 4x");
    assert.equal(WatchingWords({ paused: true, speed: 4, touch: true }), "Watching, paused");
    assert.match(
        WatchingWords({ paused: false, speed: 0.5, touch: false }),
        /^Watching at 0.5x \(Space pauses, \+ and - change the speed, Escape leaves\)$/);
    assert.match(WatchingWords({ paused: true, speed: 1, touch: false }), /Space goes on/);
    const ends = [
        ["tape", 0, 1, false, "The tape has ended after 1 frame. Escape leaves it."],
        [
            "exit", 3, 250, false,
            "The game on the tape has ended (exit code 3) after 250 frames. Escape leaves it."
        ],
        [
            "blocked", -1, 7, true,
            "The tape has stopped after 7 frames: the game waits for a key it does not give. \u2715 leaves it."
        ],
        [
            "limit", -1, 9, false,
            "The tape has stopped at the frame limit, after 9 frames. Escape leaves it."
        ],
        ["odd", -1, 2, false, "The tape has stopped (odd) after 2 frames. Escape leaves it."],
    ];
    for (const [end, code, frames, touch, words] of ends)
        assert.equal(WatchEndWords(end, code, frames, touch), words);
    assert.equal(
        WarningWords("lairs: warning: the tape to watch: tape line 3 is cut short"),
        "Tape line 3 is cut short.");
    assert.equal(WarningWords("lairs: the tape to watch: bad step!"), "Bad step!");
    assert.equal(WarningWords("lairs: "), "");
});

test("the address's speed, and the run-time errors named by the file they stop at", () => {
    for (const [search, speed] of [
             ["", 1], ["?speed=1000", 1000], ["?speed=0", 0], ["?speed=-2", 1], ["?speed=fast", 1],
             ["?speed=0.25", 0.25]])
        assert.equal(SpeedSetting(search), speed, search);
    assert.match(
        ErrorHint("Runtime error 002 at 0C4D:0012.\n"),
        /^ A file of the game is missing: the sprites, Chars\/actor\.txt\. The page carries/);
    assert.match(
        ErrorHint("Runtime error 005 at 0B2E:0035.\n"),
        /could not be read: the levels, Chars\/levels\.txt\.$/);
    assert.match(ErrorHint("Runtime error 002 at 1234:5678.\n"), /one of the game's files/);
    assert.equal(ErrorHint("Runtime error 200 at 0C4D:0012.\n"), "");
    assert.equal(ErrorHint("GAME OVER\n"), "");
});

// A game over an address and a tab's session storage of its own, which starts nothing.
function FakeGame(address, stored = {}, { full = false } = {}) {
    const url = new URL(address, "https://example.org");
    const went = [];
    const storage = {
        items: new Map(Object.entries(stored)),
        getItem(key) {
            return this.items.has(key) ? this.items.get(key) : null;
        },
        setItem(key, value) {
            if (full && value.length > 4) throw new Error("the quota is exceeded");
            this.items.set(key, String(value));
        },
        removeItem(key) {
            this.items.delete(key);
        },
    };
    const where = {
        search: url.search,
        pathname: url.pathname,
        hash: url.hash,
        protocol: url.protocol,
        replace: (to) => went.push(["replace", to]),
        reload: () => went.push(["reload"]),
    };
    const past = { state: null, replaceState: (state, title, to) => went.push(["history", to]) };
    const game = new Game(null, { location: where, history: past, storage });
    return { game, storage, went };
}

test("what a start reads from the tab: a tape to watch and levels kept for it", () => {
    const bytes = new Uint8Array([0, 13, 10, 200, 255]);
    const kept = FakeGame("/?watch=1&levels=1&speed=8", {
        "lairs-watch": TextOfBytes(bytes),
        "lairs-levels": "Lv\r\n",
        "lairs-levels-name": "mine.txt"
    });
    assert.equal(kept.game.watching, true);
    assert.deepEqual([...kept.game.tapeToWatch], [...bytes]);
    assert.deepEqual([...kept.game.levels], [...BytesOfText("Lv\r\n")]);
    assert.equal(kept.game.levelsFrom, "mine.txt");
    assert.equal(kept.game.speed, 8);
    assert.deepEqual(kept.went, []);
    // Asked for, but the tab no longer holds them: the address forgets them.
    const gone = FakeGame("/?watch=1&levels=1&speed=8#x");
    assert.equal(gone.game.watching, false);
    assert.equal(gone.game.levels, null);
    assert.deepEqual(gone.went, [["history", "/?levels=1&speed=8#x"], ["history", "/?speed=8#x"]]);
});

test("starts anew: the bytes kept for the new start and the address it goes to", () => {
    const tape = BytesOfText("# Recorded by lairs\r\n");
    const levels = BytesOfText("L\r\nEnd.\r\n");
    const cases = [
        // what, address, stored, the start, then what the tab keeps and where the page goes
        {
            what: "levels and a tape",
            address: "/?speed=2#levels.1.abc",
            stored: { "lairs-watch": "old" },
            start: (g) => g.Restart({ levels, name: "a.txt", tape }),
            kept: {
                "lairs-levels": TextOfBytes(levels),
                "lairs-levels-name": "a.txt",
                "lairs-watch": TextOfBytes(tape)
            },
            went: [["replace", "/?speed=2&levels=1&watch=1"]]
        },
        {
            what: "the shipped levels",
            address: "/?levels=1&watch=1&link=1#game.1.x",
            stored: { "lairs-levels": "L", "lairs-watch": "T" },
            start: (g) => g.Restart(),
            kept: {},
            went: [["replace", "/"]]
        },
        {
            what: "a tape on the levels in play",
            address: "/?levels=1#levels.1.q",
            stored: { "lairs-levels": "L" },
            start: (g) => g.Watch(tape),
            kept: { "lairs-levels": "L", "lairs-watch": TextOfBytes(tape) },
            went: [["replace", "/?levels=1&watch=1#levels.1.q"]]
        },
        {
            what: "a link's game",
            address: "/#game.1.q",
            start: (g) => g.Watch(tape, { fromLink: true }),
            kept: { "lairs-watch": TextOfBytes(tape) },
            went: [["replace", "/?watch=1&link=1#game.1.q"]]
        },
        {
            what: "the tape left",
            address: "/?watch=1&speed=4",
            stored: { "lairs-watch": "T" },
            start: (g) => {
                g.LeaveTape();
                g.LeaveTape();  // once
            },
            kept: {},
            went: [["replace", "/?speed=4"]]
        },
        {
            what: "Start again, watching",
            address: "/?watch=1",
            stored: { "lairs-watch": "T" },
            start: (g) => g.Again(),
            kept: {},
            went: [["replace", "/"]]
        },
        {
            what: "Start again",
            address: "/?levels=1",
            stored: { "lairs-levels": "L" },
            start: (g) => g.Again(),
            kept: { "lairs-levels": "L" },
            went: [["reload"]]
        },
    ];
    for (const c of cases) {
        const { game, storage, went } = FakeGame(c.address, c.stored);
        c.start(game);
        assert.deepEqual(Object.fromEntries(storage.items), c.kept, c.what);
        assert.deepEqual(went, c.went, c.what);
    }
});

test("bytes the tab cannot keep leave the game where it is", () => {
    const { game, storage, went } = FakeGame("/?speed=3", {}, { full: true });
    const levels = BytesOfText("a level too large\r\n");
    assert.throws(() => game.Restart({ levels, name: "big.txt" }), /quota/);
    assert.throws(() => game.Watch(levels), /quota/);
    assert.deepEqual(Object.fromEntries(storage.items), {});
    assert.deepEqual(went, []);
    assert.equal(game.params.toString(), "speed=3");
});
