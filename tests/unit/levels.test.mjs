// The editor's pure level helpers: bytes and names, cells carried over from short rows, and the
// file size refused.
import assert from "node:assert/strict";
import {test} from "node:test";

import {
    BorrowedAfter,
    BytesOf,
    ByteString,
    MaxFileBytes,
    NameBytes,
    PackLevels,
    PagesCells,
    SavedSize,
    ShowName,
    TooLargeWhy
} from "../../web/editor/levels.js";

test("byte strings and names survive the round trip, whatever their bytes", () => {
    const all = String.fromCharCode(...Array.from({ length: 256 }, (_, k) => k))
                    .repeat(200);  // past one chunk
    assert.equal(ByteString(BytesOf(all)), all);
    for (const name of ["Première", "Ünïcødé ✓", "plain"])
        assert.equal(ShowName(NameBytes(name)), name);
    assert.equal(ShowName("\xff\xfe"), "\xff\xfe", "bytes that are no UTF-8 are shown as they are");
    assert.equal(PackLevels([{ name: "a", cells: "01" }, { name: "", cells: "2" }]), "a\r01\r2");
});

test("cells written by the level no longer carry over from a short row", () => {
    const level = { cells: "0000", borrowed: "0110" };
    assert.equal(BorrowedAfter(level, "0100"), "0010");
    assert.equal(BorrowedAfter(level, "0550"), "", "nothing carried over is left");
    assert.equal(BorrowedAfter({ cells: "00", borrowed: "" }, "11"), "");
});

test("a file is refused above the limit only, with its exact size", () => {
    assert.equal(TooLargeWhy(MaxFileBytes), "");
    const why = TooLargeWhy(MaxFileBytes + 1);
    assert.match(
        why,
        /^The file is 16,777,217 bytes \(16\.00 MB\), more than the 16,777,216 bytes \(16 MB\)/);
    assert.doesNotMatch(why, /far more/);
    assert.match(TooLargeWhy(100 << 20), /104,857,600 bytes \(100 MB\)/);
    assert.equal(SavedSize([{ name: "ab", cells: "" }]), 4 + 40 * 62 + 6);
});

test(
    "a level of three pages: Empty inside a wall round the first three pages, the start in it, the rest Wall",
    () => {
        const cells = PagesCells(3);
        const at = (col, row) => cells[(row - 1) * 60 + col - 1];
        assert.equal(cells.length, 2400);
        assert.equal(at(3, 3), "2");
        assert.equal(cells.split("2").length, 2);
        for (const [col, row, kind] of [
                 [1, 5, "1"], [2, 2, "0"], [47, 9, "0"], [48, 5, "1"], [47, 10, "1"], [17, 5, "0"],
                 [33, 9, "0"], [49, 2, "1"], [2, 11, "1"], [60, 40, "1"]])
            assert.equal(at(col, row), kind, `column ${col}, row ${row}`);
        assert.equal(
            cells.split("0").length - 1, 46 * 8 - 1, "every cell inside is Empty but the start");
    });
