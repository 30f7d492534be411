// Node before 21 has CompressionStream without "deflate-raw", the format the page's links use
// (Chromium has it). Where it is missing, the two streams are made here from node:zlib's raw
// deflate, so that the tests read and make links on Node as the page does in the browser.
import { deflateRawSync, inflateRawSync } from "node:zlib";

function Has(format) {
  try {
    new CompressionStream(format);
    return true;
  } catch {
    return false;
  }
}

// A stream of the web's shape that takes all its bytes, then gives them through code at once.
function Whole(code) {
  return class {
    constructor(format) {
      if (format !== "deflate-raw") throw new TypeError(`no stream for ${format} here`);
      const parts = [];
      const through = new TransformStream({
        transform(chunk) { parts.push(Buffer.from(chunk)); },
        flush(controller) { controller.enqueue(new Uint8Array(code(Buffer.concat(parts)))); },
      });
      this.readable = through.readable;
      this.writable = through.writable;
    }
  };
}

if (!Has("deflate-raw")) {
  globalThis.CompressionStream = Whole(deflateRawSync);
  globalThis.DecompressionStream = Whole(inflateRawSync);
}
