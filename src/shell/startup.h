// The program's entry and its end screen.
#pragma once

// Everything a run keeps, back to how a new process finds it: the game state, the type-ahead
// buffer, the screen (closed and black) and any file still open. Whoever plays more than one
// run in a process calls it before each.
void ResetRun();

// The whole program: title screen, menu, the game, the end screen. It ends through
// EndProgram (the end screen's key, a file error), never by returning.
[[noreturn]] void RunProgram();
// "GAME OVER" (and the completion line when GameComplete is 1), a key, exit code 0.
[[noreturn]] void ShowEndScreen();
