// What the page says beside the picture, from the game's stage: the intro's time left rounded
// up to the second the player sees go, play's countdown only where the picture is small.
import assert from "node:assert/strict";
import {test} from "node:test";

import {Words} from "../../web/aids.js";

const At = (Stage, fields = {}) => ({
    Stage,
    IntroMsLeft: 0,
    LevelName: "Lair",
    Minutes: 4,
    Seconds: 59,
    GameComplete: 0,
    ExitCode: null,
    ...fields
});

test("the stage in words", () => {
    const note = (left) => `Opens in ${left}: keys typed now wait and are played then.`;
    for (
        const [what, stage, small, now, said] of [
            ["the title", At("title"), true, "", ""],
            ["the whole intro", At("intro", { IntroMsLeft: 200000 }), false, "Lair", note("3:20")],
            ["a moment into it", At("intro", { IntroMsLeft: 199001 }), false, "Lair", note("3:20")],
            ["a second into it", At("intro", { IntroMsLeft: 199000 }), false, "Lair", note("3:19")],
            ["its last moment", At("intro", { IntroMsLeft: 1 }), true, "Lair", note("0:01")],
            [
                "a level of no name", At("intro", { IntroMsLeft: 5000, LevelName: "" }), true,
                "The next level", note("0:05")
            ],
            ["the key wait", At("intro-waits"), true, "Lair", "Waits for a key: your first move."],
            [
                "play, a small picture", At("play", { Minutes: 0, Seconds: 5 }), true, "0:05 Lair",
                ""
            ],
            ["play, a large one", At("play"), false, "", ""],
            ["the end screen", At("end-screen"), true, "", ""],
    ]) {
        const words = Words(stage, { small });
        assert.deepEqual([words.now, words.note], [now, said], what);
    }
    assert.equal(Words(null, { small: true, levelsFrom: "two.txt" }).levels, "Levels: two.txt");
    assert.equal(Words(At("play"), { small: true }).levels, "");
});
