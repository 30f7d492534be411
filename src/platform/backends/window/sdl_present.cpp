// Showing the shared surface in the window: only what changed, through the window's
// framebuffer or a renderer's texture, at a whole scale or sharp.
#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/backends/window/sdl_window.h"
#include "platform/backends/window/sdl_x11.h"
#include "platform/screen/screen.h"

namespace {
// A box in which this many pixels or fewer changed at the end of a frame waits for the
// window's next look (the minimap dot, put out before the frame's move, is lit again when the
// next frame reads the keyboard: the window shows it lit, the move at once).
constexpr int SmallChange = 4;

// Where the picture goes in an output of width x height, centred on black (scaling.h).
PicturePlace PlaceIn(int width, int height, bool wholeOnly) {
    // Where SDL's idea of the window is larger than the window (a fullscreen request nobody
    // granted), the picture goes in the part that shows.
    int shownWidth = 0, shownHeight = 0;
    if (X11WindowSize(shownWidth, shownHeight)) {
        width = std::min(width, shownWidth);
        height = std::min(height, shownHeight);
    }
    return PlacePicture(width, height, wholeOnly);
}

// The part of box that lands inside an output of width x height, the picture placed at a
// whole scale as p.
PixelBox Visible(const PixelBox& box, const PicturePlace& p, int width, int height) {
    auto firstIn = [&](int offset) { return offset >= 0 ? 0 : (-offset + p.Scale - 1) / p.Scale; };
    PixelBox fits{firstIn(p.Left), firstIn(p.Top), (width - p.Left) / p.Scale,
                  (height - p.Top) / p.Scale};
    return {std::max(box.Left, fits.Left), std::max(box.Top, fits.Top),
            std::min(box.Right, fits.Right), std::min(box.Bottom, fits.Bottom)};
}
} // namespace

std::array<uint32_t, 16> SdlBackend::Window::ColoursIn(const SDL_PixelFormat* format) {
    std::array<uint32_t, 16> colours{};
    for (size_t i = 0; i < Palette.size(); ++i)
        colours[i] =
            SDL_MapRGB(format, static_cast<Uint8>(Palette[i] >> 16),
                       static_cast<Uint8>(Palette[i] >> 8), static_cast<Uint8>(Palette[i]));
    return colours;
}

// Shows what the game has drawn: the boxes touched since the last showing are compared with
// what the window shows and only the pixels that differ are sent; the whole picture when the
// window lost it. At a frame's end a box with a small change waits for the next look.
void SdlBackend::Window::Show(bool frameEnd) {
    Surface& s = ScreenSurface();
    for (const PixelBox& box : SurfaceTakeChanged(s)) AddChangedBox(Pending, box);
    if (Stale) {
        if (ShowAll()) Pending = ChangedBoxes{};
        return;
    }
    if (Pending.Empty()) return;
    ChangedBoxes shown, held;
    for (const PixelBox& box : Pending) {
        int n = 0;
        PixelBox d = DifferingBox(Shown, s.Pixels, box, n);
        if (n) AddChangedBox(frameEnd && n <= SmallChange ? held : shown, d);
    }
    Pending = held;
    // Not shown (a lost framebuffer, a failed lock): the boxes stay for the next look.
    if (!shown.Empty() && !ShowBoxes(shown))
        for (const PixelBox& box : shown) AddChangedBox(Pending, box);
}

// The whole picture again, the border black. False when it could not be drawn.
bool SdlBackend::Window::ShowAll() {
    const Surface& s = ScreenSurface();
    if (Renderer) {
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(Texture, nullptr, &pixels, &pitch) != 0) return false;
        ConvertBox(s.Pixels, {0, 0, ScreenWidth, ScreenHeight}, Colours,
                   static_cast<uint8_t*>(pixels), pitch, 1);
        SDL_UnlockTexture(Texture);
    } else {
        // Asked anew each time: a resize or a switch to the full screen gives a new one.
        Framebuffer = SDL_GetWindowSurface(Handle);
        if (!Framebuffer || Framebuffer->format->BytesPerPixel != 4) return false;
        Colours = ColoursIn(Framebuffer->format);
        SDL_FillRect(Framebuffer, nullptr, SDL_MapRGB(Framebuffer->format, 0, 0, 0));
        PicturePlace p = PlaceIn(Framebuffer->w, Framebuffer->h, WholeOnly);
        auto* origin = static_cast<uint8_t*>(Framebuffer->pixels) +
                       static_cast<ptrdiff_t>(p.Top) * Framebuffer->pitch + p.Left * 4;
        const PixelBox all{0, 0, ScreenWidth, ScreenHeight};
        if (p.Whole) {
            PixelBox box = Visible(all, p, Framebuffer->w, Framebuffer->h);
            if (!box.Empty())
                ConvertBox(s.Pixels, box, Colours, origin, Framebuffer->pitch, p.Scale);
        } else {
            Sharp.Resize(p.Width, p.Height);
            Sharp.Convert(s.Pixels, all, Colours, origin, Framebuffer->pitch);
        }
    }
    Shown = s.Pixels;
    Stale = false;
    if (Renderer)
        RenderTexture();
    else if (SDL_UpdateWindowSurface(Handle) != 0)
        Stale = true;
    return true;
}

