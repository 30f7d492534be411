// A game kept as it is played and resumed at the next start: the tab closed part-way through a
// level and a new one opened on the same storage goes on to the same end, frame for frame, as
// lairs-replay plays the resumed page's whole recording; a game that ended is not kept, one
// another tab plays is not offered, and one for levels that are gone or that cannot be read is
// refused with words and kept aside.
import assert from "node:assert/strict";
import {execFileSync} from "node:child_process";
import {cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync} from "node:fs";
import {tmpdir} from "node:os";
import {join} from "node:path";
import {after, before, test} from "node:test";

import {openGame, start, top, waitFor} from "./support.mjs";

const replay = process.env.LAIRS_REPLAY || join(top, "build/lairs-replay");

const twoLevels = readFileSync(join(top, "tests/tapes/two-levels/Chars/levels.txt"));

// lairs-replay's end dump of a tape, over levels (the shipped ones unless given).
function ReplayDump(tape, levels = null) {
    const scratch = mkdtempSync(join(tmpdir(), "lairs-resume-"));
    try {
        cpSync(join(top, "game"), scratch, { recursive: true });
        if (levels) writeFileSync(join(scratch, "Chars/levels.txt"), levels);
        writeFileSync(join(scratch, "test.tape"), tape);
        execFileSync(
            replay, ["test.tape", "--dump", "end.json"],
            { cwd: scratch, stdio: ["ignore", "ignore", "pipe"] });
        return readFileSync(join(scratch, "end.json"), "latin1");
    } finally {
        rmSync(scratch, { recursive: true, force: true });
    }
}

let session;
before(async () => {
    session = await start();
});
after(async () => {
    await session?.stop();
});

// The kept games of the page's origin, their tapes as text.
function Kept(page) {
    return page.evaluate(
        () => new Promise((done, failed) => {
            const request = indexedDB.open("lairs-games", 1);
            request.onupgradeneeded = () =>
                request.result.createObjectStore("games", { keyPath: "id" });
            request.onerror = () => failed(request.error);
            request.onsuccess = () => {
                const all = request.result.transaction("games").objectStore("games").getAll();
                all.onsuccess = () => done(all.result.map(
                    (r) => ({
                        ...r,
                        tape: r.tape instanceof Uint8Array ? new TextDecoder().decode(r.tape) :
                                                             r.tape,
                        levels: null,
                    })));
            };
        }));
}
function Put(page, record) {
    return page.evaluate(
        (record) => new Promise((done, failed) => {
            const request = indexedDB.open("lairs-games", 1);
            request.onupgradeneeded = () =>
                request.result.createObjectStore("games", { keyPath: "id" });
            request.onsuccess = () => {
                const transaction = request.result.transaction("games", "readwrite");
                const tape = typeof record.tape === "string" ?
                    new TextEncoder().encode(record.tape) :
                    record.tape;
                transaction.objectStore("games").put(
                    {...record, tape: record.text ? record.tape : tape });
                transaction.oncomplete = () => done();
                transaction.onerror = () => failed(transaction.error);
            };
        }),
        record);
}
// A new page in the context of page (the same storage), once its title is shown.
async function Reopen(context, query = "?speed=1000") {
    const page = await context.newPage();
    page.log = [];
    page.on("console", (message) => page.log.push(message.text()));
    await page.goto(session.url + query);
    await waitFor(page, () => window.lairs && window.lairs.firstPicture !== null, "the title");
    return page;
}

