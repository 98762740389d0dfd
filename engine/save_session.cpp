#include "save_session.h"

#include "save_location.h"

namespace {

// Room for the field to grow in the kept copy without moving it: from the
// one-byte short form to a header and four value bytes.
constexpr std::int32_t FIELD_GROWTH = 4;

}  // namespace

SaveFile openSaveAsTheGameSeesIt(SaveEditorState& state, const Text& chosen, OpenFailure& failure) {
  state.namedPath = chosen;
  state.savePath = fileOfSave(chosen);
  state.filePath = realPathOf(state.savePath);
  return openReadOnly(state.savePath, &failure);
}

bool readSaveContent(SaveEditorState& state) {
  const std::int32_t fileLength = length(state.saveFile);
  if (fileLength < 0) return false;
  state.saveContent.reserve(static_cast<std::size_t>(fileLength) + FIELD_GROWTH);
  return readWholeFile(state.saveFile, state.saveContent);
}

void closeSave(SaveEditorState& state, const EditorView& view) {
  view.setSaveEnabled(true);
  FileBytes().swap(state.saveContent);
  state.saveIdentity = FileIdentity{};
  state.summary = SaveSummary{};
  state.savedSinceOpen = false;
  state.gameRunning = false;
  if (!state.saveFile) return;
  view.setMoneyText("");
  close(state.saveFile);
  state.saveFile = NO_SAVE_FILE;
}
