#include "money_writer.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "clock.h"
#include "codec.h"
#include "money_reader.h"

namespace {

// Bytes of the money field as the reader found it: header plus value bytes
// for the long form, the header alone for the short form.
std::int32_t fieldExtent(std::int32_t headerByte) { return headerByte <= 4 ? headerByte + 1 : 1; }

// What a save may change, kept so that a failed step can be undone: the
// file's length and its bytes from `from` to `to` (both within the file).
struct KeptBytes {
  std::int32_t fileLength = -1;
  std::int32_t from = 0;
  Bytes bytes;
};

std::optional<KeptBytes> keepBytes(SaveFile file, std::int32_t from, std::int32_t to) {
  KeptBytes kept;
  kept.fileLength = length(file);
  if (kept.fileLength < 0) return std::nullopt;
  kept.from = std::min(std::max(from, 0), kept.fileLength);
  const std::int32_t count = std::min(std::max(to, kept.from), kept.fileLength) - kept.from;
  if (!seekFromStart(file, kept.from)) return std::nullopt;
  kept.bytes = readBytes(file, count);
  if (static_cast<std::int32_t>(kept.bytes.size()) != count) return std::nullopt;
  return kept;
}

// Puts back the content and length the file had before the command wrote.
void restoreFile(SaveFile file, const KeptBytes& kept) {
  if (seekFromStart(file, kept.from) && writeBytes(file, kept.bytes) && length(file) > kept.fileLength &&
      seekFromStart(file, kept.fileLength)) {
    deleteBytes(file, length(file) - kept.fileLength);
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

  // Keep what the write may change, so that a failed step can put the file
  // back: a save left half-moved would be lost, and an older backup of the
  // same day number may be all there is beside it. No step touches a byte
  // before the field; the same-size write touches the value bytes only.
  const bool sameSize = newByteCount == state.headerByte;
  const std::optional<KeptBytes> original =
      keepBytes(state.saveFile, headerOffset,
                sameSize ? headerOffset + 1 + newByteCount : std::numeric_limits<std::int32_t>::max());
  bool written = false;
  if (original) {
    if (sameSize) {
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
  if (fileLength < 0 || byteCount > fileLength || amountText.empty()) return false;
  const Bytes fieldBytes = hexToBytes(valueToLittleEndianHex(amountText, byteCount));
  const std::int32_t offset = parseHexOffset(offsetText);
  // The file with the run of byteCount bytes at the offset replaced, as
  // replaceBytes over the whole file would give it; written from the run on,
  // since nothing before it changes and nothing after it moves.
  const std::int32_t at = std::min(std::max(offset, 0), fileLength);
  return seekFromStart(file, at) && writeBytes(file, fieldBytes);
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
