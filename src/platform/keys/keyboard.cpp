#include "platform/keys/keyboard.h"
#include "platform/keys/keyboard_feed.h"

#include "platform/backend.h"

namespace {
char buffer[TypeAheadSize];
int head = 0, count = 0;
// True when the last keyboard call was an empty look with nothing in between: the next empty
// look means the game is polling, that is waiting for a key.
bool polling = false;
std::function<void(std::string_view)> typedKeys;
} // namespace

void KeyboardActivity() {
    polling = false;
}

bool KeyAvailable() {
    if (count > 0) {
        polling = false;
        return true;
    }
    bool waiting = polling;
    polling = true;
    CurrentBackend().KeyboardEmpty(waiting);
    return count > 0;
}

char ReadKey() {
    polling = false;
    while (count == 0) CurrentBackend().KeyboardEmpty(true);
    char c = buffer[head];
    head = (head + 1) % TypeAheadSize;
    --count;
    return c;
}

void WaitForKey() {
    while (!KeyAvailable()) {
    }
}

void ListenToTypedKeys(std::function<void(std::string_view chars)> listener) {
    typedKeys = std::move(listener);
}

bool TypeKey(std::string_view chars) {
    if (chars.empty()) return true;
    if (typedKeys) typedKeys(chars);
    if (static_cast<int>(chars.size()) > TypeAheadSize - count) return false;
    for (char c : chars) {
        buffer[(head + count) % TypeAheadSize] = c;
        ++count;
    }
    return true;
}

std::string KeysWaiting() {
    std::string s;
    for (int i = 0; i < count; ++i) s += buffer[(head + i) % TypeAheadSize];
    return s;
}

void ResetKeyboard() {
    head = count = 0;
    polling = false;
}
