// The picture on the page, as large and as sharp as the screen allows, and the page's controls
// round it, never over it (layout.js decides where; this measures the controls and applies
// that). A whole multiple is the game's own canvas scaled by the browser, pixel for pixel; any
// other size is drawn into a second canvas of the screen's own pixels: the game scaled up by a
// whole number, then reduced smoothly. "Whole pixels only" (remembered) keeps whole multiples
// wherever one fits. The game draws through it (open, put).
import {Arrange, Height, Width} from "./layout.js";

const canvas = document.getElementById("screen");
const pad = document.getElementById("pad");
const keys = document.getElementById("keys");
let bar = null;  // the tape bar, once the page has one

// The choice, in the bar with the tape buttons (ShowIn puts it there).
const Remembered = "lairs-whole-pixels";
const choice = document.createElement("label");
choice.id = "whole-pixels";
choice.title = "Scale the picture by whole numbers of screen pixels only: every game pixel " +
    "the same size, the picture smaller on some screens";
const box = document.createElement("input");
box.type = "checkbox";
choice.append(box, " Whole pixels only");
try {
    box.checked = localStorage.getItem(Remembered) === "1";
} catch {
    // no storage (a private window that refuses it): not remembered
}
box.addEventListener("change", () => {
    try {
        if (box.checked)
            localStorage.setItem(Remembered, "1");
        else
            localStorage.removeItem(Remembered);
    } catch {
        // not remembered
    }
    Layout();
    canvas.focus();
});

// "Arrow keys walk" (remembered), beside it: in a level the arrows and the keypad without
// NumLock walk as 8, 2, 4 and 6 do; at the title and the end screen they stay keys that move
// nothing. Not on a touch screen, which has no arrows. ArrowsChoice hands it to the game.
const RememberedArrows = "lairs-arrows-walk";
const arrowsChoice = document.createElement("label");
arrowsChoice.id = "arrows-walk";
arrowsChoice.title = "In a level, the arrow keys walk as 8, 2, 4 and 6 do (at the title and " +
    "the end screen they move nothing, as the game always read them)";
const arrowsBox = document.createElement("input");
arrowsBox.type = "checkbox";
arrowsChoice.append(arrowsBox, " Arrow keys walk");
try {
    arrowsBox.checked = localStorage.getItem(RememberedArrows) === "1";
} catch {
    // no storage: not remembered
}
export function ArrowsChoice(game) {
    game.SetArrowsWalk(arrowsBox.checked);
    arrowsBox.addEventListener("change", () => {
        try {
            if (arrowsBox.checked)
                localStorage.setItem(RememberedArrows, "1");
            else
                localStorage.removeItem(RememberedArrows);
        } catch {
            // not remembered
        }
        game.SetArrowsWalk(arrowsBox.checked);
        canvas.focus();
    });
}

// The picture at a size that is no whole multiple: the game's pixels scaled up by a whole
// number (upscaled) and reduced smoothly into sharp, a canvas of the screen's own pixels over
// the game's canvas (which stays where it is, unseen, for the focus and the pointer).
const sharp = document.createElement("canvas");
sharp.id = "sharp";
sharp.setAttribute("aria-hidden", "true");
sharp.hidden = true;
canvas.after(sharp);
const upscaled = document.createElement("canvas");
let smooth = null;  // { scale, upscale } while sharp is shown

