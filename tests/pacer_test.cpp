// The pacer on a clock of the test's own: frame ends, delays, falling behind, speed, and the
// sleep through quiet frames with the frames it passes and a key that ends it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "platform/time/pacer.h"
#include "support.h"

namespace {
constexpr int64_t Ms = 1'000'000, Second = 1'000'000'000;
// The end of frame n of play that began at t0.
int64_t FrameDeadline(int64_t t0, int64_t n) {
    return t0 + n * Second / 101;
}

struct PacerTest : ::testing::Test {
    int64_t t = 1000 * Second;
    Pacer pacer{[this] { return t; }};
    // Play begins now, after a key wait.
    int64_t BeginPlay() {
        pacer.Returned(Pacer::Call::Other);
        return t;
    }
    // A frame end waited for as a backend waits: until its deadline, or at once when past it.
    Pacer::Wait AwaitFrame(int64_t quiet = 0, bool mayRest = true) {
        pacer.QuietAhead(quiet);
        Pacer::Wait w = pacer.FrameWait(mayRest);
        if (!w.SleptThrough) t += pacer.RealUntil(w.Deadline);
        pacer.Returned(Pacer::Call::Frame);
        return w;
    }
};

TEST_F(PacerTest, FramesEndOnTheirOwnDeadlinesWhateverTheirWorkCost) {
    int64_t t0 = BeginPlay();
    for (int n = 1; n <= 303; ++n) {
        t += (n % 7) * Ms / 3; // the frame's own work, up to 2 ms
        Pacer::Wait w = AwaitFrame();
        ASSERT_EQ(w.Deadline, FrameDeadline(t0, n)) << "frame " << n;
        EXPECT_EQ(w.SleepUntil, w.Deadline);
        EXPECT_FALSE(w.SleptThrough);
    }
    // Three seconds to the nanosecond: no drift, no whole-millisecond steps.
    EXPECT_EQ(t, t0 + 3 * Second);
}

TEST_F(PacerTest, ALateFrameIsCaughtUpButAQuarterSecondBehindCountsOnFromNow) {
    int64_t t0 = BeginPlay();
    AwaitFrame();
    t += 200 * Ms; // a slow frame: 20 frames behind, caught up back to back
    Pacer::Wait w = AwaitFrame();
    EXPECT_EQ(w.Deadline, FrameDeadline(t0, 2));
    EXPECT_EQ(AwaitFrame().Deadline, FrameDeadline(t0, 3));
    t += 300 * Ms; // too far behind
    int64_t late = t;
    w = AwaitFrame();
    EXPECT_EQ(w.Deadline, late);
    EXPECT_EQ(AwaitFrame().Deadline, FrameDeadline(late, 1));
}

TEST_F(PacerTest, PlayAfterADelayOrAKeyWaitStartsWhereThatCallReturned) {
    BeginPlay();
    AwaitFrame();
    AwaitFrame();
    t += 5 * Second;
    pacer.Returned(Pacer::Call::Delay);
    int64_t t0 = t;
    t += 3 * Ms; // the frame's work
    EXPECT_EQ(AwaitFrame().Deadline, FrameDeadline(t0, 1));
}

TEST_F(PacerTest, DelaysInARowAddUpUnlessTheOneBeforeEndedFarBehind) {
    int64_t start = t;
    int64_t end = pacer.DelayWait(200).Deadline;
    EXPECT_EQ(end, start + 200 * Ms);
    t = end + 3 * Ms; // woke late, then drew
    pacer.Returned(Pacer::Call::Delay);
    EXPECT_EQ(pacer.DelayWait(200).Deadline, start + 400 * Ms);
    t = start + 400 * Ms + Second;
    pacer.Returned(Pacer::Call::Delay);
    EXPECT_EQ(pacer.DelayWait(200).Deadline, t + 200 * Ms);
    // After anything else a delay counts from now.
    pacer.Returned(Pacer::Call::Frame);
    EXPECT_EQ(pacer.DelayWait(0).Deadline, t);
}

TEST_F(PacerTest, TheClockRunsAtItsSpeedAndTheQuarterSecondIsARealOne) {
    int64_t start = pacer.Now();
    pacer.SetClock(10, false);
    t += Second;
    EXPECT_EQ(pacer.Now(), start + 10 * Second);
    EXPECT_EQ(pacer.RealUntil(pacer.Now() + Second), 100 * Ms);
    EXPECT_EQ(pacer.RealAt(pacer.Now() + Second), t + 100 * Ms);
    // A time the clock has passed is when it did.
    EXPECT_EQ(pacer.RealAt(pacer.Now() - Second), t - 100 * Ms);
    // At ten times the speed, 2 s of the game's clock behind is less than a real quarter
    // second: still caught up.
    int64_t t0 = pacer.Now();
    pacer.Returned(Pacer::Call::Other);
    AwaitFrame();
    t += 200 * Ms;
    EXPECT_EQ(AwaitFrame().Deadline, FrameDeadline(t0, 2));
    t += 300 * Ms; // 3 s of its clock
    EXPECT_EQ(AwaitFrame().Deadline, pacer.Now());

    pacer.SetClock(10, true);
    int64_t held = pacer.Now();
    t += Second;
    EXPECT_EQ(pacer.Now(), held);
    EXPECT_EQ(pacer.RealUntil(held + 1), Pacer::Never);
    EXPECT_EQ(pacer.RealAt(held + 1), Pacer::Never);
    EXPECT_EQ(pacer.RealUntil(held), 0);
    pacer.SetClock(0, false);
    EXPECT_EQ(pacer.RealUntil(held + 1), Pacer::Never);
    pacer.SetClock(0.5, false);
    t += Second;
    EXPECT_EQ(pacer.Now(), held + Second / 2);
}

// Standing still: the countdown's next second is 100 frames away.
TEST_F(PacerTest, QuietFramesAreSleptThroughFromTheFrameEndAfterThePromise) {
    int64_t t0 = BeginPlay();
    // Frame 1 promises frames 2..100; its own end shows what it held back first.
    Pacer::Wait w = AwaitFrame(99);
    EXPECT_EQ(w.SleepUntil, w.Deadline);
    pacer.QuietAhead(98);
    w = pacer.FrameWait(true);
    EXPECT_EQ(w.Deadline, FrameDeadline(t0, 2));
    EXPECT_EQ(w.SleepUntil, FrameDeadline(t0, 100));
    t = w.SleepUntil; // no key came
    pacer.WokeAhead();
    pacer.Returned(Pacer::Call::Frame);
    for (int n = 3; n <= 100; ++n) {
        ASSERT_TRUE(pacer.RunningSleptThrough()) << "frame " << n;
        pacer.QuietAhead(100 - n);
        w = pacer.FrameWait(true);
        ASSERT_TRUE(w.SleptThrough) << "frame " << n;
        ASSERT_EQ(w.Deadline, FrameDeadline(t0, n));
        pacer.Returned(Pacer::Call::Frame);
    }
    // Frame 101 draws the new second when it always did, and ends on its own deadline.
    EXPECT_FALSE(pacer.RunningSleptThrough());
    t += Ms / 2; // the slept-through frames' work
    w = AwaitFrame(100);
    EXPECT_FALSE(w.SleptThrough);
    EXPECT_EQ(w.Deadline, FrameDeadline(t0, 101));
    EXPECT_EQ(w.SleepUntil, w.Deadline);
    // The frames count on from the same anchor: the sleep made nobody fall behind.
    w = AwaitFrame(99);
    EXPECT_EQ(w.Deadline, FrameDeadline(t0, 102));
    EXPECT_EQ(w.SleepUntil, FrameDeadline(t0, 201));
}

// A backend that shows each frame whole as it ends (the page) sleeps from the frame end that
// makes the promise: one wake-up a second standing still, the same frames slept through.
TEST_F(PacerTest, ABackendShowingWholeFramesSleepsFromThePromiseItself) {
    int64_t t0 = BeginPlay();
    for (int second = 0; second < 3; ++second) {
        int64_t first = 1 + 101 * second;
        // The frame that draws the second promises the 100 after it, and sleeps through them.
        pacer.QuietAhead(100);
        Pacer::Wait w = pacer.FrameWait(true, true);
        EXPECT_FALSE(w.SleptThrough);
        EXPECT_EQ(w.Deadline, FrameDeadline(t0, first));
        ASSERT_EQ(w.SleepUntil, FrameDeadline(t0, first + 100)) << "second " << second;
        t = w.SleepUntil;
        pacer.WokeAhead();
        pacer.Returned(Pacer::Call::Frame);
        for (int64_t n = first + 1; n <= first + 100; ++n) {
            ASSERT_TRUE(pacer.RunningSleptThrough()) << "frame " << n;
            pacer.QuietAhead(first + 100 - n);
            w = pacer.FrameWait(true, true);
            ASSERT_TRUE(w.SleptThrough) << "frame " << n;
            ASSERT_EQ(w.Deadline, FrameDeadline(t0, n));
            pacer.Returned(Pacer::Call::Frame);
        }
        EXPECT_FALSE(pacer.RunningSleptThrough());
    }
    // A key waits: no sleep.
    pacer.QuietAhead(100);
    Pacer::Wait w = pacer.FrameWait(false, true);
    EXPECT_EQ(w.Deadline, FrameDeadline(t0, 304));
    EXPECT_EQ(w.SleepUntil, w.Deadline);
    pacer.Returned(Pacer::Call::Frame);
    // After a delay too the first frame end may sleep.
    pacer.Returned(Pacer::Call::Delay);
    t0 = t;
    pacer.QuietAhead(10);
    w = pacer.FrameWait(true, true);
    EXPECT_EQ(w.SleepUntil, FrameDeadline(t0, 11));
    // A key 3 ms into the frame after the promise: no frame end was passed, and that frame
    // takes the key at its own end, as it would have without the sleep.
    t = FrameDeadline(t0, 1) + 3 * Ms;
    pacer.WokeAhead();
    pacer.Returned(Pacer::Call::Frame);
    EXPECT_FALSE(pacer.RunningSleptThrough());
    pacer.QuietAhead(9);
    w = pacer.FrameWait(false, true);
    EXPECT_FALSE(w.SleptThrough);
    EXPECT_EQ(w.Deadline, FrameDeadline(t0, 2));
    EXPECT_EQ(w.SleepUntil, w.Deadline);
}

TEST_F(PacerTest, AKeyDuringTheSleepEntersAtTheFrameEndWhoseTimeItCameIn) {
    int64_t t0 = BeginPlay();
    AwaitFrame(499);
    pacer.QuietAhead(498);
    Pacer::Wait w = pacer.FrameWait(true);
    EXPECT_EQ(w.SleepUntil, FrameDeadline(t0, 500));
    // The key comes 3 ms into frame 41: frames 3..40 have ended by then, frame 41 not.
    t = FrameDeadline(t0, 40) + 3 * Ms;
    pacer.WokeAhead();
    pacer.Returned(Pacer::Call::Frame);
    int n = 3;
    for (;; ++n) {
        pacer.QuietAhead(500 - n);
        w = pacer.FrameWait(true);
        if (!w.SleptThrough) break;
        pacer.Returned(Pacer::Call::Frame);
    }
    EXPECT_EQ(n, 41);
    EXPECT_EQ(w.Deadline, FrameDeadline(t0, 41));
    EXPECT_GT(w.Deadline, t);
}

// A key the backend heard of a little after it came: the frame ends before it came are the
// ones passed, at the clock's speed; one that came within the sleeping frame's own time passes
// none, and the frame ends as any other.
TEST_F(PacerTest, AKeyHeardLateEntersAtTheFrameEndBeforeItCame) {
    const int64_t us = Ms / 1000;
    struct Case {
        double speed;
        int64_t heard, earlier; // heard so long after frame 40's end, come so much before
        int firstOnTime;        // 0: the sleep passed no frame end
    } cases[] = {
        {1, 300 * us, 0, 41},
        {1, 300 * us, 500 * us, 40},
        {1, 300 * us, 300 * us, 41},
        {1, 3 * Ms, 500 * us, 41},
        {2, 300 * us, 200 * us, 40},
        {2, 500 * us, 200 * us, 41},
        {1, -Second * 38 / 101, 100 * us, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "heard " << c.heard << " earlier " << c.earlier);
        pacer.SetClock(c.speed, false);
        BeginPlay();
        int64_t t0 = pacer.Now();
        AwaitFrame(499);
        pacer.QuietAhead(498);
        Pacer::Wait w = pacer.FrameWait(true);
        ASSERT_EQ(w.Deadline, FrameDeadline(t0, 2));
        t = pacer.RealAt(FrameDeadline(t0, 40) + c.heard);
        if (!c.firstOnTime) {
            EXPECT_FALSE(pacer.WokeAhead(c.earlier));
            pacer.Returned(Pacer::Call::Frame);
            EXPECT_FALSE(pacer.RunningSleptThrough());
            EXPECT_FALSE(pacer.FrameWait(true).SleptThrough);
            pacer.Returned(Pacer::Call::Other);
            continue;
        }
        EXPECT_TRUE(pacer.WokeAhead(c.earlier));
        pacer.Returned(Pacer::Call::Frame);
        int n = 3;
        for (; n < 500; ++n) {
            pacer.QuietAhead(500 - n);
            w = pacer.FrameWait(true);
            pacer.Returned(Pacer::Call::Frame);
            if (!w.SleptThrough) break;
        }
        EXPECT_EQ(n, c.firstOnTime);
        pacer.Returned(Pacer::Call::Other);
    }
}

TEST_F(PacerTest, NoSleepWithoutAPromiseForThisFrameOrWhenTheBackendHoldsSomething) {
    BeginPlay();
    // No promise made by the frame before.
    Pacer::Wait w = AwaitFrame(50);
    EXPECT_EQ(w.SleepUntil, w.Deadline);
    // Promised, but a key waits (or the look was not shown).
    w = AwaitFrame(49, false);
    EXPECT_EQ(w.SleepUntil, w.Deadline);
    // Promised, and nothing is promised after it.
    w = AwaitFrame(0);
    EXPECT_EQ(w.SleepUntil, w.Deadline);
    w = AwaitFrame(10);
    EXPECT_EQ(w.SleepUntil, w.Deadline);
    // A promise does not outlive play: after a delay the first frame end never sleeps.
    pacer.Returned(Pacer::Call::Delay);
    w = AwaitFrame(10);
    EXPECT_EQ(w.SleepUntil, w.Deadline);
    w = AwaitFrame(9);
    EXPECT_GT(w.SleepUntil, w.Deadline);
}

TEST_F(PacerTest, ASleepThatEndsFarTooLatePassesOnlyThePromisedFrames) {
    int64_t t0 = BeginPlay();
    AwaitFrame(10);
    pacer.QuietAhead(9);
    Pacer::Wait w = pacer.FrameWait(true);
    EXPECT_EQ(w.SleepUntil, FrameDeadline(t0, 11));
    t += 3600 * Second; // the machine slept
    pacer.WokeAhead();
    pacer.Returned(Pacer::Call::Frame);
    for (int n = 3; n <= 11; ++n) {
        pacer.QuietAhead(11 - n);
        ASSERT_TRUE(pacer.FrameWait(true).SleptThrough) << "frame " << n;
        pacer.Returned(Pacer::Call::Frame);
    }
    // Frame 12 changes the screen: far behind, it counts on from now.
    int64_t now = t;
    w = AwaitFrame(0);
    EXPECT_FALSE(w.SleptThrough);
    EXPECT_EQ(w.Deadline, now);
    EXPECT_EQ(AwaitFrame().Deadline, FrameDeadline(now, 1));
}

TEST_F(PacerTest, ASpeedChangeDuringTheSleepShortensItsRealTime) {
    BeginPlay();
    AwaitFrame(200);
    pacer.QuietAhead(199);
    Pacer::Wait w = pacer.FrameWait(true);
    int64_t left = pacer.RealUntil(w.SleepUntil);
    EXPECT_NEAR(static_cast<double>(left), 200.0 * Second / 101, Ms);
    pacer.SetClock(1000, false);
    EXPECT_NEAR(static_cast<double>(pacer.RealUntil(w.SleepUntil)), left / 1000.0, 1000);
}
} // namespace

