// The window's guard on X11. Xlib's own handlers print a raw "X Error of failed request" and
// end the process with 1 whenever the server refuses a request, and SDL keeps no track of a
// window another program destroys (xdotool windowclose) or of a connection the server cuts
// (xdotool windowkill). Here the refusals are caught and judged instead: one about the game's
// own window means the window was closed; any other is a fault the backend reports in one line.
// A lost connection ends the process at once with a one-line message. During the program's
// end every refusal is ignored: the window goes away under requests already on their way (SDL
// wakes its event wait with a message to the window on a second connection, which the server
// may take after the window is destroyed).
//
// Without X11 (another SDL video driver, or a build without Xlib) every call does nothing.
#pragma once
#include <string>

#include <SDL.h>

// What has become of the window since it opened.
enum class WindowFate { Open, Closed, Broken };

// Before SDL_Init: installs the handlers. SDL keeps them as the ones it falls back on, and puts
// them back before it closes its connections at the end, when the last refusals arrive.
void GuardX11();

// After the window is created: learns the window and its real size. SDL must send its system
// events (SDL_SYSWMEVENT) for WatchX11Event to see them.
void WatchX11Window(SDL_Window* window);

// An SDL_SYSWMEVENT: notes the window destroyed or given a new size. True when the window's
// size changed and the picture must be placed anew.
bool WatchX11Event(const SDL_Event& event);

WindowFate X11WindowFate();
// For a broken window: what was refused, in one line without its end of line.
std::string X11Fault();

// The program ends with code: refusals from now on are ignored, and a connection lost now
// ends the process quietly with code.
void X11Ending(int code);

// The X connection's file descriptor, readable when the server has sent something: a wait for
// the window's events may wait on it (-1: none known).
int X11EventFd();

// The window's size as the X server has it, which is what shows, when known. After a
// fullscreen request no window manager answers, SDL takes the screen's size for the window's
// while the window keeps its own.
bool X11WindowSize(int& width, int& height);
