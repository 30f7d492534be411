// What the window benchmark and its bare peer share: the clock, the figures, the keys typed
// from a thread and the CPU time used.
#pragma once
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <dlfcn.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace bench {
inline double NowUs() {
    return std::chrono::duration<double, std::micro>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

inline double CpuUs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec * 1e6 + u.ru_utime.tv_usec + u.ru_stime.tv_sec * 1e6 +
           u.ru_stime.tv_usec;
}

// The first window SDL has open.
inline SDL_Window* FirstWindow() {
    for (Uint32 id = 1; id < 64; ++id)
        if (SDL_Window* window = SDL_GetWindowFromID(id)) return window;
    return nullptr;
}

inline double Quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(q * (v.size() - 1) + 0.5))];
}

// One line a figure, for the script: NAME min p50 p99 max count p90 (microseconds).
inline void Report(const char* name, const std::vector<double>& us) {
    std::printf("%s %.1f %.1f %.1f %.1f %zu %.1f\n", name, Quantile(us, 0), Quantile(us, 0.5),
                Quantile(us, 0.99), Quantile(us, 1), us.size(), Quantile(us, 0.9));
    std::fflush(stdout);
}

// The times between frames: their mean, and how many are shorter than 9.8 ms (a frame is
// 9.90 ms): frame_gap_mean US, frame_gaps_short N.
inline void ReportGaps(const std::vector<double>& us) {
    double sum = 0;
    int shorter = 0;
    for (double gap : us) {
        sum += gap;
        shorter += gap < 9800;
    }
    std::printf("frame_gap_mean %.1f\nframe_gaps_short %d\n", us.empty() ? 0 : sum / us.size(),
                shorter);
    std::fflush(stdout);
}

// Types keys into the window from a thread, as a keyboard does: "6" and "4" in turn, every
// period ms give or take a fifth, pressed and released through the X server's XTEST extension
// (libXtst, loaded when there) on a connection of its own, the window given the focus first;
// without XTEST, straight into SDL's queue. Pushed holds when the last one went in.
// Spread keys (for key to screen) come whole frames of 1/101 s apart instead, about period ms,
// each one a golden-ratio step further into its frame: every part of a frame gets its share of
// keys, so that a median of a hundred keys says the same from run to run.
class KeyPusher {
  public:
    enum Timing { Jittered, Spread };
    std::atomic<double> Pushed{0};
    std::atomic<int> Count{0};
    KeyPusher(int periodMs, int keys, SDL_Window* window = nullptr, Timing timing = Jittered)
        : periodMs(periodMs), keys(keys), timing(timing) {
        OpenXTest(window);
        thread = std::thread([this] { Run(); });
    }
    ~KeyPusher() {
        stop = true;
        thread.join();
        if (display) XCloseDisplay(display);
    }

  private:
    using FakeKey = int (*)(Display*, unsigned, Bool, unsigned long);
    void OpenXTest(SDL_Window* window) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
            return;
        void* xtst = dlopen("libXtst.so.6", RTLD_NOW);
        fakeKey = xtst ? reinterpret_cast<FakeKey>(dlsym(xtst, "XTestFakeKeyEvent")) : nullptr;
        if (!fakeKey || !(display = XOpenDisplay(nullptr))) return;
        XSetInputFocus(display, info.info.x11.window, RevertToParent, CurrentTime);
        codes[0] = XKeysymToKeycode(display, XK_6);
        codes[1] = XKeysymToKeycode(display, XK_4);
        XSync(display, False);
    }
    void Run() {
        std::mt19937 random(8);
        std::uniform_int_distribution<int> jitter(-periodMs * 200, periodMs * 200);
        const double frameNs = 1e9 / 101;
        const double frames = std::max(1.0, std::round(periodMs * 1e6 / frameNs));
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < keys && !stop; ++i) {
            if (timing == Spread) {
                double phase = std::fmod((i + 1) * 0.6180339887498949, 1.0);
                std::this_thread::sleep_until(
                    start + std::chrono::nanoseconds(static_cast<int64_t>(
                                (static_cast<double>(i + 1) * frames + phase) * frameNs)));
            } else {
                std::this_thread::sleep_for(
                    std::chrono::microseconds(periodMs * 1000 + jitter(random)));
            }
            if (display) {
                fakeKey(display, codes[i % 2], True, 0);
                fakeKey(display, codes[i % 2], False, 0);
                Pushed = NowUs();
                XFlush(display);
            } else {
                SDL_Event e{};
                e.type = SDL_TEXTINPUT;
                e.text.text[0] = i % 2 ? '4' : '6';
                Pushed = NowUs();
                SDL_PushEvent(&e);
            }
            ++Count;
        }
    }
    int periodMs, keys;
    Timing timing;
    Display* display = nullptr;
    FakeKey fakeKey = nullptr;
    unsigned codes[2] = {};
    std::atomic<bool> stop{false};
    std::thread thread;
};
} // namespace bench
