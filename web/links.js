// Links that carry levels or a whole game in the part of the address after "#", so that any
// static host serves them: nothing goes to a server. A link's # part is its kind and version
// ("levels.1." or "game.1.") and then its data in base64url: a header of three numbers (the
// length of the compressed bytes, the length of the bytes and their CRC-32) and the bytes
// compressed with the browser's CompressionStream ("deflate-raw"). A link cut short, or one
// whose data was changed, is told apart from a good one and never played. A game's bytes are
// the tape's length, the tape and the levels (none: the shipped ones). Pure: no DOM.

export const LevelsTag = "levels";
export const GameTag = "game";
export const Version = 1;

// The longest address Chromium navigates to: 2 MiB. Measured by the browser tests, which open
// ever longer addresses until one no longer comes through.
export const MaxLinkChars = 2 * 1024 * 1024;
// The most bytes a link's data may unpack to: more than the longest address holds of levels
// like the shipped ones (some 27 MB), and little enough for the tab: the bytes are kept whole as
// they are read, and as much again, read and no longer needed, may wait for the collector.
export const MaxLinkBytes = 32 * 1024 * 1024;

const HeaderBytes = 12;

// Why a link cannot be played: Kind is "cut" (cut short), "changed" (its data was changed or
// does not decode), "version" (made by a later page), "unknown" (not a link of this game).
export class LinkError extends Error {
    constructor(kind, message) {
        super(message);
        this.name = "LinkError";
        this.kind = kind;
    }
}

let crcTable = null;
// The CRC-32 of zip and PNG, as the game's tapes name a levels file.
export function Crc32(bytes) {
    if (!crcTable) {
        crcTable = new Uint32Array(256);
        for (let n = 0; n < 256; ++n) {
            let c = n;
            for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
            crcTable[n] = c >>> 0;
        }
    }
    let crc = 0xffffffff;
    for (let i = 0; i < bytes.length; ++i) crc = crcTable[(crc ^ bytes[i]) & 0xff] ^ (crc >>> 8);
    return (crc ^ 0xffffffff) >>> 0;
}

const Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
const AlphabetIndex = new Int16Array(128).fill(-1);
for (let i = 0; i < 64; ++i) AlphabetIndex[Alphabet.charCodeAt(i)] = i;

// base64url without padding.
export function Base64Url(bytes) {
    let out = "";
    for (let i = 0; i < bytes.length; i += 3) {
        const n = (bytes[i] << 16) | ((bytes[i + 1] ?? 0) << 8) | (bytes[i + 2] ?? 0);
        const chars = Math.min(4, Math.ceil(((bytes.length - i) * 8) / 6));
        for (let k = 0; k < chars; ++k) out += Alphabet[(n >> (18 - 6 * k)) & 63];
    }
    return out;
}

// The bytes of base64url text, a dangling last character (a cut link) left out; null when it
// holds a character that base64url has not.
export function BytesOfBase64Url(text) {
    const out = new Uint8Array(Math.floor((text.length * 6) / 8));
    let bits = 0, value = 0, n = 0;
    for (let i = 0; i < text.length; ++i) {
        const code = text.charCodeAt(i);
        const v = code < 128 ? AlphabetIndex[code] : -1;
        if (v < 0) return null;
        value = (value << 6) | v;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out[n++] = (value >> bits) & 0xff;
        }
    }
    return out.subarray(0, n);
}

// All of bytes through a compression stream, at once: what the page packs is its own.
async function Pack(bytes) {
    const stream = new CompressionStream("deflate-raw");
    const writer = stream.writable.getWriter();
    writer.write(bytes).catch(() => {});
    writer.close().catch(() => {});
    const parts = [];
    let total = 0;
    for (const reader = stream.readable.getReader();;) {
        const { done, value } = await reader.read();
        if (done) break;
        parts.push(value);
        total += value.length;
    }
    const out = new Uint8Array(total);
    let at = 0;
    for (const part of parts) {
        out.set(part, at);
        at += part.length;
    }
    return out;
}

// The packed bytes go to the inflater a piece at a time, each piece once the one before it has
// been read out: a piece of deflate data unpacks to at most about a thousand times its size, so
// no more than a megabyte ever waits unread, whatever a link holds.
export const PieceBytes = 1024;

// The bytes that packed unpacks to, when they are exactly length bytes; null when they are more
// (the inflating stops there, and nothing beyond length is kept), fewer, or no deflate data.
export async function Inflate(packed, length) {
    const stream = new DecompressionStream("deflate-raw");
    const writer = stream.writable.getWriter();
    const reader = stream.readable.getReader();
    let stopped = false;
    const feeding = (async () => {
        for (let at = 0; at < packed.length && !stopped; at += PieceBytes)
            await writer.write(packed.subarray(at, at + PieceBytes));
        if (!stopped) await writer.close();
    })();
    feeding.catch(() => {});  // a stream that does not decode is told by its reading
    const out = new Uint8Array(length);
    let total = 0;
    try {
        for (;;) {
            const { done, value } = await reader.read();
            if (done) break;
            if (value.length > length - total) return null;
            out.set(value, total);
            total += value.length;
        }
    } catch {
        return null;
    } finally {
        if (!stopped) {
            stopped = true;
            reader.cancel().catch(() => {});
            writer.abort().catch(() => {});
        }
    }
    return total === length ? out : null;
}