namespace {
// A level's intro: 1000 delays of 200 ms with nothing drawn between them.
TEST_F(PacerTest, QuietDelaysAreSleptThroughAndAKeyEntersAtTheDelayEndItCameIn) {
    int64_t start = t;
    pacer.QuietDelaysAhead(999);
    Pacer::Wait w = pacer.DelayWait(200);
    EXPECT_EQ(w.Deadline, start + 200 * Ms);
    EXPECT_EQ(w.SleepUntil, start + 200 * Second);
    // A key 50.1 s in: the delays that ended by then end at once, the 251st takes the key.
    t = start + 50 * Second + 100 * Ms;
    pacer.WokeAhead();
    pacer.Returned(Pacer::Call::Delay);
    int n = 2;
    for (;; ++n) {
        pacer.QuietDelaysAhead(1000 - n);
        w = pacer.DelayWait(200);
        if (!w.SleptThrough) break;
        ASSERT_EQ(w.Deadline, start + n * 200 * Ms);
        pacer.Returned(Pacer::Call::Delay);
    }
    EXPECT_EQ(n, 251);
    EXPECT_EQ(w.Deadline, start + 251 * 200 * Ms);
    EXPECT_EQ(w.SleepUntil, start + 200 * Second);
    // It sleeps on to the intro's end: the last delay ends 200 s after the first began.
    t = w.SleepUntil;
    pacer.WokeAhead();
    pacer.Returned(Pacer::Call::Delay);
    for (n = 252; n <= 1000; ++n) {
        pacer.QuietDelaysAhead(1000 - n);
        ASSERT_TRUE(pacer.DelayWait(200).SleptThrough) << "delay " << n;
        pacer.Returned(Pacer::Call::Delay);
    }
    // Play that follows starts from here; no frame is slept through.
    pacer.Returned(Pacer::Call::Other);
    w = pacer.FrameWait(true);
    EXPECT_FALSE(w.SleptThrough);
    EXPECT_EQ(w.Deadline, t + Second / 101);
}

// The watcher's + and -, held to the table the page's watcher is held to.
TEST(WatchSpeed, DoublesAndHalvesWithinItsBoundsAsTheTableSays) {
    auto rows = CaseTable("watch_speeds.txt");
    ASSERT_GE(rows.size(), 5u);
    for (const auto& row : rows) {
        ASSERT_EQ(row.size(), 3u);
        ASSERT_TRUE(row[1] == "faster" || row[1] == "slower") << row[1];
        SCOPED_TRACE(row[0] + " " + row[1]);
        EXPECT_EQ(NextWatchSpeed(std::stod(row[0]), row[1] == "faster"), std::stod(row[2]));
    }
}
} // namespace

