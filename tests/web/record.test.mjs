// Recording and watching on the page: a game played in the page (keys in the level intro, a
// typed word, the end screen's key) downloads as a tape that lairs-replay plays natively to
// the very dump the page wrote at the game's end; the same tape opened on the page plays to
// lairs-replay's last screen and dump.
import assert from "node:assert/strict";
import {execFileSync} from "node:child_process";
import {cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync} from "node:fs";
import {tmpdir} from "node:os";
import {join} from "node:path";
import {after, before, test} from "node:test";

import {decodePng, expectScreen, openGame, start, top, waitFor} from "./support.mjs";

const replay = process.env.LAIRS_REPLAY || join(top, "build/lairs-replay");

// lairs-replay's dump and last screen of a tape, in a scratch copy of the shipped game folder.
function replayDump(tape) {
    const scratch = mkdtempSync(join(tmpdir(), "lairs-record-"));
    try {
        cpSync(join(top, "game"), scratch, { recursive: true });
        writeFileSync(join(scratch, "test.tape"), tape);
        execFileSync(
            replay, ["test.tape", "--dump", "end.json", "--screen", "end.png"],
            { cwd: scratch, stdio: ["ignore", "ignore", "pipe"] });
        const png = decodePng(readFileSync(join(scratch, "end.png")));
        return {
            dump: readFileSync(join(scratch, "end.json"), "latin1"),
            screen: {
                width: png.width,
                height: png.height,
                rgb: Array.from(png.pixels, (i) => png.palette[i])
            },
        };
    } finally {
        rmSync(scratch, { recursive: true, force: true });
    }
}

let session, recorded;
before(async () => {
    session = await start();
});
after(async () => {
    await session?.stop();
});

test("a game played in the page replays natively to the page's own dump", async (t) => {
    const page = await openGame(session.browser, session.url, { query: "?speed=0" });
    const speed = (n) => page.evaluate((n) => window.lairs.setSpeed(n), n);
    await page.keyboard.press("1");
    await waitFor(page, () => /^type 1$/m.test(window.lairs.tape()), "the menu's key on the tape");
    // In the intro, its clock stopped: a key, 50 seconds of intro, another key.
    await page.keyboard.press("6");
    await waitFor(page, () => window.lairs.keysWaiting() === 1, "the first key in the intro");
    await speed(1000);
    await page.waitForTimeout(50);
    await speed(0);
    await page.keyboard.press("6");
    await waitFor(page, () => window.lairs.keysWaiting() === 2, "the second key in the intro");
    await speed(1000);
    await waitFor(page, () => window.lairs.frames() >= 3, "play");
    await speed(1);
    await page.keyboard.type("champ");
    await waitFor(page, () => window.lairs.keyWaits() === 2, "the end screen after champ");
    await page.keyboard.press("x");
    await waitFor(page, () => window.lairs.state === "ended", "the end of the program");

    const [download] = await Promise.all([page.waitForEvent("download"), page.click("#record")]);
    recorded = readFileSync(await download.path(), "latin1");
    // Named for the moment to the second, in UTC, with nothing a file name may not hold.
    assert.match(download.suggestedFilename(), /^lairs-\d{4}-\d\d-\d\dT\d\d-\d\d-\d\dZ\.tape$/);
    assert.match(
        recorded,
        /^# Recorded by lairs on a web page on \d{4}-\d\d-\d\d [\d:]+ UTC with the levels file levels\.txt \(\d+ bytes, CRC-32 [0-9a-f]{8}\)\n/);
    // The intro's keys entered at its delays' ends, apart.
    assert.match(recorded, /\nms \d+\ntype 6\nms \d+\ntype 6\n/, recorded);
    const pageDump = await page.evaluate(() => window.lairs.file("/end.json"));
    assert.match(pageDump, /^\{"End": "exit", "ExitCode": 0,/);
    assert.match(pageDump, /"GameComplete": 1/);
    assert.equal(replayDump(recorded).dump, pageDump);
    t.diagnostic(`${recorded.split("\n").filter((l) => l.startsWith("type")).length} type steps`);
    await page.context().close();
});

test("a tape opened on the page plays to lairs-replay's last screen and dump", async () => {
    assert.ok(recorded, "the recording test ran first");
    const expected = replayDump(recorded);
    const page = await openGame(session.browser, session.url, { query: "?speed=1000" });
    await page.setInputFiles("#watch-file", {
        name: "game.tape",
        mimeType: "text/plain",
        buffer: Buffer.from(recorded, "latin1"),
    });
    await waitFor(page, () => window.lairs && window.lairs.watchEnded, "the tape's end", 30000);
    assert.equal(await page.evaluate(() => window.lairs.file("/watch-end.json")), expected.dump);
    await expectScreen(page, expected.screen, "the last screen", 5000);
    // The keys are the watcher's: the game takes none, and Escape leaves the tape.
    // (The end screen's key stays in the buffer at the program's end, as it does in the game.)
    const waiting = await page.evaluate(() => window.lairs.keysWaiting());
    await page.keyboard.type("2 8");
    await page.waitForTimeout(200);
    assert.equal(await page.evaluate(() => window.lairs.keysWaiting()), waiting);
    await page.keyboard.press("Escape");
    await waitFor(
        page, () => window.lairs && !window.lairs.watching && window.lairs.firstPicture !== null,
        "a game of one's own again");
    await page.context().close();
});
