/*
 * Plays a tape's steps against a virtual clock. A frame or a delay first moves the clock, then
 * Consult acts on the steps that have come due; a wait for a key consults the tape with the clock
 * as it stands. These calls share the step in hand, the counts at which it began and the
 * handed-over flag. A run ends in Stop or End, which never return, unless the tape hands the game
 * on and later calls find Consult idle.
 */
#include "platform/backends/headless_backend.h"

#include <cstdio>
#include <cstdlib>

#include "platform/keys/keyboard_feed.h"

HeadlessBackend::HeadlessBackend(const Tape& t, int64_t maxF, Writer w)
    : tape(t), maxFrames(maxF), writeOutput(std::move(w)) {}

void HeadlessBackend::Start() {
    Consult(Event::Start);
}

void HeadlessBackend::KeyboardEmpty(bool waiting) {
    if (waiting) Consult(Event::KeyWait);
}

void HeadlessBackend::Delay(int ms) {
    // A delay of 0 or less adds no time, yet still counts as a moment at which the tape can act.
    if (ms > 0) units += static_cast<int64_t>(ms) * UnitsPerMs;
    Consult(Event::DelayEnd);
}

void HeadlessBackend::PaceFrame() {
    ++frames;
    units += UnitsPerFrame;
    Consult(Event::FrameEnd);
    // Checked after the tape, so a tape that runs out on the last frame allowed ends the run as
    // Tape, not Limit.
    if (frames >= maxFrames) Stop(RunEnd::Limit);
}

void HeadlessBackend::End(int code) {
    TellUnsaidWarnings();
#if defined(__cpp_exceptions)
    throw HeadlessStop{RunEnd::Exit, code};
#else
    if (Finish) Finish(HeadlessStop{RunEnd::Exit, code});
    std::abort();
#endif
}

void HeadlessBackend::Stop(RunEnd end) {
    TellUnsaidWarnings();
    if (OnStop) OnStop(end);
#if defined(__cpp_exceptions)
    throw HeadlessStop{end, 0};
#else
    if (Finish) Finish(HeadlessStop{end, 0});
    std::abort();
#endif
}

void HeadlessBackend::TellUnsaidWarnings() {
    if (warnings > WarningsSaid)
        std::fprintf(stderr, "%s: %lld more tape lines dropped keys from the full buffer\n",
                     Program.c_str(), static_cast<long long>(warnings - WarningsSaid));
    warnings = 0;
}

void HeadlessBackend::NextStep() {
    ++current;
    stepStarted = false;
}

void HeadlessBackend::Consult(Event event) {
    if (handedOver) return;
    for (;;) {
        if (current >= tape.Steps.size()) {
            if (HandsOver) {
                handedOver = true;
                return;
            }
            Stop(RunEnd::Tape);
        }
        const TapeStep& step = tape.Steps[current];
        if (!stepStarted) {
            // A step counts from the moment it is taken up: "frames 3" taken up at frame 10 is
            // over at frame 13.
            stepStarted = true;
            stepFrames = frames;
            stepUnits = units;
        }
        // Looked at anew for each step: keys a type step has just put in the buffer hold back a
        // wait after it until the game has read them.
        bool waitingEmpty = event == Event::KeyWait && KeysWaiting().empty();
        switch (step.Kind) {
        case StepKind::Type: {
            // One report for the step, however many keys find the buffer full.
            std::string_view text = step.Text;
            int64_t dropped = 0;
            std::string firstDropped;
            for (size_t i = 0, n; i < text.size(); i += n) {
                n = KeyLength(text, i);
                if (TypeKey(text.substr(i, n))) continue;
                if (dropped++ == 0) firstDropped = KeyName(std::string(text.substr(i, n)));
            }
            if (dropped > 0 && ++warnings > WarningsSaid) {
                // Counted, told at the end.
            } else if (dropped == 1) {
                std::fprintf(stderr, "%s: tape line %d: key %s dropped, the buffer is full\n",
                             Program.c_str(), step.Line, firstDropped.c_str());
            } else if (dropped > 1) {
                std::fprintf(stderr,
                             "%s: tape line %d: %lld keys dropped, the buffer is full (the "
                             "first: %s)\n",
                             Program.c_str(), step.Line, static_cast<long long>(dropped),
                             firstDropped.c_str());
            }
            NextStep();
            continue;
        }
        case StepKind::Dump:
        case StepKind::Screen:
            if (!writeOutput(step.Kind, step.Text)) Stop(RunEnd::Output);
            NextStep();
            continue;
        case StepKind::Frames:
            if (frames - stepFrames >= step.N) {
                NextStep();
                continue;
            }
            // No frame passes while the game waits for a key, so this step could never end. It
            // stays the step in hand, which CurrentStep still gives afterwards.
            if (waitingEmpty) {
                if (HandsOver) {
                    handedOver = true;
                    return;
                }
                Stop(RunEnd::Blocked);
            }
            return;
        case StepKind::Ms:
            if (units - stepUnits >= step.N * UnitsPerMs) {
                NextStep();
                continue;
            }
            if (waitingEmpty) {
                // Waiting passes no time, so the clock jumps to the step's end: "ms 200" begun at
                // 1000 units ends at 1000 + 200 * 101 = 21200.
                units = stepUnits + step.N * UnitsPerMs;
                NextStep();
                continue;
            }
            return;
        case StepKind::Wait:
            if (waitingEmpty) {
                NextStep();
                continue;
            }
            return;
        }
    }
}
