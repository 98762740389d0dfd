#include "editor_state.h"

// Swapping with an empty text frees each text's storage, not just its contents.
void releaseStateTexts(SaveEditorState& state) {
  Text().swap(state.savePath);
  Text().swap(state.filePath);
  Text().swap(state.restoreAsked);
  Text().swap(state.namedPath);
}
