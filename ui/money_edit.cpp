#include "money_edit.h"

namespace {

WNDPROC originalEditProcedure = nullptr;

bool isAcceptedCharacter(WPARAM code) { return code < 32 || (code >= L'0' && code <= L'9') || code == L'-'; }

LRESULT CALLBACK moneyEditProcedure(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CHAR && !isAcceptedCharacter(wParam)) return 0;
  const LRESULT result = CallWindowProcW(originalEditProcedure, edit, message, wParam, lParam);
  // The box is one line high: after a line break it shows its first line,
  // the number a save reads, not the empty line below.
  if (message == WM_CHAR && wParam == L'\r') {
    SendMessageW(edit, EM_LINESCROLL, 0, -SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0));
  }
  return result;
}

}  // namespace

void filterMoneyEditTyping(HWND edit) {
  originalEditProcedure = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(moneyEditProcedure)));
}