// Frames played as the window waits for their ends, with keys typed at the moments given (in
// order): a key waiting when a frame end's wait begins, or coming during it, enters the buffer
// there, and ends the wait at once when the pacer says so. Each key's frame end, counted from
// play's first frame, and whether that end came early.
struct KeyedPlay : PacerTest {
    struct Entered {
        int Frame;
        int64_t At; // when the frame end came
    };
    std::vector<Entered> entered;
    std::vector<int64_t> earlyEnds; // the frames whose ends came before their own time
    // Each frame's deadline and when its end came, from frame 1 (index 0 unused).
    std::vector<int64_t> deadlines{0}, ends{0};
    int frame = 0;
    size_t next = 0;
    void PlayFrames(int count, const std::vector<int64_t>& keys, int64_t work = Ms) {
        next = 0;
        for (int k = 0; k < count; ++k) {
            t += work;
            Pacer::Wait w = pacer.FrameWait(true);
            ++frame;
            int64_t before = static_cast<int64_t>(next);
            auto take = [&](int64_t until) {
                bool came = false;
                for (; next < keys.size() && keys[next] <= until; ++next) {
                    entered.push_back({frame, 0});
                    came = true;
                }
                return came;
            };
            bool early = take(t) && pacer.KeyEndsFrameNow();
            while (!early && next < keys.size() && keys[next] < w.Deadline && t < w.Deadline) {
                t = std::max(t, keys[next]);
                early = take(t) && pacer.KeyEndsFrameNow();
            }
            if (!early) {
                t += pacer.RealUntil(w.Deadline);
                take(t);
            } else {
                earlyEnds.push_back(frame);
            }
            for (size_t i = static_cast<size_t>(before); i < next; ++i) entered[i].At = t;
            deadlines.push_back(w.Deadline);
            ends.push_back(t);
            pacer.Returned(Pacer::Call::Frame);
        }
    }
};

