#include "platform/time/pacer.h"

#include <algorithm>
#include <cmath>

#include "platform/time/clock.h"

namespace {
constexpr int64_t NsPerSecond = 1'000'000'000;
constexpr int64_t NsPerMs = 1'000'000;
} // namespace

// The game's clock starts at the real clock's reading.
Pacer::Pacer(Clock realNs) : real(std::move(realNs)) {
    realBase = clockBase = real();
}

int64_t Pacer::Now() const {
    if (paused) return clockBase;
    int64_t passed = real() - realBase;
    if (speed == 1) return clockBase + passed;
    return clockBase + static_cast<int64_t>(static_cast<double>(passed) * speed);
}

void Pacer::SetClock(double newSpeed, bool newPaused) {
    clockBase = Now();
    realBase = real();
    speed = std::isfinite(newSpeed) && newSpeed >= 0 ? newSpeed : 1;
    paused = newPaused;
}

int64_t Pacer::RealUntil(int64_t t) const {
    int64_t now = Now();
    if (t <= now) return 0;
    if (paused || speed <= 0) return Never;
    if (speed == 1) return t - now;
    double left = std::ceil(static_cast<double>(t - now) / speed);
    return left >= static_cast<double>(Never) ? Never : static_cast<int64_t>(left);
}

// Counted from where the clock was last set, without reading it.
int64_t Pacer::RealAt(int64_t t) const {
    if (paused || speed <= 0) return t <= clockBase ? real() : Never;
    if (t == Never) return Never;
    if (speed == 1) return realBase + (t - clockBase);
    double after = std::ceil(static_cast<double>(t - clockBase) / speed);
    return after >= static_cast<double>(Never - realBase) ? Never
                                                          : realBase + static_cast<int64_t>(after);
}

void Pacer::QuietAhead(int64_t n) {
    quietAhead = std::clamp<int64_t>(n, 0, MaxQuietFrames);
}

int64_t Pacer::Deadline(int64_t frame) const {
    return anchorTime + (frame - anchorFrame) * NsPerSecond / FramesPerSecond;
}

int64_t Pacer::CatchUpLimit() const {
    return static_cast<int64_t>(static_cast<double>(NsPerSecond / 4) * speed);
}

Pacer::Wait Pacer::FrameWait(bool mayRest, bool showsWhole) {
    waiting = Call::Frame;
    ++frames;
    int64_t quiet = quietAhead;
    quietAhead = 0;
    // Play resumed: its first frame began when the delay or key wait before it returned.
    if (last != Call::Frame) {
        anchorTime = returned;
        anchorFrame = frames - 1;
        quietUntil = frames - 1;
        slept = false;
    }
    Wait wait;
    wait.Deadline = wait.SleepUntil = Deadline(frames);
    if (slept && frames <= quietUntil && wait.Deadline <= wokeAt) {
        wait.SleptThrough = true;
        quietUntil = std::max(quietUntil, frames + quiet);
        return wait;
    }
    slept = false;
    int64_t now = Now();
    if (now > wait.Deadline && now - wait.Deadline > CatchUpLimit()) {
        // Too far behind to catch up: the frames count on from now.
        anchorTime = wait.Deadline = wait.SleepUntil = now;
        anchorFrame = frames;
    }
    bool promised = frames <= quietUntil;
    quietUntil = frames + quiet;
    if ((promised || showsWhole) && quiet > 0 && mayRest)
        wait.SleepUntil = Deadline(frames + quiet);
    return wait;
}

bool Pacer::WokeAhead(int64_t earlier) {
    int64_t came = Now();
    if (earlier > 0 && !paused) came -= static_cast<int64_t>(static_cast<double>(earlier) * speed);
    if (came < (waiting == Call::Delay ? delayEnd : Deadline(frames))) return false;
    if (waiting == Call::Delay)
        sleptDelays = true;
    else
        slept = true;
    wokeAt = came;
    return true;
}

bool Pacer::RunningSleptThrough() const {
    return last == Call::Frame && slept && frames + 1 <= quietUntil &&
           Deadline(frames + 1) <= wokeAt;
}

bool Pacer::KeyEndsFrameNow() const {
    // A clock standing still keeps every frame where it is.
    if (waiting != Call::Frame || paused || speed <= 0 || (last == Call::Frame && endedEarly))
        return false;
    return Now() < Deadline(frames);
}

void Pacer::QuietDelaysAhead(int64_t n) {
    quietDelaysAhead = std::clamp<int64_t>(n, 0, MaxQuietFrames);
}

Pacer::Wait Pacer::DelayWait(int ms) {
    waiting = Call::Delay;
    ++delays;
    int64_t quiet = quietDelaysAhead;
    quietDelaysAhead = 0;
    if (last != Call::Delay) {
        quietDelaysUntil = delays - 1;
        sleptDelays = false;
    }
    int64_t length = static_cast<int64_t>(std::max(ms, 0)) * NsPerMs;
    bool promised = delays <= quietDelaysUntil;
    Wait wait;
    if (sleptDelays && promised && delayEnd + length <= wokeAt) {
        delayEnd += length;
        wait.Deadline = wait.SleepUntil = delayEnd;
        wait.SleptThrough = true;
        return wait;
    }
    bool afterSleep = sleptDelays;
    sleptDelays = false;
    int64_t now = Now(), start = now;
    // The delay before this one ended at delayEnd; the drawing since then is part of this one.
    // After a sleep through quiet delays this one goes on from the last the sleep passed.
    if (last == Call::Delay && ((afterSleep && promised) || now - delayEnd <= CatchUpLimit()))
        start = delayEnd;
    delayEnd = start + length;
    wait.Deadline = wait.SleepUntil = delayEnd;
    if (quiet > 0) {
        quietDelaysUntil = std::max(quietDelaysUntil, delays + quiet);
        if (length > 0) wait.SleepUntil = delayEnd + quiet * length;
    }
    return wait;
}

void Pacer::Returned(Call call) {
    last = call;
    if (call == Call::Frame) endedEarly = Now() < Deadline(frames);
    // Only play that resumes after another call starts from where that call returned.
    if (call != Call::Frame) returned = Now();
}

double NextWatchSpeed(double speed, bool faster) {
    return faster ? std::min(speed * 2, 65536.0) : std::max(speed / 2, 1.0 / 64);
}
