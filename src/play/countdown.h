// The countdown below the play area and the release of the zombies when it runs out.
#pragma once
#include "platform/time/clock.h"
#include "play/frame_loop.h"

// Every level's countdown starts at 4:59.
constexpr int CountdownMinutes = 4, CountdownSeconds = 59;
// The counted frames until it runs out: one second of frames for each second shown, 0:00 too.
constexpr int CountdownFrames = (CountdownMinutes * 60 + CountdownSeconds + 1) * FramesPerSecond;

// Counts the frame; every 101st counted frame is a second. When the countdown runs out the
// zombies are released and the frame ends with PageRedraw; otherwise the clock is drawn.
FrameEnd AdvanceCountdown();
// How many frames after this one leave the clock as it is drawn now: all but the one that
// counts the next second (QuietForever while the countdown stands still).
int FramesBeforeNextSecond();
// Every lair opens and its zombie takes the first Empty cell round it.
void ReleaseZombies();
// The clock text at (1, 469): minutes, a colon, two-digit seconds; nothing cleared first.
void DrawClock();