// The waking key enters at the frame end it would have entered at by waiting, and that end
// comes when the key does; the frame ends after it keep their own times; a second key in the
// same period waits for the next frame end's own time, and so does a key in the next period.
TEST_F(KeyedPlay, AKeyEndsTheWaitForItsFrameEndAtOnceOncePerPeriod) {
    int64_t t0 = BeginPlay();
    int64_t d9 = FrameDeadline(t0, 9), d10 = FrameDeadline(t0, 10);
    int64_t d19 = FrameDeadline(t0, 19), d29 = FrameDeadline(t0, 29);
    std::vector<int64_t> keys = {
        d9 + 5 * Ms,           // frame end 10, at once
        d9 + 7 * Ms,           // the same period: frame end 11, at its own time
        d10 + 4 * Ms,          // the next period, after an early end: frame end 11 too
        d19 + Ms / 2,          // during frame 20's work, on time: its end at once
        d29 + 2 * Ms,          // frame end 30 at once,
        FrameDeadline(t0, 31), // and at its very end, frame end 31 at its own time
    };
    PlayFrames(40, keys);
    struct Want {
        int frame;
        int64_t at;
    } want[] = {
        {10, keys[0]}, {11, FrameDeadline(t0, 11)}, {11, FrameDeadline(t0, 11)}, {20, d19 + Ms},
        {30, keys[4]}, {31, FrameDeadline(t0, 31)}};
    ASSERT_EQ(entered.size(), std::size(want));
    for (size_t k = 0; k < entered.size(); ++k) {
        EXPECT_EQ(entered[k].Frame, want[k].frame) << "key " << k;
        EXPECT_EQ(entered[k].At, want[k].at) << "key " << k;
    }
    EXPECT_EQ(earlyEnds, (std::vector<int64_t>{10, 20, 30}));
    EXPECT_EQ(t, FrameDeadline(t0, 40));
}

