// lairs on a web page: the game in the embedded game folder, shown on the page's canvas.
#include "platform/backend.h"
#include "platform/web_backend.h"
#include "shell/startup.h"

int main() {
    static WebBackend backend;
    SetBackend(&backend);
    RunProgram();
}
