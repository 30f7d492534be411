// Every way SDL shows a window, wrapped: the real call, then bench::Presented(), which the
// including file defines. It defines SDL's own functions, so that they stand in front of SDL's
// (in the program, or in a library loaded with LD_PRELOAD): include it in one file only.
#pragma once
#include <SDL.h>
#include <dlfcn.h>

namespace bench {
void Presented();

template <typename F> F Real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}
} // namespace bench

extern "C" {
int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count) {
    static auto real = bench::Real<int (*)(SDL_Window*, const SDL_Rect*, int)>(__func__);
    int r = real(window, rects, count);
    bench::Presented();
    return r;
}
int SDL_UpdateWindowSurface(SDL_Window* window) {
    static auto real = bench::Real<int (*)(SDL_Window*)>(__func__);
    int r = real(window);
    bench::Presented();
    return r;
}
void SDL_RenderPresent(SDL_Renderer* renderer) {
    static auto real = bench::Real<void (*)(SDL_Renderer*)>(__func__);
    real(renderer);
    bench::Presented();
}
}
