#include "money_edit.h"

#include <string>

namespace {

WNDPROC originalEditProcedure = nullptr;

bool isAcceptedCharacter(WPARAM code) { return code < 32 || (code >= L'0' && code <= L'9') || code == L'-'; }

// The first line that holds more than blanks: the number a save reads
// (the blanks and line breaks around it are not read); 0 when none does.
LRESULT firstLineWithText(HWND edit) {
  const int length = GetWindowTextLengthW(edit);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(edit, text.data(), length + 1)));
  LRESULT line = 0;
  for (const wchar_t c : text) {
    if (c == L'\n') ++line;
    else if (c != L'\r' && c != L' ' && c != L'\t' && c != L'\x3000') return line;
  }
  return 0;
}

LRESULT CALLBACK moneyEditProcedure(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CHAR && !isAcceptedCharacter(wParam)) return 0;
  const LRESULT result = CallWindowProcW(originalEditProcedure, edit, message, wParam, lParam);
  // The box is one line high: after a line break, a paste or a deletion it
  // shows the line a save reads, not an empty one above or below it.
  if (message == WM_CHAR || message == WM_PASTE || message == WM_KEYDOWN || message == WM_SETTEXT) {
    const LRESULT shown = SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0);
    SendMessageW(edit, EM_LINESCROLL, 0, firstLineWithText(edit) - shown);
  }
  return result;
}

}  // namespace

void filterMoneyEditTyping(HWND edit) {
  originalEditProcedure = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(moneyEditProcedure)));
}
