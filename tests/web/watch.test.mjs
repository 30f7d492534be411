// Watching hostile tapes on the page: every one ends in a word on the page, the renderer goes
// idle (looked at once, where the end's wait once spun), and Escape (or Start again) leads to
// a game of one's own with the tape forgotten. A tape is read as bytes, so the page refuses
// what lairs-replay refuses, with the same words.
import assert from "node:assert/strict";
import {mkdtempSync, rmSync, writeFileSync} from "node:fs";
import {tmpdir} from "node:os";
import {join} from "node:path";
import {after, before, test} from "node:test";

import {openGame, rendererCpuSeconds, replayTape, start, waitFor} from "./support.mjs";

let session, scratch;
before(async () => {
    session = await start();
    scratch = mkdtempSync(join(tmpdir(), "lairs-watch-"));
});
after(async () => {
    await session?.stop();
    if (scratch) rmSync(scratch, { recursive: true, force: true });
});

// The reason lairs-replay gives for refusing a tape ("tape line 3: unknown step ..."), or null
// when it plays it.
function ReplayRefusal(bytes) {
    const { stderr } = replayTape(bytes);
    const reason = /: (tape line \d+: .*)$/m.exec(stderr);
    return reason ? reason[1] : null;
}

// Opens the tape file on the page as a player does, and waits for the new page that plays it.
async function Watch(page, file) {
    await page.setInputFiles("#watch-file", file);
}

// The renderer's CPU over a second, as a share of one core, once the new page's compiling is
// done; null without /proc.
async function RendererLoad(page) {
    await page.waitForTimeout(1500);
    const cpu0 = rendererCpuSeconds();
    await page.waitForTimeout(1000);
    const cpu1 = rendererCpuSeconds();
    return cpu0 === null ? null : cpu1 - cpu0;
}

// Escape leaves the tape: a new page of one's own, the tape forgotten, the game taking keys.
async function ExpectOwnGameAfter(page, leave) {
    await leave();
    await waitFor(
        page, () => window.lairs && !window.lairs.watching && window.lairs.firstPicture !== null,
        "a game of one's own");
    assert.equal(await page.evaluate(() => sessionStorage.getItem("lairs-watch")), null);
    assert.doesNotMatch(page.url(), /watch/);
    await page.keyboard.press("1");
    await waitFor(page, () => window.lairs.keyWaits() >= 2, "the level after the menu's 1");
}

const utf16 = Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from("type 1\nwait\n", "utf16le")]);
const binary = Buffer.from(Array.from({ length: 600 }, (_, i) => (i * 97 + 13) % 256));
const hostile = [
    // Tapes that play to their end at once: the page says the tape has ended. The empty one ends
    // before the screen is even open, where the end's wait once spun: the renderer's idle is
    // measured there.
    {
        name: "empty",
        bytes: Buffer.alloc(0),
        ends: /The tape has ended after 0 frames/,
        idle: true
    },
    { name: "comment only", bytes: Buffer.from("# nothing\n"), ends: /The tape has ended/},
    { name: "type 1 only", bytes: Buffer.from("type 1\n"), ends: /The tape has ended/},
    {
        name: "a frames step the game never finishes",
        bytes: Buffer.from("type 1\nframes 10\n"),
        ends: /The tape has stopped after 0 frames: the game waits for a key/
    },
    // Tapes refused: the program ends with lairs-replay's reason on the page.
    { name: "binary", bytes: binary, refused: true },
    { name: "unknown step", bytes: Buffer.from("type 1\nwait\nfly 3\n"), refused: true },
    { name: "frames 2000000000", bytes: Buffer.from("frames 2000000000\n"), refused: true },
    { name: "UTF-16", bytes: utf16, refused: true },
];

for (const [index, tape] of hostile.entries()) {
    test(
        `a tape ${tape.name}: a word on the page${tape.idle ? ", an idle renderer" : ""}, ` +
            "Escape to one's own game",
        async (t) => {
            const refusal = ReplayRefusal(tape.bytes);
            assert.equal(refusal !== null, !!tape.refused, `lairs-replay: ${refusal}`);
            const file = join(scratch, `hostile-${index}.tape`);
            writeFileSync(file, tape.bytes);
            const page = await openGame(session.browser, session.url, { query: "?speed=1000" });
            await Watch(page, file);
            if (tape.refused) {
                await waitFor(
                    page, () => window.lairs?.watching && window.lairs.state === "ended",
                    "the refusal");
                const output = await page.textContent("#ended-output");
                assert.equal(/tape line \d+: .*/.exec(output)?.[0], refusal, output);
                assert.match(await page.textContent("#tape-status"), /Escape or Start again/);
            } else {
                await waitFor(page, () => window.lairs?.watchEnded, "the tape's end");
                assert.match(await page.textContent("#tape-status"), tape.ends);
            }
            const load = tape.idle ? await RendererLoad(page) : null;
            if (load !== null) {
                t.diagnostic(`renderer ${(load * 100).toFixed(1)}% of a core after the tape`);
                assert.ok(load < 0.15, `the renderer used ${load} s of CPU in a second`);
            }
            // A refused tape leaves by Start again (one of them by Escape); an ended one by Escape.
            const byButton = tape.refused && index % 2 === 0;
            await ExpectOwnGameAfter(
                page, () => byButton ? page.click("#again") : page.keyboard.press("Escape"));
            await page.context().close();
        });
}

