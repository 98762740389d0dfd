#include "session/save_open.h"

#include <map>

#include "store/backup_restore.h"
#include "store/game_running.h"
#include "game/game_data.h"
#include "session/money_box.h"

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

enum class Reading { Read, NotWritable, Unrecognised };

// The file the game uses for `chosen`, read whole into `stored`, no handle
// held after: nothing holds the save between commands (a save opens it
// again). The identity is taken before the read: a change landing during
// the read or at any time later shows as another identity when the save is
// written.
Reading readStored(StoredSave& stored, const Text& chosen) {
  const FileResult<SaveFile> opened = openSaveAsTheGameSeesIt(stored, chosen);
  stored.saveFile = opened.value;
  if (!stored.saveFile) {
    const bool notWritable = opened.error.kind == FileErrorKind::InUse || isDenied(opened.error);
    return notWritable ? Reading::NotWritable : Reading::Unrecognised;
  }
  stored.saveIdentity = identityOf(stored.saveFile);
  if (!readSaveContent(stored)) return Reading::Unrecognised;
  releaseHandle(stored.saveFile);
  return Reading::Read;
}

// The summary of the model just read, with the map's name from the game's
// data beside the save and the file's time.
void summaryFromModel(SaveEditorState& state, const Text& chosen) {
  state.summary = state.edits.model.summary.summary;
  state.summary.modified = state.stored.saveIdentity.writeTime;
  if (state.summary.mapId) state.summary.mapName = mapNameOf(folderOf(chosen), *state.summary.mapId);
}

}  // namespace

void onOpenSave(SaveEditorState& state, const EditorView& view) {
  const std::optional<Text> chosen = view.askOpenPath();
  if (!chosen) return;  // the save open, if any, stays as it is
  closeSave(state, view);
  const Reading reading = readStored(state.stored, *chosen);
  if (reading == Reading::NotWritable) return refuseLoad(state, view, MESSAGE_SAVE_NOT_WRITABLE);
  if (reading != Reading::Read) return refuseLoad(state, view, MESSAGE_UNRECOGNISED_SAVE, *chosen);

  // The money is the party's own: the @gold of the dump whose top object
  // is the Game_Party, found by reading the dumps, not by a byte pattern.
  state.edits.model = checkSaveModel(state.stored.saveContent, &MONEY_FIELDS);
  const SaveSummaryResult& read = state.edits.model.summary;
  if (read.reading == SaveReading::Damaged) return refuseLoad(state, view, MESSAGE_SAVE_DAMAGED, *chosen);
  if (read.reading != SaveReading::Read) return refuseLoad(state, view, MESSAGE_UNRECOGNISED_SAVE, *chosen);
  summaryFromModel(state, *chosen);

  if (!showMoneyField(state, view)) return refuseLoad(state, view, MESSAGE_UNRECOGNISED_VALUE, *chosen);
  noteGameRunning(state);
  if (state.stored.savePath != *chosen) view.showMessage(MESSAGE_OPENED_STORE_COPY + state.stored.savePath, MessageIcon::Information);
  view.setSaveEnabled(true);
}

void readSaveAnew(SaveEditorState& state, const EditorView& view) {
  const bool typed = moneyTyped(state, view);
  const std::map<FieldKey, FieldValue> asked = state.edits.asked;
  StoredSave fresh;
  fresh.namedPath = state.stored.namedPath;
  const Reading reading = readStored(fresh, state.stored.namedPath);
  const auto keepAll = [&](const Text& why) {
    if (fresh.saveFile) close(fresh.saveFile);
    view.showMessage(why + MESSAGE_NOT_READ_AGAIN, MessageIcon::Error);
  };
  if (reading == Reading::NotWritable) return keepAll(MESSAGE_SAVE_NOT_WRITABLE);
  if (reading != Reading::Read) return keepAll(MESSAGE_UNRECOGNISED_SAVE);
  // The changes asked are checked against the save as it is now; the model
  // is left as it was when the bytes do not read as a save.
  if (!readFieldEdits(state.edits, fresh.saveContent)) {
    return keepAll(whyNoSave(checkSaveModel(fresh.saveContent, &MONEY_FIELDS).summary.reading));
  }
  close(state.stored.saveFile);
  state.stored = std::move(fresh);  // the model reads the kept bytes, which move with them
  summaryFromModel(state, state.stored.namedPath);
  state.savedSinceOpen = false;
  noteGameRunning(state);
  if (!typed) showMoneyField(state, view);

  Text dropped;
  for (const auto& [key, value] : asked) {
    if (!state.edits.asked.contains(key)) dropped += "\r\n" + changeName(key);
  }
  if (!dropped.empty()) view.showMessage(MESSAGE_CHANGES_DROPPED + dropped, MessageIcon::Information);
}
