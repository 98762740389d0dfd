#include "store/save_read.h"

#include "store/save_location.h"

namespace {

// Room for the kept copy to grow by a change set without moving (a second
// copy of the file): far more than changed fields and a few added ones
// take. Pages never written take no memory.
constexpr std::int32_t FIELD_GROWTH = 1 << 16;

}  // namespace

FileResult<SaveFile> openSaveAsTheGameSeesIt(StoredSave& save, const Text& chosen) {
  save.namedPath = chosen;
  save.savePath = fileOfSave(chosen);
  save.filePath = realPathOf(save.savePath);
  return openReadOnly(save.savePath);
}

FileStatus readSaveContent(StoredSave& save) {
  const FileResult<std::int32_t> fileLength = length(save.saveFile);
  if (!fileLength) return {fileLength.error};
  save.saveContent.reserve(static_cast<std::size_t>(fileLength.value) + FIELD_GROWTH);
  return readWholeFile(save.saveFile, save.saveContent);
}