// A frame end already behind comes at once anyway, and a frame end after a delay may come early.
TEST_F(KeyedPlay, ALateFrameEndIsNotCountedEarly) {
    int64_t t0 = BeginPlay();
    PlayFrames(3, {});
    PlayFrames(1, {FrameDeadline(t0, 3) + Ms}, 15 * Ms); // the work ran past frame 4's end
    EXPECT_EQ(entered.size(), 1u);
    EXPECT_EQ(entered[0].Frame, 4);
    EXPECT_TRUE(earlyEnds.empty());
    PlayFrames(1, {FrameDeadline(t0, 4) + 3 * Ms});
    EXPECT_EQ(earlyEnds, (std::vector<int64_t>{5}));
}

// Asleep through quiet frames, a key passes the frames whose ends lie before it and ends the
// wait of the first it did not pass at once: the key enters there, as it did waiting.
TEST_F(PacerTest, AKeyThatWakesTheSleepEndsTheNextFrameEndAtOnce) {
    int64_t t0 = BeginPlay();
    AwaitFrame(499);
    pacer.QuietAhead(498);
    pacer.FrameWait(true);
    t = FrameDeadline(t0, 40) + 3 * Ms;
    EXPECT_TRUE(pacer.WokeAhead());
    pacer.Returned(Pacer::Call::Frame);
    int64_t key = t;
    Pacer::Wait w;
    for (int n = 3;; ++n) {
        pacer.QuietAhead(500 - n);
        w = pacer.FrameWait(true);
        if (!w.SleptThrough) {
            EXPECT_EQ(n, 41);
            break;
        }
        EXPECT_FALSE(pacer.KeyEndsFrameNow()) << "frame " << n;
        pacer.Returned(Pacer::Call::Frame);
    }
    EXPECT_EQ(w.Deadline, FrameDeadline(t0, 41));
    EXPECT_TRUE(pacer.KeyEndsFrameNow());
    pacer.Returned(Pacer::Call::Frame);
    EXPECT_EQ(t, key);
    // The frame that read it ends at its own time.
    t += Ms;
    w = pacer.FrameWait(true);
    EXPECT_EQ(w.Deadline, FrameDeadline(t0, 42));
    EXPECT_FALSE(pacer.KeyEndsFrameNow());
}

