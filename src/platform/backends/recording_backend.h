// A backend around another that writes the game it plays as a tape: replayed by the headless
// backend, the tape types the same keys at the same moments, so every frame comes out the same.
//
// Keys can only enter the buffer where a tape step can act: at the head of the tape, at a
// frame's end, at a delay's end and while the game waits for a key. The recorder counts those
// moments as the game passes them and, when keys come, writes the steps that bring a replay to
// that very moment: "frames N" for a run of frames, "ms N" for a run of delays, "wait" for the
// wait for a key; then "type" with the keys, the ones the full buffer dropped among them (they
// drop the same way in the replay). Time spent waiting for a key is no game time: the virtual
// clock counts frames and delays only, as the replay's does.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.h"
#include "platform/backends/headless_backend.h"

// A recording's first comment: when (now, UTC), and the levels file the game reads
// (Chars/levels.txt of the working directory, or the file put in its place) by its name alone,
// never the folder it is in, with its size and CRC-32. where follows "lairs" (" on a web page").
std::string RecordingHeading(std::string_view where);

class RecordingBackend : public Backend {
  public:
    // write takes whole tape lines as the game goes, each moment's at once; null: nothing is
    // written and only the clock is kept.
    using Writer = std::function<void(std::string_view lines)>;
    RecordingBackend(Backend& inner, Writer write);
    ~RecordingBackend() override;
    RecordingBackend(const RecordingBackend&) = delete;
    RecordingBackend& operator=(const RecordingBackend&) = delete;

    // A comment line ("# " and the text) at this point of the tape.
    void Comment(std::string_view text);

    // A second tape, kept to resume the game from (lairs --resume): keep gets every line the
    // tape does and besides, once every units of the game's clock (frames and delays), the
    // steps passed since, so that a replay of it comes to within that much of the game
    // wherever the game is cut off. Frames or delays said quiet ahead then count no more than
    // that much (the intro's delays are 200 ms: one beyond the one to come), so that the
    // backend below passes them in time.
    void KeepAlongside(Writer keep, int64_t units);

    bool Open() override;
    void KeyboardEmpty(bool waiting) override;
    void Delay(int ms) override;
    void PaceFrame() override;
    // Passed on: the keys still come at the frame ends the backend below passes.
    void QuietFrames(int frames) override;
    void QuietDelays(int delays) override;
    // The game ends itself: the tape lets a replay run on to the same end.
    [[noreturn]] void End(int code) override;

    // The run stops here without the game's own end (the window was closed): the tape brings
    // a replay to this moment and ends.
    void StopHere();
    // The lines StopHere would write now, written nowhere: with what has been written, a tape
    // that brings a replay to this moment while the game goes on.
    std::string PendingSteps() const;

    int64_t Frames() const { return frames; }
    int64_t ClockMs() const { return units / UnitsPerMs; }

    // Called by End before the inner backend ends the program.
    std::function<void(int code)> OnEnd;

  private:
    // The steps since the last keys: runs of frames, of delay milliseconds, and a wait.
    struct PendingRun {
        StepKind Kind; // Frames, Ms or Wait
        int64_t N;
    };
    void Passed(StepKind kind, int64_t n);
    std::string RunSteps() const;
    // The runs of pending not yet given to keep.
    std::string RunStepsNotKept() const;
    // Writes the runs passed and then after (the keys, the last wait) to the tape, and the
    // same moment to the kept tape.
    void Emit(const std::string& after);
    void KeepUp();
    std::string KeySteps() const;
    void WriteKeys();

    Backend& inner;
    Writer write, keep;
    int64_t keepEvery = 0, keptUnits = 0;
    std::vector<PendingRun> pending, kept; // kept: pending as keep last had it
    std::vector<std::string> keys;         // typed at the moment last passed, not yet written
    int64_t frames = 0, units = 0;
    bool stopped = false;
};
