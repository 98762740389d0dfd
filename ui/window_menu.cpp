/*
 * Builds one list of four commands and offers it in two places: appended to the window's system
 * menu after a separator, and as a popup at a right-click. A choice from the popup goes to
 * onMenuCommand here. onMenuCommand dispatches by id and reports whether the id was one of these
 * four. Opening the folder runs Explorer with /select on the open save. The about item shows a
 * message with the version text and how backups are named and restored.
 */
#include "window_menu.h"

#include <shellapi.h>

#include "more_window.h"
#include "resource.h"
#include "save_commands.h"
#include "text/wide_text.h"

namespace {

struct MenuItem {
  UINT id;
  const char* text;
};
// Both menus list these in this order; each caption is converted to a wide string at each use.
const MenuItem ITEMS[] = {{IDM_MORE_CHANGES, "更多修改…"},
                          {IDM_RESTORE, "从备份还原…"}, {IDM_OPEN_FOLDER, "打开存档所在文件夹"}, {IDM_ABOUT, "关于"}};

void onOpenFolder(const MainWindow& w) {
  const SaveEditorState& state = w.session.state;
  // With no save open, shows an error and returns without starting Explorer.
  if (!state.stored.saveFile) return w.session.view.showMessage("请先打开存档。", MessageIcon::Error);
  // Uses filePath, or savePath when filePath is empty; the quotes keep a path with spaces as one
  // /select argument, which opens the folder with the file selected.
  const std::wstring select = L"/select,\"" + textToWide(state.stored.filePath.empty() ? state.stored.savePath : state.stored.filePath) + L"\"";
  ShellExecuteW(nullptr, L"open", L"explorer.exe", select.c_str(), nullptr, SW_SHOWNORMAL);
}

void onAbout(const MainWindow& w) {
  w.session.view.showMessage(Text("《星砂奇谭单机版》存档修改器 ") + SAVEEDIT_VERSION_TEXT +
                                 "\r\n\r\n每天第一次修改一个存档时，本工具先把它备份在存档旁边：存档名加 .BAK 和当天的日期"
                                 "（如 Save1.rxdata.BAK5；那个名字已被以前的备份占用时是 .BAK5-2、-3……）。"
                                 "\r\n用“从备份还原…”可以把存档换回某个备份。",
                             MessageIcon::Information);
}

}  // namespace

void addWindowMenu(HWND window) {
  // FALSE gets the window's own copy of the system menu, which can be changed.
  HMENU menu = GetSystemMenu(window, FALSE);
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  for (const MenuItem& item : ITEMS) AppendMenuW(menu, MF_STRING, item.id, textToWide(item.text).c_str());
}

void onContextMenu(MainWindow& w, LPARAM lParam) {
  HMENU menu = CreatePopupMenu();
  for (const MenuItem& item : ITEMS) AppendMenuW(menu, MF_STRING, item.id, textToWide(item.text).c_str());
  // Going through short keeps negative coordinates, from monitors left of or above the primary
  // one.
  POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  if (at.x == -1 && at.y == -1) GetCursorPos(&at);  // from the keyboard
  const UINT chosen = static_cast<UINT>(
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, w.window, nullptr));
  DestroyMenu(menu);
  if (chosen != 0) onMenuCommand(w, chosen);
}

// Returns false for any other id, so the caller can handle it itself.
bool onMenuCommand(MainWindow& w, UINT id) {
  switch (id) {
    case IDM_MORE_CHANGES: openMoreWindow(w.window, w.session); return true;
    case IDM_RESTORE: onRestoreChosen(w); return true;
    case IDM_OPEN_FOLDER: onOpenFolder(w); return true;
    case IDM_ABOUT: onAbout(w); return true;
  }
  return false;
}
