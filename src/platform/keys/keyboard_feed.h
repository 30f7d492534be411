// The keyboard's other half, for backends and the services beside it: filling the type-ahead
// buffer and looking into it. The game itself only takes keys (keyboard.h).
#pragma once
#include <functional>
#include <string>
#include <string_view>

// The buffer holds at most 15 characters. A key that does not fit whole (two places for a key
// without a character) is dropped whole; false then.
constexpr int TypeAheadSize = 15;
bool TypeKey(std::string_view chars);
// For a recorder: hears every key a backend types, the dropped ones too, before it enters the
// buffer. An empty function stops listening.
void ListenToTypedKeys(std::function<void(std::string_view chars)> listener);
// The characters waiting, oldest first.
std::string KeysWaiting();
// Empties the buffer (a new run).
void ResetKeyboard();
// For the other services: the game did something else (a delay, a frame end), so the next
// empty look is a single look again, not a poll.
void KeyboardActivity();
