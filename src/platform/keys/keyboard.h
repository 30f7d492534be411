// The keyboard service: a type-ahead buffer of characters in the order typed. A key without
// a character arrives as two characters, a 0 and then its scan code.
#pragma once

// True while a character waits; removes nothing. Polling it again and again with nothing else
// in between is how the game waits for a key: from the second empty look on, the backend may
// sleep briefly (the window) or take the next scripted keys (headless).
bool KeyAvailable();
// Removes and returns the next character, waiting for one when the buffer is empty.
char ReadKey();
// Returns as soon as a key is available, looking again and again; the key stays in the buffer.
void WaitForKey();
