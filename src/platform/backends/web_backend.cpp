#include "platform/backends/web_backend.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backends/web_keys.h"
#include "platform/keys/keyboard_feed.h"
#include "platform/keys/pad_keys.h"
#include "platform/keys/walking_arrows.h"
#include "platform/screen/present.h"
#include "platform/screen/screen.h"
#include "platform/time/clock.h"
#include "platform/time/pacer.h"

// The page's side (web/game.js): Module.lairsPage.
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

namespace {
// The page's real clock in nanoseconds.
int64_t RealNs() {
    return static_cast<int64_t>(emscripten_get_now() * 1e6);
}

// Keys held during a sleep, at most (each key ends the sleep, so there are seldom two).
constexpr size_t MostHeld = 64;
// A sleep's length for the page's timer, in whole milliseconds rounded up; -1, a sleep of no
// end of its own, for one that lasts until a key or a new speed.
double SleepMs(int64_t ns) {
    return ns == Pacer::Never ? -1 : std::ceil(static_cast<double>(ns) / 1e6);
}
} // namespace

struct WebBackend::Page {
    // What the canvas shows, as palette indices; the RGBA pixels handed to the canvas.
    ScreenPixels Shown{};
    std::array<uint32_t, ScreenWidth * ScreenHeight> Rgba{};
    std::array<uint32_t, 16> Colours{};

    // The page's clock (real time times the speed; 0 stops it) and where frames and delays
    // end on it.
    Pacer Pacing{RealNs};
    uint64_t FramesDone = 0, KeyWaits = 0;
    bool KeyWaiting = false;
    // The end of the delay running, on the page's clock; none runs when InDelay is false.
    bool InDelay = false;
    int64_t DelayEnd = 0;

    // The screen the keys the page hands in come to.
    std::function<KeyScreen()>* ScreenOfKeys = nullptr;
    KeyScreen Screen() const {
        return ScreenOfKeys && *ScreenOfKeys ? (*ScreenOfKeys)() : KeyScreen::Title;
    }

    // Asleep through quiet frames: the keys the page hands over meanwhile are held, to enter
    // at the first frame end the sleep did not pass, as they would have without the sleep.
    bool Asleep = false;
    std::vector<std::string> Held;
    void TypeHeld() {
        for (const std::string& chars : Held) Type(chars);
        Held.clear();
    }
    // The game's keys typed so far, and their count when the wait for this frame end began: a
    // key typed during the wait ends it at once when the pacer lets it.
    int64_t KeysCame = 0, KeysBeforeWait = 0;
    void Type(const std::string& chars) {
        TypeKey(chars);
        ++KeysCame;
    }
    bool KeyEndsWait() const { return KeysCame != KeysBeforeWait && Pacing.KeyEndsFrameNow(); }
    size_t HeldChars() const {
        size_t n = 0;
        for (const std::string& chars : Held) n += chars.size();
        return n;
    }

    // A sleep through quiet frames woke past its frame's end: the browser has had its turn
    // for the frame ends it passed and the first one after them, which need not give it
    // another. So the frame that reads a key woken so is run and put on the canvas within the
    // key's own event, before the browser next draws.
    bool TurnGiven = false;

    void Show();
    void WaitUntil(int64_t deadline, bool frameEnd, bool turnGiven);
    bool SleepAhead(const Pacer::Wait& wait);
    void Await(const Pacer::Wait& wait, bool frameEnd);
};

