#pragma once
// The program's message boxes: title 青柚工坊, task-modal.
#include <windows.h>

#include "text/text.h"

// A message box of `type` (MB_OK, MB_YESNOCANCEL...): the button pressed.
// No owner, task-modal: every window of the program waits for it. Closed,
// it leaves no window active where the system picks none (Wine without a
// window manager): the window that was active takes the activation back
// (`mainWindow` when none was), and with it the focus.
int messageBox(HWND mainWindow, const Text& text, UINT type);
