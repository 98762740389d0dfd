#include "save_session.h"

#include "save_location.h"

namespace {

// Room for the field to grow in the kept copy without moving it: from the
// one-byte short form to a header and four value bytes.
constexpr std::int32_t FIELD_GROWTH = 4;

}  // namespace

FileResult<SaveFile> openSaveAsTheGameSeesIt(SaveEditorState& state, const Text& chosen) {
  state.namedPath = chosen;
  state.savePath = fileOfSave(chosen);
  state.filePath = realPathOf(state.savePath);
  return openReadOnly(state.savePath);
}

FileStatus readSaveContent(SaveEditorState& state) {
  const FileResult<std::int32_t> fileLength = length(state.saveFile);
  if (!fileLength) return {fileLength.error};
  state.saveContent.reserve(static_cast<std::size_t>(fileLength.value) + FIELD_GROWTH);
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
