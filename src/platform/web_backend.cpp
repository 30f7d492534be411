#include "platform/web_backend.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/clock.h"
#include "platform/keyboard_feed.h"
#include "platform/present.h"
#include "platform/screen.h"
#include "platform/web_keys.h"

// The page's side (web/page.js): Module.lairsPage.
EM_JS(int, PageOpen, (), { return Module.lairsPage.open() ? 1 : 0; });
EM_JS(void, PagePut, (const void* rgba, int x, int y, int width, int height),
      { Module.lairsPage.put(rgba, x, y, width, height); });
EM_JS(void, PageEnded, (int code), { Module.lairsPage.ended(code); });
EM_JS(double, PageSpeed, (), { return Module.lairsPage.speed; });
// Sleeps ms on the real clock, or until a key or a new clock speed wakes it; 0 only gives the
// browser its turn, and less than 0 sleeps until woken. (An asynchronous import: web.cmake names it
// to ASYNCIFY_IMPORTS.)
EM_JS(void, PageSleep, (double ms),
      { Asyncify.handleSleep(function(wakeUp) { Module.lairsPage.sleep(ms, wakeUp); }); });

struct WebBackend::Page {
    // What the canvas shows, as palette indices; the RGBA pixels handed to the canvas.
    ScreenPixels Shown{};
    std::array<uint32_t, ScreenWidth * ScreenHeight> Rgba{};
    std::array<uint32_t, 16> Colours{};

    // The page's clock: real milliseconds times Speed, counted from where the speed was last
    // set. Speed 1 is real time; 0 stops the clock.
    double Speed = 1, ClockBase = 0, RealBase = 0;
    double Now() const { return ClockBase + (emscripten_get_now() - RealBase) * Speed; }
    void SetSpeed(double speed) {
        ClockBase = Now();
        RealBase = emscripten_get_now();
        Speed = speed;
    }

    // Pacing. Each blocking call says what it was and when it returned.
    enum class Call { Other, Frame, Delay, KeyWait };
    Call Last = Call::Other;
    double Returned = 0, FrameAnchor = 0, DelayEnd = 0;
    uint64_t FrameNumber = 0, FramesDone = 0, KeyWaits = 0;

    void Show();
    void WaitUntil(double deadline);
    void Ended(Call call) {
        Last = call;
        Returned = Now();
    }
};

namespace {
WebBackend::Page* current = nullptr;
} // namespace

// Puts on the canvas what the game has drawn: the boxes touched since the last look are
// compared with what the canvas shows, and only the pixels that differ go to it.
void WebBackend::Page::Show() {
    Surface& s = ScreenSurface();
    for (const PixelBox& box : SurfaceTakeChanged(s)) {
        int differing = 0;
        PixelBox d = DifferingBox(Shown, s.Pixels, box, differing);
        if (!differing) continue;
        ConvertBox(s.Pixels, d, Colours, reinterpret_cast<uint8_t*>(Rgba.data()), ScreenWidth * 4,
                   1);
        CopyBox(Shown, s.Pixels, d);
        PagePut(Rgba.data(), d.Left, d.Top, d.Width(), d.Height());
    }
}

// Until the clock reaches deadline: shows the screen and sleeps, at most 100 ms at a time
// and no longer than the deadline is away, giving the browser its turn at least once.
void WebBackend::Page::WaitUntil(double deadline) {
    for (bool slept = false;; slept = true) {
        Show();
        double now = Now();
        if (now >= deadline) {
            if (!slept) PageSleep(0);
            return;
        }
        double real = Speed > 0 ? (deadline - now) / Speed : 100;
        PageSleep(std::clamp(std::ceil(real), 1.0, 100.0));
    }
}

WebBackend::WebBackend() = default;
WebBackend::~WebBackend() {
    if (current == page.get()) current = nullptr;
}

