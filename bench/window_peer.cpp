// The bare SDL peer of lairs_window_bench: the same work done the plainest way SDL allows, in
// a window of the same size, so that each figure has its floor from the same run.
//
// usage: lairs_window_peer present N | key N | play SECONDS KEYS_PER_SECOND |
//                          timer SECONDS KEYS_PER_SECOND | wait SECONDS | idle | title
//   present: two cells' rectangle (80 x 40) converted into the window's framebuffer and only
//            that rectangle sent, N times
//   key:     keys typed into the window from a thread, each drawn and presented at once
//   play:    a loop paced to 101 frames a second by SDL's event wait in whole milliseconds,
//            one present a second; keys typed at that rate are drawn and presented when they
//            come
//   timer:   the same loop, each frame one absolute timer to its end and the events taken
//            once when it wakes
//   wait:    SDL's event wait, 10 ms at a time
//   idle:    SDL's event wait with no time limit, as a program waiting for a key
//   title:   a window at the game's size with one picture presented, then a second's wait
// The CPU share is measured from outside (scripts/bench-window.sh reads /proc); the modes that
// last SECONDS print their own too.
#include <SDL.h>
#include <time.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "bench/window_common.h"

namespace {
constexpr int Width = 640, Height = 480;

struct Peer {
    SDL_Window* Window = nullptr;
    SDL_Surface* Framebuffer = nullptr;
    int Scale = 1;
    uint8_t Pixels[Width * Height] = {};
    uint32_t Colours[16] = {};

    bool Open() {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
        SDL_Rect area;
        if (SDL_GetDisplayUsableBounds(0, &area) != 0) return false;
        Scale = std::max(1, std::min(area.w / Width, area.h / Height));
        Window = SDL_CreateWindow("Peer", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  Width * Scale, Height * Scale, 0);
        Framebuffer = Window ? SDL_GetWindowSurface(Window) : nullptr;
        if (!Framebuffer || Framebuffer->format->BytesPerPixel != 4) return false;
        for (int i = 0; i < 16; ++i)
            Colours[i] = SDL_MapRGB(Framebuffer->format, static_cast<Uint8>(i * 16),
                                    static_cast<Uint8>(255 - i * 16), static_cast<Uint8>(i * 8));
        for (int i = 0; i < Width * Height; ++i) Pixels[i] = static_cast<uint8_t>(i % 7);
        Convert(0, 0, Width, Height);
        SDL_UpdateWindowSurface(Window);
        return true;
    }

    // The rectangle's pixels into the framebuffer at the scale, each scaled row copied down.
    void Convert(int x0, int y0, int w, int h) {
        for (int y = y0; y < y0 + h; ++y) {
            auto* line = static_cast<uint8_t*>(Framebuffer->pixels) +
                         static_cast<size_t>(y) * Scale * Framebuffer->pitch + x0 * Scale * 4;
            auto* out = reinterpret_cast<uint32_t*>(line);
            const uint8_t* in = Pixels + y * Width + x0;
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < Scale; ++k) out[x * Scale + k] = Colours[in[x] & 15];
            for (int k = 1; k < Scale; ++k)
                std::memcpy(line + k * Framebuffer->pitch, line,
                            static_cast<size_t>(w) * Scale * 4);
        }
    }

    // Two cells change (new colours drawn in), and only their rectangle is shown.
    void StepAndShow(int i) {
        int x0 = 280, y0 = 160;
        for (int y = y0; y < y0 + 40; ++y) std::memset(Pixels + y * Width + x0, (i + y) & 15, 80);
        Convert(x0, y0, 80, 40);
        SDL_Rect r{x0 * Scale, y0 * Scale, 80 * Scale, 40 * Scale};
        SDL_UpdateWindowSurfaceRects(Window, &r, 1);
    }

