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

namespace {

LONG areaOf(const RECT& r) { return std::max<LONG>(0, r.right - r.left) * std::max<LONG>(0, r.bottom - r.top); }

LONG overlapOf(const RECT& a, const RECT& b) {
  RECT both{};
  return IntersectRect(&both, &a, &b) ? areaOf(both) : 0;
}

// The best place found so far: the least of `main` covered, then the
// largest window; the first found on a tie.
struct Best {
  RECT window{};
  LONG covered = -1;  // none found yet
  LONG area = 0;
};

struct Search {
  const RECT& work;
  const RECT& main;
  const RECT& keep;
  Best best;

  void consider(LONG left, LONG top, LONG width, LONG height) {
    left = std::clamp(left, work.left, work.right - width);
    top = std::clamp(top, work.top, work.bottom - height);
    const RECT r{left, top, left + width, top + height};
    if (overlapOf(r, keep) > 0) return;
    const LONG covered = overlapOf(r, main);
    if (best.covered < 0 || covered < best.covered || (covered == best.covered && areaOf(r) > best.area)) {
      best = {r, covered, areaOf(r)};
    }
  }
};

Best bestPlace(const RECT& work, const RECT& main, const RECT& keep, SIZE size, SIZE least) {
  Search s{work, main, keep, {}};
  // Beside it, on the right first, as wide as the room.
  const LONG right = work.right - main.right;
  const LONG left = main.left - work.left;
  if (right >= least.cx) s.consider(main.right, main.top, std::min(size.cx, right), size.cy);
  if (left >= least.cx) s.consider(main.left - std::min(size.cx, left), main.top, std::min(size.cx, left), size.cy);
  const LONG middle = (main.left + main.right - size.cx) / 2;
  // Under the part kept in reach, as tall as the room.
  const LONG below = work.bottom - keep.bottom;
  if (below >= least.cy) {
    for (LONG x : {work.right - size.cx, work.left, middle}) s.consider(x, keep.bottom, size.cx, std::min(size.cy, below));
  }
  // Whole, in the work area's corners and at its edges.
  for (LONG x : {work.right - size.cx, work.left, middle}) {
    for (LONG y : {work.top, work.bottom - size.cy}) s.consider(x, y, size.cx, size.cy);
  }
  return s.best;
}

}  // namespace

SecondWindowPlace placeBesideMain(const RECT& work, const RECT& main, const RECT& keep, SIZE size, SIZE least) {
  size = {std::min(size.cx, work.right - work.left), std::min(size.cy, work.bottom - work.top)};
  least = {std::min(least.cx, size.cx), std::min(least.cy, size.cy)};
  Best best = bestPlace(work, main, keep, size, least);
  if (best.covered >= 0) return {best.window, 0};
  const LONG shift = work.top - main.top;
  RECT moved = main, kept = keep;
  OffsetRect(&moved, 0, shift);
  OffsetRect(&kept, 0, shift);
  best = bestPlace(work, moved, kept, size, least);
  if (best.covered >= 0) return {best.window, shift};
  // Nothing leaves it clear: the middle of the work area, as before.
  const LONG x = work.left + (work.right - work.left - size.cx) / 2;
  const LONG y = work.top + (work.bottom - work.top - size.cy) / 2;
  return {{x, y, x + size.cx, y + size.cy}, 0};
}
