#include "session/save_open.h"

#include "store/backup_restore.h"
#include "store/game_running.h"
#include "game/game_data.h"
#include "session/money_field.h"

namespace {

// Shows the message, drops the save: how every refused load ends. A save
// refused for what it holds, or for being gone, may have a way back.
void refuseLoad(SaveEditorState& state, const EditorView& view, const Text& message, const Text& chosen = {}) {
  if (!chosen.empty() && view.askYesNo && saveHasBackups(chosen)) {
    if (view.askYesNo(message + "\r\n\r\n" + MESSAGE_ASK_RESTORE, MessageIcon::Error)) state.restoreAsked = chosen;
  } else {
    view.showMessage(message, MessageIcon::Error);
  }
  closeSave(state, view);
}

}  // namespace

void onOpenSave(SaveEditorState& state, const EditorView& view) {
  closeSave(state, view);
  const std::optional<Text> chosen = view.askOpenPath();
  if (chosen) {
    const FileResult<SaveFile> opened = openSaveAsTheGameSeesIt(state.stored, *chosen);
    state.stored.saveFile = opened.value;
    if (!state.stored.saveFile) {
      const bool notWritable = opened.error.kind == FileErrorKind::InUse || isDenied(opened.error);
      if (notWritable) return refuseLoad(state, view, MESSAGE_SAVE_NOT_WRITABLE);
      return refuseLoad(state, view, MESSAGE_UNRECOGNISED_SAVE, *chosen);
    }
    // Taken before the read: a change landing during the read or at any time
    // later shows as another identity when the save is written.
    state.stored.saveIdentity = identityOf(state.stored.saveFile);
    if (!readSaveContent(state.stored)) return refuseLoad(state, view, MESSAGE_UNRECOGNISED_SAVE, *chosen);
    // Read once: nothing holds the save between commands (a save opens it again).
    releaseHandle(state.stored.saveFile);

    // The money is the party's own: the @gold of the dump whose top object
    // is the Game_Party, found by reading the dumps, not by a byte pattern.
    state.edits.model = checkSaveModel(state.stored.saveContent, &MONEY_FIELDS);
    const SaveSummaryResult& read = state.edits.model.summary;
    if (read.reading == SaveReading::Damaged) return refuseLoad(state, view, MESSAGE_SAVE_DAMAGED, *chosen);
    if (read.reading != SaveReading::Read) return refuseLoad(state, view, MESSAGE_UNRECOGNISED_SAVE, *chosen);
    state.summary = read.summary;
    state.summary.modified = state.stored.saveIdentity.writeTime;
    if (state.summary.mapId) {
      state.summary.mapName = mapNameOf(folderOf(*chosen), *state.summary.mapId);
    }

    if (!showMoneyField(state, view)) return refuseLoad(state, view, MESSAGE_UNRECOGNISED_VALUE, *chosen);
    noteGameRunning(state);
    if (state.stored.savePath != *chosen) view.showMessage(MESSAGE_OPENED_STORE_COPY + state.stored.savePath, MessageIcon::Information);
  }
  view.setSaveEnabled(true);
}