    // Handles what is waiting; true when a key came.
    bool Events(int timeoutMs) {
        SDL_Event e;
        bool key = false;
        if (timeoutMs > 0 ? SDL_WaitEventTimeout(&e, timeoutMs) : SDL_PollEvent(&e)) {
            do key |= e.type == SDL_TEXTINPUT;
            while (SDL_PollEvent(&e));
        }
        return key;
    }
};
} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    std::string mode = argv[1];
    double n = argc > 2 ? std::atof(argv[2]) : 0;
    Peer p;
    if (!p.Open()) {
        std::fprintf(stderr, "lairs_window_peer: no window: %s\n", SDL_GetError());
        return 1;
    }
    for (int i = 0; i < 50; ++i) p.Events(2);
    const double frame = 1e6 / 101;

    if (mode == "present") {
        std::vector<double> us;
        for (int i = 0; i < n; ++i) {
            double t0 = bench::NowUs();
            p.StepAndShow(i);
            p.Events(0);
            us.push_back(bench::NowUs() - t0);
        }
        bench::Report("present_step", us);
    } else if (mode == "key") {
        bench::KeyPusher keys(100, static_cast<int>(n), p.Window, bench::KeyPusher::Spread);
        std::vector<double> us;
        double end = bench::NowUs() + (n * 0.12 + 1) * 1e6;
        int i = 0;
        while (bench::NowUs() < end && keys.Count < n)
            if (p.Events(10)) {
                p.StepAndShow(i++);
                us.push_back(bench::NowUs() - keys.Pushed);
            }
        bench::Report("key_to_screen", us);
    } else if (mode == "play" || mode == "timer") {
        bool timer = mode == "timer";
        double rate = argc > 3 ? std::atof(argv[3]) : 0;
        std::unique_ptr<bench::KeyPusher> keys;
        if (rate > 0)
            keys = std::make_unique<bench::KeyPusher>(static_cast<int>(1000 / rate), 1 << 30,
                                                      p.Window);
        std::vector<double> gaps;
        double start = bench::NowUs(), cpu0 = bench::CpuUs(), last = start, shown = start;
        int presents = 0, i = 0;
        for (long f = 1;; ++f) {
            // The frame's deadline, waited for in SDL's event wait like the game's.
            double deadline = start + f * frame;
            bool key = false;
            if (timer) {
                // bench::NowUs is the steady clock, CLOCK_MONOTONIC.
                auto ns = static_cast<long long>(deadline * 1000);
                timespec at{static_cast<time_t>(ns / 1000000000),
                            static_cast<long>(ns % 1000000000)};
                while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) != 0) {
                }
                key = p.Events(0);
            }
            for (double now = bench::NowUs(); now < deadline; now = bench::NowUs())
                key |= p.Events(std::clamp(static_cast<int>((deadline - now + 999) / 1000), 1, 10));
            double now = bench::NowUs();
            gaps.push_back(now - last);
            last = now;
            if (key || now - shown >= 1e6) {
                p.StepAndShow(i++);
                shown = now;
                ++presents;
            }
            if (now - start >= n * 1e6) break;
        }
        double wall = bench::NowUs() - start;
        std::printf("cpu_percent %.3f\npresents_per_second %.1f\n",
                    100 * (bench::CpuUs() - cpu0) / wall, presents * 1e6 / wall);
        bench::Report("frame_gap", gaps);
        bench::ReportGaps(gaps);
    } else if (mode == "wait") {
        double cpu0 = bench::CpuUs(), wall0 = bench::NowUs(), end = wall0 + n * 1e6;
        while (bench::NowUs() < end) p.Events(10);
        std::printf("cpu_percent %.3f\n", 100 * (bench::CpuUs() - cpu0) / (bench::NowUs() - wall0));
    } else if (mode == "idle") {
        SDL_Event e;
        while (SDL_WaitEvent(&e))
            if (e.type == SDL_QUIT) break;
    } else if (mode == "title") {
        double end = bench::NowUs() + 1e6;
        while (bench::NowUs() < end) p.Events(10);
    }
    std::fflush(stdout);
    SDL_Quit();
    return 0;
}