test(
    "a tab closed in a level resumes in a new one to lairs-replay's end of the whole game; " +
        "the game kept a second behind, forgotten once it ended",
    async (t) => {
        const first = await openGame(session.browser, session.url, { query: "?speed=0" });
        const context = first.context();
        const speed = (page, n) => page.evaluate((n) => window.lairs.setSpeed(n), n);
        await first.keyboard.press("1");
        await waitFor(
            first, () => /^type 1$/m.test(window.lairs.tape()), "the menu's key on the tape");
        await first.keyboard.press("6");
        await waitFor(first, () => window.lairs.keysWaiting() === 1, "a key in the intro");
        await speed(first, 1000);
        await waitFor(first, () => window.lairs.frames() >= 3, "play");
        await speed(first, 1);
        await first.keyboard.press("6");
        await first.waitForTimeout(300);
        // Kept within a second (and a margin for a loaded machine) of the tape so far.
        const since = Date.now();
        const own = await first.evaluate(() => window.lairs.tape());
        for (;;) {
            const kept = (await Kept(first)).find((r) => !r.aside);
            if (kept && kept.tape.startsWith(own.replace(/(ms|frames) \d+\n$/, ""))) break;
            assert.ok(Date.now() - since < 2500, "the kept tape stays behind the game's");
            await first.waitForTimeout(50);
        }
        t.diagnostic(`kept ${Date.now() - since} ms after the tape was read`);
        await first.close();

        const second = await Reopen(context);
        await waitFor(second, () => document.getElementById("resume-game"), "the offer");
        const [kept] = (await Kept(second)).filter((r) => !r.aside && !r.tape.includes("champ"));
        const left = kept.secondsLeft;
        assert.equal(
            await second.textContent("#resume-game"),
            `Resume the game (level 1, time left ${Math.floor(left / 60)}:` +
                `${String(left % 60).padStart(2, "0")})`);
        // Beside the picture, not over it.
        const [offer, picture] = await second.evaluate(
            () =>
                [document.getElementById("resume").getBoundingClientRect().toJSON(),
                 document.getElementById("screen").getBoundingClientRect().toJSON()]);
        assert.ok(
            offer.right <= picture.left || offer.left >= picture.right ||
                offer.bottom <= picture.top || offer.top >= picture.bottom,
            "the offer is over the picture");
        await second.click("#resume-game");
        await waitFor(
            second,
            () => window.lairs && window.lairs.firstPicture !== null && window.lairs.frames() > 0,
            "the resumed game");
        assert.doesNotMatch(second.url(), /resume/);
        await second.focus("#screen");
        await second.keyboard.type("champ");
        await waitFor(
            second, () => window.lairs.stage()?.Stage === "end-screen",
            "the end screen after champ");
        // GAME OVER is the game's end: it is forgotten before the program's last key.
        for (let i = 0; (await Kept(second)).some((r) => !r.aside); ++i) {
            assert.ok(i < 50, "a game at its end screen is kept");
            await second.waitForTimeout(50);
        }
        await second.keyboard.press("x");
        await waitFor(second, () => window.lairs.state === "ended", "the end of the program");
        const [download] =
            await Promise.all([second.waitForEvent("download"), second.click("#record")]);
        const whole = readFileSync(await download.path(), "latin1");
        // The recording holds the kept game's keys, then the ones typed after the resume.
        const typed = (tape) =>
            tape.split("\n").filter((l) => l.startsWith("type ")).map((l) => l.slice(5)).join("");
        assert.equal(typed(whole), typed(kept.tape) + "champx");
        const dump = await second.evaluate(() => window.lairs.file("/end.json"));
        assert.match(dump, /"GameComplete": 1/);
        assert.equal(ReplayDump(whole), dump);
        // The game that ended is forgotten; the one it resumed from is kept aside.
        await second.waitForTimeout(200);
        const left2 = await Kept(second);
        assert.deepEqual(left2.filter((r) => !r.aside), []);
        assert.deepEqual(left2.map((r) => r.aside), ["resumed"]);
        await context.close();
    });

