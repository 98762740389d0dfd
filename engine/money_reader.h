#pragma once
// Opening a save: finding the money field after its signature, decoding it,
// and closing the save again.
#include <cstdint>

#include "editor_state.h"
#include "editor_view.h"
#include "files/save_file.h"
#include "text/text.h"

// Marshal's "gold" symbol followed by the Fixnum type byte 'i': the money
// field's header byte follows it.
inline const Text MONEY_SIGNATURE = "67 6f 6c 64 69";
// What stands right before the money signature where Marshal defines the
// party's @gold: the symbol type ':', the length 5, and '@'. A "goldi" without
// it is other data (a text, say) and is skipped.
inline const Text MONEY_SYMBOL_PREFIX = "3a 0a 40";
// "019-Thief04" then 'i': every save of the supported game holds it.
inline const Text GAME_SIGNATURE = "30 31 39 2d 54 68 69 65 66 30 34 69";

inline const Text MESSAGE_UNRECOGNISED_SAVE = "无法识别的存档";
inline const Text MESSAGE_UNRECOGNISED_VALUE = "无法识别的存档！";
inline const Text MESSAGE_SAVE_NOT_WRITABLE = "无法打开存档（文件只读或正被其他程序使用）！";

// Marshal's one-byte Fixnums: 00 is 0, 05 to 7F are 0 to 122; 01 to 04 count
// the value bytes that follow. A header above 7F is a negative amount's
// (80 to FB short, FC to FF long) and is refused on load.
constexpr std::int32_t MAX_ACCEPTED_HEADER = 0x7F;

// The open-save command (the "打开存档" button).
void onOpenSave(SaveEditorState& state, const EditorView& view);

// Drops the open save and resets the money controls; the button always ends
// enabled.
void closeSave(SaveEditorState& state, const EditorView& view);

// 0-based offset of the first occurrence of the hex pattern's bytes in the
// data at or after the 1-based start; negative when there is none.
std::int32_t findHexPattern(ByteSpan data, const Text& hexPattern, std::int32_t start);

// 0-based offset of the money signature that follows Marshal's definition of
// @gold (the first one); negative when there is none.
std::int32_t findMoneySignature(ByteSpan data);

// The decimal text of the little-endian value of `count` bytes of the data
// at the offset (fewer at its end). Prefixes the caller's offset text with
// "0x".
Text readFieldValue(ByteSpan data, Text& offsetText, std::int32_t count);
