/*
 * Builds a save's summary from a read-only open of the file the game uses, then adds the map's
 * name, looked up either from the save's folder or from game data already loaded for that folder.
 */
#include "store/save_file_summary.h"

#include "save/save_check.h"
#include "store/save_read.h"

namespace {

// The summary without the map's name.
SaveSummaryResult summariseSaveBytesAt(const Text& path) {
  StoredSave save;
  save.saveFile = openSaveAsTheGameSeesIt(save, path).value;
  // The identity is taken from the handle before the read, so the summary's time is the file's as
  // opened.
  const FileIdentity identity = identityOf(save.saveFile);
  const bool read = save.saveFile && readSaveContent(save);
  close(save.saveFile);
  // A failed open or read gives Unreadable at once, without checking any content.
  if (!read) return {SaveReading::Unreadable, {}, -1};
  SaveSummaryResult result = checkSummary(save.saveContent);
  result.summary.modified = identity.writeTime;
  return result;
}

}  // namespace

SaveSummaryResult summariseSaveAt(const Text& path) {
  SaveSummaryResult result = summariseSaveBytesAt(path);
  if (result.summary.mapId) result.summary.mapName = mapNameOf(folderOf(path), *result.summary.mapId);
  return result;
}

SaveSummaryResult summariseSaveAt(const Text& path, const GameData& game) {
  SaveSummaryResult result = summariseSaveBytesAt(path);
  if (result.summary.mapId) result.summary.mapName = nameOf(game.maps, *result.summary.mapId);
  return result;
}
