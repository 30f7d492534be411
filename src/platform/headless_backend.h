// The headless backend: the same surface, a virtual clock and keys typed from a tape. It never
// sleeps. The run stops by throwing HeadlessStop, which the runner catches.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.h"

enum class StepKind { Type, Frames, Wait, Ms, Dump, Screen };

struct TapeStep {
    StepKind Kind;
    std::string Text; // type: the keys (escapes resolved); dump, screen: the file
    int64_t N = 0;    // frames, ms
    int Line = 0;
};

struct Tape {
    std::vector<TapeStep> Steps;
};

// Reads a tape: one step a line. False with a message naming the line when it is malformed.
bool ParseTape(std::string_view text, Tape& tape, std::string& error);
// Splits a type text into keys: each character one key, except that a 0 and the character
// after it are one key (a key without a character).
std::vector<std::string> SplitKeys(std::string_view text);

// How a run ended: "tape", "exit", "blocked", "limit"; "output" when a file could not be
// written.
struct HeadlessStop {
    std::string End;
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

    bool Open() override { return ScreenAvailable; }
    void KeyboardEmpty(bool waiting) override;
    void Delay(int ms) override;
    void FrameDone() override;
    [[noreturn]] void End(int code) override;

    int64_t Frames() const { return frames; }
    int64_t ClockUnits() const { return units; }
    int64_t ClockMs() const { return units / UnitsPerMs; }

  private:
    enum class Event { Start, FrameEnd, DelayEnd, KeyWait };
    void Consult(Event event);
    void NextStep();
    [[noreturn]] void Stop(const char* end);

    const Tape& tape;
    int64_t maxFrames;
    Writer writeOutput;
    size_t current = 0;
    bool stepStarted = false;
    int64_t stepFrames = 0, stepUnits = 0;
    int64_t frames = 0, units = 0;
};
