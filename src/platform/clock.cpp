#include "clock.h"

#include "backend.h"
#include "keyboard.h"

void Delay(int ms) {
    KeyboardActivity();
    CurrentBackend().Delay(ms);
}

void FrameDone() {
    KeyboardActivity();
    CurrentBackend().FrameDone();
}
