#include "work_area.h"

#include <algorithm>

void placeInsideWorkArea(HWND window, HWND over) {
  if (over == nullptr) over = window;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  if (!GetMonitorInfoW(MonitorFromWindow(over, MONITOR_DEFAULTTONEAREST), &monitor)) return;
  const RECT area = monitor.rcWork;
  RECT now{}, middle{};
  GetWindowRect(window, &now);
  GetWindowRect(over, &middle);
  const LONG width = std::min(now.right - now.left, area.right - area.left);
  const LONG height = std::min(now.bottom - now.top, area.bottom - area.top);
  const LONG left = std::clamp((middle.left + middle.right - width) / 2, area.left, area.right - width);
  const LONG top = std::clamp((middle.top + middle.bottom - height) / 2, area.top, area.bottom - height);
  SetWindowPos(window, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}
