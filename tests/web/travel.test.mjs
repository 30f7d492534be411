// Levels and games that travel: levels shared from the editor as a link (the shipped ones are
// the link's levels byte for byte) play on a new page, a level's solution typed with the clock
// stopped, to lairs-replay's very end; a game
// recorded over a link's levels, its own link opened (and the tape dropped with its levels),
// watches to lairs-replay's end and screen; a link cut or changed is a word on a playable page;
// and the longest address Chromium opens is the one the links are held to.
import "../unit/deflate_raw.mjs";

import assert from "node:assert/strict";
import {execFileSync, spawnSync} from "node:child_process";
import {cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync} from "node:fs";
import {tmpdir} from "node:os";
import {join} from "node:path";
import {after, before, test} from "node:test";

import {LevelsLink, MaxLinkChars, ReadLink} from "../../web/links.js";

import {decodePng, expectScreen, openGame, start, top, waitFor} from "./support.mjs";

const replay = process.env.LAIRS_REPLAY || join(top, "build/lairs-replay");
const check = process.env.LAIRS_CHECK || join(top, "build/lairs-check");
const shipped = readFileSync(join(top, "game/Chars/levels.txt"));
// Two small levels of a fixture: a game over levels that are not the shipped ones.
const twoLevels = readFileSync(join(top, "tests/tapes/two-levels/Chars/levels.txt"));

let session, scratch;
before(async () => {
    session = await start();
    scratch = mkdtempSync(join(tmpdir(), "lairs-travel-"));
});
after(async () => {
    await session?.stop();
    if (scratch) rmSync(scratch, { recursive: true, force: true });
});

// lairs-replay's dump and last screen of a tape, over levels (the shipped ones unless given).
function replayEnd(tape, levels = null) {
    const dir = mkdtempSync(join(scratch, "replay-"));
    cpSync(join(top, "game"), dir, { recursive: true });
    writeFileSync(join(dir, "test.tape"), tape);
    const args = ["test.tape", "--dump", "end.json", "--screen", "end.png"];
    if (levels) {
        writeFileSync(join(dir, "other.txt"), levels);
        args.push("--levels", "other.txt");
    }
    const { status, stderr } = spawnSync(replay, args, { cwd: dir, encoding: "latin1" });
    assert.equal(status, 0, stderr);
    const png = decodePng(readFileSync(join(dir, "end.png")));
    return {
        dump: readFileSync(join(dir, "end.json"), "latin1"),
        stderr: String(stderr),
        screen: {
            width: png.width,
            height: png.height,
            rgb: Array.from(png.pixels, (i) => png.palette[i])
        },
    };
}

// The address with ?speed=N put before its # part.
function WithSpeed(link, speed) {
    const url = new URL(link);
    url.searchParams.set("speed", String(speed));
    return url.href;
}

// Types a solution tape into the page as the tape types it: the first key of a level while the
// game waits for it, with the clock stopped, and each next key at the end of the frames the tape
// lets pass after the one before (two after a page turn: the move is made again). The keys go in
// through the page's own key handler, from a timer in the page, so that each is in the buffer
// within the sleep after its frame; each wait runs the clock until the game waits for a key with
// none left.
async function PlaySolution(page, tape) {
    const speed = (n) => page.evaluate((n) => window.lairs.setSpeed(n), n);
    let keys = [], waits = await page.evaluate(() => window.lairs.keyWaits());
    await speed(0);
    for (const line of tape.split("\n")) {
        if (line.startsWith("type ")) keys.push({ key: line.slice(5), frames: 0 });
        if (line.startsWith("frames ")) keys.at(-1).frames += Number(line.slice(7));
        if (line !== "wait") continue;
        if (keys.length) {
            await page.evaluate(
                (keys) => new Promise((done) => {
                    const lairs = window.lairs;
                    let next = 0, due = -1;
                    const timer = setInterval(() => {
                        const frames = lairs.frames();
                        if (frames < due) return;
                        if (next === keys.length) {
                            clearInterval(timer);
                            done();
                            return;
                        }
                        const { key, frames: after } = keys[next++];
                        due = frames + after;
                        window.dispatchEvent(
                            new KeyboardEvent("keydown", { key, code: "Digit" + key }));
                        if (next === 1) lairs.setSpeed(0.5);
                    }, 1);
                }),
                keys);
            keys = [];
        }
        // The wait: the game runs until it waits for a key with none left.
        await speed(1000);
        ++waits;
        await waitFor(
            page, (n) => window.lairs.keyWaits() >= n && window.lairs.keysWaiting() === 0,
            `key wait ${waits}`, 30000, waits);
        await speed(0);
    }
}

