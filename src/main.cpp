// lairs: the game in a window. No command line; it runs in the working directory, which holds
// Chars/ and the stroked fonts.
#include "platform/backend.h"
#include "platform/sdl_backend.h"
#include "shell/startup.h"

int main() {
    SdlBackend backend;
    SetBackend(&backend);
    RunProgram();
}
