// The headless backend: the same surface, a virtual clock and keys typed from a tape. It never
// sleeps. The run stops by throwing HeadlessStop, which the runner catches.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.h"

// type: the keys go into the buffer (those that find it full are dropped). frames N: N frames
// of play pass. ms N: N ms of the virtual clock pass, at once when the game waits for a key.
// wait: done when the game waits for a key with none in the buffer; play never waits for one,
// so a wait during play lasts until the frame limit. dump, screen: a file written now.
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

// The largest number a frames or ms step may hold: a billion frames are about 115 days of
// play, a billion ms about 11.5 days.
constexpr int64_t MaxTapeNumber = 1'000'000'000;

// Reads a tape: one step a line. False with a message naming the line when it is malformed
// (an unknown step word, a number that is not a whole number of at most MaxTapeNumber).
bool ParseTape(std::string_view text, Tape& tape, std::string& error);
// The length of the key that starts at text[pos]: each character is one key, except that a 0
// and the character after it are one key (a key without a character).
inline size_t KeyLength(std::string_view text, size_t pos) {
    return text[pos] == '\0' && pos + 1 < text.size() ? 2 : 1;
}
// Splits a type text into keys, as KeyLength does.
std::vector<std::string> SplitKeys(std::string_view text);

// How a run ended: the tape's last step done, the program's own end (with its exit code), a
// frames step the game can never finish, the frame limit reached, a dump or screen that could
// not be written.
enum class RunEnd { Tape, Exit, Blocked, Limit, Output };
// The name a dump gives it: "tape", "exit", "blocked", "limit", "output".
const char* RunEndName(RunEnd end);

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

    bool Open() override { return ScreenAvailable; }
    void KeyboardEmpty(bool waiting) override;
    void Delay(int ms) override;
    void FrameDone() override;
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
};
