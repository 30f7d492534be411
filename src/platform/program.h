// The program service: console output and the end of the program.
#pragma once
#include <string>
#include <string_view>

// Ends the program at once with that exit code. Keys still waiting stay in the buffer. In the
// window this ends the process; in a headless run it hands the code back to the runner.
[[noreturn]] void EndProgram(int code);
// Writes text to standard output as the game prints it.
void ConsoleWrite(std::string_view text);
// Decimal digits, a minus sign for negative values, no leading blanks or zeros.
std::string NumberToText(long value);

// Calls onSignal from a signal's handler for each signal that would end the program unless it
// is caught and that comes from outside it: HUP (the terminal closed), INT, QUIT, TERM, PIPE,
// ALRM, USR1, USR2, XCPU, XFSZ, VTALRM, PROF, POLL, PWR, STKFLT. One that was ignored when the
// program started (nohup, a shell's trap '') stays ignored. onSignal may do only what a
// signal's handler may; to end the program as the signal would, it calls EndAsSignalled.
void CatchEndingSignals(void (*onSignal)(int signal));
// From a signal's handler: the program ends as that signal ends it when it is not caught.
void EndAsSignalled(int signal);
