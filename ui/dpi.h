#pragma once
// Display scaling. A window is laid out in 96-DPI units and scaled to the
// DPI of the monitor it is on, in the default GUI font of that DPI. Functions that older Windows lacks are looked
// up at run time, so the program still starts on Windows 7.
#include <windows.h>

constexpr int BASE_DPI = 96;

// `value` in 96-DPI units at `dpi`.
inline int scaledForDpi(int value, int dpi) { return MulDiv(value, dpi, BASE_DPI); }

// The DPI of the monitor that `window` is on (Windows 10 1607 and later, or
// 8.1), else the system's.
int dpiOfWindow(HWND window);

// The DPI that the system's fonts and the screen device context are made for.
int systemDpi();

// The outer size of a window of this style whose client area is `client`.
SIZE outerSizeForClient(SIZE client, DWORD style, DWORD exStyle, int dpi);

// The default GUI font at `dpi`: the stock font itself at the DPI it is made
// for, a scaled copy of it at any other. `old`, the font it replaces, is
// deleted unless it is the stock font or the same.
HFONT windowFont(int dpi, HFONT old);
