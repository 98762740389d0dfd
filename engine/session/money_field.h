#pragma once
// The party's money as one field of the open save: the Fixnum after Marshal's
// 'i', a header byte and up to four value bytes, little-endian. Found and
// shown at the open, written by the save-changes command, and the hex
// helpers that read it.
#include <cstdint>

#include "base/bytes.h"
#include "session/editor_state.h"
#include "session/editor_view.h"
#include "session/outcome_texts.h"
#include "store/save_write.h"
#include "text/text.h"

constexpr std::int32_t MAX_AMOUNT = 99999999;

// Marshal's one-byte Fixnums: 00 is 0, 05 to 7F are 0 to 122; 01 to 04 count
// the value bytes that follow. A header above 7F is a negative amount's
// (80 to FB short, FC to FF long) and is refused on load.
constexpr std::int32_t MAX_ACCEPTED_HEADER = 0x7F;

inline const Text MESSAGE_AMOUNT_REFUSED =
    "哎呀，出错了：\r\n1、您没有打开要修改的存档。\r\n2、您输入的数值超出范围了。";

// The field of the Fixnum whose type byte is at `fixnumAt` in the kept
// bytes: where it lies and its header kept in the state, its amount shown,
// and the amount as the edit box then holds it taken back. False when that
// amount is refused: negative, or a header above MAX_ACCEPTED_HEADER.
bool loadMoneyField(SaveEditorState& state, const EditorView& view, std::int64_t fixnumAt);

// The save-changes command (the "保存修改" button). The file ends either as
// it was or with the new field, whenever the program stops; a file that
// another program changed since it was read is not written at all. The
// backup notice comes after the save, once the lock is given back.
void onSaveChanges(SaveEditorState& state, const EditorView& view);

// The field keeps its size: the value bytes at the offset, one positioned
// write and a flush. A failure puts the old bytes back.
WriteResult overwriteFieldBytes(SaveEditorState& state, std::int64_t valueOffset, const Text& amountText,
                                std::int32_t byteCount);
// The field changes size: the whole new save is written beside it, flushed,
// and put in its place in one step.
WriteResult rewriteWithField(SaveEditorState& state, std::int64_t headerOffset, std::int64_t oldExtent,
                             const Text& amountText, std::int32_t byteCount);

// 0-based offset of the first occurrence of the hex pattern's bytes in the
// data at or after the 1-based start; negative when there is none.
std::int32_t findHexPattern(ByteSpan data, const Text& hexPattern, std::int32_t start);

// The decimal text of the little-endian value of `count` bytes of the data
// at the offset (fewer at its end). Prefixes the caller's offset text with
// "0x".
Text readFieldValue(ByteSpan data, Text& offsetText, std::int32_t count);
