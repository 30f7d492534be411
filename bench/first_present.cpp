// Loaded with LD_PRELOAD into the game or the peer: the moment the program first shows its
// window (CLOCK_REALTIME in nanoseconds) is written to the file LAIRS_FIRST_PRESENT names, and
// its resident memory a second later to the same file's ".rss" (kB).
#include <SDL.h>
#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>

namespace {
std::atomic<bool> noted{false};

void Note() {
    if (noted.exchange(true)) return;
    const char* path = std::getenv("LAIRS_FIRST_PRESENT");
    if (!path) return;
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    if (FILE* f = std::fopen(path, "w")) {
        std::fprintf(f, "%lld\n", static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec);
        std::fclose(f);
    }
    std::string rssPath = std::string(path) + ".rss";
    std::thread([rssPath] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        FILE* status = std::fopen("/proc/self/status", "r");
        char line[256];
        long rss = -1;
        while (status && std::fgets(line, sizeof line, status))
            if (std::strncmp(line, "VmRSS:", 6) == 0) rss = std::atol(line + 6);
        if (status) std::fclose(status);
        if (FILE* f = std::fopen(rssPath.c_str(), "w")) {
            std::fprintf(f, "%ld\n", rss);
            std::fclose(f);
        }
    }).detach();
}

template <typename F> F Real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}
} // namespace

extern "C" {
int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count) {
    static auto real = Real<int (*)(SDL_Window*, const SDL_Rect*, int)>(__func__);
    int r = real(window, rects, count);
    Note();
    return r;
}
int SDL_UpdateWindowSurface(SDL_Window* window) {
    static auto real = Real<int (*)(SDL_Window*)>(__func__);
    int r = real(window);
    Note();
    return r;
}
void SDL_RenderPresent(SDL_Renderer* renderer) {
    static auto real = Real<void (*)(SDL_Renderer*)>(__func__);
    real(renderer);
    Note();
}
}
