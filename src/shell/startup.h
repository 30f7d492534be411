// The program's entry and its end screen.
#pragma once
#include <string>

// Everything a run keeps, back to how a new process finds it: the game state, the type-ahead
// buffer, the screen (closed and black) and any file still open. Whoever plays more than one
// run in a process calls it before each.
void ResetRun();

// Which of the files of the game's folder (the pictures and levels of Chars/, with a levels
// file read in their place, the stroked fonts and their notice) path is, named as the game
// names it; empty when it is none of them. A file written there would change or destroy the
// game itself.
std::string GameFileAt(const std::string& path);

// The whole program: title screen, menu, the game, the end screen. It ends through
// EndProgram (the end screen's key, a file error), never by returning.
[[noreturn]] void RunProgram();
// "GAME OVER" (and the completion line when GameComplete is 1), a key, exit code 0.
[[noreturn]] void ShowEndScreen();
