#pragma once
// The main window's three labels of its control table, drawn by the window:
// button-face ground, one line, left-aligned and vertically centred, in the
// window's font; the hand pointer over the two that invite a press.
#include <windows.h>

// WM_DRAWITEM of a label, in `font`.
void onDrawLabel(const DRAWITEMSTRUCT& item, HFONT font);
// WM_SETCURSOR over `under`: true when it is a label of `window` that shows
// the hand, which is then set.
bool onSetLabelCursor(HWND window, HWND under);
