// Where the picture and the page's controls go on a screen, as a pure function of the screen:
// its size in CSS pixels, its device pixels to one CSS pixel, whether it is a touch screen, the
// player's choice of whole pixels only, and the sizes of the controls. The page's own code
// (view.js) measures those and applies the answer; the unit tests feed it screens.
//
// The picture is 640 x 480. Where a whole multiple of it in device pixels fills the room well,
// it is that (every game pixel a square of whole device pixels, placed on whole device pixels);
// otherwise it is the largest 4:3 picture of whole device pixels that fits, drawn by scaling the
// game up by a whole number and reducing that smoothly. Controls are never over it.

export const Width = 640, Height = 480;
// A whole multiple fills the room well when it is at least this much of the largest picture
// that fits (in width); below it the picture is larger, reduced smoothly. Where a CSS pixel is
// two device pixels or more, a smoothed edge is too fine to be seen: there the picture is the
// largest that fits unless a whole multiple comes very near it. (The window's rule at one device
// pixel to a CSS pixel: both are held to tests/cases/picture_sizes.txt.)
export function FillsWell(ratio) {
    return ratio >= 2 ? 0.95 : 0.75;
}
// The room kept round the controls, in CSS pixels: a mouse's and a touch screen's.
export const Margin = 8, TouchMargin = 4;
// Between the keys and the tape buttons when they stand one above the other.
export const Gap = 6;

const Slack = 1e-6;  // a device-pixel edge computed in floating point as 199.99999

// The browser keeps places on the page to 1/64 CSS px: the picture goes at a multiple of this
// many device pixels, which is a place the page can hold exactly (at 1.25 device pixels to a
// CSS pixel, 193 device px would be 154.390625 CSS px and land on 192).
export function GridStep(ratio) {
    for (let step = 1; step <= 64; ++step) {
        const css = step * 64 / ratio;
        if (Math.abs(css - Math.round(css)) < 1e-6) return step;
    }
    return 1;
}

// The picture in a box of the page (CSS px), centred on a point (CSS px) as far as the box
// allows. box: { left, top, width, height }; middle: { x, y }; ratio: device pixels to a CSS
// pixel. Gives the picture's place in CSS px, its place and size in device px (the page sizes
// it in those), its scale (device px to a
// game pixel), whether that is whole, and the whole factor the game is scaled up by before it is
// reduced (the whole scale itself when whole).
export function FitPicture(box, middle, ratio, wholeOnly) {
    // The room begins at the first exact place in the box.
    const step = GridStep(ratio);
    const left = Math.ceil(box.left * ratio / step - Slack) * step;
    const top = Math.ceil(box.top * ratio / step - Slack) * step;
    const right = Math.floor((box.left + box.width) * ratio + Slack);
    const bottom = Math.floor((box.top + box.height) * ratio + Slack);
    const roomWidth = Math.max(0, right - left), roomHeight = Math.max(0, bottom - top);

    const wholeScale = Math.floor(Math.min(roomWidth / Width, roomHeight / Height));
    const units = Math.floor(Math.min(roomWidth / 4, roomHeight / 3));  // the largest 4:3 picture
    const whole =
        wholeScale >= 1 && (wholeOnly || Width * wholeScale >= FillsWell(ratio) * 4 * units);
    const width = whole ? Width * wholeScale : 4 * units;
    const height = whole ? Height * wholeScale : 3 * units;

    // Round the middle when that is inside the box, else as near to it as the box lets, at an
    // exact place (low is one).
    const place = (centre, low, high, size) => {
        const last = Math.max(low, high - size);
        const at = Math.round((centre - size / 2) / step) * step;
        return Math.max(low, at <= last ? at : at - Math.ceil((at - last) / step) * step);
    };
    const x = place(middle.x * ratio, left, right, width);
    const y = place(middle.y * ratio, top, bottom, height);
    return {
        left: x / ratio,
        top: y / ratio,
        device: { left: x, top: y, width, height },
        scale: width / Width,
        whole,
        upscale: whole ? wholeScale : Math.max(1, Math.ceil(width / Width)),
    };
}

