// What the window's key presses type into the keyboard buffer.
#pragma once
#include <SDL.h>
#include <string>

#include "platform/keys/walking_arrows.h"

struct KeyPress {
    std::string Chars;       // the characters typed: one, or a 0 and a scan code
    bool Fullscreen = false; // Alt+Enter or F11: the window's own key, not the game's
    bool DropText = false;   // the text SDL sends right behind this key is not typed again
};

// A key press. textFollows: SDL sends text for this very key right behind it (so the keypad's
// keys with NumLock on are digits, not cursor keys). Enter 13, Escape 27, Backspace 8, Tab 9,
// Ctrl+A..Z 1..26; keys without a character give 0 and their scan code (Up 72, Down 80, Left
// 75, Right 77, Home 71, End 79, PgUp 73, PgDn 81, Ins 82, Del 83, F1..F10 59..68, F12 134).
// Printable keys give nothing here: their characters come as text.
KeyPress TranslateKeyDown(const SDL_Keysym& key, bool textFollows);
// Text input: printable ASCII only; other characters' bytes and control characters dropped.
std::string TranslateText(const char* text);
