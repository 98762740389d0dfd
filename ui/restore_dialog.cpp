#include "restore_dialog.h"

#include <commctrl.h>

#include <string>

#include "backup_list.h"
#include "session/editor_view.h"
#include "files/save_file.h"
#include "resource.h"
#include "work_area.h"
#include "text/wide_text.h"

namespace {

const SaveBackups& backupsOf(HWND dialog) {
  return *reinterpret_cast<const SaveBackups*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

// Ends the dialog with the selected row when its backup can be restored;
// otherwise says why not, in a message box of the dialog's own, which stays
// open for another choice.
void confirmChoice(HWND dialog) {
  const int row = selectedRow(GetDlgItem(dialog, IDC_RESTORE_LIST));
  const std::vector<BackupEntry>& entries = backupsOf(dialog).entries;
  if (row >= 0 && static_cast<std::size_t>(row) < entries.size() && canRestore(entries[static_cast<std::size_t>(row)])) {
    EndDialog(dialog, row + 1);  // 0 is no choice
    return;
  }
  MessageBoxW(dialog, textToWide(MESSAGE_BACKUP_UNUSABLE).c_str(), textToWide(MESSAGE_TITLE).c_str(),
              MB_OK | MB_ICONERROR);
}

// A dialog answers a notification through DWLP_MSGRESULT.
INT_PTR answer(HWND dialog, LRESULT result) {
  SetWindowLongPtrW(dialog, DWLP_MSGRESULT, result);
  return TRUE;
}

INT_PTR onNotify(HWND dialog, const NMHDR& note) {
  if (note.idFrom != IDC_RESTORE_LIST) return FALSE;
  switch (note.code) {
    case NM_DBLCLK:  // on a row: as 还原; elsewhere nothing
      if (reinterpret_cast<const NMITEMACTIVATE&>(note).iItem >= 0) confirmChoice(dialog);
      return answer(dialog, 0);
    case NM_CUSTOMDRAW:
      return answer(dialog, drawBackupRow(reinterpret_cast<const NMLVCUSTOMDRAW&>(note), backupsOf(dialog).entries));
  }
  return FALSE;
}

void resizeBy(HWND control, HWND dialog, int dx, int dy) {
  RECT r{};
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  SetWindowPos(control, nullptr, 0, 0, r.right - r.left + dx, r.bottom - r.top + dy,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void moveBy(HWND control, HWND dialog, int dx, int dy) {
  RECT r{};
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  SetWindowPos(control, nullptr, r.left + dx, r.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Over its owner and inside the work area of the owner's monitor: its font
// at a high DPI can make it wider or taller than a small screen. Made
// smaller, the list and the lines above it take the difference and the
// buttons keep to the bottom right corner.
void fitToWorkArea(HWND dialog) {
  RECT before{}, after{};
  GetClientRect(dialog, &before);
  placeInsideWorkArea(dialog, GetWindow(dialog, GW_OWNER));
  GetClientRect(dialog, &after);
  const int dx = static_cast<int>(after.right - before.right);
  const int dy = static_cast<int>(after.bottom - before.bottom);
  if (dx == 0 && dy == 0) return;
  for (int id : {IDC_RESTORE_SAVE, IDC_RESTORE_HINT}) resizeBy(GetDlgItem(dialog, id), dialog, dx, 0);
  resizeBy(GetDlgItem(dialog, IDC_RESTORE_LIST), dialog, dx, dy);
  for (int id : {IDOK, IDCANCEL}) moveBy(GetDlgItem(dialog, id), dialog, dx, dy);
}

INT_PTR CALLBACK restoreDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      const SaveBackups& backups = backupsOf(dialog);
      SetDlgItemTextW(dialog, IDC_RESTORE_SAVE, textToWide("存档：" + backups.file).c_str());
      // A save that is gone has nothing to keep.
      if (pathInfo(backups.file).kind == PathKind::None) {
        SetDlgItemTextW(dialog, IDC_RESTORE_HINT, textToWide("选择要还原的备份。存档已经不在了，选中的备份会复制一份放回它的位置。").c_str());
      }
      fitToWorkArea(dialog);
      fillBackupList(GetDlgItem(dialog, IDC_RESTORE_LIST), backups.entries);
      return TRUE;  // the focus to the list, the first tab stop
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        confirmChoice(dialog);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      break;
    case WM_NOTIFY:
      return onNotify(dialog, *reinterpret_cast<const NMHDR*>(lParam));
  }
  return FALSE;
}

}  // namespace

std::optional<std::size_t> chooseBackup(HWND owner, const SaveBackups& backups) {
  const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&controls);
  const INT_PTR choice = DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_RESTORE), owner,
                                         restoreDialog, reinterpret_cast<LPARAM>(&backups));
  if (choice <= 0 || static_cast<std::size_t>(choice) > backups.entries.size()) return std::nullopt;
  return static_cast<std::size_t>(choice - 1);
}
