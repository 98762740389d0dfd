#include "money_writer.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "clock.h"
#include "codec.h"
#include "money_reader.h"

namespace {

// Bytes of the money field as the reader found it: header plus value bytes
// for the long form, the header alone for the short form.
std::int32_t fieldExtent(std::int32_t headerByte) { return headerByte <= 4 ? headerByte + 1 : 1; }

// The run of `count` bytes at `at` of the kept copy replaced by `bytes`, in
// place: the tail moves once.
void spliceContent(FileBytes& content, std::size_t at, std::size_t count, ByteSpan bytes) {
  const std::size_t tail = content.size() - at - count;
  if (bytes.size() > count) content.resize(content.size() + bytes.size() - count);
  std::memmove(content.data() + at + bytes.size(), content.data() + at + count, tail);
  std::memcpy(content.data() + at, bytes.data(), bytes.size());
  content.resize(at + bytes.size() + tail);
}

void discardNewFile(SaveFile file, const Text& path) {
  close(file);
  removeFile(path);
}

}  // namespace

void onSaveChanges(SaveEditorState& state, const EditorView& view) {
  const Text amountText = view.moneyText();
  const std::int32_t amount = textToInt(amountText);
  const std::int32_t newByteCount = hexByteCount(toHexText(amount));

  state.fieldOffsetHex = removeAll(state.fieldOffsetHex, "0x");
  // Offsets are 64-bit here: a field near the end of a file of almost 2 GiB
  // must not wrap around.
  const std::int64_t headerOffset = parseHexOffset(state.fieldOffsetHex);

  view.setSaveEnabled(false);

  if (!state.saveFile || amount > MAX_AMOUNT || amountText.empty() || amount < 0) {
    view.showMessage(MESSAGE_AMOUNT_REFUSED, MessageIcon::Error);
    closeSave(state, view);
    return;
  }

  auto fail = [&](const Text& message) {
    view.showMessage(message, MessageIcon::Error);
    closeSave(state, view);
  };
  // Before anything is written, the backup included.
  const FileMatch before = checkSaveUnchanged(state);
  if (before != FileMatch::Same) {
    return fail(before == FileMatch::Different ? MESSAGE_SAVE_CHANGED_OUTSIDE : MESSAGE_WRITE_FAILED);
  }
  const BackupResult backup = backupSaveOnce(state, view);
  if (backup == BackupResult::Failed) {
    return fail(BACKUP_FAILED_BEFORE + backupPathFor(state.savePath) + BACKUP_FAILED_AFTER);
  }

  const auto contentLength = static_cast<std::int64_t>(state.saveContent.size());
  const std::int64_t oldExtent = fieldExtent(state.headerByte);
  WriteResult result = WriteResult::Failed;
  if (newByteCount == state.headerByte && headerOffset + 1 + newByteCount <= contentLength) {
    // The backup notice waited for the player: look again after it.
    if (backup == BackupResult::Made && checkSaveUnchanged(state) != FileMatch::Same) {
      result = WriteResult::ChangedOutside;
    } else {
      result = overwriteFieldBytes(state, headerOffset + 1, amountText, newByteCount);
    }
  } else {
    result = rewriteWithField(state, headerOffset, oldExtent, amountText, newByteCount);
    if (result == WriteResult::Written) state.headerByte = newByteCount;
  }

  if (result != WriteResult::Written) {
    return fail(result == WriteResult::ChangedOutside ? MESSAGE_SAVE_CHANGED_OUTSIDE : MESSAGE_WRITE_FAILED);
  }
  view.setSaveEnabled(true);
}

FileMatch checkSaveUnchanged(const SaveEditorState& state) {
  if (!isFileAt(state.saveFile, state.savePath)) return FileMatch::Different;  // renamed, deleted or replaced
  return matchFileContent(state.saveFile, state.saveContent);
}

