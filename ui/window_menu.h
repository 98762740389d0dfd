#pragma once
// The main window's menu, in its system menu and at a right-click: more
// changes, restore from a backup, open the save's folder, about.
#include <windows.h>

#include "main_window_state.h"

// Adds the items to the window's system menu.
void addWindowMenu(HWND window);
// The same items at the pointer (a right-click on the window).
void onContextMenu(MainWindow& w, LPARAM lParam);
// An item chosen in either: true when it was one of ours.
bool onMenuCommand(MainWindow& w, UINT id);
