#include "store/save_read.h"

#include "store/save_location.h"

namespace {

// Room for the kept copy to grow by a change set without moving (a second
// copy of the file): far more than changed fields and a few added ones
// take. Pages never written take no memory.
constexpr std::int32_t FIELD_GROWTH = 1 << 16;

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