WriteResult overwriteFieldBytes(SaveEditorState& state, std::int64_t valueOffset, const Text& amountText,
                                std::int32_t byteCount) {
  FileBytes& content = state.saveContent;
  if (!state.saveFile || amountText.empty() || byteCount < 1 || valueOffset < 0 ||
      valueOffset + byteCount > static_cast<std::int64_t>(content.size())) {
    return WriteResult::Failed;
  }
  const Bytes fieldBytes = hexToBytes(valueToLittleEndianHex(amountText, byteCount));
  const auto at = static_cast<std::size_t>(valueOffset);
  const ByteSpan oldBytes(content.data() + at, fieldBytes.size());
  // The check just before this found the file as kept; the window left for
  // another program to slip in is this one write of a few bytes.
  const auto offset = static_cast<std::int32_t>(valueOffset);
  if (seekFromStart(state.saveFile, offset) && writeBytes(state.saveFile, fieldBytes) && flushFile(state.saveFile)) {
    std::memcpy(content.data() + at, fieldBytes.data(), fieldBytes.size());
    return WriteResult::Written;
  }
  // A write cut short may have put part of the value in: put the old bytes back.
  if (seekFromStart(state.saveFile, offset)) writeBytes(state.saveFile, oldBytes);
  return WriteResult::Failed;
}

WriteResult rewriteWithField(SaveEditorState& state, std::int64_t headerOffset, std::int64_t oldExtent,
                             const Text& amountText, std::int32_t byteCount) {
  FileBytes& content = state.saveContent;
  const auto contentLength = static_cast<std::int64_t>(content.size());
  if (!state.saveFile || amountText.empty() || byteCount < 1 || headerOffset < 0 || headerOffset > contentLength) {
    return WriteResult::Failed;
  }
  const std::int64_t tailFrom = std::min(contentLength, headerOffset + oldExtent);
  if (contentLength - (tailFrom - headerOffset) + 1 + byteCount > MAX_FILE_SIZE) return WriteResult::Failed;

  Bytes field{static_cast<std::uint8_t>(byteCount)};
  const Bytes value = hexToBytes(valueToLittleEndianHex(amountText, byteCount));
  field.insert(field.end(), value.begin(), value.end());

  const ByteSpan whole = content;
  const Text tempPath = tempPathFor(state.savePath);
  const SaveFile newFile = writeNewFile(
      tempPath, {whole.first(static_cast<std::size_t>(headerOffset)), field, whole.subspan(static_cast<std::size_t>(tailFrom))});
  if (!newFile) return WriteResult::Failed;

  // Writing and flushing the new file took time: look at the save again.
  // From this check to the rename that follows there is one close and one
  // rename, microseconds, in which another program's write would be lost.
  const FileMatch now = checkSaveUnchanged(state);
  if (now != FileMatch::Same) {
    discardNewFile(newFile, tempPath);
    return now == FileMatch::Different ? WriteResult::ChangedOutside : WriteResult::Failed;
  }
  if (!replaceFileWith(state.saveFile, state.savePath, newFile, tempPath)) {
    discardNewFile(newFile, tempPath);
    return WriteResult::Failed;
  }
  spliceContent(content, static_cast<std::size_t>(headerOffset), static_cast<std::size_t>(tailFrom - headerOffset),
                field);
  return WriteResult::Written;
}

Text backupPathFor(const Text& savePath) { return savePath + ".BAK" + intToText(dayOfMonth()); }

BackupResult backupSaveOnce(SaveEditorState& state, const EditorView& view) {
  if (!state.saveFile) return BackupResult::NotDue;
  const Text backupPath = backupPathFor(state.savePath);
  if (fileExists(backupPath)) return BackupResult::NotDue;
  if (!writeWholeNewFile(backupPath, tempPathFor(state.savePath), state.saveContent)) {
    // One that appeared meanwhile is a backup all the same, and is kept.
    return fileExists(backupPath) ? BackupResult::NotDue : BackupResult::Failed;
  }
  view.showMessage(BACKUP_NOTICE_BEFORE + backupPath + BACKUP_NOTICE_AFTER, MessageIcon::Information);
  return BackupResult::Made;
}