// A minute of play with keys at random moments: every key enters at the frame end it entered
// at by waiting, or, when that end came early before the key, at the next; no frame end two in
// a row comes early; every frame keeps its deadline, and the last ends on it to the nanosecond.
TEST_F(KeyedPlay, NoDriftOverAMinuteOfKeysAtRandomMoments) {
    int64_t t0 = BeginPlay();
    std::vector<int64_t> keys;
    uint64_t seed = 12345;
    for (int64_t at = t0;;) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        at += static_cast<int64_t>((seed >> 33) % static_cast<uint64_t>(200 * Ms));
        if (at >= FrameDeadline(t0, 6050)) break;
        keys.push_back(at);
    }
    PlayFrames(6060, keys, Ms / 4);
    EXPECT_EQ(t, FrameDeadline(t0, 6060));
    for (int n = 1; n <= 6060; ++n) {
        ASSERT_EQ(deadlines[static_cast<size_t>(n)], FrameDeadline(t0, n)) << "frame " << n;
        EXPECT_LE(ends[static_cast<size_t>(n)], FrameDeadline(t0, n)) << "frame " << n;
    }
    ASSERT_EQ(entered.size(), keys.size());
    for (size_t k = 0; k < keys.size(); ++k) {
        size_t waited = 1;
        while (FrameDeadline(t0, static_cast<int64_t>(waited)) < keys[k]) ++waited;
        size_t want = ends[waited] < keys[k] ? waited + 1 : waited;
        EXPECT_EQ(entered[k].Frame, static_cast<int>(want)) << "key " << k;
    }
    for (size_t k = 1; k < earlyEnds.size(); ++k) EXPECT_GT(earlyEnds[k], earlyEnds[k - 1] + 1);
    EXPECT_GT(earlyEnds.size(), keys.size() / 2);
}

// A clock standing still (a test's, a watched tape paused) keeps every frame end where it is.
TEST_F(KeyedPlay, AKeyEndsNoFrameEndWhileTheClockStandsStill) {
    BeginPlay();
    PlayFrames(2, {});
    pacer.SetClock(0, false);
    pacer.FrameWait(true);
    EXPECT_FALSE(pacer.KeyEndsFrameNow());
    pacer.SetClock(1, true);
    EXPECT_FALSE(pacer.KeyEndsFrameNow());
    pacer.SetClock(1, false);
    EXPECT_TRUE(pacer.KeyEndsFrameNow());
}
