// The program's entry and its end screen.
#pragma once

// The whole program: title screen, menu, the game, the end screen. It ends through
// EndProgram (the end screen's key, a file error), never by returning.
[[noreturn]] void RunProgram();
// Returns as soon as a key is available; the key stays in the buffer.
void WaitForKey();
// "GAME OVER" (and the completion line when GameComplete is 1), a key, exit code 0.
[[noreturn]] void ShowEndScreen();
