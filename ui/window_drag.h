#pragma once
// Moving the main window by its body (its summary's labels included): a
// press there and the window follows the pointer until the release.
#include <windows.h>

struct WindowDrag {
  bool dragging = false;
  POINT startWindow{};   // the window's outer top-left edge at the press
  POINT startPointer{};  // the pointer, in screen coordinates, at the press
};

void onBodyLeftDown(HWND window, WindowDrag& drag, LPARAM lParam);
void onBodyMouseMove(HWND window, const WindowDrag& drag);
void onBodyLeftUp(HWND window, WindowDrag& drag);
// Another window took the pointer (a message box, Alt+Tab): the button's
// release will not reach us, so the drag ends here.
void onCaptureLost(WindowDrag& drag);
