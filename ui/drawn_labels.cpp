/*
 * Paints the owner-drawn labels listed in the control table, and sets the hand pointer over those
 * marked for it; anything else is left to the caller.
 */
#include "drawn_labels.h"

#include "main_window_layout.h"

void onDrawLabel(const DRAWITEMSTRUCT& item, HFONT font) {
  const ControlSpec* spec = findControlSpec(static_cast<int>(item.CtlID));
  // Controls that are not labels in the table are left undrawn.
  if (spec == nullptr || spec->kind != ControlKind::Label) return;
  HDC dc = item.hDC;
  RECT rect = item.rcItem;
  FillRect(dc, &rect, GetSysColorBrush(COLOR_BTNFACE));
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetTextColor(dc, spec->textColour);
  SetBkMode(dc, TRANSPARENT);
  wchar_t text[256] = L"";
  // Text beyond 255 characters is cut off.
  GetWindowTextW(item.hwndItem, text, 256);
  DrawTextW(dc, text, -1, &rect, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, oldFont);
}

bool onSetLabelCursor(HWND window, HWND under) {
  const ControlSpec* spec = findControlSpec(GetDlgCtrlID(under));
  if (under == nullptr || GetParent(under) != window || spec == nullptr || !spec->handCursor) {
    return false;
  }
  SetCursor(LoadCursorW(nullptr, IDC_HAND));
  return true;
}
