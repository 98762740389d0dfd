#include "restore_dialog.h"

#include <shellapi.h>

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

struct MenuItem {
  UINT id;
  const char* text;
};
const MenuItem ITEMS[] = {{IDM_RESTORE, "从备份还原…"}, {IDM_OPEN_FOLDER, "打开存档所在文件夹"}, {IDM_ABOUT, "关于"}};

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

void onRestore() {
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

void onOpenFolder() {
  const SaveEditorState& state = editorState();
  if (!state.saveFile) return showError("请先打开存档。");
  const std::wstring select = L"/select,\"" + textToWide(state.filePath.empty() ? state.savePath : state.filePath) + L"\"";
  ShellExecuteW(nullptr, L"open", L"explorer.exe", select.c_str(), nullptr, SW_SHOWNORMAL);
}

void onAbout() {
  showInformation(Text("《星砂奇谭单机版》存档修改器 ") + SAVEEDIT_VERSION_TEXT +
                  "\r\n\r\n每天第一次修改一个存档时，本工具先把它备份在存档旁边：存档名加 .BAK 和当天的日期"
                  "（如 Save1.rxdata.BAK5；那个名字已被以前的备份占用时是 .BAK5-2、-3……）。"
                  "\r\n用“从备份还原…”可以把存档换回某个备份。");
}

}  // namespace

void addWindowMenu(HWND window) {
  HMENU menu = GetSystemMenu(window, FALSE);
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  for (const MenuItem& item : ITEMS) AppendMenuW(menu, MF_STRING, item.id, textToWide(item.text).c_str());
}

void onContextMenu(LPARAM lParam) {
  HMENU menu = CreatePopupMenu();
  for (const MenuItem& item : ITEMS) AppendMenuW(menu, MF_STRING, item.id, textToWide(item.text).c_str());
  POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  if (at.x == -1 && at.y == -1) GetCursorPos(&at);  // from the keyboard
  const UINT chosen = static_cast<UINT>(
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, mainWindow().window, nullptr));
  DestroyMenu(menu);
  if (chosen != 0) onMenuCommand(chosen);
}

bool onMenuCommand(UINT id) {
  switch (id) {
    case IDM_RESTORE: onRestore(); return true;
    case IDM_OPEN_FOLDER: onOpenFolder(); return true;
    case IDM_ABOUT: onAbout(); return true;
  }
  return false;
}
