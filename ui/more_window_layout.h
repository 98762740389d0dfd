#pragma once
// The controls of the window of more changes and their places: the tabs
// and the filter at the top, the list filling the middle, the value box,
// the status line and the save buttons at the bottom, laid out anew for
// every size and DPI.
#include <windows.h>

constexpr DWORD MORE_WINDOW_STYLE = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;

void createMoreControls(HWND window);
// On 队伍 the party's buttons (加入, 移出, 上移, 下移) in place of 设为 and
// the range, the label saying "角色：".
void showPartyControls(HWND window, bool party);
// Places the controls in the client area of `size` at `dpi`, in `font`.
void layoutMoreControls(HWND window, SIZE size, int dpi, HFONT font);
// The outer size of the window at `dpi` when it opens, and the least.
SIZE moreWindowSizeForDpi(int dpi);
SIZE moreWindowMinimumSize(int dpi);
