#include "money_reader.h"

#include <algorithm>

#include "text/codec.h"

namespace {

// Room for the field to grow in the kept copy without moving it: from the
// one-byte short form to a header and four value bytes.
constexpr std::int32_t FIELD_GROWTH = 4;

// Shows the message, drops the save: how every refused load ends.
void refuseLoad(SaveEditorState& state, const EditorView& view, const Text& message) {
  view.showMessage(message, MessageIcon::Error);
  closeSave(state, view);
}

// The whole save, read once through the open handle and kept.
bool readSaveContent(SaveEditorState& state) {
  const std::int32_t fileLength = length(state.saveFile);
  if (fileLength < 0) return false;
  state.saveContent.reserve(static_cast<std::size_t>(fileLength) + FIELD_GROWTH);
  return readWholeFile(state.saveFile, state.saveContent);
}

// An old game under Program Files reads and writes its saves through
// Windows' VirtualStore: its copy there is the save the game uses, unless
// the original was written later (a game run as administrator writes the
// original); on equal times the copy, as Windows shows it to the game.
// Opening never makes a copy; the first change does (money_writer.cpp).
SaveFile openSaveAsTheGameSeesIt(SaveEditorState& state, const Text& chosen, OpenFailure& failure) {
  const Text store = virtualStorePathOf(chosen);
  bool useStore = !store.empty() && fileExists(store);
  if (useStore) {
    const FileIdentity original = identityAt(chosen);
    const FileIdentity copy = identityAt(store);
    useStore = !(original.size >= 0 && copy.size >= 0 && original.modified > copy.modified);
  }
  state.savePath = useStore ? store : chosen;
  state.filePath = realPathOf(state.savePath);
  return openReadOnly(state.savePath, &failure);
}

}  // namespace

std::optional<std::string> mapNameOf(const Text& gameFolder, std::int64_t mapId) {
  const SaveFile file = openReadOnly(inFolder(gameFolder, MAP_INFOS_PATH));
  FileBytes infos;
  const bool read = file && readWholeFile(file, infos);
  close(file);
  return read ? mapNameIn(infos, mapId) : std::nullopt;
}

SaveSummaryResult summariseSaveAt(const Text& path) {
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
  if (result.summary.mapId) result.summary.mapName = mapNameOf(folderOf(path), *result.summary.mapId);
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
      return refuseLoad(state, view, notWritable ? MESSAGE_SAVE_NOT_WRITABLE : MESSAGE_UNRECOGNISED_SAVE);
    }
    // Taken before the read: a change landing during the read or at any time
    // later shows as another identity when the save is written.
    state.saveIdentity = identityOf(state.saveFile);
    if (!readSaveContent(state)) return refuseLoad(state, view, MESSAGE_UNRECOGNISED_SAVE);
    // Read once: nothing holds the save between commands (a save opens it again).
    releaseHandle(state.saveFile);

    const ByteSpan content = state.saveContent;
    // The money is the party's own: the @gold of the dump whose top object
    // is the Game_Party, found by reading the dumps, not by a byte pattern.
    const SaveSummaryResult read = summariseSave(content);
    if (read.reading == SaveReading::Damaged) return refuseLoad(state, view, MESSAGE_SAVE_DAMAGED);
    const std::int64_t moneyAt = read.summary.moneyFixnumAt;
    if (read.reading != SaveReading::Read || moneyAt < 0 || findHexPattern(content, GAME_SIGNATURE, 1) < 0) {
      return refuseLoad(state, view, MESSAGE_UNRECOGNISED_SAVE);
    }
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
      return refuseLoad(state, view, MESSAGE_UNRECOGNISED_VALUE);
    }
    if (state.savePath != *chosen) view.showMessage(MESSAGE_OPENED_STORE_COPY + state.savePath, MessageIcon::Information);
  }
  view.setSaveEnabled(true);
}

void closeSave(SaveEditorState& state, const EditorView& view) {
  view.setSaveEnabled(true);
  FileBytes().swap(state.saveContent);
  state.saveIdentity = FileIdentity{};
  state.summary = SaveSummary{};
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
