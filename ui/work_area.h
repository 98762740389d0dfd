#pragma once
// Keeping a window on the screen: inside the work area (the screen less the
// taskbar) of a monitor.
#include <windows.h>

// Moves `window` over the middle of `over` (the window it belongs to; itself
// when none), then into the work area of the monitor that `over` is on. One
// larger than that work area is made as large as it, so it must be
// resizable.
void placeInsideWorkArea(HWND window, HWND over);