// The whole page. screen: { width, height, ratio, touch, wholeOnly }; sizes (CSS px) of what
// is shown: bar: the tape buttons and the choice, both as a row ({ row: { width, height } })
// and as a column ({ column: ... }); on a touch screen also pad (the keypad) and keys (the
// other keys and the typing field; zero when they are put away).
//
// With a mouse the bar is a row along the top or a column on the right, and the picture is in
// the middle of the screen as far as the bar lets it be; on a touch screen the keypad and a
// column of the keys above the bar lie below the picture or on both sides of it, and the
// picture is in the middle of the rest.
// Of the ways that fit, the one with the largest picture wins (on a tie the first).
//
// Gives { arrangement, picture (as FitPicture gives it), bar: { left, top, shape }, pad, keys:
// { left, top } } in CSS px.
export function Arrange(screen, sizes) {
    const { width, height, ratio, touch, wholeOnly } = screen;
    const middle = (box) => touch ? { x: box.left + box.width / 2, y: box.top + box.height / 2 } :
                                    { x: width / 2, y: height / 2 };
    const fit = (box) => FitPicture(box, middle(box), ratio, wholeOnly);
    const ways = [];

    if (!touch) {
        const m = Margin;
        const { row, column } = sizes.bar;
        const top = row.height + 2 * m;
        ways.push({
            arrangement: "top",
            picture: fit({ left: 0, top, width, height: height - top }),
            bar: { left: width - m - row.width, top: m, shape: "row" },
            fits: row.width + 2 * m <= width,
        });
        const side = column.width + 2 * m;
        ways.push({
            arrangement: "side",
            picture: fit({ left: 0, top: 0, width: width - side, height }),
            bar: { left: width - m - column.width, top: m, shape: "column" },
            fits: column.height + 2 * m <= height,
        });
    } else {
        const m = TouchMargin;
        const { pad, keys } = sizes;
        const bar = sizes.bar.column;
        const stacked = keys.height > 0 && bar.height > 0 ? Gap : 0;
        const column = {
            width: Math.max(keys.width, bar.width),
            height: keys.height + stacked + bar.height
        };
        // The keys' column: the keys, then the bar under them, each centred in the column.
        const inColumn = (left, top) => ({
            keys: { left: left + (column.width - keys.width) / 2, top },
            bar: {
                left: left + (column.width - bar.width) / 2,
                top: top + keys.height + stacked,
                shape: "column"
            },
        });
        const below = Math.max(pad.height, column.height) + 2 * m;
        const belowWay = {
            arrangement: "below",
            picture: fit({ left: 0, top: 0, width, height: height - below }),
            pad: { left: m, top: height - below + (below - pad.height) / 2 },
            ...inColumn(width - m - column.width, height - below + (below - column.height) / 2),
            fits: pad.width + column.width + 3 * m <= width,
        };
        const leftBand = pad.width + 2 * m, rightBand = column.width + 2 * m;
        const flankWay = {
            arrangement: "flank",
            picture: fit({ left: leftBand, top: 0, width: width - leftBand - rightBand, height }),
            pad: { left: m, top: (height - pad.height) / 2 },
            ...inColumn(width - m - column.width, (height - column.height) / 2),
            fits: Math.max(pad.height, column.height) + 2 * m <= height,
        };
        // A tall screen tries the keys below first, a wide one beside.
        ways.push(...(height >= width ? [belowWay, flankWay] : [flankWay, belowWay]));
    }

    const fitting = ways.filter((way) => way.fits);
    const best = (fitting.length ? fitting : ways)
                     .reduce((a, b) => (b.picture.device.width > a.picture.device.width ? b : a));
    const { fits, ...answer } = best;
    return answer;
}
