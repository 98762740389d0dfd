#pragma once
// Keeping a window on the screen: inside the work area (the screen less the
// taskbar) of a monitor.
#include <windows.h>

// Moves `window` over the middle of `over` (the window it belongs to; itself
// when none), then into the work area of the monitor that `over` is on. One
// larger than that work area is made as large as it, so it must be
// resizable.
void placeInsideWorkArea(HWND window, HWND over);

// Where a second window opens by `main` inside `work`, `keep` (the part of
// `main` that must stay in reach: its title bar and the controls under it)
// never covered: beside `main` where a side has room for it, narrowed down
// to `least` to fit; else where it covers as little of `main` as it can, at
// `size` or made lower down to `least` to lie under `keep`. Where no place
// leaves `keep` clear, `main` moves up to the top of `work` by `mainShift`
// and the window goes under `keep` there.
struct SecondWindowPlace {
  RECT window;
  LONG mainShift;  // how far `main` moves down; negative: up
};
SecondWindowPlace placeBesideMain(const RECT& work, const RECT& main, const RECT& keep, SIZE size, SIZE least);
