#include "restore_command.h"

#include <optional>
#include <string>
#include <utility>

#include "store/backup_names.h"
#include "session/outcome_texts.h"
#include "main_window.h"
#include "more_window.h"
#include "open_dialog.h"
#include "restore_dialog.h"
#include "session/save_session.h"
#include "text/wide_text.h"
#include "window_layout.h"

namespace {

const Text OPEN_TITLE = "从备份还原：选择存档或它的备份";

void showInformation(const Text& text) { editorView().showMessage(text, MessageIcon::Information); }
void showError(const Text& text) { editorView().showMessage(text, MessageIcon::Error); }

// A save, or a backup standing for its save, chosen in the open dialog.
std::optional<std::wstring> askSaveOrBackup() {
  const std::optional<std::wstring> chosen = chooseFileToOpen(
      dialogFilter(SAVE_FILE_FILTER + "|" + BACKUP_FILE_FILTER), mainWindow().lastChosenPath, OPEN_TITLE);
  if (!chosen) return std::nullopt;
  const std::optional<Text> save = saveOfBackup(wideToText(*chosen));
  return save ? textToWide(*save) : *chosen;
}

// Offers the backups of the save at `savePath` (as the player named it) and
// restores the one chosen. A save that was open is opened again whatever
// the outcome; one that was not is opened only once restored (opened as it
// is, a damaged save would only ask for its way back again).
void restoreSave(const std::wstring& savePath, bool wasOpen) {
  const Text save = wideToText(savePath);
  const SaveBackups backups = listBackups(save);
  if (backups.entries.empty()) return showInformation("这个存档还没有备份。");
  enableMoreWindow(false);
  const std::optional<std::size_t> choice = chooseBackup(mainWindow().window, backups);
  enableMoreWindow(true);
  if (!choice) return;
  const Text backup = backups.entries[*choice].path;
  closeSave(editorState(), editorView());
  Text keptAs;
  const RestoreResult result = restoreBackup(save, backup, keptAs);
  if (result == RestoreResult::Restored || wasOpen) openSaveAt(savePath);
  if (result != RestoreResult::Restored) return showError(restoreRefusal(result));
  // Nothing was kept when the save was gone.
  showInformation("已从备份还原：\r\n" + backup + (keptAs.empty() ? Text() : "\r\n原来的存档已另存为：\r\n" + keptAs));
}

}  // namespace

void onRestoreChosen() {
  if (!settlePendingChanges()) return;  // the restore reads the save again
  if (editorState().stored.saveFile) return restoreSave(mainWindow().lastChosenPath, true);
  const std::optional<std::wstring> save = askSaveOrBackup();
  if (save) restoreSave(*save, false);
}

void offerAskedRestore() {
  const Text asked = std::exchange(editorState().restoreAsked, Text());
  if (!asked.empty()) restoreSave(textToWide(asked), false);
}
