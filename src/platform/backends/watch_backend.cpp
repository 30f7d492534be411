#include "platform/backends/watch_backend.h"

#include <cstdlib>

#include "platform/keys/keyboard_feed.h"

// A tape's dump and screen steps write nothing: watching a tape leaves no files behind.
WatchBackend::WatchBackend(Backend& s, const Tape& tape, int64_t maxFrames, Stopped st)
    : screen(s), tapeKeys(tape, maxFrames, [](StepKind, const std::string&) { return true; }),
      stopped(std::move(st)) {
    tapeKeys.Program = "lairs";
    // The tape's end ends the program here, before the tape's backend would throw.
    tapeKeys.OnStop = [this](RunEnd end) { Stop(HeadlessStop{end, 0}); };
}

void WatchBackend::Stop(const HeadlessStop& stop) {
    tapeKeys.TellUnsaidWarnings();
    int code = stopped ? stopped(stop) : stop.ExitCode;
    screen.End(code);
    std::abort(); // a backend's End never comes back
}

void WatchBackend::Start() {
    tapeKeys.Start();
}

void WatchBackend::KeyboardEmpty(bool waiting) {
    // The screen first: it holds the game while the watcher pauses.
    screen.KeyboardEmpty(false);
    if (!waiting) return;
    tapeKeys.KeyboardEmpty(true);
    // A tape has keys for every wait or ends there; should it have none, the screen waits.
    if (KeysWaiting().empty()) screen.KeyboardEmpty(true);
}

void WatchBackend::Delay(int ms) {
    screen.Delay(ms);
    tapeKeys.Delay(ms);
}

void WatchBackend::PaceFrame() {
    screen.PaceFrame();
    tapeKeys.PaceFrame();
}

void WatchBackend::End(int code) {
    Stop(HeadlessStop{RunEnd::Exit, code});
}
