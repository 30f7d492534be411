// The clock service: the only place that knows about time. The game never reads time; it
// delays, and the play loop says where each frame ends so the platform can pace frames to
// 101 a second.
#pragma once

constexpr int FramesPerSecond = 101;

// Blocks for that many milliseconds; the keyboard buffer keeps filling meanwhile.
void Delay(int ms);
// One frame of play has ended (normally or early): the platform paces it, waiting out the
// rest of the frame period, and shows the screen.
void PaceFrame();
// Said by a frame that ran to its end, before its PaceFrame: that many frames after it change
// nothing on the screen unless a key is typed (each draws only what is there already). A
// backend on a real clock may sleep through them, waking for a key, and run them back to back
// when the first frame that changes something is due: every frame still ends in order, and
// a key still enters at the frame end it would have entered at. The headless backend ignores
// it. It holds for the next PaceFrame only.
void ForeseeQuietFrames(int frames);
// Said before a Delay: that many delays, each as long as this one, follow it with nothing
// drawn between them, whatever keys come. A backend on a real clock may sleep through them in
// the same way, each key entering at the delay end it would have entered at. The headless
// backend ignores it. It holds for the next Delay only.
void ForeseeQuietDelays(int delays);
