#pragma once
// The program's main window: its class, its creation, and its window
// procedure, one line a message, each handler given the window's state
// (main_window_state.h) reached from the handle.
#include <windows.h>

#include <string>

// Registers the class and creates the window hidden, centred on the primary
// screen, with its controls; nullptr when it cannot be created.
HWND createMainWindow(HINSTANCE instance);

// The save at `path` (named on the command line) is opened once the
// message loop runs, as if chosen in the open dialog.
void openWhenRunning(HWND window, const std::wstring& path);

// Notes the control of `window` that has the focus now, if any; the message
// loop calls it after each message.
void rememberFocus(HWND window);
