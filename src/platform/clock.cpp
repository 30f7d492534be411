/*
 * Both waits run KeyboardActivity before the current backend takes over; the two forecasts go
 * straight to the backend, without it.
 */
#include "platform/clock.h"

#include "platform/backend.h"
#include "platform/keyboard_feed.h"

void Delay(int ms) {
    KeyboardActivity();
    CurrentBackend().Delay(ms);
}

void FrameDone() {
    KeyboardActivity();
    CurrentBackend().FrameDone();
}

void ForeseeQuietFrames(int frames) {
    CurrentBackend().QuietFrames(frames);
}

void ForeseeQuietDelays(int delays) {
    CurrentBackend().QuietDelays(delays);
}
