// The region tools' work on a level's cells: copy and paste, move, fill, outline, flood fill,
// the start never written over and moved only with its region.
import assert from "node:assert/strict";
import {test} from "node:test";

import {
    BlankCells,
    CellIndex,
    Columns,
    Filled,
    FloodFilled,
    Moved,
    Outlined,
    Pasted,
    Rect,
    RegionOf,
    Rows
} from "../../web/editor/levels.js";

// Cells from a picture of rows (the rest of the map Empty), and back.
function Cells(
    rows, at = {
        col: 1,
        row: 1
    },
    rest = "0") {
    const out = rest.repeat(Columns * Rows).split("");
    rows.forEach((line, y) => [...line].forEach((c, x) => {
        out[CellIndex(at.col + x, at.row + y)] = c;
    }));
    return out.join("");
}
const View = (cells, r) => Array.from(
    { length: r.r1 - r.r0 + 1 },
    (_, y) => cells.slice(CellIndex(r.c0, r.r0 + y), CellIndex(r.c1, r.r0 + y) + 1));

test(
    "a region copied from one level pastes into another where it is put, cut at the map's edge",
    () => {
        const from = Cells(["0000", "0154", "0312"]);
        const region = RegionOf(from, Rect({ col: 2, row: 2 }, { col: 4, row: 3 }));
        assert.deepEqual(region, {
            w: 3,
            h: 2,
            cells: "154" +
                "312"
        });
        const into = BlankCells();
        const { cells, startLeftOut } = Pasted(into, region, 10, 5);
        assert.deepEqual(
            View(cells, { c0: 9, r0: 4, c1: 13, r1: 7 }), ["00000", "01540", "03100", "00000"]);
        assert.equal(startLeftOut, true, "the region's start is left out, Empty in its place");
        // At the edge: what falls off the map is lost, the rest lands.
        const edge = Pasted(into, region, Columns - 1, Rows);
        assert.deepEqual(
            View(edge.cells, { c0: Columns - 1, r0: Rows, c1: Columns, r1: Rows }), ["15"]);
        // The level's own start is never pasted over.
        const start = into.indexOf("2");
        const over = Pasted(
            into, { w: 1, h: 1, cells: "5" }, (start % Columns) + 1,
            Math.floor(start / Columns) + 1);
        assert.equal(over.cells, into);
    });

test("fill, outline and flood fill change the cells they name and keep the start", () => {
    const cells = Cells(["11111", "10001", "10201", "11111"]);
    const r = { c0: 1, r0: 1, c1: 5, r1: 4 };
    assert.deepEqual(View(Filled(cells, r, "5"), r), ["55555", "55555", "55255", "55555"]);
    assert.deepEqual(
        View(
            Outlined(BlankCells().replace("2", "0"), { c0: 2, r0: 2, c1: 5, r1: 4 }, "4"),
            { c0: 2, r0: 2, c1: 5, r1: 4 }),
        ["4444", "4004", "4444"]);
    // Each picture walled in by the rest of the map.
    const table = [
        // [picture, where, kind, expected]
        [
            ["11111", "10001", "10201", "11111"], [2, 2], "6", ["11111", "16661", "16261", "11111"]
        ],                                                                  // round the start
        [["0100", "0100", "0111"], [1, 1], "5", ["5100", "5100", "5111"]],  // walls hold it in
        [
            ["0100", "0000", "0111"], [4, 1], "5", ["5155", "5555", "5111"]
        ],                                                            // joined round the wall's end
        [["0220", "0000"], [1, 1], "3", ["3223", "3333"]],            // round two starts
        [["010", "101", "010"], [1, 1], "4", ["410", "101", "010"]],  // diagonals do not join
        [["12"], [2, 1], "5", ["12"]],                                // the start is not filled
        [["11"], [1, 1], "1", ["11"]],                                // the kind already there
    ];
    for (const [picture, [col, row], kind, expected] of table) {
        const before = Cells(picture, { col: 1, row: 1 }, "1");
        const out = FloodFilled(before, col, row, kind);
        const box = { c0: 1, r0: 1, c1: picture[0].length, r1: picture.length };
        assert.deepEqual(View(out, box), expected, picture.join("/"));
        // Nothing outside the picture changes.
        assert.equal(
            out.slice(CellIndex(1, picture.length + 1)),
            before.slice(CellIndex(1, picture.length + 1)));
        for (let row = 1; row <= picture.length; ++row)
            assert.equal(
                out.slice(CellIndex(picture[0].length + 1, row), CellIndex(Columns, row) + 1),
                before.slice(CellIndex(picture[0].length + 1, row), CellIndex(Columns, row) + 1));
    }
});

