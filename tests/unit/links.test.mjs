// Links that carry levels or a game: what goes in comes out byte for byte, and a link cut short
// or changed anywhere is told as such and never read as other levels.
import "./deflate_raw.mjs";

import assert from "node:assert/strict";
import {readFileSync} from "node:fs";
import {test} from "node:test";
import {constants, createInflateRaw, deflateRawSync} from "node:zlib";

import {
    Base64Url,
    BytesOfBase64Url,
    Crc32,
    GameLink,
    IsLink,
    LevelsLink,
    LinkError,
    MaxLinkBytes,
    MaxLinkChars,
    PieceBytes,
    ReadLink,
    TooLongWhy
} from "../../web/links.js";

const shipped =
    new Uint8Array(readFileSync(new URL("../../game/Chars/levels.txt", import.meta.url)));
const tape = new Uint8Array(readFileSync(new URL("../solutions/shipped.tape", import.meta.url)));

test("base64url and the CRC-32 are the usual ones", () => {
    for (let n = 0; n < 7; ++n) {
        const bytes = Uint8Array.from({ length: n }, (_, i) => 250 - 37 * i);
        assert.equal(Base64Url(bytes), Buffer.from(bytes).toString("base64url"));
        assert.deepEqual(BytesOfBase64Url(Base64Url(bytes)), bytes);
    }
    assert.equal(Crc32(new TextEncoder().encode("123456789")), 0xcbf43926);
    assert.equal(BytesOfBase64Url("ab=c"), null);
});

test("levels and games come out of their links byte for byte", async (t) => {
    const odd =
        Uint8Array.from({ length: 3000 }, (_, i) => (i * 131) % 256);  // every byte, CR alone
    const cases = [
        [
            "the shipped levels", () => LevelsLink(shipped),
            { kind: "levels", levels: shipped, tape: null }
        ],
        [
            "bytes no level file has", () => LevelsLink(odd),
            { kind: "levels", levels: odd, tape: null }
        ],
        [
            "an empty file", () => LevelsLink(new Uint8Array(0)),
            { kind: "levels", levels: new Uint8Array(0), tape: null }
        ],
        [
            "a game on the shipped levels", () => GameLink(tape),
            { kind: "game", tape, levels: null }
        ],
        [
            "a game on levels of its own", () => GameLink(tape, odd),
            { kind: "game", tape, levels: odd }
        ],
    ];
    for (const [what, make, expected] of cases) {
        const hash = await make();
        assert.match(hash, /^(levels|game)\.1\.[A-Za-z0-9_-]+$/, what);
        assert.ok(IsLink("#" + hash), what);
        assert.deepEqual(await ReadLink("#" + hash), expected, what);
        t.diagnostic(`${what}: ${hash.length + 1} characters after the address`);
    }
    assert.ok(!IsLink("#top") && !IsLink(""));
});

async function Refusal(hash) {
    try {
        return { read: await ReadLink(hash) };
    } catch (error) {
        assert.ok(error instanceof LinkError, String(error));
        return { kind: error.kind, message: error.message };
    }
}

test("a link cut anywhere is told as cut short", async () => {
    const hash = await LevelsLink(shipped);
    for (let n = 1; n < hash.length; n += n < 40 ? 1 : 97) {
        const { kind, message } = await Refusal(hash.slice(0, n));
        assert.equal(kind, "cut", `cut after ${n}: ${message}`);
        assert.match(message, /^This link has been cut short/);
    }
    assert.match(
        (await Refusal(hash.slice(0, hash.length - 100))).message,
        new RegExp(`holds ${hash.length - 109} of the ${hash.length - 9} characters`));
});

test("a link changed anywhere is refused, or reads as the very same bytes", async () => {
    const hash = await GameLink(tape, shipped);
    const body = hash.indexOf(".", 5) + 1;
    let refused = 0;
    for (let at = body; at < hash.length; at += at < body + 24 ? 1 : 53) {
        const c = hash[at] === "A" ? "B" : "A";
        const result = await Refusal(hash.slice(0, at) + c + hash.slice(at + 1));
        if (result.read) {
            // Only the spare bits of the last character can change without a change of the bytes.
            assert.equal(at, hash.length - 1);
            assert.deepEqual(result.read.tape, tape);
            continue;
        }
        ++refused;
        // The header's lengths, changed, may make it look cut short; anything else is changed.
        assert.ok(
            result.kind === "changed" || (result.kind === "cut" && at < body + 16),
            `changed at ${at}: ${result.kind}: ${result.message}`);
    }
    assert.ok(refused > 60, `${refused} refused`);
    for (const [what, hash2, kind] of [
             ["a character no link holds", hash.slice(0, -5) + "*" + hash.slice(-4), "changed"],
             ["more than its data", hash + "AAAA", "changed"],
             ["a later version", hash.replace("game.1.", "game.2."), "version"],
             ["another kind", hash.replace("game.1.", "save.1."), "unknown"],
    ])
        assert.equal((await Refusal(hash2)).kind, kind, what);
});

