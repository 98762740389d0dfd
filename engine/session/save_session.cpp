/*
 * Keeps the open save's state in step: readSaveAgain refreshes the model and summary from the kept
 * bytes after a write, closeSave resets the state for the next open, and gameRunning is a snapshot
 * that only noteGameRunning updates.
 */
#include "session/save_session.h"

#include "session/outcome_texts.h"
#include "store/game_running.h"

void readSaveAgain(SaveEditorState& state) {
  if (!readFieldEdits(state.edits, state.stored.saveContent)) return;  // never after a write that checked its edits
  // Set aside because the model's summary is copied whole, which would lose the map name looked up
  // at open.
  const std::optional<std::string> mapName = state.summary.mapName;
  state.summary = state.edits.model.summary.summary;
  state.summary.mapName = mapName;
  state.summary.modified = state.stored.saveIdentity.writeTime;
}

void closeSave(SaveEditorState& state, const EditorView& view) {
  view.setSaveEnabled(false);  // nothing to save
  FileBytes().swap(state.stored.saveContent);
  state.stored.saveIdentity = FileIdentity{};
  state.summary = SaveSummary{};
  state.edits = FieldEdits{};
  state.savedSinceOpen = false;
  state.gameRunning = false;
  // The fields above are reset even with no file held; only the money text and the handle wait on
  // one.
  if (!state.stored.saveFile) return;
  view.setMoneyText("");
  close(state.stored.saveFile);
  state.stored.saveFile = NO_SAVE_FILE;
}

void noteGameRunning(SaveEditorState& state) {
  // False with no save file, and the game is then not looked for at all.
  state.gameRunning = static_cast<bool>(state.stored.saveFile) && gameRunningFor(state.stored.namedPath);
}

Text gameRunningNotice(const SaveEditorState& state) {
  return state.stored.saveFile && state.gameRunning ? MESSAGE_GAME_RUNNING : Text();
}
