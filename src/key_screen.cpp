#include "key_screen.h"

#include "data/game_state.h"

KeyScreen ScreenTakingKeys(KeyMoment now, KeyMoment lastTimed) {
    if (now == KeyMoment::Frame) return KeyScreen::Play;
    if (now == KeyMoment::Delay) return KeyScreen::Intro;
    // The menu's key is read into FrameKey, which is 0 until then; a 2 there ends the game
    // before the levels file is opened.
    if (Game.LevelFile.Slot < 0) return Game.FrameKey == 0 ? KeyScreen::Title : KeyScreen::End;
    // Play never waits for a key: a wait after its frames (or before any, on a levels file
    // that ends at once) is the end screen.
    return lastTimed == KeyMoment::Delay ? KeyScreen::Intro : KeyScreen::End;
}
