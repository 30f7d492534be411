#include "platform/backends/catch_up_backend.h"

#include <cstdlib>

#include "platform/keys/keyboard_feed.h"

// A tape's dump and screen steps write nothing, as when it is watched; its frames never end
// the run.
CatchUpBackend::CatchUpBackend(Backend& l, const Tape& tape)
    : live(l), tapeKeys(tape, INT64_MAX, [](StepKind, const std::string&) { return true; }) {
    tapeKeys.Program = "lairs";
    tapeKeys.HandsOver = true;
}

void CatchUpBackend::Start() {
    tapeKeys.Start();
    Done();
}

bool CatchUpBackend::Done() {
    if (!tapeKeys.TapeDone()) return false;
    if (!told) {
        told = true;
        tapeKeys.TellUnsaidWarnings();
        if (OnCaughtUp) OnCaughtUp();
    }
    return true;
}

// The call in which the tape runs out is the tape's moment: the live backend's first is the
// game's next (a wait for a key asks again at once, and the live backend waits then).
void CatchUpBackend::KeyboardEmpty(bool waiting) {
    if (Done()) return live.KeyboardEmpty(waiting);
    // Watched, the live backend holds the game as a watcher pauses; handed over meanwhile, the
    // tape types nothing more.
    if (Watched) live.KeyboardEmpty(false);
    if (Done() || !waiting) return;
    tapeKeys.KeyboardEmpty(true);
    // A frames step still waiting when the game waits for a key: the tape went otherwise.
    if (const TapeStep* step = tapeKeys.CurrentStep();
        tapeKeys.TapeDone() && step && step->Kind == StepKind::Frames)
        wentOtherwise = true;
    Done();
}

void CatchUpBackend::Delay(int ms) {
    if (Done()) return live.Delay(ms);
    if (Watched) live.Delay(ms);
    if (Done()) return;
    tapeKeys.Delay(ms);
    Done();
}

void CatchUpBackend::PaceFrame() {
    if (Done()) return live.PaceFrame();
    if (Watched) live.PaceFrame();
    if (Done()) return;
    tapeKeys.PaceFrame();
    Done();
}

void CatchUpBackend::QuietFrames(int frames) {
    if (CaughtUp()) live.QuietFrames(frames);
}

void CatchUpBackend::QuietDelays(int delays) {
    if (CaughtUp()) live.QuietDelays(delays);
}

void CatchUpBackend::End(int code) {
    tapeKeys.TellUnsaidWarnings();
    live.End(code);
    std::abort(); // a backend's End never comes back
}
