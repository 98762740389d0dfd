#include "money_writer.h"

#include <optional>

#include "clock.h"
#include "codec.h"
#include "money_reader.h"

namespace {

// Bytes of the money field as the reader found it: header plus value bytes
// for the long form, the header alone for the short form.
std::int32_t fieldExtent(std::int32_t headerByte) { return headerByte <= 4 ? headerByte + 1 : 1; }

// The file's whole content, or nothing when it cannot be read in full.
std::optional<Bytes> readWholeFile(SaveFile file) {
  const std::int32_t fileLength = length(file);
  if (fileLength < 0 || !seekFromStart(file, 0)) return std::nullopt;
  Bytes data = readBytes(file, fileLength);
  if (static_cast<std::int32_t>(data.size()) != fileLength) return std::nullopt;
  return data;
}

// Puts back the content and length the file had before the command wrote.
void restoreFile(SaveFile file, const Bytes& original) {
  const auto originalLength = static_cast<std::int32_t>(original.size());
  if (seekFromStart(file, 0) && writeBytes(file, original) && length(file) > originalLength) {
    deleteBytes(file, length(file) - originalLength);  // the position is at originalLength
  }
}

}  // namespace

void onSaveChanges(SaveEditorState& state, const EditorView& view) {
  const Text amountText = view.moneyText();
  const std::int32_t amount = textToInt(amountText);
  const std::int32_t newByteCount = hexByteCount(toHexText(amount));

  state.fieldOffsetHex = removeAll(state.fieldOffsetHex, "0x");
  const std::int32_t headerOffset = parseHexOffset(state.fieldOffsetHex);
  Text valueOffsetText = toHexText(headerOffset + 1);

  view.setSaveEnabled(false);

  if (!state.saveFile || amount > MAX_AMOUNT || amountText.empty() || amount < 0) {
    view.showMessage(MESSAGE_AMOUNT_REFUSED, MessageIcon::Error);
    closeSave(state, view);
    return;
  }

  // Keep the file as it is, so that a failed step can put it back: a save
  // left half-moved would be lost, and an older backup of the same day number
  // may be all there is beside it.
  const std::optional<Bytes> original = readWholeFile(state.saveFile);
  bool written = false;
  if (original) {
    if (newByteCount == state.headerByte) {
      written = overwriteFieldBytes(state, view, state.saveFile, valueOffsetText, amountText, newByteCount);
    } else {
      written = deleteFieldBytes(state, view, state.saveFile, state.fieldOffsetHex, fieldExtent(state.headerByte));
      state.saveChangedByCommand = written;
      written = written &&
                insertFieldBytes(state, view, state.saveFile, state.fieldOffsetHex, intToText(newByteCount), 1) &&
                insertFieldBytes(state, view, state.saveFile, valueOffsetText, amountText, newByteCount);
      state.saveChangedByCommand = false;
      if (written) state.headerByte = newByteCount;
    }
  }

  if (!written) {
    if (original) restoreFile(state.saveFile, *original);
    view.showMessage(MESSAGE_WRITE_FAILED, MessageIcon::Error);
    closeSave(state, view);
    return;
  }
  view.setSaveEnabled(true);
}

bool overwriteFieldBytes(SaveEditorState& state, const EditorView& view, SaveFile file, Text& offsetText,
                         const Text& amountText, std::int32_t byteCount) {
  offsetText = removeAll(offsetText, "0x");
  if (!file) return false;
  backupSaveOnce(state, view, file);

  const std::int32_t fileLength = length(file);
  if (fileLength < 0 || !seekFromStart(file, 0)) return false;
  const Bytes buffer = readBytes(file, fileLength);
  if (static_cast<std::int32_t>(buffer.size()) != fileLength) return false;
  if (byteCount > fileLength || amountText.empty()) return false;

  const Bytes fieldBytes = hexToBytes(valueToLittleEndianHex(amountText, byteCount));
  const std::int32_t offset = parseHexOffset(offsetText);
  const Bytes updated = replaceBytes(buffer, offset + 1, byteCount, fieldBytes);
  return seekFromStart(file, 0) && writeBytes(file, updated);
}

bool deleteFieldBytes(SaveEditorState& state, const EditorView& view, SaveFile file, Text& offsetText,
                      std::int32_t byteCount) {
  offsetText = removeAll(offsetText, "0x");
  const std::int32_t offset = parseHexOffset(offsetText);
  if (!file) return false;
  backupSaveOnce(state, view, file);
  if (byteCount < 1) return false;
  return seekFromStart(file, offset) && deleteBytes(file, byteCount);
}

bool insertFieldBytes(SaveEditorState& state, const EditorView& view, SaveFile file, Text& offsetText,
                      const Text& amountText, std::int32_t byteCount) {
  offsetText = removeAll(offsetText, "0x");
  const std::int32_t offset = parseHexOffset(offsetText);
  if (!file) return false;
  backupSaveOnce(state, view, file);
  if (amountText.empty()) return false;
  const Bytes fieldBytes = hexToBytes(valueToLittleEndianHex(amountText, byteCount));
  return seekFromStart(file, offset) && insertBytes(file, fieldBytes);
}

Text backupPathFor(const Text& savePath) { return savePath + ".BAK" + intToText(dayOfMonth()); }

bool backupSaveOnce(SaveEditorState& state, const EditorView& view, SaveFile file) {
  if (!file || state.saveChangedByCommand) return false;
  const Text backupPath = backupPathFor(state.savePath);
  if (fileExists(backupPath)) return false;
  if (!copyFile(state.savePath, backupPath)) return false;
  view.showMessage(BACKUP_NOTICE_BEFORE + backupPath + BACKUP_NOTICE_AFTER, MessageIcon::Information);
  return true;
}
