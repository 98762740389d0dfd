#include "store/save_read.h"

#include "store/save_location.h"

namespace {

// Room for the field to grow in the kept copy without moving it: from the
// one-byte short form to a header and four value bytes.
constexpr std::int32_t FIELD_GROWTH = 4;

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
