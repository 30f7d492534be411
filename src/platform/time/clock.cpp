/*
 * Forwards time calls to the current backend; the two that let time pass call KeyboardActivity
 * before handing over.
 */
#include "platform/time/clock.h"

#include "platform/backend.h"
#include "platform/keys/keyboard_feed.h"

void Delay(int ms) {
    KeyboardActivity();
    CurrentBackend().Delay(ms);
}

void PaceFrame() {
    KeyboardActivity();
    CurrentBackend().PaceFrame();
}

void ForeseeQuietFrames(int frames) {
    CurrentBackend().QuietFrames(frames);
}

void ForeseeQuietDelays(int delays) {
    CurrentBackend().QuietDelays(delays);
}
