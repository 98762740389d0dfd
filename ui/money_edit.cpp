#include "money_edit.h"

namespace {

WNDPROC originalEditProcedure = nullptr;

bool isAcceptedCharacter(WPARAM code) { return code < 32 || (code >= L'0' && code <= L'9') || code == L'-'; }

LRESULT CALLBACK moneyEditProcedure(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CHAR && !isAcceptedCharacter(wParam)) return 0;
  return CallWindowProcW(originalEditProcedure, edit, message, wParam, lParam);
}

}  // namespace

void filterMoneyEditTyping(HWND edit) {
  originalEditProcedure = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(moneyEditProcedure)));
}
