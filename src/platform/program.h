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
