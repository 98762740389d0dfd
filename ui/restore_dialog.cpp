#include "restore_dialog.h"

#include <string>
#include <vector>

#include "backup_restore.h"
#include "base/clock.h"
#include "main_window.h"
#include "money_reader.h"
#include "money_writer.h"
#include "resource.h"
#include "summary_lines.h"
#include "text/wide_text.h"

namespace {

void showInformation(const Text& text) { editorView().showMessage(text, MessageIcon::Information); }
void showError(const Text& text) { editorView().showMessage(text, MessageIcon::Error); }

// A backup in one line: when it was made, then what it holds or why not.
std::wstring backupLine(const BackupEntry& backup) {
  std::string line = localTimeText(backup.modified) + "  ";
  if (backup.read.reading != SaveReading::Read) {
    line += std::string(reinterpret_cast<const char*>(u8"无法识别的存档"));
  } else {
    const std::vector<std::string> lines = summaryLines(backup.read.summary);
    line += lines[0] + "  " + lines[1] + "  " + lines[4] + "  " + lines[5];  // money, time, map, party
  }
  return utf8ToWide(line) + L"    " + textToWide(backup.path);
}

std::vector<BackupEntry> shownBackups;

INT_PTR CALLBACK restoreDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  HWND list = GetDlgItem(dialog, IDC_RESTORE_LIST);
  switch (message) {
    case WM_INITDIALOG:
      for (const BackupEntry& backup : shownBackups) {
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(backupLine(backup).c_str()));
      }
      SendMessageW(list, LB_SETHORIZONTALEXTENT, 2000, 0);
      SendMessageW(list, LB_SETCURSEL, 0, 0);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || (LOWORD(wParam) == IDC_RESTORE_LIST && HIWORD(wParam) == LBN_DBLCLK)) {
        EndDialog(dialog, SendMessageW(list, LB_GETCURSEL, 0, 0) + 1);  // 0 is no choice
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      break;
  }
  return FALSE;
}

}  // namespace

void onRestoreChosen() {
  SaveEditorState& state = editorState();
  if (!state.saveFile) return showError("请先打开存档。");
  const Text chosen = wideToText(mainWindow().lastChosenPath);
  shownBackups = listBackups(state.savePath).entries;
  if (shownBackups.empty()) return showInformation("这个存档还没有备份。");
  const INT_PTR choice = DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_RESTORE), mainWindow().window,
                                         restoreDialog, 0);
  if (choice <= 0 || static_cast<std::size_t>(choice) > shownBackups.size()) return;
  const Text backup = shownBackups[static_cast<std::size_t>(choice - 1)].path;
  const Text save = state.savePath;
  closeSave(state, editorView());
  Text keptAs;
  const RestoreResult result = restoreBackup(save, backup, keptAs);
  openSaveAt(textToWide(chosen));
  if (result == RestoreResult::Restored) {
    showInformation("已从备份还原：\r\n" + backup + "\r\n原来的存档已另存为：\r\n" + keptAs);
  } else {
    showError(result == RestoreResult::ChangedOutside ? MESSAGE_SAVE_CHANGED_OUTSIDE : Text("无法还原备份，存档未修改！"));
  }
}
