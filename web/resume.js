// A game that outlives its tab: the running game's tape is kept in the browser's IndexedDB as
// it is played (a second behind at most, and at once as the tab is hidden or closed), with the
// levels it plays when they are a link's or a file's; a game that ended is forgotten. At the next
// start the newest game that has not ended, and that no other tab is playing, is offered beside
// the picture; resumed, its tape is played first, unseen, and the game goes on live from its
// last frame, recorded whole. Each run keeps a record of its own: the one resumed from is kept
// aside, as is one for levels that are gone or one that cannot be read, said in words. Loaded
// once the title is shown: the page's start does without it.
const Base = "lairs-games", Store = "games";
// The tab's lock on its own game's record while it runs: another tab never offers that game.
const LockPrefix = "lairs-game ";

function Open() {
    return new Promise((done, failed) => {
        const request = indexedDB.open(Base, 1);
        request.onupgradeneeded = () => request.result.createObjectStore(Store, { keyPath: "id" });
        request.onsuccess = () => done(request.result);
        request.onerror = () => failed(request.error);
    });
}
// Runs work(store) in a transaction; settles as it is done.
function InStore(base, mode, work) {
    return new Promise((done, failed) => {
        const transaction = base.transaction(Store, mode);
        const result = work(transaction.objectStore(Store));
        transaction.oncomplete = () => done(result?.result);
        transaction.onerror = () => failed(transaction.error);
    });
}
export function KeptGames(base) {
    return InStore(base, "readonly", (store) => store.getAll());
}

// The levels' name lines, one every 41 lines (the name, then 40 rows of the map).
function LevelNames(bytes) {
    const lines = new TextDecoder("latin1").decode(bytes).split(/\r?\n/);
    const names = [];
    for (let i = 0; i < lines.length; i += 41) names.push(lines[i]);
    return names;
}

// m:ss
function Clock(seconds) {
    const s = Math.max(0, seconds);
    return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, "0")}`;
}
// What a kept game is offered as.
export function OfferWords(record) {
    return `Resume the game (level ${record.level}, time left ${Clock(record.secondsLeft)})`;
}

// The size and CRC-32 of the levels a tape was recorded with, as its heading says them.
function HeadingLevels(tape) {
    const head = new TextDecoder("latin1").decode(tape.subarray(0, 400));
    const found = /\((\d+) bytes, CRC-32 ([0-9a-f]{8})\)/.exec(head);
    return found ? { size: Number(found[1]), crc: found[2] } : null;
}
function Crc32(bytes) {
    let crc = ~0;
    for (const byte of bytes) {
        crc ^= byte;
        for (let k = 0; k < 8; ++k) crc = crc >>> 1 ^ (0xedb88320 & -(crc & 1));
    }
    return (~crc >>> 0).toString(16).padStart(8, "0");
}

// Why a kept game cannot be resumed on the levels at hand (shipped: the shipped levels'
// bytes), or "" when it can.
export function Refusal(record, shipped) {
    if (!(record.tape instanceof Uint8Array) || !HeadingLevels(record.tape))
        return "The kept game could not be read";
    const want = HeadingLevels(record.tape);
    const levels = record.levels instanceof Uint8Array ? record.levels : shipped;
    if (!levels || levels.length !== want.size || Crc32(levels) !== want.crc)
        return "The kept game's levels are gone";
    return "";
}

// Keeps game's record as it is played, and offers the newest kept game that can be resumed in
// bar; resume(record) starts it.
export async function KeepGame(game, bar) {
    if (game.watching || game.params.has("playtest") || !("indexedDB" in globalThis)) return;
    const base = await Open();
    const id = `${Date.now()}-${Math.random().toString(36).slice(2)}`;
    const ownLevels = game.levelsFrom ? game.levels : null;
    const names = LevelNames(ownLevels || game.module.FS.readFile("/Chars/levels.txt"));
    let level = 1, ended = false, saving = null;
    await new Promise((locked) => {
        if (!navigator.locks) return locked();
        navigator.locks.request(LockPrefix + id, () => {
            locked();
            return new Promise(() => {});
        });
    });

    function Save() {
        // A game is kept from its first key on (a resumed one at once).
        if (ended || game.state !== "running" || saving || !(game.typedAny || game.resumed)) return;
        const stage = game.Stage();
        // GAME OVER on the screen: the game has ended, though the program waits for its last key.
        if (stage.Stage === "end-screen") return Forget();
        // The level by its name, the first at or after the one played last.
        const at = names.indexOf(stage.LevelName, level - 1);
        if (at >= 0) level = at + 1;
        const record = {
            id,
            when: Date.now(),
            tape: game.Tape(),
            levels: ownLevels,
            levelsFrom: game.levelsFrom,
            level,
            secondsLeft: stage.Minutes * 60 + stage.Seconds,
        };
        saving = InStore(base, "readwrite", (store) => store.put(record))
                     .catch((error) => console.warn("the game is not kept:", error.message))
                     .finally(() => {
                         saving = null;
                     });
    }
    const timer = setInterval(Save, 1000);
    const Hidden = () => {
        if (document.visibilityState === "hidden") Save();
    };
    addEventListener("pagehide", Save);
    document.addEventListener("visibilitychange", Hidden);
    function Forget() {
        ended = true;
        clearInterval(timer);
        InStore(base, "readwrite", (store) => store.delete(id)).catch(() => {});
    }
    game.addEventListener("end", Forget);
    Save();
    Offer(game, base, id, bar);
}

async function Offer(game, base, id, bar) {
    const held =
        new Set(navigator.locks ? (await navigator.locks.query()).held.map((l) => l.name) : []);
    const records = (await KeptGames(base))
                        .filter((r) => r.id !== id && !r.aside && !held.has(LockPrefix + r.id))
                        .sort((a, b) => b.when - a.when);
    if (!records.length) return;
    const record = records[0];
    // The shipped levels are not at hand where other levels play: a tab on them offers the game.
    if (!record.levels && game.levelsFrom) return;
    const box = Object.assign(document.createElement("div"), { id: "resume" });
    bar.prepend(box);
    const Aside = (why) =>
        InStore(base, "readwrite", (store) => store.put({...record, aside: why }));
    const refusal = Refusal(record, game.module.FS.readFile("/Chars/levels.txt"));
    if (refusal) {
        await Aside(refusal);
        box.textContent = `${refusal}: it is kept aside, never played on other levels.`;
        return;
    }
    const resume = Object.assign(
        document.createElement("button"),
        { type: "button", id: "resume-game", textContent: OfferWords(record) });
    const fresh = Object.assign(
        document.createElement("button"),
        { type: "button", id: "new-game", textContent: "New game" });
    box.append(resume, fresh);
    resume.addEventListener("click", async () => {
        // Another tab may have resumed it since it was offered here.
        const now = await InStore(base, "readonly", (store) => store.get(record.id));
        const held = navigator.locks &&
            (await navigator.locks.query())
                .held.some((lock) => lock.name === LockPrefix + record.id);
        if (!now || now.aside || held) {
            box.textContent = "This game was resumed in another tab.";
            return;
        }
        await Aside("resumed");
        game.Restart({ levels: record.levels, name: record.levelsFrom, first: record.tape });
    });
    fresh.addEventListener("click", () => {
        box.remove();
        document.getElementById("screen").focus();
    });
}
