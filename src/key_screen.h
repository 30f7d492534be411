// The screen a key comes to, told from the game's state and the moment the backend takes it
// at (platform/keys/key_screens.h).
#pragma once
#include "platform/keys/key_screens.h"

// now: the moment the key is taken at; lastTimed: the last delay or frame end before it
// (Waiting when there has been neither). A delay is always a level's intro and a frame end
// always play; a wait for a key is the title's menu until the game has begun (the levels file
// open) or the menu's 2 was read, the intro's last wait after its delays, and the end screen
// after play.
KeyScreen ScreenTakingKeys(KeyMoment now, KeyMoment lastTimed);