// Draws the game's box (x, y, width, height in game pixels) anew into sharp.
function DrawSharp(x, y, width, height) {
    if (!smooth) return;
    const k = smooth.upscale, s = smooth.scale;
    const up = upscaled.getContext("2d");
    up.imageSmoothingEnabled = false;
    up.drawImage(canvas, x, y, width, height, x * k, y * k, width * k, height * k);
    // Every screen pixel the box reaches, and one round it (the reduction blends neighbours).
    const left = Math.max(0, Math.floor((x - 1) * s)), top = Math.max(0, Math.floor((y - 1) * s));
    const right = Math.min(sharp.width, Math.ceil((x + width + 1) * s));
    const bottom = Math.min(sharp.height, Math.ceil((y + height + 1) * s));
    const view = sharp.getContext("2d", { alpha: false, desynchronized: true });  // as the screen's
    view.save();
    view.beginPath();
    view.rect(left, top, right - left, bottom - top);
    view.clip();
    view.imageSmoothingEnabled = true;
    view.imageSmoothingQuality = k > 1 ? "low" : "high";
    view.drawImage(upscaled, 0, 0, sharp.width, sharp.height);
    view.restore();
}
// The game's screen: its canvas, and what the game puts on it goes into sharp too.
let context = null;
export const gameScreen = {
    open() {
        // Desynchronized: a change is shown without a frame of the page's compositor.
        context = canvas.getContext("2d", { alpha: false, desynchronized: true });
        if (!context) return false;
        context.fillStyle = "#000";
        context.fillRect(0, 0, Width, Height);
        return true;
    },
    put(image, x, y, width, height) {
        context.putImageData(image, 0, 0, x, y, width, height);
        DrawSharp(x, y, width, height);
    },
};

function Size(element) {
    const r = element.getBoundingClientRect();
    return { width: r.width, height: r.height };
}
function Place(element, at) {
    Object.assign(element.style, {
        position: "fixed",
        left: at.left + "px",
        top: at.top + "px",
        right: "auto",
        bottom: "auto"
    });
}
function Shape(shape) {
    bar.classList.toggle("row", shape === "row");
    bar.classList.toggle("column", shape === "column");
}

function Layout() {
    const touch = document.body.classList.contains("touch");
    Shape("row");
    const row = Size(bar);
    Shape("column");
    const column = Size(bar);
    const screen = {
        width: document.documentElement.clientWidth,
        height: document.documentElement.clientHeight,
        ratio: window.devicePixelRatio || 1,
        touch,
        wholeOnly: box.checked,
    };
    const way = Arrange(screen, { bar: { row, column }, pad: Size(pad), keys: Size(keys) });
    Shape(way.bar.shape);
    Place(bar, way.bar);
    if (way.pad) Place(pad, way.pad);
    if (way.keys) Place(keys, way.keys);

    // The picture's size is set in device pixels, then scaled down to CSS pixels by a transform:
    // a size in CSS pixels would be kept to 1/64 of one, and the browser would show the picture
    // a fraction of a device pixel too small, a column short somewhere in it.
    const p = way.picture;
    for (const element of [canvas, sharp]) {
        Place(element, p);
        Object.assign(element.style, {
            width: p.device.width + "px",
            height: p.device.height + "px",
            transform: `scale(${1 / screen.ratio})`,
            transformOrigin: "0 0",
        });
    }
    document.body.dataset.arrangement = way.arrangement;
    canvas.dataset.scale = p.scale;
    canvas.dataset.whole = p.whole;

    if (p.whole) {
        smooth = null;
        sharp.hidden = true;
        canvas.classList.remove("unseen");
        return;
    }
    const changed = !smooth || sharp.width !== p.device.width || sharp.height !== p.device.height ||
        smooth.upscale !== p.upscale;
    smooth = { scale: p.scale, upscale: p.upscale };
    if (changed) {
        sharp.width = p.device.width;
        sharp.height = p.device.height;
        upscaled.width = Width * p.upscale;
        upscaled.height = Height * p.upscale;
        DrawSharp(0, 0, Width, Height);
    }
    sharp.hidden = false;
    canvas.classList.add("unseen");
}

// A window taken to a screen of other pixels changes the ratio without a resize.
function WatchRatio() {
    matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`)
        .addEventListener("change", () => {
            Layout();
            WatchRatio();
        }, { once: true });
}

// Lays the page out from now on, the choice in tapes (the bar, before its status) and the
// bar placed with the picture.
export function ShowIn(tapes) {
    bar = tapes;
    bar.insertBefore(choice, document.getElementById("tape-status"));
    bar.insertBefore(arrowsChoice, document.getElementById("tape-status"));
    window.addEventListener("resize", Layout);
    WatchRatio();
    // The controls change size when the keys on the screen come or go, at the title and after
    // it, and while a tape is watched.
    const watcher = new ResizeObserver(() => Layout());
    for (const element of [bar, pad, keys]) watcher.observe(element);
    Layout();
}
