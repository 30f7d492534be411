// What the page says beside the picture, never over it, for a player the picture alone leaves
// guessing: during a level's intro its name, how long it lasts yet and that keys typed now wait
// (after it, that it waits for a key); where the picture is too small for the game's own text to
// be read, the countdown and the level's name; the levels in play when they are not the shipped
// ones; how the game ended, in words; on a desktop, the keys that move, until the first move.
// Every fact comes from the game (its stage, as lairs_stage() gives it in the dump's names),
// none is guessed here. Loaded once the title is shown: the page's start does without it.

// What the intro and the play say, from the game's stage (null before the game runs).
export function Words(stage, {small, levelsFrom = ""}) {
    const out = { now: "", note: "", levels: levelsFrom ? `Levels: ${levelsFrom}` : "" };
    if (!stage) return out;
    const name = stage.LevelName;
    if (stage.Stage === "intro") {
        out.now = name || "The next level";
        out.note = `Opens in ${Clock(Math.ceil(stage.IntroMsLeft / 1000))}: keys typed now wait ` +
            "and are played then.";
    } else if (stage.Stage === "intro-waits") {
        out.now = name || "The next level";
        out.note = "Waits for a key: your first move.";
    } else if (stage.Stage === "play" && small) {
        out.now = `${Clock(stage.Minutes * 60 + stage.Seconds)} ${name}`;
    }
    return out;
}

// m:ss
export function Clock(seconds) {
    const s = Math.max(0, seconds);
    return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, "0")}`;
}

export const KeyHint = "Move: 8 up, 4 left, 6 right, 2 down (NumLock on)";

// The aids in the bar beside the picture, the game's stage read by read() (null when it cannot
// be); picture is the element whose width says whether the game's own text can be read;
// levelsFrom() names the levels in play ("" for the shipped ones).
export function ShowAids(read, picture, levelsFrom = () => "") {
    const bar = document.getElementById("tapes");
    const touch = () => document.body.classList.contains("touch");
    const box = document.createElement("div");
    box.id = "aids";
    const now = document.createElement("p");
    now.id = "aid-now";
    const note = document.createElement("p");
    note.id = "aid-note";
    const levels = document.createElement("p");
    levels.id = "aid-levels";
    const hint = document.createElement("p");
    hint.id = "key-hint";
    hint.textContent = KeyHint;
    box.append(now, note, levels, hint);
    bar.prepend(box);
    const style = document.createElement("link");
    style.rel = "stylesheet";
    style.href = new URL("aids.css", import.meta.url).href;
    document.head.append(style);
    let moved = false, over = false, timer = null, last = null;

    function Put(element, text) {
        if (element.textContent !== text) element.textContent = text;
        element.hidden = !text;
    }
    function Update() {
        const stage = read();
        if (stage) last = stage;
        const small = picture.getBoundingClientRect().width < 640;
        const words = Words(stage, { small, levelsFrom: levelsFrom() });
        Put(now, words.now);
        Put(note, words.note);
        Put(levels, words.levels);
        hint.hidden = moved || touch();
        box.hidden = now.hidden && note.hidden && levels.hidden && hint.hidden;
        // Whole on hover where a row cuts them short.
        box.title =
            [now, note, levels, hint].filter((p) => !p.hidden).map((p) => p.textContent).join(" ");
    }
    // A key that moves, typed once the title is left, puts the hint away.
    window.addEventListener("keydown", (event) => {
        if (over || moved || !/^[2468]$/.test(event.key) || !last || last.Stage === "title") return;
        moved = true;
        Update();
    });
    // The countdowns tick on the game's clock: the stage is looked at four times a second while
    // one is shown, else once a second (and just after a key or a touch, which may move it on).
    function Look() {
        clearTimeout(timer);
        if (over) return;
        Update();
        const ticking = !note.hidden || !now.hidden;
        timer = setTimeout(Look, document.hidden ? 1000 : ticking ? 250 : 1000);
    }
    for (const type of ["keydown", "pointerdown"]) {
        window.addEventListener(type, () => {
            clearTimeout(timer);
            timer = setTimeout(Look, 50);
        });
    }
    Look();
    return {
        // The game has ended: nothing ticks any more. With the stage as it was at the end and the
        // exit code, the end's own screen is said in words, the exit code in small print under
        // them; on a phone held upright the panel goes just below the picture, off its
        // "GAME OVER" and off the tape buttons further down (Record the game that ended).
        ended(stage = null, code = null) {
            over = true;
            clearTimeout(timer);
            Put(now, "");
            Put(note, "");
            hint.hidden = true;
            box.hidden = levels.hidden;
            const panel = document.getElementById("ended");
            if (touch() && innerHeight > innerWidth)
                panel.style.top = `${picture.getBoundingClientRect().bottom + 4}px`;
            if (code !== 0 || stage?.Stage !== "end-screen") return;
            const words = document.getElementById("ended-text");
            words.textContent = stage.GameComplete ? "Complete: every level played" : "Game over";
            words.append(Object.assign(
                document.createElement("small"), { textContent: `exit code ${code}` }));
        },
    };
}
