#include "money_reader.h"

#include "codec.h"

namespace {

// Shows the message, drops the save: how every refused load ends.
void refuseLoad(SaveEditorState& state, const EditorView& view, const Text& message) {
  view.showMessage(message, MessageIcon::Error);
  closeSave(state, view);
}

}  // namespace

void onOpenSave(SaveEditorState& state, const EditorView& view) {
  closeSave(state, view);
  const std::optional<Text> chosen = view.askOpenPath();
  if (chosen) {
    state.savePath = *chosen;
    state.saveFile = openReadWrite(state.savePath);

    // A file that could not be opened has no length, so its search fails too.
    const std::int32_t moneyAt = findHexPattern(state.saveFile, MONEY_SIGNATURE, 1);
    if (moneyAt < 0) return refuseLoad(state, view, MESSAGE_UNRECOGNISED_SAVE);
    if (findHexPattern(state.saveFile, GAME_SIGNATURE, 1) < 0) {
      return refuseLoad(state, view, MESSAGE_UNRECOGNISED_SAVE);
    }

    const std::int32_t signatureLength = hexByteCount(MONEY_SIGNATURE);
    state.fieldOffsetHex = toHexText(moneyAt + signatureLength);
    state.headerByte = textToInt(readFieldValue(state.saveFile, state.fieldOffsetHex, 1));
    if (state.headerByte <= 4) {
      state.valueOffsetHex = toHexText(moneyAt + signatureLength + 1);
      view.setMoneyText(readFieldValue(state.saveFile, state.valueOffsetHex, state.headerByte));
    } else {
      view.setMoneyText(intToText(state.headerByte - 5));  // short form
    }

    // Accept on the amount as the edit box now holds it.
    state.moneyValue = textToInt(view.moneyText());
    if (state.moneyValue < 0 || state.headerByte > MAX_ACCEPTED_HEADER) {
      return refuseLoad(state, view, MESSAGE_UNRECOGNISED_VALUE);
    }
  }
  view.setSaveEnabled(true);
}

void closeSave(SaveEditorState& state, const EditorView& view) {
  view.setSaveEnabled(true);
  if (!state.saveFile) return;
  view.setMoneyText("");
  close(state.saveFile);
  state.saveFile = NO_SAVE_FILE;
}

std::int32_t findHexPattern(SaveFile file, const Text& hexPattern, std::int32_t start) {
  const Text pattern = removeSpaces(toUpperText(hexPattern));
  if (pattern.empty()) return -1;
  if (start < 1) start = 1;
  if (!file) return -1;
  const std::int32_t fileLength = length(file);
  if (fileLength < start) return -1;  // also an empty file, and one that has no length
  if (!seekFromStart(file, 0)) return -1;
  const Bytes data = readBytes(file, fileLength);
  return findBytes(data, hexToBytes(pattern), start) - 1;
}

Text readFieldValue(SaveFile file, Text& offsetText, std::int32_t count) {
  if (!file) return "0";
  const std::int32_t offset = parseHexOffset(offsetText);
  seekFromStart(file, offset);
  const Bytes bytes = readBytes(file, count);
  Text hex;
  for (auto it = bytes.rbegin(); it != bytes.rend(); ++it) {
    Text digits = toHexText(*it);
    if (digits.size() < 2) digits.insert(0, 1, '0');
    hex += digits;
  }
  return intToText(parseHexOffset(hex));
}