test(
    "a game another tab plays is not offered; a kept game that cannot be read or whose " +
        "levels are gone is refused with words and kept aside",
    async () => {
        const playing = await openGame(session.browser, session.url, { query: "?speed=1000" });
        const context = playing.context();
        await playing.keyboard.press("1");
        await waitFor(playing, () => window.lairs.keyWaits() >= 2, "the level's intro");
        for (let i = 0; i < 100 && !(await Kept(playing)).length; ++i)
            await playing.waitForTimeout(50);
        assert.equal((await Kept(playing)).length, 1, "the playing tab's game is kept");
        const other = await Reopen(context);
        await other.waitForTimeout(500);
        assert.equal(await other.$("#resume"), null, "the other tab's game is offered");
        await other.close();

        const cases = [
            {
                why: /^The kept game could not be read: it is kept aside/,
                tape: "not a tape",
                text: true
            },
            {
                why: /^The kept game's levels are gone: it is kept aside/,
                tape:
                    "# Recorded by lairs with the levels file levels.txt (5 bytes, CRC-32 0badf00d)\n" +
                    "type 1\nwait\n"
            },
        ];
        for (const [index, kept] of cases.entries()) {
            await Put(playing, {
                id: `9${index}`,
                when: Date.now() + 1000 * 1000,
                tape: kept.tape,
                text: kept.text,
                level: 3,
                secondsLeft: 5
            });
            const page = await Reopen(context);
            await waitFor(page, () => document.getElementById("resume"), "the refusal");
            assert.match(await page.textContent("#resume"), kept.why);
            assert.equal(await page.$("#resume-game"), null);
            const aside = (await Kept(page)).find((r) => r.id === `9${index}`);
            assert.ok(aside.aside, "the refused game is kept aside");
            await page.close();
        }
        // The tab closed, its game is offered, but not where other levels play: there the shipped
        // ones cannot be told from others.
        const id = (await Kept(playing)).find((r) => !r.aside).id;
        await playing.close();
        const onFile = await Reopen(context);
        await onFile.setInputFiles(
            "#levels-file", { name: "two.txt", mimeType: "text/plain", buffer: twoLevels });
        await waitFor(
            onFile, () => /[?&]levels=1/.test(location.search) && window.lairs?.keyWaits() >= 1,
            "the page started anew with the file");
        await onFile.waitForTimeout(500);
        assert.equal(
            await onFile.$("#resume"), null, "a game of the shipped levels offered on others");
        assert.ok(!(await Kept(onFile)).find((r) => r.id === id).aside);
        await onFile.close();
        // Offered in two tabs, it is resumed in the first to take it only.
        const shipped = await Reopen(context);
        const twin = await Reopen(context);
        for (const page of [shipped, twin])
            await waitFor(page, () => document.getElementById("resume-game"), "the offer");
        await shipped.click("#resume-game");
        await waitFor(
            shipped,
            () => window.lairs && window.lairs.firstPicture !== null &&
                window.lairs.stage()?.Stage !== "title",
            "the resumed game");
        await twin.click("#resume-game");
        await waitFor(
            twin,
            () => /resumed in another tab/.test(document.getElementById("resume").textContent),
            "the word that the game is taken");
        assert.doesNotMatch(twin.url(), /resume/);
        assert.equal(await twin.evaluate(() => window.lairs.stage().Stage), "title");
        await context.close();
    });

test(
    "a game on a file's levels resumes on those levels, in its second level, where the new " +
        "tab would play the shipped ones",
    async () => {
        const first = await openGame(session.browser, session.url, { query: "?speed=1000" });
        const context = first.context();
        await first.setInputFiles(
            "#levels-file", { name: "two.txt", mimeType: "text/plain", buffer: twoLevels });
        await waitFor(
            first, () => /[?&]levels=1/.test(location.search) && window.lairs?.keyWaits() >= 1,
            "the page started anew with the file");
        await first.keyboard.press("1");
        await waitFor(
            first, () => window.lairs.stage()?.Stage === "intro-waits", "the first level");
        // The first room's way out, a key at a time.
        for (const key of "6666") {
            await first.keyboard.press(key);
            await first.waitForTimeout(60);
        }
        await waitFor(
            first, () => window.lairs.stage()?.LevelName === "Second room", "the second level");
        for (let i = 0; i < 60; ++i) {
            if ((await Kept(first)).some((r) => r.level === 2)) break;
            await first.waitForTimeout(50);
        }
        await first.close();

        const second = await Reopen(context);
        await waitFor(second, () => document.getElementById("resume-game"), "the offer");
        assert.match(
            await second.textContent("#resume-game"),
            /^Resume the game \(level 2, time left \d+:\d\d\)$/);
        await second.click("#resume-game");
        await waitFor(
            second,
            () => window.lairs && window.lairs.firstPicture !== null &&
                window.lairs.stage()?.LevelName === "Second room",
            "the resumed game");
        assert.equal(await second.evaluate(() => window.lairs.levelsFrom), "two.txt");
        await second.focus("#screen");
        await second.keyboard.type("champ");
        await waitFor(second, () => window.lairs.stage()?.Stage === "end-screen", "the end screen");
        await second.keyboard.press("x");
        await waitFor(second, () => window.lairs.state === "ended", "the end of the program");
        const whole = await second.evaluate(() => window.lairs.tape());
        assert.equal(
            ReplayDump(whole, twoLevels),
            await second.evaluate(() => window.lairs.file("/end.json")));
        await context.close();
    });
