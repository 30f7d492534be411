// A tape, then live play: the game first runs a tape at full speed, headless (the keys come
// from the tape at the moments a replay types them, nothing is shown and nothing waits on the
// real clock), and from the moment the tape runs out every call goes to the live backend, so
// that the game goes on exactly as the tape's replay went and then as the player plays. Keys
// the live backend heard meanwhile wait in it and enter at its first moments. Resuming a kept
// game plays its tape so; anything that starts a game part-way through a tape can.
// Watched, the tape is shown as it plays instead: the live backend shows and paces each of its
// moments (at the live clock's speed), as a watched tape is, and HandOver ends the tape at the
// moment the game is at, so that the player's own keys go on from that very frame. The page's
// play-test plays a solver's way so, and the page's resume of a kept game is the same backend.
#pragma once
#include <cstdint>
#include <functional>

#include "platform/backend.h"
#include "platform/backends/headless_backend.h"

class CatchUpBackend : public Backend {
  public:
    // live must not be called before the tape has run out, but to open the screen.
    CatchUpBackend(Backend& live, const Tape& tape);

    // The steps at the tape's head, before the program draws anything.
    void Start();
    // The tape has run out: the live backend has the game.
    bool CaughtUp() const { return tapeKeys.TapeDone(); }
    // Called once, at the moment the tape runs out: the live backend begins there, and has the
    // game's next call (keys it took in meanwhile enter then).
    std::function<void()> OnCaughtUp;
    // The tape ran out in a wait for a key that its frames step was still waiting for: it went
    // otherwise than when it was recorded.
    bool WentOtherwise() const { return wentOtherwise; }
    // The tape shown and paced by the live backend as it plays, which then must type no keys of
    // its own until the tape has run out.
    bool Watched = false;
    // The tape runs out now: the live backend has the game from its next call. Called between
    // the game's calls (the page, while the game sleeps in the live backend).
    void HandOver() { tapeKeys.HandOverNow(); }

    bool Open() override { return live.Open(); }
    void KeyboardEmpty(bool waiting) override;
    void Delay(int ms) override;
    void PaceFrame() override;
    void QuietFrames(int frames) override;
    void QuietDelays(int delays) override;
    [[noreturn]] void End(int code) override;

  private:
    // True once the tape is done, the first time telling OnCaughtUp.
    bool Done();

    Backend& live;
    HeadlessBackend tapeKeys;
    bool told = false, wentOtherwise = false;
};
