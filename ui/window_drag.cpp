#include "window_drag.h"

#include "summary_labels.h"

namespace {

void moveWindowTo(HWND window, int left, int top) {
  SetWindowPos(window, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

void onBodyLeftDown(HWND window, WindowDrag& drag, LPARAM lParam) {
  // A disabled control passes its presses on to the window: a press on any
  // control is no press on the body. The summary's labels are part of it.
  const POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  HWND under = ChildWindowFromPointEx(window, at, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
  if (under != nullptr && under != window && !isSummaryLabel(under)) return;
  POINT pointer{};
  RECT edges{};
  GetCursorPos(&pointer);
  GetWindowRect(window, &edges);
  drag.dragging = true;
  drag.startPointer = pointer;
  drag.startWindow = {edges.left, edges.top};
  SetCapture(window);  // follow the pointer wherever it goes until the release
}

void onBodyMouseMove(HWND window, const WindowDrag& drag) {
  if (!drag.dragging) return;
  POINT pointer{};
  RECT edges{};
  GetCursorPos(&pointer);
  GetWindowRect(window, &edges);
  moveWindowTo(window, drag.startWindow.x + pointer.x - drag.startPointer.x, edges.top);
  GetCursorPos(&pointer);
  GetWindowRect(window, &edges);
  moveWindowTo(window, edges.left, drag.startWindow.y + pointer.y - drag.startPointer.y);
}

void onBodyLeftUp(HWND window, WindowDrag& drag) {
  drag.dragging = false;
  if (GetCapture() == window) ReleaseCapture();
}

void onCaptureLost(WindowDrag& drag) { drag.dragging = false; }
