// Node before 21 has CompressionStream without "deflate-raw", the format the page's links use
// (Chromium has it). Where it is missing, the two streams are made here from node:zlib's raw
// deflate streams, so that the tests read and make links on Node as the page does in the
// browser: a piece at a time, each piece's output handed on as it comes.
import {Duplex} from "node:stream";
import {createDeflateRaw, createInflateRaw} from "node:zlib";

function Has(format) {
    try {
        new CompressionStream(format);
        return true;
    } catch {
        return false;
    }
}

// A stream of the web's shape over one of node:zlib's.
function Streaming(make) {
    return class {
        constructor(format) {
            if (format !== "deflate-raw") throw new TypeError(`no stream for ${format} here`);
            const { readable, writable } = Duplex.toWeb(make());
            this.readable = readable;
            this.writable = writable;
        }
    };
}

if (!Has("deflate-raw")) {
    globalThis.CompressionStream = Streaming(createDeflateRaw);
    globalThis.DecompressionStream = Streaming(createInflateRaw);
}
