// What the page takes in is held to a bound: a link whose data unpacks to a gigabyte keeps the
// tab's memory near a plain page's and is told about as soon as a good link plays; a file of a
// gigabyte given to Play levels…, Watch a tape… or dropped on the page is refused unread.
import "../unit/deflate_raw.mjs";

import assert from "node:assert/strict";
import {mkdtempSync, readFileSync, rmSync, truncateSync, writeFileSync} from "node:fs";
import {tmpdir} from "node:os";
import {join} from "node:path";
import {after, before, test} from "node:test";
import {deflateRawSync} from "node:zlib";

import {Base64Url, LevelsLink, MaxLinkBytes} from "../../web/links.js";

import {openGame, ownRenderers, start, waitFor} from "./support.mjs";

let session, scratch;
before(async () => {
    session = await start();
    scratch = mkdtempSync(join(tmpdir(), "lairs-bounds-"));
});
after(async () => {
    await session?.stop();
    if (scratch) rmSync(scratch, { recursive: true, force: true });
});

// The renderer processes of this test's browsers (not those of the tests run beside it), by
// pid.
function Renderers() {
    return new Set(ownRenderers().keys());
}
// The most memory (resident, in MB) any of the renderers new since known has held so far.
function PeakMB(known) {
    let peak = 0;
    for (const pid of Renderers()) {
        if (known.has(pid)) continue;
        try {
            const kb = /VmHWM:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/status`, "latin1"));
            if (kb) peak = Math.max(peak, Number(kb[1]) / 1024);
        } catch {
            // gone meanwhile
        }
    }
    return peak;
}

// A page opened on the address in a context of its own (its own renderer): the page, the time
// of its first picture and its renderer's peak memory once the title is shown.
async function Opened(address) {
    const known = Renderers();
    const context = { viewport: { width: 1366, height: 768 } };
    const page = await openGame(session.browser, address, {
        context,
        ready: () => window.lairs?.firstPicture != null && window.lairs.state === "running"
    });
    const title = await page.evaluate(() => window.lairs.firstPicture);
    return { page, title, known, peak: PeakMB(known) };
}

// A levels link whose header says it holds stated bytes and whose data unpacks to bytes of
// zeros: deflate packs them a thousand to one.
function Bomb(bytes, stated) {
    const packed = deflateRawSync(Buffer.alloc(bytes), { level: 9 });
    const data = Buffer.alloc(12 + packed.length);
    data.writeUInt32LE(packed.length, 0);
    data.writeUInt32LE(stated, 4);
    data.writeUInt32LE(0, 8);
    packed.copy(data, 12);
    return "levels.1." + Base64Url(data);
}

const Median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

test(
    "a link that unpacks to a gigabyte is told as changed, in a good link's time and near a plain page's memory",
    async (t) => {
        // The worst a header may say: the most a link may unpack to.
        const bomb = Bomb(1 << 30, MaxLinkBytes);
        // A good link as long: bytes that do not pack, played as levels (the title comes all the
        // same).
        const noise = new Uint8Array(Math.floor(bomb.length * 0.75) - 12 - 200);
        for (let i = 0, x = 1; i < noise.length; ++i)
            noise[i] = (x = (Math.imul(x, 1103515245) + 12345) >>> 0) >>> 24;
        const good = await LevelsLink(noise);
        t.diagnostic(`the bomb is ${bomb.length} characters, the good link ${good.length}`);
        const plains = [], goods = [], bombs = [];
        for (let run = 0; run < 3; ++run) {
            for (const [list, hash] of [[plains, ""], [goods, "#" + good], [bombs, "#" + bomb]]) {
                const opened = await Opened(session.url + "?speed=1000" + hash);
                if (list === bombs) {
                    assert.match(
                        await opened.page.textContent("#levels-status"),
                        /^This link has been changed: its data does not decode to what it held\./);
                    assert.equal(await opened.page.evaluate(() => window.lairs.levels), null);
                }
                list.push(opened);
                await opened.page.context().close();
            }
        }
        const peak = (list) => Math.max(...list.map((o) => o.peak));
        const title = (list) => Median(list.map((o) => o.title));
        t.diagnostic(
            `renderer peak: plain page ${peak(plains).toFixed(0)} MB, good link ` +
            `${peak(goods).toFixed(0)} MB, bomb ${peak(bombs).toFixed(0)} MB`);
        t.diagnostic(
            `title after: plain page ${title(plains).toFixed(0)} ms, good link ` +
            `${title(goods).toFixed(0)} ms, bomb ${title(bombs).toFixed(0)} ms`);
        assert.ok(peak(bombs) <= peak(plains) + 100, "the bomb's renderer peak");
        assert.ok(title(bombs) <= 1.5 * title(goods), "the bomb's time to the title");
    });

test("a file of a gigabyte is refused unread, chosen or dropped", async (t) => {
    const huge = join(scratch, "huge.txt"), hugeTape = join(scratch, "huge.tape");
    for (const file of [huge, hugeTape]) {
        writeFileSync(file, "");
        truncateSync(file, 1 << 30);  // sparse: nothing is written
    }
    for (
        const [what, give, status, words] of [
            [
                "Play levels…",
                (page) => page.setInputFiles("#levels-file", huge), "#levels-status",
                /^huge\.txt is 1073741824 bytes, too large for a levels file on the page \(at most 4194304\); this game goes on\.$/
            ],
            [
                "Watch a tape…", (page) => page.setInputFiles("#watch-file", hugeTape),
                                 "#tape-status", /^huge\.tape is 1073\.7 MB, too large for a tape/
            ],
            [
                "a dropped levels file",
                async (page) => {
                    // The chooser holds the file, unread; the drop hands it on as a drag from the
                    // desktop.
                    await page.evaluate(() => {
                        const input = document.createElement("input");
                        input.type = "file";
                        input.id = "drop-source";
                        document.body.append(input);
                    });
                    await page.setInputFiles("#drop-source", huge);
                    await page.evaluate(() => {
                        const data = new DataTransfer();
                        data.items.add(document.getElementById("drop-source").files[0]);
                        document.body.dispatchEvent(new DragEvent(
                            "drop", { dataTransfer: data, bubbles: true, cancelable: true }));
                    });
                },
                      "#levels-status",
                      /^huge\.txt is 1073741824 bytes, too large for a levels file/
            ],
    ]) {
        const opened = await Opened(session.url + "?speed=1000");
        await give(opened.page);
        await waitFor(
            opened.page, (s) => document.querySelector(s).textContent !== "", what, 15000, status);
        assert.match(await opened.page.textContent(status), words, what);
        assert.equal(await opened.page.evaluate(() => window.lairs.state), "running", what);
        const peak = PeakMB(opened.known);
        t.diagnostic(`${what}: renderer peak ${opened.peak.toFixed(0)} MB at the title, ${
            peak.toFixed(0)} MB after`);
        assert.ok(peak <= opened.peak + 100, `${what}: the renderer's peak`);
        await opened.page.context().close();
    }
});
