// The screen a key comes to, told from where the shell says the program is (shell/stage.h):
// the same stage the page's words beside the picture read (platform/keys/key_screens.h).
#pragma once
#include "platform/keys/key_screens.h"

// A level's intro, the delays and the wait after them, counts as the level's: a key typed
// there is its first move.
KeyScreen ScreenTakingKeys();