function Uint32(bytes, at) {
    return (bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (bytes[at + 3] << 24)) >>> 0;
}
function PutUint32(bytes, at, n) {
    bytes[at] = n & 0xff;
    bytes[at + 1] = (n >>> 8) & 0xff;
    bytes[at + 2] = (n >>> 16) & 0xff;
    bytes[at + 3] = (n >>> 24) & 0xff;
}

// The # part (without the "#") that holds bytes as a link of kind.
export async function PackLink(kind, bytes) {
    const packed = await Pack(bytes);
    const data = new Uint8Array(HeaderBytes + packed.length);
    PutUint32(data, 0, packed.length);
    PutUint32(data, 4, bytes.length);
    PutUint32(data, 8, Crc32(bytes));
    data.set(packed, HeaderBytes);
    return `${kind}.${Version}.${Base64Url(data)}`;
}

// The number of base64url characters that hold n bytes.
const CharsOf = (n) => Math.ceil((n * 8) / 6);

// The bytes a link's # part (with or without its "#") holds, and its kind: { kind, bytes }.
// Throws a LinkError saying what is wrong with it.
export async function UnpackLink(hash) {
    const text = hash.startsWith("#") ? hash.slice(1) : hash;
    const match = /^([a-z]+)\.(\d+)\.(.*)$/s.exec(text);
    if (!match || (match[1] !== LevelsTag && match[1] !== GameTag)) {
        // The kind and version cut off too: a start of "levels.1." or "game.1.".
        if (`${LevelsTag}.${Version}.`.startsWith(text) ||
            `${GameTag}.${Version}.`.startsWith(text))
            throw new LinkError("cut", "This link has been cut short: it holds no data at all.");
        throw new LinkError("unknown", "This address's part after # is no link of Lairs.");
    }
    const [, kind, version, chars] = match;
    if (Number(version) !== Version)
        throw new LinkError(
            "version",
            `This link was made by another version of the page ` +
                `(version ${version}; this page reads version ${Version}).`);
    const data = BytesOfBase64Url(chars);
    if (!data)
        throw new LinkError(
            "changed",
            "This link has been changed: it holds characters that no " +
                "link holds.");
    if (data.length < HeaderBytes)
        throw new LinkError(
            "cut",
            "This link has been cut short: it ends within its first " +
                `${CharsOf(HeaderBytes)} characters.`);
    const packedLength = Uint32(data, 0), length = Uint32(data, 4), crc = Uint32(data, 8);
    const whole = CharsOf(HeaderBytes + packedLength);
    // A header that asks for more characters than any address holds was never written by a
    // page: its numbers were changed.
    if (whole > MaxLinkChars)
        throw new LinkError(
            "changed",
            "This link has been changed: its header asks for more " +
                "characters than an address holds.");
    if (data.length < HeaderBytes + packedLength)
        throw new LinkError(
            "cut",
            `This link has been cut short: it holds ${chars.length} of the ` +
                `${whole} characters of its data.`);
    if (chars.length > whole || length > MaxLinkBytes)
        throw new LinkError(
            "changed",
            "This link has been changed: its data is not what its " +
                "header says.");
    const bytes = await Inflate(data.subarray(HeaderBytes, HeaderBytes + packedLength), length);
    if (!bytes || Crc32(bytes) !== crc)
        throw new LinkError(
            "changed",
            "This link has been changed: its data does not decode to " +
                "what it held.");
    return { kind, bytes };
}

// A link's # part for levels.
export function LevelsLink(levels) {
    return PackLink(LevelsTag, levels);
}

// A link's # part for a game: the tape, and the levels it was played with (null: the shipped
// ones).
export function GameLink(tape, levels = null) {
    const bytes = new Uint8Array(4 + tape.length + (levels ? levels.length : 0));
    PutUint32(bytes, 0, tape.length);
    bytes.set(tape, 4);
    if (levels) bytes.set(levels, 4 + tape.length);
    return PackLink(GameTag, bytes);
}

// What a link holds: { levels } for levels, { tape, levels } for a game (levels null when it
// was played with the shipped ones). Throws a LinkError.
export async function ReadLink(hash) {
    const { kind, bytes } = await UnpackLink(hash);
    if (kind === LevelsTag) return { kind, levels: bytes, tape: null };
    const tapeLength = bytes.length >= 4 ? Uint32(bytes, 0) : -1;
    if (tapeLength < 0 || 4 + tapeLength > bytes.length)
        throw new LinkError(
            "changed", "This link has been changed: its game does not hold a tape.");
    const rest = bytes.subarray(4 + tapeLength);
    return { kind, tape: bytes.subarray(4, 4 + tapeLength), levels: rest.length ? rest : null };
}

// Whether the # part of an address is meant as a link of this game (it may still be bad): in a
// module of its own, which the page reads at its start without the rest.
export {IsLink} from "./link_kind.js";

// Why an address is too long to be a link that opens, or "" when it is not.
export function TooLongWhy(address) {
    if (address.length <= MaxLinkChars) return "";
    return `The link would be ${address.length.toLocaleString("en")} characters long, longer ` +
        `than a browser's address holds (${MaxLinkChars.toLocaleString("en")}).`;
}