test("levels shared from the editor play their solution to lairs-replay's end", async (t) => {
    const editor = await openGame(
        session.browser, session.url + "editor/editor.html",
        { ready: () => window.editorReady === true });
    // The link of this editor's levels, from its Share box.
    const Share = async (says) => {
        await editor.click("#share");
        await waitFor(editor, () => !document.getElementById("dialog").hidden, "the Share box");
        const link = await editor.inputValue("#dialog-input");
        assert.match(await editor.textContent("#dialog-text"), says);
        await editor.keyboard.press("Escape");
        return link;
    };
    const all = new URL(await Share(/plays these 13 levels \(\d+ characters\)/)).hash;
    assert.deepEqual(Buffer.from((await ReadLink(all)).levels), shipped);
    t.diagnostic(
        `the 13 shipped levels: a link of ${all.length} characters after the page's address`);
    // One level alone ("First Steps"), opened in the editor and shared: its link is played.
    const single = Buffer.concat(
        [shipped.subarray(0, shipped.indexOf("\r\n") + 2 + 40 * 62), Buffer.from("End.\r\n")]);
    await editor.setInputFiles(
        "#file", { name: "one.txt", mimeType: "text/plain", buffer: single });
    await waitFor(
        editor, () => /Opened/.test(document.getElementById("status").textContent),
        "the one level opened");
    const link = await Share(/plays this level \(\d+ characters\)/);
    assert.deepEqual(Buffer.from((await ReadLink(new URL(link).hash)).levels), single);
    t.diagnostic(`one level: ${new URL(link).hash.length} characters after the page's address`);

    const chars = mkdtempSync(join(scratch, "chars-"));
    cpSync(join(top, "game/Chars"), chars, { recursive: true });
    writeFileSync(join(chars, "levels.txt"), single);
    const solution = join(scratch, "solution.tape");
    execFileSync(check, [join(chars, "levels.txt"), "--solution", solution], { stdio: "ignore" });
    const tape = readFileSync(solution, "latin1");
    // The end screen's key ends the program, and its dump is the page's /end.json.
    const expected = replayEnd(tape + "type x\nwait\n", single);

    const page = await openGame(session.browser, WithSpeed(link, 0), {
        ready: () => window.lairs?.state === "running" && window.lairs.firstPicture !== null,
    });
    assert.match(
        await page.textContent("#levels-status"),
        new RegExp(`^Playing the levels of the link \\(${
            single.length} bytes, CRC-32 [0-9a-f]{8}\\)\\.$`));
    await page.keyboard.press("1");
    await PlaySolution(page, tape.replace(/^type 1\n/m, ""));
    await page.keyboard.press("x");
    await page.evaluate(() => window.lairs.setSpeed(1));
    await waitFor(page, () => window.lairs.state === "ended", "the end of the program");
    const dump = await page.evaluate(() => window.lairs.file("/end.json"));
    assert.match(dump, /"GameComplete": 1/);
    assert.equal(dump, expected.dump);
    await editor.context().close();
    await page.context().close();
});

