/*
 * Follows one window through what the X server reports and keeps the findings in variables shared
 * by the whole file. Xlib's two handlers and the event reader write them; the queries further down
 * only read them and ask the server nothing. GuardX11 installs the handlers, WatchX11Window then
 * learns the window, its size and the connection's descriptor, and WatchX11Event keeps the size
 * current. Without LAIRS_X11, stubs give the answers of a window that is open and of unknown size.
 */
#include "platform/backends/window/sdl_x11.h"

#ifdef LAIRS_X11

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

namespace {
Window watched = 0;
bool watching = false;
bool ending = false;
int endCode = 0;
// Leaves Open at most once: each writer tests for Open first, so the first verdict stands and
// fault keeps the text that belongs to it.
WindowFate fate = WindowFate::Open;
std::string fault;
int knownWidth = 0, knownHeight = 0;
int eventFd = -1;

int OnError(Display* display, XErrorEvent* error) {
    if (ending || fate != WindowFate::Open) return 0;
    // watched is 0 until a window is known; without the first test, an error that carries resource
    // 0 would pass for a closed window.
    if (watched != 0 && error->resourceid == watched) {
        fate = WindowFate::Closed;
        return 0;
    }
    char text[128] = "";
    XGetErrorText(display, error->error_code, text, sizeof text);
    char line[256];
    std::snprintf(line, sizeof line,
                  "lairs: the X display refused a request (%s, request %d.%d); the game ends", text,
                  error->request_code, error->minor_code);
    fault = line;
    fate = WindowFate::Broken;
    return 0;
}

// Xlib ends the process itself if this returns.
int OnIoError(Display*) {
    // _Exit flushes no streams and runs no exit handlers, so output still buffered is written out
    // by hand first.
    std::fflush(stdout);
    if (ending) std::_Exit(endCode);
    std::fputs("lairs: the connection to the X display was lost; the game ends\n", stderr);
    std::_Exit(1);
}
} // namespace

void GuardX11() {
    XSetErrorHandler(OnError);
    XSetIOErrorHandler(OnIoError);
}

void WatchX11Window(SDL_Window* window) {
    SDL_SysWMinfo info;
    // SDL fills the structure in only when the caller has set the version it was built with.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    watched = info.info.x11.window;
    watching = true;
    eventFd = ConnectionNumber(info.info.x11.display);
    XWindowAttributes attributes;
    if (XGetWindowAttributes(info.info.x11.display, watched, &attributes)) {
        knownWidth = attributes.width;
        knownHeight = attributes.height;
    }
}

bool WatchX11Event(const SDL_Event& event) {
    if (!watching || event.type != SDL_SYSWMEVENT || !event.syswm.msg ||
        event.syswm.msg->subsystem != SDL_SYSWM_X11)
        return false;
    const XEvent& x = event.syswm.msg->msg.x11.event;
    if (x.type == DestroyNotify && x.xdestroywindow.window == watched) {
        if (fate == WindowFate::Open) fate = WindowFate::Closed;
    } else if (x.type == ConfigureNotify && x.xconfigure.window == watched) {
        // Compared before the new size is stored. A window that only moved sends ConfigureNotify
        // too: 640x400 after 640x400 gives false, 800x600 after it gives true.
        bool changed = x.xconfigure.width != knownWidth || x.xconfigure.height != knownHeight;
        knownWidth = x.xconfigure.width;
        knownHeight = x.xconfigure.height;
        return changed;
    }
    return false;
}

WindowFate X11WindowFate() {
    return fate;
}

std::string X11Fault() {
    return fault;
}

void X11Ending(int code) {
    ending = true;
    endCode = code;
}

int X11EventFd() {
    return watching ? eventFd : -1;
}

bool X11WindowSize(int& width, int& height) {
    if (!watching || knownWidth <= 0 || knownHeight <= 0) return false;
    width = knownWidth;
    height = knownHeight;
    return true;
}

#else

void GuardX11() {}
void WatchX11Window(SDL_Window*) {}
bool WatchX11Event(const SDL_Event&) {
    return false;
}
WindowFate X11WindowFate() {
    return WindowFate::Open;
}
std::string X11Fault() {
    return {};
}
void X11Ending(int) {}
int X11EventFd() {
    return -1;
}
bool X11WindowSize(int&, int&) {
    return false;
}

#endif
