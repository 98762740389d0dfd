#include "money_reader.h"

#include <algorithm>

#include "backup_restore.h"
#include "game_running.h"
#include "save_location.h"
#include "text/codec.h"

namespace {

// Room for the field to grow in the kept copy without moving it: from the
// one-byte short form to a header and four value bytes.
constexpr std::int32_t FIELD_GROWTH = 4;

// Shows the message, drops the save: how every refused load ends. A save
// refused for what it holds, or for being gone, may have a way back.
void refuseLoad(SaveEditorState& state, const EditorView& view, const Text& message, const Text& chosen = {}) {
  if (!chosen.empty() && view.askYesNo && saveHasBackups(chosen)) {
    if (view.askYesNo(message + "\r\n\r\n" + MESSAGE_ASK_RESTORE, MessageIcon::Error)) state.restoreAsked = chosen;
  } else {
    view.showMessage(message, MessageIcon::Error);
  }
  closeSave(state, view);
}

// The whole save, read once through the open handle and kept.
bool readSaveContent(SaveEditorState& state) {
  const std::int32_t fileLength = length(state.saveFile);
  if (fileLength < 0) return false;
  state.saveContent.reserve(static_cast<std::size_t>(fileLength) + FIELD_GROWTH);
  return readWholeFile(state.saveFile, state.saveContent);
}

// The file the game uses for the chosen path (save_location.h). Opening
// never makes a VirtualStore copy; the first change does (money_writer.cpp).
SaveFile openSaveAsTheGameSeesIt(SaveEditorState& state, const Text& chosen, OpenFailure& failure) {
  state.namedPath = chosen;
  state.savePath = fileOfSave(chosen);
  state.filePath = realPathOf(state.savePath);
  return openReadOnly(state.savePath, &failure);
}

}  // namespace

std::optional<std::string> mapNameOf(const Text& gameFolder, std::int64_t mapId) {
  constexpr DataFile MAP_INFOS[] = {DataFile::MapInfos};
  return nameOf(readGameData(gameFolder, MAP_INFOS).maps, mapId);
}

namespace {

// The summary without the map's name.
SaveSummaryResult summariseSaveBytesAt(const Text& path) {
  SaveEditorState state;
  OpenFailure failure = OpenFailure::None;
  state.saveFile = openSaveAsTheGameSeesIt(state, path, failure);
  const FileIdentity identity = identityOf(state.saveFile);
  const bool read = state.saveFile && readSaveContent(state);
  close(state.saveFile);
  if (!read) return {SaveReading::Unreadable, {}, -1};
  SaveSummaryResult result = summariseSave(state.saveContent);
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

void onOpenSave(SaveEditorState& state, const EditorView& view) {
  closeSave(state, view);
  const std::optional<Text> chosen = view.askOpenPath();
  if (chosen) {
    OpenFailure failure = OpenFailure::None;
    state.saveFile = openSaveAsTheGameSeesIt(state, *chosen, failure);
    if (!state.saveFile) {
      const bool notWritable = failure == OpenFailure::NotWritable || failure == OpenFailure::Denied;
      if (notWritable) return refuseLoad(state, view, MESSAGE_SAVE_NOT_WRITABLE);
      return refuseLoad(state, view, MESSAGE_UNRECOGNISED_SAVE, *chosen);
    }
    // Taken before the read: a change landing during the read or at any time
    // later shows as another identity when the save is written.
    state.saveIdentity = identityOf(state.saveFile);
    if (!readSaveContent(state)) return refuseLoad(state, view, MESSAGE_UNRECOGNISED_SAVE, *chosen);
    // Read once: nothing holds the save between commands (a save opens it again).
    releaseHandle(state.saveFile);

    const ByteSpan content = state.saveContent;
    // The money is the party's own: the @gold of the dump whose top object
    // is the Game_Party, found by reading the dumps, not by a byte pattern.
    const SaveSummaryResult read = checkSave(content);
    if (read.reading == SaveReading::Damaged) return refuseLoad(state, view, MESSAGE_SAVE_DAMAGED, *chosen);
    if (read.reading != SaveReading::Read) return refuseLoad(state, view, MESSAGE_UNRECOGNISED_SAVE, *chosen);
    const std::int64_t moneyAt = read.summary.moneyFixnumAt;
    state.summary = read.summary;
    state.summary.modified = state.saveIdentity.writeTime;
    if (state.summary.mapId) {
      state.summary.mapName = mapNameOf(folderOf(*chosen), *state.summary.mapId);
    }

    // The Fixnum's type byte 'i', then the field: its header byte and value bytes.
    const auto fieldAt = static_cast<std::int32_t>(moneyAt + 1);
    state.fieldOffsetHex = toHexText(fieldAt);
    state.headerByte = textToInt(readFieldValue(content, state.fieldOffsetHex, 1));
    if (state.headerByte <= 4) {
      state.valueOffsetHex = toHexText(fieldAt + 1);
      view.setMoneyText(readFieldValue(content, state.valueOffsetHex, state.headerByte));
    } else {
      view.setMoneyText(intToText(state.headerByte - 5));  // short form
    }

    // Accept on the amount as the edit box now holds it.
    state.moneyValue = textToInt(view.moneyText());
    if (state.moneyValue < 0 || state.headerByte > MAX_ACCEPTED_HEADER) {
      return refuseLoad(state, view, MESSAGE_UNRECOGNISED_VALUE, *chosen);
    }
    noteGameRunning(state);
    if (state.savePath != *chosen) view.showMessage(MESSAGE_OPENED_STORE_COPY + state.savePath, MessageIcon::Information);
  }
  view.setSaveEnabled(true);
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

std::int32_t findHexPattern(ByteSpan data, const Text& hexPattern, std::int32_t start) {
  const Text pattern = removeSpaces(toUpperText(hexPattern));
  if (pattern.empty()) return -1;
  return findBytes(data, hexToBytes(pattern), start) - 1;
}

Text readFieldValue(ByteSpan data, Text& offsetText, std::int32_t count) {
  const std::int32_t offset = parseHexOffset(offsetText);
  Text hex;
  if (offset >= 0 && count > 0 && static_cast<std::size_t>(offset) < data.size()) {
    const std::size_t end = std::min(data.size(), static_cast<std::size_t>(offset) + static_cast<std::size_t>(count));
    for (std::size_t i = end; i-- > static_cast<std::size_t>(offset);) {
      Text digits = toHexText(data[i]);
      if (digits.size() < 2) digits.insert(0, 1, '0');
      hex += digits;
    }
  }
  return intToText(parseHexOffset(hex));
}