test(
    "a game over a link's levels watches from its own link, and dropped, as lairs-replay plays it",
    async () => {
        const page = await openGame(
            session.browser,
            session.url + "?speed=1000#" + await LevelsLink(new Uint8Array(twoLevels)));
        await page.keyboard.press("1");
        await waitFor(page, () => window.lairs.keyWaits() >= 2, "the first level's key wait");
        await page.keyboard.type("6666");
        await waitFor(page, () => window.lairs.keyWaits() >= 3, "the second level's key wait");
        await page.keyboard.type("2222666666");
        await waitFor(page, () => window.lairs.keyWaits() >= 4, "the end screen");
        await page.click("#game-link");
        await waitFor(page, () => window.lairs.link !== "", "the game's link");
        const link = await page.evaluate(() => window.lairs.link);
        const read = await ReadLink(new URL(link).hash);
        assert.deepEqual(Buffer.from(read.levels), twoLevels);
        const tape = Buffer.from(read.tape).toString("latin1");
        assert.match(
            tape,
            new RegExp(
                `^# Recorded by lairs on a web page .* \\(${twoLevels.length} bytes, CRC-32 `));
        const expected = replayEnd(tape, twoLevels);
        assert.equal(expected.stderr, "", "the tape names the levels it was played with");
        assert.match(expected.dump, /"LevelName": "End\."/);
        await page.context().close();

        const ways = [
            ["its link", async (watcher) => watcher.goto(WithSpeed(link, 1000))],
            [
                "the tape and the levels dropped",
                async (watcher) => {
                    await watcher.goto(session.url + "?speed=1000");
                    await watcher.setInputFiles("#levels-file", [
                        {
                            name: "game.tape",
                            mimeType: "text/plain",
                            buffer: Buffer.from(tape, "latin1")
                        },
                        { name: "two.txt", mimeType: "text/plain", buffer: twoLevels },
                    ]);
                }
            ],
        ];
        for (const [way, open] of ways) {
            const watcher = await openGame(session.browser, session.url + "?speed=1000");
            await open(watcher);
            await waitFor(
                watcher, () => window.lairs?.watchEnded, `the tape's end (${way})`, 30000);
            assert.equal(
                await watcher.evaluate(() => window.lairs.file("/watch-end.json")), expected.dump,
                way);
            await expectScreen(watcher, expected.screen, `the last screen (${way})`, 5000);
            assert.ok(
                !watcher.log.some((line) => /other levels/.test(line)), watcher.log.join("\n"));
            // Escape leaves the tape for a game of one's own over the same levels.
            await watcher.keyboard.press("Escape");
            await waitFor(
                watcher,
                () => window.lairs && !window.lairs.watching && window.lairs.firstPicture !== null,
                `one's own game (${way})`);
            assert.match(await watcher.textContent("#levels-status"), /\(\d+ bytes, CRC-32/);
            await watcher.context().close();
        }
    });

test("the editor's own address with levels opens them for editing, and forgets them", async () => {
    const editor = await openGame(
        session.browser,
        session.url + "editor/editor.html#" + await LevelsLink(new Uint8Array(twoLevels)),
        { ready: () => window.editorReady === true });
    assert.equal(await editor.evaluate(() => window.editorState().levels.length), 2);
    assert.match(await editor.textContent("#status"), /^Opened the link's levels: 2 levels\./);
    assert.equal(new URL(editor.url()).hash, "");
    // Saved, they are the file's bytes again.
    assert.equal(
        await editor.evaluate(() => window.editorSaveBytes()), twoLevels.toString("latin1"));
    await editor.context().close();
});

test("a link cut short or changed says so, and the page plays the shipped levels", async () => {
    const hash = await LevelsLink(new Uint8Array(shipped));
    const body = hash.lastIndexOf(".") + 1;
    // A place in the data, not its last few characters, from a seed so a failure repeats.
    const seed = Number(process.env.LAIRS_SEED || Date.now()) % 100000;
    const at = body + 20 + (seed * 7919) % (hash.length - body - 40);
    const changed = hash.slice(0, at) + (hash[at] === "Q" ? "R" : "Q") + hash.slice(at + 1);
    for (
        const [what, bad, words] of [
            [
                `cut after ${at} characters (seed ${seed})`, hash.slice(0, at),
                /^This link has been cut short: it holds \d+ of the \d+ characters of its data\. The game plays its own levels\.$/
            ],
            [
                `changed at ${at} (seed ${seed})`, changed,
                /^This link has been changed: its data does not decode to what it held\. The game plays its own levels\.$/
            ],
    ]) {
        const page = await openGame(session.browser, session.url + "?speed=1000#" + bad);
        assert.match(await page.textContent("#levels-status"), words, what);
        assert.equal(new URL(page.url()).hash, "", what);
        await page.keyboard.press("1");
        await waitFor(page, () => window.lairs.keyWaits() >= 2, `the first level (${what})`);
        assert.equal(await page.evaluate(() => window.lairs.levels), null);
        await page.context().close();
    }
});

test("the longest address Chromium opens is the longest link", async (t) => {
    const context = await session.browser.newContext();
    const page = await context.newPage();
    const base = session.url + "serve-nothing.txt#";
    // Whether an address of n characters comes through whole.
    async function Opens(n) {
        await page.goto("about:blank");
        try {
            await page.goto(
                base + "A".repeat(n - base.length), { timeout: 20000, waitUntil: "commit" });
        } catch (error) {
            return false;
        }
        return (await page.evaluate(() => location.href.length).catch(() => -1)) === n;
    }
    // Ever longer addresses, doubling, up to the first that does not come through; then the
    // longest link and one character more.
    let n = 1 << 16;
    while (n < 1 << 24 && await Opens(n)) n *= 2;
    t.diagnostic(`addresses open up to ${n / 2} characters and not at ${n}`);
    assert.equal(n, 1 << 22);
    assert.ok(await Opens(MaxLinkChars), `${MaxLinkChars} characters`);
    assert.ok(!(await Opens(MaxLinkChars + 1)), `${MaxLinkChars + 1} characters`);
    await context.close();
});

// An empty levels file is a game complete at once; the end offers the shipped levels, a button
// as the bar's are, apart from Start again, and they play.
test(
    "an empty levels file ends the game at once, and the end's Shipped levels plays the game's own",
    async () => {
        const page = await openGame(session.browser, session.url, { query: "?speed=1000" });
        await page.setInputFiles(
            "#levels-file", { name: "empty.txt", mimeType: "text/plain", buffer: Buffer.alloc(0) });
        await waitFor(
            page, () => /[?&]levels=1/.test(location.search) && window.lairs?.keyWaits() >= 1,
            "the page started anew with the file");
        // 1 leads to the end screen (the game complete), whose key ends the game.
        for (let key = 0; key < 3 && await page.evaluate(() => window.lairs.state) !== "ended";
             key++) {
            await page.keyboard.press("1");
            await page
                .waitForFunction(() => window.lairs.state === "ended", null, { timeout: 2000 })
                .catch(() => {});
        }
        await waitFor(page, () => window.lairs.state === "ended", "the game's end");
        assert.match(await page.textContent("#ended-text"), /exit code 0/);
        const look = await page.evaluate(() => {
            const style = (id) => {
                const s = getComputedStyle(document.getElementById(id));
                return {
                    color: s.color,
                    background: s.backgroundColor,
                    border: s.borderTopColor,
                    font: s.fontFamily
                };
            };
            const again = document.getElementById("again").getBoundingClientRect();
            const back = document.getElementById("again-shipped").getBoundingClientRect();
            return {
                bar: style("shipped-levels"),
                end: style("again-shipped"),
                gap: back.left - again.right,
                again: style("again").font
            };
        });
        look.bar.font = look.again;  // the end's font, as Start again's
        assert.deepEqual(look.end, look.bar, "the end's Shipped levels is not drawn as the bar's");
        assert.ok(look.gap >= 4, `the end's two buttons are ${look.gap} px apart`);
        await page.click("#again-shipped");
        await waitFor(
            page,
            () => !/levels=/.test(location.search) && window.lairs?.firstPicture &&
                window.lairs.state === "running",
            "the shipped levels' title");
        assert.equal(await page.evaluate(() => sessionStorage.getItem("lairs-levels")), null);
        await page.context().close();
    });
