// The keyboard service: a type-ahead buffer of characters in the order typed. A key without
// a character arrives as two characters, a 0 and then its scan code.
#pragma once
#include <string>
#include <string_view>

// True while a character waits; removes nothing. Polling it again and again with nothing else
// in between is how the game waits for a key: from the second empty look on, the backend may
// sleep briefly (the window) or take the next scripted keys (headless).
bool KeyAvailable();
// Removes and returns the next character, waiting for one when the buffer is empty.
char ReadKey();

// For backends: the buffer holds at most 15 characters. A key that does not fit whole
// (two places for a key without a character) is dropped whole; false then.
constexpr int TypeAheadSize = 15;
bool TypeKey(std::string_view chars);
// The characters waiting, oldest first.
std::string KeysWaiting();
// Empties the buffer (a new run).
void ResetKeyboard();
// For the other services: the game did something else (a delay, a frame end), so the next
// empty look is a single look again, not a poll.
void KeyboardActivity();
