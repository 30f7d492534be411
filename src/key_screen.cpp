/*
 * Translates the shell's stage afresh at each call, keeping no state.
 */
#include "key_screen.h"

#include "shell/stage.h"

KeyScreen ScreenTakingKeys() {
    switch (CurrentStage()) {
    case Stage::Title:
        return KeyScreen::Title;
    case Stage::Intro:
    case Stage::IntroWaits:
        return KeyScreen::Intro;
    case Stage::Play:
        return KeyScreen::Play;
    case Stage::EndScreen:
        return KeyScreen::End;
    }
    // A stage no case names counts as the title.
    return KeyScreen::Title;
}
