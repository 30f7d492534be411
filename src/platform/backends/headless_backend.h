// The headless backend: the same surface, a virtual clock and keys typed from a tape. It never
// sleeps. The run stops by throwing HeadlessStop, which the runner catches.
#pragma once
#include "platform/backend.h"
#include "platform/tape/tape.h"
#include <cstdint>
#include <functional>
#include <string>

struct HeadlessStop {
    RunEnd End;
    int ExitCode = 0;
};

// The virtual clock counts in 1/101 ms, so that both a frame (1000 units) and a millisecond
// (101 units) are exact.
constexpr int64_t UnitsPerMs = 101;
constexpr int64_t UnitsPerFrame = 1000;

class HeadlessBackend : public Backend {
  public:
    // writeOutput(kind, file) writes a dump or a screen now; false when it cannot.
    using Writer = std::function<bool(StepKind kind, const std::string& file)>;
    HeadlessBackend(const Tape& tape, int64_t maxFrames, Writer writeOutput);

    // The steps at the tape's head, at time 0 before the program draws anything.
    void Start();

    // Whether a screen can be had: a run without one shows the graphics error.
    bool ScreenAvailable = true;
    // The name its messages go under ("lairs-replay: tape line 3: ..."): the program's own.
    std::string Program = "lairs-replay";
    // The tape's warnings (keys dropped from a full buffer) said one by one; those after them
    // are counted, and told in one line when the run ends.
    static constexpr int64_t WarningsSaid = 10;
    // Tells the count of warnings not said, once; done by the backend itself when the run
    // ends.
    void TellUnsaidWarnings();
    // Called when the tape stops the run (tape, blocked, limit, output), before HeadlessStop
    // is thrown; one that ends the program itself needs no exceptions (the web page).
    std::function<void(RunEnd end)> OnStop;
    // Where exceptions are off (the WebAssembly builds), what stands for throwing HeadlessStop,
    // when the run stops or the game ends: it must end the program, never return.
    std::function<void(const HeadlessStop& stop)> Finish;

    // A tape that hands the game on (CatchUpBackend): when its steps run out, or the game waits
    // for a key that a frames step can never let come, the run does not stop; TapeDone says so,
    // and the backend consults the tape no more.
    bool HandsOver = false;
    bool TapeDone() const { return handedOver; }
    // A tape that hands the game on is done from this moment, whatever steps it has left.
    void HandOverNow() { handedOver = HandsOver; }

    bool Open() override { return ScreenAvailable; }
    void KeyboardEmpty(bool waiting) override;
    void Delay(int ms) override;
    void PaceFrame() override;
    [[noreturn]] void End(int code) override;

    int64_t Frames() const { return frames; }
    // The step in hand, null once the tape is done.
    const TapeStep* CurrentStep() const {
        return current < tape.Steps.size() ? &tape.Steps[current] : nullptr;
    }
    int64_t ClockUnits() const { return units; }
    int64_t ClockMs() const { return units / UnitsPerMs; }

  private:
    enum class Event { Start, FrameEnd, DelayEnd, KeyWait };
    void Consult(Event event);
    void NextStep();
    [[noreturn]] void Stop(RunEnd end);

    const Tape& tape;
    int64_t maxFrames;
    Writer writeOutput;
    size_t current = 0;
    bool stepStarted = false;
    int64_t stepFrames = 0, stepUnits = 0;
    int64_t frames = 0, units = 0;
    int64_t warnings = 0;
    bool handedOver = false;
};
