#include "store/save_read.h"

#include "store/save_location.h"

namespace {

// Room for the field to grow in the kept copy without moving it: from the
// one-byte short form to a header and four value bytes.
constexpr std::int32_t FIELD_GROWTH = 4;

}  // namespace

SaveFile openSaveAsTheGameSeesIt(StoredSave& save, const Text& chosen, OpenFailure& failure) {
  save.namedPath = chosen;
  save.savePath = fileOfSave(chosen);
  save.filePath = realPathOf(save.savePath);
  return openReadOnly(save.savePath, &failure);
}

bool readSaveContent(StoredSave& save) {
  const std::int32_t fileLength = length(save.saveFile);
  if (fileLength < 0) return false;
  save.saveContent.reserve(static_cast<std::size_t>(fileLength) + FIELD_GROWTH);
  return readWholeFile(save.saveFile, save.saveContent);
}
