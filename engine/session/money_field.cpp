#include "session/money_field.h"

#include <algorithm>

#include "save/byte_edits.h"
#include "session/save_session.h"
#include "store/save_read.h"
#include "text/codec.h"

namespace {

// Bytes of the money field as the open found it: header plus value bytes
// for the long form, the header alone for the short form.
std::int32_t fieldExtent(std::int32_t headerByte) { return headerByte <= 4 ? headerByte + 1 : 1; }

// The field in its long form, in place of `removed` bytes at the offset: a
// header counting the value bytes, then the value, little-endian.
ByteEdit longFormField(std::int64_t headerOffset, std::int64_t removed, const Text& amountText,
                       std::int32_t byteCount) {
  ByteEdit field{headerOffset, removed, {static_cast<std::uint8_t>(byteCount)}};
  const Bytes value = hexToBytes(valueToLittleEndianHex(amountText, byteCount));
  field.inserted.insert(field.inserted.end(), value.begin(), value.end());
  return field;
}

// readFieldValue at a numeric offset (the file is under 2 GiB: it fits the
// 32-bit hex text).
Text fieldValueAt(ByteSpan content, std::int64_t offset, std::int32_t count) {
  Text offsetText = toHexText(static_cast<std::int32_t>(offset));
  return readFieldValue(content, offsetText, count);
}

}  // namespace

bool loadMoneyField(SaveEditorState& state, const EditorView& view, std::int64_t fixnumAt) {
  const ByteSpan content = state.stored.saveContent;
  // The Fixnum's type byte 'i', then the field: its header byte and value bytes.
  state.fieldOffset = fixnumAt + 1;
  state.headerByte = textToInt(fieldValueAt(content, state.fieldOffset, 1));
  if (state.headerByte <= 4) {
    state.valueOffset = state.fieldOffset + 1;
    view.setMoneyText(fieldValueAt(content, state.valueOffset, state.headerByte));
  } else {
    view.setMoneyText(intToText(state.headerByte - 5));  // short form
  }

  // Accept on the amount as the edit box now holds it.
  state.moneyValue = textToInt(view.moneyText());
  return state.moneyValue >= 0 && state.headerByte <= MAX_ACCEPTED_HEADER;
}

void onSaveChanges(SaveEditorState& state, const EditorView& view) {
  const Text amountText = view.moneyText();
  const std::int32_t amount = textToInt(amountText);
  const std::int32_t newByteCount = hexByteCount(toHexText(amount));

  view.setSaveEnabled(false);

  if (!state.stored.saveFile || amount > MAX_AMOUNT || amountText.empty() || amount < 0) {
    view.showMessage(MESSAGE_AMOUNT_REFUSED, MessageIcon::Error);
    closeSave(state, view);
    return;
  }
  const ByteEdit field = longFormField(state.fieldOffset, fieldExtent(state.headerByte), amountText, newByteCount);
  if (!saveEdits(state, view, {field})) return;
  state.headerByte = newByteCount;
  state.summary.money = amount;
  view.setSaveEnabled(true);
}

WriteResult overwriteFieldBytes(SaveEditorState& state, std::int64_t valueOffset, const Text& amountText,
                                std::int32_t byteCount) {
  if (amountText.empty() || byteCount < 1) return WriteResult::Failed;
  return writeInPlace(state.stored, valueOffset, hexToBytes(valueToLittleEndianHex(amountText, byteCount)));
}

WriteResult rewriteWithField(SaveEditorState& state, std::int64_t headerOffset, std::int64_t oldExtent,
                             const Text& amountText, std::int32_t byteCount) {
  const auto contentLength = static_cast<std::int64_t>(state.stored.saveContent.size());
  if (amountText.empty() || byteCount < 1 || headerOffset < 0 || headerOffset > contentLength) return WriteResult::Failed;
  return rewriteWithEdits(state.stored,
                          {longFormField(headerOffset, std::min(oldExtent, contentLength - headerOffset), amountText,
                                         byteCount)});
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