namespace {
WebBackend::Page* current = nullptr;
// The page's "Arrow keys walk".
bool arrowsWalk = false;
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

// Until the clock reaches deadline: shows the screen and sleeps until then (a key or a new
// speed wakes it early), giving the browser its turn at least once unless turnGiven says it
// has had one since the last frame end shown. A frame end's wait ends at once for a key typed
// during it, when the pacer lets it. frameEnd: the wait ends a play frame.
void WebBackend::Page::WaitUntil(int64_t deadline, bool frameEnd, bool turnGiven) {
    for (bool slept = turnGiven;; slept = true) {
        Show();
        if (frameEnd && KeyEndsWait()) {
            if (!slept) PageSleep(0);
            return;
        }
        int64_t left = Pacing.RealUntil(deadline);
        if (left == 0) {
            if (!slept) PageSleep(0);
            return;
        }
        PageSleep(SleepMs(left));
    }
}

// The sleep through quiet frames (delays), until they are over (a new speed counts anew):
// true when it ended at or past the frame's (delay's) own end, and those whose ends it passed
// then end at once; false when a key came within the wait's own time, which enters now (the
// next frame reads it, and a recording writes it when the call returns).
bool WebBackend::Page::SleepAhead(const Pacer::Wait& wait) {
    Show();
    Asleep = true;
    for (;;) {
        PageSleep(SleepMs(Pacing.RealUntil(wait.SleepUntil)));
        if (Pacing.Now() >= wait.Deadline) {
            Asleep = false;
            Pacing.WokeAhead();
            return true;
        }
        if (!Held.empty()) {
            Asleep = false;
            TypeHeld();
            return false;
        }
    }
}

// A frame's (delay's) end as the pacer gave it: one a sleep passed ends at once, its keys still
// held; any other lets the held keys in, then sleeps through the quiet ones after it or waits
// for its own end.
void WebBackend::Page::Await(const Pacer::Wait& wait, bool frameEnd) {
    if (wait.SleptThrough) return;
    KeysBeforeWait = KeysCame;
    TypeHeld();
    bool turnGiven = TurnGiven;
    TurnGiven = false;
    if (wait.SleepUntil > wait.Deadline) {
        if (SleepAhead(wait)) {
            TurnGiven = true;
            return;
        }
        turnGiven = true;
    }
    WaitUntil(wait.Deadline, frameEnd, turnGiven);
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
    p.Pacing.SetClock(std::isfinite(speed) && speed >= 0 ? speed : 1, false);
    // The canvas starts black, as the surface does.
    p.Pacing.Returned(Pacer::Call::Other);
    p.ScreenOfKeys = &ScreenOfKeys;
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
    if (!p.KeyWaiting) ++p.KeyWaits;
    p.KeyWaiting = true;
    p.Show();
    // Until a key comes.
    PageSleep(-1);
    p.Pacing.Returned(Pacer::Call::Other);
}

void WebBackend::Delay(int ms) {
    if (!page) return;
    Page& p = *page;
    p.KeyWaiting = false;
    Pacer::Wait wait = p.Pacing.DelayWait(ms);
    p.InDelay = true;
    p.DelayEnd = wait.Deadline;
    p.Await(wait, false);
    p.InDelay = false;
    p.Pacing.Returned(Pacer::Call::Delay);
}

double WebBackend::DelayEndsIn() const {
    if (!page || !page->InDelay) return 0;
    return static_cast<double>(page->DelayEnd - page->Pacing.Now()) / 1e6;
}

void WebBackend::QuietDelays(int delays) {
    if (page) page->Pacing.QuietDelaysAhead(delays);
}

void WebBackend::QuietFrames(int frames) {
    if (page) page->Pacing.QuietAhead(frames);
}

void WebBackend::PaceFrame() {
    if (!page) return;
    Page& p = *page;
    ++p.FramesDone;
    p.KeyWaiting = false;
    // The page shows the frame as it ends, before any sleep, and holds nothing back for the
    // next frame's look: the frame that promises quiet frames may sleep through them at once.
    p.Await(p.Pacing.FrameWait(KeysWaiting().empty() && p.Held.empty(), true), true);
    p.Pacing.Returned(Pacer::Call::Frame);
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
    if (arrowsWalk && current) {
        KeyScreen screen = current->Screen();
        if (screen == KeyScreen::Intro || screen == KeyScreen::Play)
            press.Chars = WalkingArrows(press.Chars);
    }
    if (type) {
        if (current && current->Asleep && current->Held.size() < MostHeld)
            current->Held.emplace_back(press.Chars);
        else if (current)
            current->Type(press.Chars);
        else
            TypeKey(press.Chars);
    }
    return 2;
}

namespace {
PadLooks pad; // the page's game controllers
} // namespace

// A game controller as the page saw it now (the Gamepad API): its buttons held, a bit each in
// the order of pad_keys.h, and its left stick's axes (-32768 .. 32767). Types what the screen's
// table gives (pad_keys.h), as lairs_key types a key; the keys typed.
EMSCRIPTEN_KEEPALIVE int lairs_pad(unsigned buttons, int x, int y) {
    if (!current) return 0;
    std::vector<std::string> keys =
        pad.Look(current->Screen(), buttons, x, y, current->Pacing.Now() / 1'000'000);
    for (const std::string& chars : keys) {
        if (current->Asleep && current->Held.size() < MostHeld)
            current->Held.emplace_back(chars);
        else
            current->Type(chars);
    }
    return static_cast<int>(keys.size());
}

// How long until the direction the controller holds repeats, on the game's clock (ms, at least
// 1), so that the page looks then: -1 with none held.
EMSCRIPTEN_KEEPALIVE double lairs_pad_due_ms() {
    int64_t due = pad.NextDueMs();
    if (!current || due < 0) return -1;
    return static_cast<double>(std::max<int64_t>(due - current->Pacing.Now() / 1'000'000, 1));
}

// The page's "Arrow keys walk": on (1) or off (0), from the next key on.
EMSCRIPTEN_KEEPALIVE void lairs_arrows_walk(int on) {
    arrowsWalk = on != 0;
}

// For tests only: the clock's speed (1 real time, 1000 a thousand times faster, 0 stopped).
EMSCRIPTEN_KEEPALIVE void lairs_set_speed(double speed) {
    if (current && std::isfinite(speed) && speed >= 0) current->Pacing.SetClock(speed, false);
}

// For tests: the play frames ended so far, the waits for a key begun so far, and the
// characters waiting in the buffer (with those held to enter at a frame end a sleep passed).
EMSCRIPTEN_KEEPALIVE double lairs_frames() {
    return current ? static_cast<double>(current->FramesDone) : 0;
}
EMSCRIPTEN_KEEPALIVE double lairs_key_waits() {
    return current ? static_cast<double>(current->KeyWaits) : 0;
}
EMSCRIPTEN_KEEPALIVE int lairs_keys_waiting() {
    return static_cast<int>(KeysWaiting().size() + (current ? current->HeldChars() : 0));
}
}
