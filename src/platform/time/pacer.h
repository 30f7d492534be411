// The pacing of play and of delays for the backends on a real clock (the window, the page):
// where each frame and each delay ends on the game's clock, when a backend may sleep through
// frames that change nothing, and which frames then run at once. It reads time only from the
// clock it is given (real nanoseconds, never going back), so a test drives it with its own.
//
// The game's clock is the real one, Speed times as fast, standing still while paused. Frames
// end at anchor + n / 101 s: play that resumes after a delay or a key wait starts a new anchor
// where that call returned, and so does play that has fallen more than a quarter of a real
// second behind (the frames count on from now rather than racing to catch up). Delays in a
// row count from where the one before ended, so they add up to the clock's time, unless the
// one before ended that far behind.
//
// Sleeping through quiet frames: a frame that ran to its end may say how many frames after it
// change nothing on the screen unless a key comes (QuietAhead). The frame end after such a
// promise may then sleep until the end of the last quiet frame instead of its own, waking
// early for a key; the frames whose ends the sleep passed are then slept through: they end at
// once, in order, taking no events and showing nothing, and the first frame end the sleep did not
// pass takes the events as it always does. What wakes the sleep came a little before the backend
// hears of it, and a frame end that does not sleep looks at the events a little after its own
// time: the backend says how much earlier it came, and the frame ends before that are the ones
// passed. So a key typed during the sleep enters at the very frame end it would have entered at
// without it, and the first frame that changes the screen runs when it would have run. The
// first frame end after a promise never sleeps through: whatever it holds back to show at the
// next frame's look (the player's dot is put out before every move and lit again at the next
// look) is shown first. A backend that shows every frame whole as it ends, holding nothing
// back (the page), may sleep from the frame end that makes the promise: what it shows then is
// what every quiet frame after it ends on.
//
// A key shown at once: a key that comes while a frame end is waited for, before that end's own
// time, ends the wait then and there, so that the frame that reads it runs and is shown at
// once; the key enters the buffer at the very frame end it would have entered at by waiting,
// and the frame ends after it keep their own times. At most one frame end a frame period comes
// early: the frame end after an early one waits for its own time, so a second key in the same
// period enters there, as if typed a few milliseconds later. Frames are neither skipped nor
// added, and the schedule does not move.
//
// Delays likewise (the level's intro): before a delay the game may say how many delays of the
// same length follow it with nothing drawn between them, keys or not (QuietDelaysAhead). The
// delay may then sleep to the end of the last of them, waking for any event; the delays whose
// ends the sleep passed end at once, and the first one it did not pass takes the events.
#pragma once
#include <cstdint>
#include <functional>

class Pacer {
  public:
    // Real time in nanoseconds.
    using Clock = std::function<int64_t()>;
    static constexpr int64_t Never = INT64_MAX;
    // The most quiet frames a promise counts: about three hours.
    static constexpr int64_t MaxQuietFrames = int64_t{1} << 20;

    explicit Pacer(Clock realNs);

    // The game's clock in nanoseconds.
    int64_t Now() const;
    double Speed() const { return speed; }
    bool Paused() const { return paused; }
    // From now on the clock runs speed times as fast as the real one (0: it stands still), or
    // stands still while paused.
    void SetClock(double speed, bool paused);
    // The real time in nanoseconds until the game's clock reads t: 0 once it has, Never while
    // the clock stands still.
    int64_t RealUntil(int64_t t) const;
    // The real clock's reading when the game's clock will read t (or did): Never while it
    // stands still (now, for a t it has reached).
    int64_t RealAt(int64_t t) const;

    // Before a frame ends: that many frames after it change nothing on the screen unless a key
    // comes. Holds for the next FrameWait only; none said is 0.
    void QuietAhead(int64_t frames);

    struct Wait {
        // The frame's (or the delay's) own end on the game's clock.
        int64_t Deadline = 0;
        // Deadline, or later when the backend may sleep through the quiet frames: until then
        // or until a key (or anything else) comes, whichever is first.
        int64_t SleepUntil = 0;
        // A frame (a delay) whose end a sleep passed: it ends at once, takes no events, shows
        // nothing.
        bool SleptThrough = false;
    };
    // A frame's work is done: the wait for its end (its deadline, and how long it may sleep).
    // mayRest: the backend holds nothing back that must be shown before a sleep (no key
    // waiting, the frame's look shown, nothing redrawn whole). showsWhole: it shows the frame
    // as it ends before any sleep, so the frame that makes a promise may sleep at once.
    Wait FrameWait(bool mayRest, bool showsWhole = false);
    // A sleep through quiet frames (delays) ended now (a key came, something else did, or it
    // ran out), for something that came earlier real nanoseconds ago. When that lies at or
    // past the frame's (delay's) own end, the quiet ones whose ends lie before it are slept
    // through: true. Otherwise false, and nothing changes: what came did so within the frame's
    // (delay's) own time, and the frame ends as any other, taking the events.
    bool WokeAhead(int64_t earlier = 0);
    // The frame now running is one a sleep passed (its look shows nothing).
    bool RunningSleptThrough() const;
    // A key came, and has just entered the buffer, while a frame end (not one a sleep passed)
    // was waited for: true when that frame end is to come at once, before its own time (never
    // while the clock stands still).
    bool KeyEndsFrameNow() const;

    // Before a delay: that many delays, as long as it, follow it with nothing drawn.
    // Holds for the next DelayWait only.
    void QuietDelaysAhead(int64_t delays);
    // A delay of ms begins: its end on the game's clock, and how long it may sleep.
    Wait DelayWait(int ms);

    enum class Call { Other, Frame, Delay };
    // A blocking call returns now: a frame end, a delay, or anything else (a key wait).
    void Returned(Call call);

  private:
    int64_t Deadline(int64_t frame) const;
    // A quarter of a real second on the game's clock.
    int64_t CatchUpLimit() const;

    Clock real;
    double speed = 1;
    bool paused = false;
    int64_t clockBase = 0, realBase = 0;

    Call last = Call::Other, waiting = Call::Other;
    int64_t returned = 0, delayEnd = 0;
    // The last frame end came before its own time.
    bool endedEarly = false;
    // Frames are counted from 1 since the pacer began; frame anchorFrame + n ends at
    // anchorTime + n / 101 s.
    int64_t frames = 0, anchorFrame = 0, anchorTime = 0;
    // Said before the frame end to come; the last frame promised to change nothing.
    int64_t quietAhead = 0, quietUntil = 0;
    // After a sleep through quiet frames: it ended at wokeAt, and the frames up to quietUntil
    // that end by then are slept through.
    bool slept = false;
    int64_t wokeAt = 0;
    // The same for delays, counted from 1.
    int64_t delays = 0, quietDelaysAhead = 0, quietDelaysUntil = 0;
    bool sleptDelays = false;
};

// The watcher's speed after + (faster) or - (slower): doubled or halved, from 1/64 to 65536
// times real time. The page's watcher keeps the same rule; both are held to the one table of
// cases in tests/cases/watch_speeds.txt.
double NextWatchSpeed(double speed, bool faster);