test(
    "a moved region leaves Empty behind; the start moves with it, never out of the first page",
    () => {
        const cells = Cells(["0000", "0520", "0450"]);
        const r = { c0: 2, r0: 2, c1: 3, r1: 3 };
        const moved = Moved(cells, r, 2, 1);
        assert.deepEqual(
            View(moved.cells, { c0: 1, r0: 1, c1: 6, r1: 4 }),
            ["000000", "000000", "000520", "000450"]);
        // Moved over part of itself, left by one.
        assert.deepEqual(
            View(Moved(cells, r, -1, 0).cells, { c0: 1, r0: 2, c1: 4, r1: 3 }), ["5200", "4500"]);
        // The start may not leave the first page.
        const far = Moved(cells, r, 14, 0);
        assert.match(far.why, /first page/);
        assert.equal(far.cells, undefined);
        // A region without the start goes anywhere, and stops short of another start.
        const blocks = Cells(["55", "55", "02"]);
        const down = Moved(blocks, { c0: 1, r0: 1, c1: 2, r1: 2 }, 0, 1);
        assert.deepEqual(View(down.cells, { c0: 1, r0: 1, c1: 2, r1: 3 }), ["00", "55", "52"]);
    });

test(
    "the start moves with its region to the first page's last column and row, never off it or off the map",
    () => {
        // The start alone at (3, 3), moved by (dc, dr): where it lands, or refused.
        const cells = BlankCells().replace("2", "0").split("");
        cells[CellIndex(3, 3)] = "2";
        const level = cells.join("");
        const table = [
            [13, 7, [16, 10]],
            [13, 0, [16, 3]],
            [0, 7, [3, 10]],
            [-2, -2, [1, 1]],
            [14, 0, null],
            [0, 8, null],
            [-3, 0, null],
            [0, -3, null],
            [-3, -3, null],
        ];
        for (const [dc, dr, to] of table) {
            const moved = Moved(level, { c0: 3, r0: 3, c1: 3, r1: 3 }, dc, dr);
            if (!to) {
                assert.match(moved.why, /first page/, `by ${dc}, ${dr}`);
                continue;
            }
            assert.equal(moved.cells.split("2").length, 2, `one start, by ${dc}, ${dr}`);
            assert.equal(moved.cells.indexOf("2"), CellIndex(...to), `by ${dc}, ${dr}`);
        }
    });

test("a flood fill reaches the map's last column and row", () => {
    // The walls round a blank level are joined all the way round, the far column included.
    const walls = FloodFilled(BlankCells(), 1, 1, "5");
    for (let row = 1; row <= Rows; ++row)
        assert.equal(walls[CellIndex(Columns, row)], "5", "column 60, row " + row);
    for (let col = 1; col <= Columns; ++col)
        assert.equal(walls[CellIndex(col, Rows)], "5", "row 40, column " + col);
    assert.equal(walls.split("5").length - 1, 2 * Columns + 2 * (Rows - 2));
    // An empty map fills whole from its far corner, as from its first.
    const empty = "0".repeat(Columns * Rows);
    assert.equal(FloodFilled(empty, Columns, Rows, "4"), "4".repeat(Columns * Rows));
    assert.equal(FloodFilled(empty, 1, 1, "4"), "4".repeat(Columns * Rows));
});
