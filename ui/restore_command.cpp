#include "restore_command.h"

#include <optional>
#include <string>

#include "backup_restore.h"
#include "main_window.h"
#include "money_reader.h"
#include "restore_dialog.h"
#include "text/wide_text.h"

namespace {

void showInformation(const Text& text) { editorView().showMessage(text, MessageIcon::Information); }
void showError(const Text& text) { editorView().showMessage(text, MessageIcon::Error); }

}  // namespace

void onRestoreChosen() {
  if (!editorState().saveFile) return showError("请先打开存档。");
  const std::wstring savePath = mainWindow().lastChosenPath;  // as the player named it
  const Text save = wideToText(savePath);
  const SaveBackups backups = listBackups(save);
  if (backups.entries.empty()) return showInformation("这个存档还没有备份。");
  const std::optional<std::size_t> choice = chooseBackup(mainWindow().window, backups);
  if (!choice) return;
  const Text backup = backups.entries[*choice].path;
  closeSave(editorState(), editorView());
  Text keptAs;
  const RestoreResult result = restoreBackup(save, backup, keptAs);
  openSaveAt(savePath);
  if (result != RestoreResult::Restored) return showError(restoreRefusal(result));
  showInformation("已从备份还原：\r\n" + backup + "\r\n原来的存档已另存为：\r\n" + keptAs);
}
