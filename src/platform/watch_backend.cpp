#include "platform/watch_backend.h"

#include <cstdlib>

#include "platform/keyboard_feed.h"

// A tape's dump and screen steps write nothing: watching a tape leaves no files behind.
WatchBackend::WatchBackend(Backend& s, const Tape& tape, int64_t maxFrames, Stopped st)
    : screen(s), tapeKeys(tape, maxFrames, [](StepKind, const std::string&) { return true; }),
      stopped(std::move(st)) {}

template <typename Step> void WatchBackend::Play(Step step) {
    try {
        step();
    } catch (const HeadlessStop& stop) {
        Stop(stop);
    }
}

void WatchBackend::Stop(const HeadlessStop& stop) {
    int code = stopped ? stopped(stop) : stop.ExitCode;
    screen.End(code);
    std::abort(); // a backend's End never comes back
}

void WatchBackend::Start() {
    Play([&] { tapeKeys.Start(); });
}

void WatchBackend::KeyboardEmpty(bool waiting) {
    // The screen first: it holds the game while the watcher pauses.
    screen.KeyboardEmpty(false);
    if (!waiting) return;
    Play([&] { tapeKeys.KeyboardEmpty(true); });
    // A tape has keys for every wait or ends there; should it have none, the screen waits.
    if (KeysWaiting().empty()) screen.KeyboardEmpty(true);
}

void WatchBackend::Delay(int ms) {
    screen.Delay(ms);
    Play([&] { tapeKeys.Delay(ms); });
}

void WatchBackend::FrameDone() {
    screen.FrameDone();
    Play([&] { tapeKeys.FrameDone(); });
}

void WatchBackend::End(int code) {
    Stop(HeadlessStop{RunEnd::Exit, code});
}
