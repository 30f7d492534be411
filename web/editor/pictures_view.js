// The three picture files, pixel by pixel in the game's ten colours, as the game draws them,
// with lairs-art's warnings; the map's tiles follow the edited picture.txt.
import {PictureNames} from "./work.js";

export const PictureUse = {
    "OUT_TEXT.txt": {title: "Title (OUT_TEXT.txt)", count: 5, apart: 2, drawn: "pixels two apart"},
    "picture.txt": {
        title: "Tiles (picture.txt)",
        count: 6,
        apart: 2,
        drawn: "pixels two apart, in their 40 × 40 cells"
    },
    "actor.txt": {
        title: "Sprites (actor.txt)",
        count: 12,
        apart: 1,
        drawn: "1:1 in the middle of their cells"
    },
};
const Pixel = 16;
const $ = (id) => document.getElementById(id);

export class PicturesView {
    // palette: the sixteen colours; onTiles(digits) when picture.txt changes.
    constructor(work, core, palette, onTiles) {
        this.work = work;
        this.core = core;
        this.palette = palette;
        this.onTiles = onTiles;
        this.warnings = {};
        this.file = "picture.txt";
        this.index = 0;
        this.colour = "1";
        this.shown = false;
        this.strip = $("strip");
        this.grid = $("grid");
        this.sctx = this.strip.getContext("2d");
        this.gctx = this.grid.getContext("2d");
        this.brush = null;
        this.hoverAt = null;
        this.#Build();
    }

    Rgb(digit) {
        return this.palette[digit.charCodeAt(0) - 48] || "#000000";
    }

    // What the files read after this one see changes with it: the checks of the levels too.
    Read(name) {
        const bytes = this.core.savePictures(this.work.pictures[name]);
        const read = this.core.pictures(name, bytes);
        this.warnings[name] = read.ok ? read.warnings : [read.why];
        if (name === "picture.txt") this.onTiles(this.work.pictures[name]);
        return bytes;
    }

