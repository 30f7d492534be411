// The window's waits on the real clock: the timers of frames and delays, the sleep through
// quiet frames and delays, and the waits for an event. Where a frame and a delay end, and
// whether they may sleep, the pacer says (platform/time/pacer.h).
#include <SDL.h>
#include <time.h>
#ifdef __linux__
#include <poll.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

#include "platform/backends/window/sdl_window.h"
#include "platform/backends/window/sdl_x11.h"
#include "platform/keys/keyboard_feed.h"

// The real clock in nanoseconds: the steady clock, which is CLOCK_MONOTONIC on Linux.
int64_t SdlBackend::Window::RealNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Sleeps until the real clock reads at: one absolute timer, woken once.
void SdlBackend::Window::SleepUntilReal(int64_t at) {
#ifdef __linux__
    timespec t{static_cast<time_t>(at / 1'000'000'000), static_cast<long>(at % 1'000'000'000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) != 0) {
    }
#else
    std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::nanoseconds(at))));
#endif
}

// Waits until an event comes or the window's clock reads until (Pacer::Never: no limit); true
// when one came, or a controller has a key to type. It is kept for TakeEvents. On X11 the wait
// is one precise wait on the X connection; elsewhere SDL's wait, which counts whole
// milliseconds, the last part of the wait one precise timer.
bool SdlBackend::Window::WaitForEvent(int64_t until) {
    while (!HasStashed) {
        int64_t left = until == Pacer::Never ? Pacer::Never : Pacing.RealUntil(until);
        if (left == 0) return false;
        if (!Pads.empty()) {
            // A controller attached: its state is looked at every PadLookNs, with one timer, and
            // when the direction held is due to repeat.
            int64_t look = RealNs() + std::min(left, PadLookNs);
            if (int64_t due = Repeat.NextDueMs(); due >= 0 && Screen() == KeyScreen::Play)
                look = std::min(look, Pacing.RealAt(due * NsPerMs));
            SleepUntilReal(look);
            ReadTestPad();
            SDL_PumpEvents();
            HasStashed =
                SDL_PeepEvents(&Stashed, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1;
            if (!HasStashed && PadsDue()) return true;
            continue;
        }
        // None attached: a wait for a key looks for one once a second.
        if (left == Pacer::Never) ReadTestPad();
#ifdef __linux__
        // On X11, once SDL has taken what came before: one precise wait on the X connection,
        // which wakes for the window's events.
        if (int fd = X11EventFd(); fd >= 0) {
            SDL_PumpEvents();
            if (SDL_PeepEvents(&Stashed, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
                HasStashed = true;
                break;
            }
            int64_t wait = std::min(left, PadSearchNs);
            pollfd connection{fd, POLLIN, 0};
            timespec t{static_cast<time_t>(wait / 1'000'000'000),
                       static_cast<long>(wait % 1'000'000'000)};
            ppoll(&connection, 1, &t, nullptr);
            continue;
        }
#endif
        if (left < NsPerMs) {
            SleepUntilReal(Pacing.RealAt(until));
            return false;
        }
        int ms = left == Pacer::Never
                     ? static_cast<int>(PadSearchNs / NsPerMs)
                     : static_cast<int>(std::min<int64_t>(left / NsPerMs, 1 << 30));
        HasStashed = SDL_WaitEventTimeout(&Stashed, ms) == 1;
    }
    return true;
}

void SdlBackend::Window::WhilePaused() {
    while (Pacing.Paused()) {
        Show(false);
        WaitForEvent(Pacer::Never);
        TakeEvents();
    }
}

// Until the clock reaches deadline, waiting on the events meanwhile (the last part of the wait
// one precise timer); then the events that came are taken, and the picture is drawn again if
// the window lost it. Events that come during the wait are taken as they come: they enter at
// this end all the same, and a key ends a frame's wait at once when the pacer lets it. A frame
// already past its end takes the events only if they were taken a real millisecond ago or
// more (not a frame run back to back right after its wait): asking the system costs more than
// anything that can have come since. While the clock stands still (a watched tape paused) the
// wait is for events only. frameEnd: the wait ends a play frame.
void SdlBackend::Window::WaitUntil(int64_t deadline, bool frameEnd) {
    for (;;) {
        if (Pacing.Paused()) {
            Show(false);
            WaitForEvent(Pacer::Never);
            TakeEvents();
            continue;
        }
        if (frameEnd && KeyEndsWait()) return;
        int64_t at = Pacing.RealAt(deadline), now = RealNs();
        if (now < at) {
            bool ended = false;
            while (!ended && WaitForEvent(deadline)) {
                TakeEvents();
                if (Stale && ShowDue()) Show(frameEnd);
                ended = Pacing.Paused() || (frameEnd && KeyEndsWait());
            }
            if (Pacing.Paused()) continue;
            if (ended) return;
            int64_t woke = RealNs();
            TakeEvents();
            NoteLags(at, woke);
        } else if (now - EventsTaken >= NsPerMs) {
            TakeEvents();
        }
        if (Stale && ShowDue()) Show(frameEnd);
        if (!Pacing.Paused()) return;
    }
}

// The sleep through quiet frames (delays): until they are over or an event comes. True when
// it ended at or past the frame's (delay's) own end, the event (which came HearingLag before
// the wake) too: those whose ends it passed then end at once, and the event waits for the
// first end it did not pass. An event within the wait's own time is taken at once, as at any
// frame or delay end; a key ends the sleep (the next frame reads it, and a recording writes
// it when the call returns), and so does a picture to draw again.
bool SdlBackend::Window::SleepAhead(const Pacer::Wait& wait) {
    for (;;) {
        bool woken = WaitForEvent(wait.SleepUntil);
        if (Pacing.Now() >= wait.Deadline && Pacing.WokeAhead(woken ? HearingLag() : 0))
            return true;
        TakeEvents();
        if (Stale || Pacing.Paused() || !KeysWaiting().empty()) return false;
    }
}

// A frame's (delay's) end as the pacer gave it: one a sleep passed ends at once; any other
// shows the picture when due, then sleeps through the quiet ones after it or waits for its
// own end. frameEnd: it ends a play frame.
void SdlBackend::Window::Await(const Pacer::Wait& wait, bool frameEnd) {
    if (wait.SleptThrough) return;
    KeysBeforeWait = KeysCame;
    if (ShowDue()) Show(frameEnd);
    if (!(wait.SleepUntil > wait.Deadline && SleepAhead(wait))) WaitUntil(wait.Deadline, frameEnd);
}

// A timed frame (delay) end: its timer, due at the real clock's at, woke the window at woke,
// and the events have just been taken.
void SdlBackend::Window::NoteLags(int64_t at, int64_t woke) {
    // A wait the machine held up much longer says nothing of the usual lateness.
    auto note = [](int64_t& mean, int64_t late) {
        mean += (std::clamp<int64_t>(late, 0, 2 * NsPerMs) - mean) / 8;
    };
    note(TimerLag, woke - at);
    note(LookLag, EventsTaken - at);
}

// How long before the window heard of it an event that woke a sleep came: without the sleep,
// the frame end just before it would have looked at the events LookLag after its own time
// and found it there, had it come by then; and the event took about as long to wake the window
// as a timer takes. At most a millisecond.
int64_t SdlBackend::Window::HearingLag() const {
    return std::min(TimerLag + LookLag, NsPerMs);
}
