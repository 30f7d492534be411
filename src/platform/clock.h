// The clock service: the only place that knows about time. The game never reads time; it
// delays, and the play loop says where each frame ends so the platform can pace frames to
// 101 a second.
#pragma once

constexpr int FramesPerSecond = 101;

// Blocks for that many milliseconds; the keyboard buffer keeps filling meanwhile.
void Delay(int ms);
// One frame of play has ended (normally or early): the platform waits out the rest of the
// frame period and shows the screen.
void FrameDone();
