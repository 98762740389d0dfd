#include "save_commands.h"

#include <optional>
#include <utility>

#include "main_window_layout.h"
#include "more_window.h"
#include "open_dialog.h"
#include "resource.h"
#include "restore_dialog.h"
#include "session/money_field.h"
#include "session/outcome_texts.h"
#include "session/save_open.h"
#include "session/save_session.h"
#include "store/backup_names.h"
#include "summary_labels.h"
#include "text/wide_text.h"

namespace {

const Text OPEN_TITLE = "从备份还原：选择存档或它的备份";

void showInformation(const MainWindow& w, const Text& text) {
  w.session.view.showMessage(text, MessageIcon::Information);
}
void showError(const MainWindow& w, const Text& text) { w.session.view.showMessage(text, MessageIcon::Error); }

// The save last chosen, as the player named it: the one open, else the one
// the last open asked for.
std::wstring chosenPath(const MainWindow& w) { return textToWide(w.session.state.stored.namedPath); }

void offerAskedRestore(MainWindow& w);

// The open command with the path `view` gives, then the window as it left
// the save, then the way back when the player asked for it.
void openWith(MainWindow& w, const EditorView& view) {
  const Text shown = w.session.state.stored.namedPath;
  onOpenSave(w.session.state, view);
  showSaveState(w, w.session.state.stored.namedPath != shown);
  offerAskedRestore(w);
}

// A save, or a backup standing for its save, chosen in the open dialog.
std::optional<std::wstring> askSaveOrBackup(const MainWindow& w) {
  const std::optional<std::wstring> chosen = chooseFileToOpen(
      w.window, dialogFilter(SAVE_FILE_FILTER + "|" + BACKUP_FILE_FILTER), chosenPath(w), OPEN_TITLE);
  if (!chosen) return std::nullopt;
  const std::optional<Text> save = saveOfBackup(wideToText(*chosen));
  return save ? textToWide(*save) : *chosen;
}

// Offers the backups of the save at `savePath` (as the player named it) and
// restores the one chosen. A save that was open is opened again whatever
// the outcome; one that was not is opened only once restored (opened as it
// is, a damaged save would only ask for its way back again).
void restoreSave(MainWindow& w, const std::wstring& savePath, bool wasOpen) {
  const Text save = wideToText(savePath);
  const SaveBackups backups = listBackups(save);
  if (backups.entries.empty()) return showInformation(w, "这个存档还没有备份。");
  enableMoreWindow(w.window, false);
  const std::optional<std::size_t> choice = chooseBackup(w.window, backups);
  enableMoreWindow(w.window, true);
  if (!choice) return;
  // Asked once a backup is chosen: 取消 in the list drops nothing.
  if (wasOpen && !settlePendingChanges(w.window)) return;  // the restore reads the save again
  const Text backup = backups.entries[*choice].path;
  closeSave(w.session.state, w.session.view);
  Text keptAs;
  const RestoreResult result = restoreBackup(save, backup, keptAs);
  if (result == RestoreResult::Restored || wasOpen) openSaveAt(w, savePath);
  if (result != RestoreResult::Restored) return showError(w, restoreRefusal(result));
  // Nothing was kept when the save was gone.
  showInformation(w, "已从备份还原：\r\n" + backup + (keptAs.empty() ? Text() : "\r\n原来的存档已另存为：\r\n" + keptAs));
}

// After an open: the save whose way back the player asked for (the
// session's restoreAsked, taken), offered its backups; nothing when none
// was asked.
void offerAskedRestore(MainWindow& w) {
  const Text asked = std::exchange(w.session.state.restoreAsked, Text());
  if (!asked.empty()) restoreSave(w, textToWide(asked), false);
}

}  // namespace

void onOpenClicked(MainWindow& w) {
  // The file first: 取消 in the dialog leaves everything as it was. The
  // changes not yet saved are settled once there is a save to open instead.
  const std::optional<Text> chosen = w.session.view.askOpenPath();
  if (!chosen || !settlePendingChanges(w.window)) return;
  EditorView view = w.session.view;
  view.askOpenPath = [&chosen]() { return chosen; };
  openWith(w, view);
}

void onSaveClicked(MainWindow& w) {
  onSaveChanges(w.session.state, w.session.view);
  showSaveState(w, false);
}

void openSaveAt(MainWindow& w, const std::wstring& path) {
  if (!settlePendingChanges(w.window)) return;
  EditorView view = w.session.view;
  view.askOpenPath = [text = wideToText(path)]() -> std::optional<Text> { return text; };
  openWith(w, view);
}

void onRestoreChosen(MainWindow& w) {
  if (w.session.state.stored.saveFile) return restoreSave(w, chosenPath(w), true);
  const std::optional<std::wstring> save = askSaveOrBackup(w);
  if (save) restoreSave(w, *save, false);
}

void showSaveState(MainWindow& w, bool anotherSave) {
  const SaveEditorState& state = w.session.state;
  const bool open = static_cast<bool>(state.stored.saveFile);
  showSummaryLabels(w.window, w.summaryTips, state);
  EnableWindow(control(w, IDC_MORE_BUTTON), open ? TRUE : FALSE);
  moreWindowFollowSave(w.window, anotherSave);
}
