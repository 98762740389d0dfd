/*
 * Summarises a save on disk for a listing: it opens the file as the game sees it, reads the bytes,
 * summarises them, and stamps the file's write time. The two public forms differ only in where the
 * map's name comes from: the save's folder or loaded game data.
 */
#include "save_file_summary.h"

#include "money_field.h"
#include "save_check.h"
#include "save_session.h"

namespace {

// The summary without the map's name.
SaveSummaryResult summariseSaveBytesAt(const Text& path) {
  SaveEditorState state;
  state.saveFile = openSaveAsTheGameSeesIt(state, path).value;
  const FileIdentity identity = identityOf(state.saveFile);
  const bool read = state.saveFile && readSaveContent(state);
  close(state.saveFile);
  if (!read) return {SaveReading::Unreadable, {}, -1};
  SaveSummaryResult result = summariseSave(state.saveContent);
  // A save read whole but lacking the signature from offset 1 on counts as no save; unlike
  // checkSave, the money's place is not required.
  if (result.reading == SaveReading::Read && findHexPattern(state.saveContent, GAME_SIGNATURE, 1) < 0) return {};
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