// The texture placed in the output, centred on black: the renderer can only present the
// whole output. A renderer that cannot draw into a texture keeps to whole multiples.
void SdlBackend::Window::RenderTexture() {
    int width = 0, height = 0;
    if (SDL_GetRendererOutputSize(Renderer, &width, &height) != 0) return;
    PicturePlace p = PlaceIn(width, height, WholeOnly || !SDL_RenderTargetSupported(Renderer));
    SDL_Rect to{p.Left, p.Top, p.Width, p.Height};
    if (!p.Whole && !RenderSharp(to)) {
        p = PlaceIn(width, height, true);
        to = {p.Left, p.Top, p.Width, p.Height};
    }
    SDL_SetRenderDrawColor(Renderer, 0, 0, 0, 255);
    SDL_RenderClear(Renderer);
    SDL_RenderCopy(Renderer, p.Whole ? Texture : Upscaled, nullptr, &to);
    SDL_RenderPresent(Renderer);
}

// The texture at no whole scale: scaled up by a whole number into Upscaled, pixel for pixel,
// for the renderer to reduce smoothly into to. False when the renderer cannot.
bool SdlBackend::Window::RenderSharp(const SDL_Rect& to) {
    int by = (to.w + ScreenWidth - 1) / ScreenWidth;
    if (Upscaled && UpscaledBy != by) {
        SDL_DestroyTexture(Upscaled);
        Upscaled = nullptr;
    }
    if (!Upscaled) {
        Uint32 format = SDL_PIXELFORMAT_UNKNOWN;
        SDL_QueryTexture(Texture, &format, nullptr, nullptr, nullptr);
        Upscaled = SDL_CreateTexture(Renderer, format, SDL_TEXTUREACCESS_TARGET, ScreenWidth * by,
                                     ScreenHeight * by);
        if (!Upscaled) return false;
        SDL_SetTextureBlendMode(Upscaled, SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(Upscaled, SDL_ScaleModeLinear);
        UpscaledBy = by;
    }
    if (SDL_SetRenderTarget(Renderer, Upscaled) != 0) return false;
    SDL_RenderCopy(Renderer, Texture, nullptr, nullptr);
    return SDL_SetRenderTarget(Renderer, nullptr) == 0;
}

// Only the boxes, converted, copied and sent. False when they could not be.
bool SdlBackend::Window::ShowBoxes(const ChangedBoxes& boxes) {
    const Surface& s = ScreenSurface();
    if (Renderer) {
        for (const PixelBox& box : boxes) {
            SDL_Rect rect{box.Left, box.Top, box.Width(), box.Height()};
            void* pixels = nullptr;
            int pitch = 0;
            if (SDL_LockTexture(Texture, &rect, &pixels, &pitch) != 0) return false;
            // The locked pointer is the box's top-left pixel.
            auto* origin = static_cast<uint8_t*>(pixels) - static_cast<ptrdiff_t>(box.Top) * pitch -
                           box.Left * 4;
            ConvertBox(s.Pixels, box, Colours, origin, pitch, 1);
            SDL_UnlockTexture(Texture);
            CopyBox(Shown, s.Pixels, box);
        }
        RenderTexture();
        return true;
    }
    SDL_Surface* framebuffer = SDL_GetWindowSurface(Handle);
    if (framebuffer != Framebuffer || !framebuffer) {
        Stale = true;
        return ShowAll();
    }
    PicturePlace p = PlaceIn(framebuffer->w, framebuffer->h, WholeOnly);
    auto* origin = static_cast<uint8_t*>(framebuffer->pixels) +
                   static_cast<ptrdiff_t>(p.Top) * framebuffer->pitch + p.Left * 4;
    std::array<SDL_Rect, MaxChangedBoxes> rects;
    int count = 0;
    if (!p.Whole) Sharp.Resize(p.Width, p.Height);
    for (const PixelBox& box : boxes) {
        if (!p.Whole) {
            PixelBox d = Sharp.Convert(s.Pixels, box, Colours, origin, framebuffer->pitch);
            if (!d.Empty())
                rects[count++] = {p.Left + d.Left, p.Top + d.Top, d.Width(), d.Height()};
            CopyBox(Shown, s.Pixels, box);
            continue;
        }
        PixelBox seen = Visible(box, p, framebuffer->w, framebuffer->h);
        if (!seen.Empty()) {
            ConvertBox(s.Pixels, seen, Colours, origin, framebuffer->pitch, p.Scale);
            rects[count++] = {p.Left + seen.Left * p.Scale, p.Top + seen.Top * p.Scale,
                              seen.Width() * p.Scale, seen.Height() * p.Scale};
        }
        CopyBox(Shown, s.Pixels, box);
    }
    if (count && SDL_UpdateWindowSurfaceRects(Handle, rects.data(), count) != 0) Stale = true;
    return true;
}
