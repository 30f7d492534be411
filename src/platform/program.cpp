#include "platform/program.h"

#include <cstdlib>

#include "platform/backend.h"
#include "platform/files/textfile.h"

void EndProgram(int code) {
    CloseAllTextFiles();
    CurrentBackend().End(code);
    std::abort(); // a backend's End never comes back
}

void ConsoleWrite(std::string_view text) {
    CurrentBackend().Write(text.data(), text.size());
}

std::string NumberToText(long value) {
    return std::to_string(value);
}
