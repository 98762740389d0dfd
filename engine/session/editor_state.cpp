/*
 * Empties the record's four path texts by swapping each with a temporary empty Text, which then
 * frees the old contents.
 */
#include "session/editor_state.h"

void releaseStateTexts(SaveEditorState& state) {
  Text().swap(state.stored.savePath);
  Text().swap(state.stored.filePath);
  Text().swap(state.restoreAsked);
  Text().swap(state.stored.namedPath);
}
