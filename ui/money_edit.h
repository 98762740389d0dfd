#pragma once
// The money edit box takes typed digits and "-" only; control characters
// (Backspace, Enter) pass, other printable characters are dropped silently.
// Pasted text is not filtered. After Enter it shows its first line again.
#include <windows.h>

void filterMoneyEditTyping(HWND edit);