test("a tape too large is refused with its size, the running game untouched", async () => {
    const file = join(scratch, "large.tape");
    writeFileSync(file, Buffer.alloc(50 * 1000 * 1000, "type 6\n"));
    const page = await openGame(session.browser, session.url, { query: "?speed=1000" });
    await page.keyboard.press("1");
    await waitFor(page, () => window.lairs.keyWaits() >= 2, "the level's first key wait");
    const before = await page.evaluate(() => [location.href, window.lairs.keyWaits()]);
    await Watch(page, file);
    await waitFor(
        page, () => /too large/.test(document.getElementById("tape-status").textContent),
        "the refusal");
    assert.match(
        await page.textContent("#tape-status"),
        /large\.tape is 50\.0 MB, too large for a tape \(the page watches tapes of up to 4194 KB\); this game goes on/);
    assert.deepEqual(await page.evaluate(() => [location.href, window.lairs.keyWaits()]), before);
    assert.equal(await page.evaluate(() => sessionStorage.getItem("lairs-watch")), null);
    // The game still has the keys: the level's first key starts play.
    await page.keyboard.press("5");
    await waitFor(page, () => window.lairs.frames() > 0, "play");
    await page.context().close();
});

test(
    "a tape is watched as its bytes: one with bytes beyond ASCII plays as lairs-replay's",
    async () => {
        // A comment in Latin-1 and a type step of a byte no text decoding keeps as it is.
        const bytes = Buffer.from("# caf\xe9\ntype 1\nwait\ntype \\xE9\nms 1000\n", "latin1");
        assert.equal(ReplayRefusal(bytes), null);
        const file = join(scratch, "latin1.tape");
        writeFileSync(file, bytes);
        const page = await openGame(session.browser, session.url, { query: "?speed=1000" });
        const entries = await page.evaluate(() => history.length);
        await Watch(page, file);
        await waitFor(page, () => window.lairs?.watchEnded, "the tape's end");
        const watched = await page.evaluate(() => window.lairs.fileBytes("/watch.tape"));
        assert.deepEqual(watched, Array.from(bytes));
        // Each watch replaces the page in the history, and leaving the tape does too.
        assert.equal(await page.evaluate(() => history.length), entries);
        await page.keyboard.press("Escape");
        await waitFor(
            page,
            () => window.lairs && !window.lairs.watching && window.lairs.firstPicture !== null,
            "a game of one's own");
        assert.equal(await page.evaluate(() => history.length), entries);
        await page.context().close();
    });

test(
    "a tape of other levels, or cut short, is said so on the page as lairs-replay says it, " +
        "opened or in a game's link",
    async () => {
        const tapes = [
            ["cut short", "type 1\nwait\nfra"],
            [
                "of other levels",
                "# Recorded by lairs on x with the levels file /a/Chars/levels.txt " +
                    "(5 bytes, CRC-32 0badf00d)\nwait\n"
            ],
        ];
        for (const [index, [name, text]] of tapes.entries()) {
            const said = /: warning: test\.tape: (.*)$/m.exec(replayTape(text).stderr)?.[1];
            assert.ok(said, `lairs-replay gives no warning for the tape ${name}`);
            const words = said[0].toUpperCase() + said.slice(1) + ".";
            const file = join(scratch, `warned-${index}.tape`);
            writeFileSync(file, text);
            const page = await openGame(session.browser, session.url, { query: "?speed=1000" });
            await Watch(page, file);
            await waitFor(page, () => window.lairs?.watchEnded, "the tape's end");
            assert.equal(
                await page.textContent("#tape-warning"), words, `the tape ${name}, opened`);
            assert.ok(await page.isVisible("#tape-warning"));
            const link = await page.evaluate(
                (tape) => import("./links.js")
                              .then((links) => links.GameLink(new TextEncoder().encode(tape))),
                text);
            await page.goto(`${session.url}?speed=1000#${link}`);
            await waitFor(
                page, () => window.lairs?.watching && window.lairs.watchEnded,
                "the link's tape's end");
            assert.equal(
                await page.textContent("#tape-warning"), words, `the tape ${name}, in a link`);
            await page.context().close();
        }
    });

test("a tape's long warnings leave the tape bar on a phone's screen", async () => {
    const file = join(scratch, "warned-twice.tape");
    writeFileSync(
        file,
        "# Recorded by lairs on x with the levels file /a/Chars/levels.txt " +
            "(5 bytes, CRC-32 0badf00d)\ntype 1\nwait\nfra");
    const page = await openGame(session.browser, session.url, {
        query: "?speed=1000",
        context: {
            viewport: { width: 844, height: 390 },
            deviceScaleFactor: 3,
            isMobile: true,
            hasTouch: true
        },
    });
    await Watch(page, file);
    await waitFor(page, () => window.lairs?.watchEnded, "the tape's end");
    assert.match(await page.textContent("#tape-warning"), /^Tape line 4 .* The tape was recorded/);
    const off = await page.evaluate(
        () => [...document.querySelectorAll("#tapes > *")]
                  .filter((element) => element.getClientRects().length > 0)
                  .map((element) => [element.id, element.getBoundingClientRect()])
                  .filter(
                      ([, r]) =>
                          r.top < 0 || r.left < 0 || r.bottom > innerHeight || r.right > innerWidth)
                  .map(([id]) => id));
    assert.deepEqual(off, [], "off the screen");
    await page.context().close();
});
