/*
 * Checks for a program running in the named save's folder, and turns that stored check into the
 * notice a front end shows.
 */
#include "game_running.h"

#include "files/save_file.h"

bool gameRunningFor(const Text& namedPath) { return !namedPath.empty() && programRunningIn(folderOf(namedPath)); }

void noteGameRunning(SaveEditorState& state) {
  state.gameRunning = static_cast<bool>(state.saveFile) && gameRunningFor(state.namedPath);
}

Text gameRunningNotice(const SaveEditorState& state) {
  return state.saveFile && state.gameRunning ? MESSAGE_GAME_RUNNING : Text();
}