bool WebBackend::Open() {
    if (page) return true;
    if (!PageOpen()) return false;
    page = std::make_unique<Page>();
    Page& p = *page;
    // RGBA bytes in memory order: red first.
    for (size_t i = 0; i < Palette.size(); ++i) {
        uint32_t c = Palette[i];
        p.Colours[i] = 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
    }
    double speed = PageSpeed();
    p.RealBase = emscripten_get_now();
    p.Speed = std::isfinite(speed) && speed >= 0 ? speed : 1;
    // The canvas starts black, as the surface does.
    p.Ended(Page::Call::Other);
    current = &p;
    return true;
}

void WebBackend::KeyboardEmpty(bool waiting) {
    if (!waiting) return;
    // A wait before the screen is open sleeps all the same: the browser keeps its turn.
    if (!page) {
        PageSleep(100);
        return;
    }
    Page& p = *page;
    if (p.Last != Page::Call::KeyWait) ++p.KeyWaits;
    p.Show();
    PageSleep(100);
    p.Ended(Page::Call::KeyWait);
}

void WebBackend::Delay(int ms) {
    if (!page) return;
    Page& p = *page;
    double now = p.Now(), start = now;
    // The delay before this one ended at DelayEnd; the drawing since then is part of this one.
    if (p.Last == Page::Call::Delay && now - p.DelayEnd <= 250) start = p.DelayEnd;
    double deadline = start + std::max(ms, 0);
    p.WaitUntil(deadline);
    p.DelayEnd = deadline;
    p.Ended(Page::Call::Delay);
}

void WebBackend::FrameDone() {
    if (!page) return;
    Page& p = *page;
    ++p.FramesDone;
    // Play resumed: its first frame began when the delay or key wait before it returned.
    if (p.Last != Page::Call::Frame) {
        p.FrameAnchor = p.Returned;
        p.FrameNumber = 0;
    }
    ++p.FrameNumber;
    double deadline = p.FrameAnchor + p.FrameNumber * 1000.0 / FramesPerSecond;
    double now = p.Now();
    if (now - deadline > 250) {
        // Too far behind to catch up: the frames count on from now.
        p.FrameAnchor = deadline = now;
        p.FrameNumber = 0;
    }
    p.WaitUntil(deadline);
    p.Ended(Page::Call::Frame);
}

void WebBackend::WaitForever() {
    if (page) page->Show();
    // A sleep of no end: keys and new speeds wake it, and it sleeps again.
    for (;;) PageSleep(-1);
}

void WebBackend::End(int code) {
    if (page) page->Show();
    PageEnded(code);
    current = nullptr;
    emscripten_force_exit(code);
    std::abort();
}

// The page calls these. Keys come while the game sleeps, between its own steps.
extern "C" {
// Where the page writes a key event's key and code names, each ended by a 0.
EMSCRIPTEN_KEEPALIVE char* lairs_key_names() {
    static char names[128];
    return names;
}

// The key named in lairs_key_names: 1 when it is the fullscreen key, 2 when it is a key the
// game reads (typed into the buffer when type is not 0, whether or not the buffer has room),
// 0 for neither: a key of the browser's.
EMSCRIPTEN_KEEPALIVE int lairs_key(unsigned modifiers, int type) {
    const char* names = lairs_key_names();
    std::string_view key(names);
    std::string_view code(names + key.size() + 1);
    WebKeyPress press = TranslateWebKey(key, code, modifiers);
    if (press.Fullscreen) return 1;
    if (press.Chars.empty()) return 0;
    if (type) TypeKey(press.Chars);
    return 2;
}

// For tests only: the clock's speed (1 real time, 1000 a thousand times faster, 0 stopped).
EMSCRIPTEN_KEEPALIVE void lairs_set_speed(double speed) {
    if (current && std::isfinite(speed) && speed >= 0) current->SetSpeed(speed);
}

// For tests: the play frames ended so far, the waits for a key begun so far, and the
// characters waiting in the buffer.
EMSCRIPTEN_KEEPALIVE double lairs_frames() {
    return current ? static_cast<double>(current->FramesDone) : 0;
}
EMSCRIPTEN_KEEPALIVE double lairs_key_waits() {
    return current ? static_cast<double>(current->KeyWaits) : 0;
}
EMSCRIPTEN_KEEPALIVE int lairs_keys_waiting() {
    return static_cast<int>(KeysWaiting().size());
}
}