test("an address longer than a browser holds is told with both lengths", () => {
    assert.equal(TooLongWhy("x".repeat(MaxLinkChars)), "");
    assert.match(
        TooLongWhy("x".repeat(MaxLinkChars + 1)),
        /2,097,153 characters long, longer than a browser's address holds \(2,097,152\)/);
});

// A link's # part of the header's three numbers and packed bytes, as no page would make it.
function Crafted(packedLength, length, crc, packed) {
    const data = new Uint8Array(12 + packed.length);
    const view = new DataView(data.buffer);
    view.setUint32(0, packedLength, true);
    view.setUint32(4, length, true);
    view.setUint32(8, crc, true);
    data.set(packed, 12);
    return "#levels.1." + Base64Url(data);
}

test(
    "a header no address could hold is changed; one a longer address holds is cut short",
    async () => {
        const packed = new Uint8Array(deflateRawSync(shipped));
        const crc = Crc32(shipped);
        // The longest address holds 3/4 of its characters as bytes, the header's 12 among them.
        const most = 0.75 * MaxLinkChars - 12;
        for (const [what, hash, kind, words] of [
                 [
                     "a packed length of 4 GB", Crafted(0xfffffff0, shipped.length, crc, packed),
                     "changed", /header asks for more characters than an address holds/
                 ],
                 [
                     "one just past the longest address",
                     Crafted(most + 1, shipped.length, crc, packed), "changed", /header asks/
                 ],
                 [
                     "the longest an address holds", Crafted(most, shipped.length, crc, packed),
                     "cut", /cut short/
                 ],
                 [
                     "bytes fewer than it says",
                     Crafted(packed.length, shipped.length + 1, crc, packed), "changed",
                     /does not decode/
                 ],
                 [
                     "bytes more than it says",
                     Crafted(packed.length, shipped.length - 1, crc, packed), "changed",
                     /does not decode/
                 ],
                 [
                     "no deflate data", Crafted(4, 10, 0, new Uint8Array([255, 255, 255, 255])),
                     "changed", /does not decode/
                 ],
        ]) {
            const { kind: got, message } = await Refusal(hash);
            assert.equal(got, kind, `${what}: ${message}`);
            assert.match(message, words, what);
        }
    });

// An inflater as the browser's is: each piece written is unpacked whole at once, and all it
// unpacks to waits to be read, however much that is. produced counts it.
class GreedyInflater {
    static produced = 0;
    constructor() {
        const inflater = createInflateRaw();
        const out = [];
        let failed = null;
        inflater.on("data", (bytes) => out.push(bytes));
        inflater.on("error", (error) => (failed = error));
        const drained = (then) => (controller) =>
            new Promise((resolve, reject) => then(() => {
                            if (failed) return reject(failed);
                            for (const bytes of out.splice(0)) {
                                GreedyInflater.produced += bytes.length;
                                controller.enqueue(new Uint8Array(bytes));
                            }
                            resolve();
                        }));
        const through = new TransformStream({
            transform: (chunk, controller) => drained((done) => {
                inflater.write(chunk);
                inflater.flush(constants.Z_SYNC_FLUSH, done);
            })(controller),
            flush: drained((done) => inflater.end(done)),
        });
        this.readable = through.readable;
        this.writable = through.writable;
    }
}

test("a link that unpacks to far more than it says is inflated no further than that", async (t) => {
    // 64 MiB of zeros pack into 64 KB; the header says 1 MiB.
    const bomb = new Uint8Array(64 << 20);
    const packed = new Uint8Array(deflateRawSync(bomb));
    const stated = 1 << 20;
    const Real = globalThis.DecompressionStream;
    globalThis.DecompressionStream = GreedyInflater;
    try {
        const { kind } = await Refusal(Crafted(packed.length, stated, 0, packed));
        assert.equal(kind, "changed");
        // No more was unpacked than the stated bytes and what one piece more unpacks to.
        t.diagnostic(`${GreedyInflater.produced} bytes unpacked of ${bomb.length}`);
        assert.ok(
            GreedyInflater.produced <= stated + 1100 * PieceBytes, `${GreedyInflater.produced}`);
        // As many bytes as a link may hold, said as they are, read back whole, piece by piece.
        const most = new Uint8Array(MaxLinkBytes);
        const full = new Uint8Array(deflateRawSync(most));
        const whole = await ReadLink(Crafted(full.length, most.length, Crc32(most), full));
        assert.equal(whole.levels.length, MaxLinkBytes);
        assert.ok(whole.levels.every((b) => b === 0));
        assert.equal(
            (await Refusal(Crafted(full.length, most.length + 1, 0, full))).kind, "changed");
    } finally {
        globalThis.DecompressionStream = Real;
    }
});
