// The page's icons, drawn from the game's own art: the player's first sprite of
// Chars/actor.txt, each of its 20 x 20 digits a square of the game's palette, on black.
//   node web/icons.mjs ACTOR_TXT OUT_DIR    writes icon-192.png and icon-512.png
import {readFileSync, writeFileSync} from "node:fs";
import {join} from "node:path";
import {deflateSync} from "node:zlib";

// The game's 16 colours (src/platform/screen/surface.cpp).
const Palette = [
    0x000000,
    0x0000aa,
    0x00aa00,
    0x00aaaa,
    0xaa0000,
    0xaa00aa,
    0xaa5500,
    0xaaaaaa,
    0x555555,
    0x5555ff,
    0x55ff55,
    0x55ffff,
    0xff5555,
    0xff55ff,
    0xffff55,
    0xffffff,
];

const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
});
function Crc(bytes) {
    let c = 0xffffffff;
    for (const b of bytes) c = crcTable[(c ^ b) & 255] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
}
function Chunk(type, body) {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(body.length, 0);
    head.write(type, 4, "latin1");
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(Crc(Buffer.concat([head.subarray(4), body])), 0);
    return Buffer.concat([head, body, crc]);
}

// An 8-bit palette PNG of size x size: the sprite's pixels (rows of digits) as squares of
// scale, centred.
function Icon(rows, size, scale) {
    const offset = Math.floor((size - 20 * scale) / 2);
    const raw = Buffer.alloc(size * (size + 1));
    for (let y = 0; y < size; ++y) {
        for (let x = 0; x < size; ++x) {
            const col = Math.floor((x - offset) / scale), row = Math.floor((y - offset) / scale);
            const inside = x >= offset && y >= offset && col < 20 && row < 20;
            const digit = inside ? rows[row].charCodeAt(col) - 48 : 0;
            raw[y * (size + 1) + 1 + x] = digit >= 0 && digit <= 9 ? digit : 0;
        }
    }
    const header = Buffer.alloc(13);
    header.writeUInt32BE(size, 0);
    header.writeUInt32BE(size, 4);
    header[8] = 8;  // bits per index
    header[9] = 3;  // palette colours
    const plte = Buffer.from(Palette.flatMap((c) => [c >> 16, (c >> 8) & 255, c & 255]));
    return Buffer.concat([
        Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
        Chunk("IHDR", header),
        Chunk("PLTE", plte),
        Chunk("IDAT", deflateSync(raw, { level: 9 })),
        Chunk("IEND", Buffer.alloc(0)),
    ]);
}

const [actor, out] = process.argv.slice(2);
if (!actor || !out) {
    console.error("usage: node web/icons.mjs ACTOR_TXT OUT_DIR");
    process.exit(2);
}
const rows =
    readFileSync(actor, "latin1").split(/\r?\n/).slice(0, 20).map((r) => r.padEnd(20, "0"));
writeFileSync(join(out, "icon-192.png"), Icon(rows, 192, 8));
writeFileSync(join(out, "icon-512.png"), Icon(rows, 512, 24));
