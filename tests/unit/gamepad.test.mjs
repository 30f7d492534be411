// What the page hands the game from the Gamepad API's controllers: the standard mapping's
// buttons as the game numbers them (pad_keys.h's PadButton), every controller's at once, and
// the stick pushed furthest; a controller without the standard mapping has no button the
// game knows by name.
import assert from "node:assert/strict";
import {test} from "node:test";

import {PadsHeld} from "../../web/gamepad.js";

// pad_keys.h's PadButton.
const [A, B, X, Y, Back, Guide, Start, LeftStick, RightStick, LeftShoulder, RightShoulder, Up, Down, Left, Right, Other] =
    Array.from({ length: 16 }, (_, i) => i);

function Pad(pressed, axes = [0, 0], mapping = "standard", count = 17) {
    return {
        connected: true,
        mapping,
        axes,
        buttons: Array.from({ length: count }, (_, i) => ({ pressed: pressed.includes(i) })),
    };
}
const Bits = (...buttons) => buttons.reduce((bits, b) => bits | 1 << b, 0);

test("the standard mapping's buttons, each as the game names it", () => {
    // The standard mapping's indices: A, B, X, Y, the shoulders, the triggers, Back, Start, the
    // sticks, the d-pad's up, down, left, right, the guide; a button past them is any other.
    const names = [
        A, B, X, Y, LeftShoulder, RightShoulder, Other, Other, Back, Start, LeftStick, RightStick,
        Up, Down, Left, Right, Guide, Other
    ];
    names.forEach((name, i) => {
        assert.equal(
            PadsHeld([Pad([i], [0, 0], "standard", 18)]).buttons, Bits(name), `button ${i}`);
    });
    assert.equal(PadsHeld([Pad([0, 9, 13])]).buttons, Bits(A, Start, Down));
    assert.equal(PadsHeld([Pad([])]).buttons, 0);
});

test("a controller without the standard mapping: any button is any other", () => {
    // Its button 1 may be anything: were it B, the title would leave the game.
    for (const mapping of ["", "xr-standard"])
        assert.equal(PadsHeld([Pad([0, 1, 8, 9], [0, 0], mapping)]).buttons, Bits(Other), mapping);
    assert.deepEqual(PadsHeld([Pad([], [0.5, -1], "")]), { buttons: 0, x: 16384, y: -32767 });
});

test("every controller at once: the buttons any holds, the stick pushed furthest", () => {
    for (const [what, pads, held] of [
             ["a stick at rest", [Pad([])], { buttons: 0, x: 0, y: 0 }],
             ["full right and up", [Pad([], [1, -1])], { buttons: 0, x: 32767, y: -32767 }],
             ["past its ends", [Pad([], [1.5, -2])], { buttons: 0, x: 32767, y: -32767 }],
             ["no axes", [{...Pad([0]), axes: [] }], { buttons: Bits(A), x: 0, y: 0 }],
             [
                 "two: the further stick, both buttons",
                 [Pad([0], [0.3, 0.2]), Pad([1], [-0.1, 0.6])],
                 { buttons: Bits(A, B), x: -3277, y: 19660 }
             ],
             [
                 "a gone controller counts for nothing",
                 [null, {...Pad([0], [1, 0]), connected: false }], { buttons: 0, x: 0, y: 0 }
             ],
    ])
        assert.deepEqual(PadsHeld(pads), held, what);
});
