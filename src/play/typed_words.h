// The six hidden words typed during play.
#pragma once
#include "play/frame_loop.h"

// The word that ends the level at once, one frame a letter.
constexpr const char* SkipLevelWord = "jumpy";

// The key just read goes onto the end of both windows.
void AppendTypedKey(char key);
// Trims the windows to their last 5 and 7 characters and tests the words in order.
FrameEnd MatchTypedWords();
