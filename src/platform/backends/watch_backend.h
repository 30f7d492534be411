// A backend that plays a tape on another backend's screen and clock: the screen backend shows
// what the game draws and paces it (real time, in the window); the keys come from the tape,
// stepped by the headless backend's rules at the same moments, so the game goes exactly as
// the headless replay of that tape goes. The screen backend must type no keys of its own.
#pragma once
#include <cstdint>
#include <functional>

#include "platform/backend.h"
#include "platform/backends/headless_backend.h"

class WatchBackend : public Backend {
  public:
    // stopped is called once when the run ends: the tape ran out or was blocked (Tape,
    // Blocked, Limit), or the game ended (Exit and its code). It returns the exit code
    // with which the screen backend then ends the program.
    using Stopped = std::function<int(const HeadlessStop& stop)>;
    WatchBackend(Backend& screen, const Tape& tape, int64_t maxFrames, Stopped stopped);

    // The steps at the tape's head, before the program draws anything.
    void Start();

    bool Open() override { return screen.Open(); }
    void KeyboardEmpty(bool waiting) override;
    void Delay(int ms) override;
    void PaceFrame() override;
    // Quiet frames and delays are not passed on: the tape's keys come at frame and delay ends a
    // sleep would pass.
    [[noreturn]] void End(int code) override;

    int64_t Frames() const { return tapeKeys.Frames(); }
    int64_t ClockMs() const { return tapeKeys.ClockMs(); }
    // The tape's step in hand, null once the tape is done.
    const TapeStep* CurrentStep() const { return tapeKeys.CurrentStep(); }

  private:
    [[noreturn]] void Stop(const HeadlessStop& stop);

    Backend& screen;
    HeadlessBackend tapeKeys;
    Stopped stopped;
};