    #Strip() {
        const use = PictureUse[this.file], digits = this.work.pictures[this.file], sctx = this.sctx,
              strip = this.strip;
        strip.width = use.count * 44;
        strip.height = 44;
        strip.style.width = strip.width * 2 + "px";
        strip.style.height = strip.height * 2 + "px";
        sctx.fillStyle = "#000";
        sctx.fillRect(0, 0, strip.width, strip.height);
        for (let k = 0; k < use.count; ++k) {
            const x0 = k * 44 + 2, y0 = 2;
            if (k === this.index) {
                sctx.strokeStyle = "#ffff55";
                sctx.strokeRect(x0 - 1.5, y0 - 1.5, 43, 43);
            }
            // Two apart: each pixel alone, with black between; sprites whole, 1:1 in the cell's
            // middle.
            const off = use.apart === 1 ? 10 : 0;
            for (let row = 0; row < 20; ++row)
                for (let col = 0; col < 20; ++col) {
                    sctx.fillStyle = this.Rgb(digits[k * 400 + row * 20 + col]);
                    sctx.fillRect(x0 + off + col * use.apart, y0 + off + row * use.apart, 1, 1);
                }
        }
    }

    #Grid() {
        const digits = this.brush ? this.brush.digits : this.work.pictures[this.file],
              g = this.gctx;
        for (let row = 0; row < 20; ++row)
            for (let col = 0; col < 20; ++col) {
                g.fillStyle = this.Rgb(digits[this.index * 400 + row * 20 + col]);
                g.fillRect(col * Pixel + 1, row * Pixel + 1, Pixel - 1, Pixel - 1);
            }
        g.fillStyle = "#444";
        for (let k = 0; k <= 20; ++k) {
            g.fillRect(k * Pixel, 0, 1, this.grid.height);
            g.fillRect(0, k * Pixel, this.grid.width, 1);
        }
    }

    Hover() {
        const at = this.hoverAt;
        const digits = this.brush ? this.brush.digits : this.work.pictures[this.file];
        $("pixel-at").textContent = at ? "pixel " + (at.col + 1) + ", line " + (at.row + 1) +
                ": colour " + digits[this.index * 400 + at.row * 20 + at.col] :
                                         "";
    }

    Render() {
        if (!this.shown) return;
        for (const b of $("picture-files").children)
            b.classList.toggle("on", b.dataset.name === this.file);
        for (const b of $("colours").children)
            b.classList.toggle("on", b.dataset.colour === this.colour);
        const use = PictureUse[this.file];
        $("drawn-as").textContent = use.drawn;
        $("picture-title").textContent = use.title + ", picture " + (this.index + 1) + " of " +
            use.count +
            (this.work.pictures[this.file] === this.work.savedPictures[this.file] ? "" :
                                                                                    " (not saved)");
        const list = $("picture-warnings");
        list.textContent = "";
        for (const w of this.warnings[this.file] || []) {
            const li = document.createElement("li");
            li.textContent = "warning: " + w;
            list.append(li);
        }
        this.#Strip();
        this.#Grid();
        this.Hover();
    }

    SetColour(c) {
        this.colour = c;
        this.Render();
    }

    #PixelAt(e) {
        const box = this.grid.getBoundingClientRect();
        const col = Math.floor((e.clientX - box.left) * this.grid.width / box.width / Pixel);
        const row = Math.floor((e.clientY - box.top) * this.grid.height / box.height / Pixel);
        return { col: Math.max(0, Math.min(19, col)), row: Math.max(0, Math.min(19, row)) };
    }
    #Paint(at) {
        const i = this.index * 400 + at.row * 20 + at.col;
        if (this.brush.digits[i] === this.colour) return;
        this.brush.digits[i] = this.colour;
        this.brush.changed = true;
        this.gctx.fillStyle = this.Rgb(this.colour);
        this.gctx.fillRect(at.col * Pixel + 1, at.row * Pixel + 1, Pixel - 1, Pixel - 1);
    }

    #Build() {
        for (const name of PictureNames) {
            const b = document.createElement("button");
            b.dataset.name = name;
            b.textContent = PictureUse[name].title;
            b.addEventListener("click", () => {
                this.file = name;
                this.index = 0;
                this.Render();
            });
            $("picture-files").append(b);
        }
        for (let c = 0; c <= 9; ++c) {
            const b = document.createElement("button");
            b.dataset.colour = String(c);
            b.textContent = String(c);
            b.style.background = this.palette[c];
            b.title = "colour " + c + " (key " + c + ")";
            b.addEventListener("click", () => this.SetColour(String(c)));
            $("colours").append(b);
        }
        this.grid.addEventListener("pointerdown", (e) => {
            if (e.button !== 0) return;
            e.preventDefault();
            this.brush = { digits: this.work.pictures[this.file].split(""), changed: false };
            this.hoverAt = this.#PixelAt(e);
            this.#Paint(this.hoverAt);
            this.Hover();
        });
        this.grid.addEventListener("pointermove", (e) => {
            this.hoverAt = this.#PixelAt(e);
            if (this.brush) this.#Paint(this.hoverAt);
            this.Hover();
        });
        this.grid.addEventListener("pointerleave", () => {
            this.hoverAt = null;
            this.Hover();
        });
        for (const type of ["pointerup", "pointercancel"])
            window.addEventListener(type, () => {
                if (!this.brush) return;
                const b = this.brush;
                this.brush = null;
                if (b.changed)
                    this.work.SetPictures(
                        this.file, b.digits.join(""), "painting " + PictureUse[this.file].title);
            });
        this.strip.addEventListener("click", (e) => {
            const box = this.strip.getBoundingClientRect();
            this.index = Math.min(
                PictureUse[this.file].count - 1,
                Math.floor((e.clientX - box.left) * this.strip.width / box.width / 44));
            this.Render();
        });
    }
}
