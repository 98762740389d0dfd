#pragma once
// Opening a save: finding the money field after its signature, decoding it,
// and closing the save again.
#include <cstdint>

#include "editor_state.h"
#include "editor_view.h"
#include "save_file.h"
#include "text.h"

// Marshal's "gold" symbol followed by the Fixnum type byte 'i': the money
// field's header byte follows the first occurrence.
inline const Text MONEY_SIGNATURE = "67 6f 6c 64 69";
// "019-Thief04" then 'i': every save of the supported game holds it.
inline const Text GAME_SIGNATURE = "30 31 39 2d 54 68 69 65 66 30 34 69";

inline const Text MESSAGE_UNRECOGNISED_SAVE = "无法识别的存档";
inline const Text MESSAGE_UNRECOGNISED_VALUE = "无法识别的存档！";

// Headers above this are refused on load, whatever they encode.
constexpr std::int32_t MAX_ACCEPTED_HEADER = 122;

// The open-save command (the "打开存档" button).
void onOpenSave(SaveEditorState& state, const EditorView& view);

// Drops the open save and resets the money controls; the button always ends
// enabled.
void closeSave(SaveEditorState& state, const EditorView& view);

// 0-based offset of the first occurrence of the hex pattern's bytes at or
// after the 1-based start; negative when there is none.
std::int32_t findHexPattern(SaveFile file, const Text& hexPattern, std::int32_t start);

// The decimal text of the little-endian value of `count` bytes at the offset
// (fewer at the end of the file); "0" without a file. Prefixes the caller's
// offset text with "0x".
Text readFieldValue(SaveFile file, Text& offsetText, std::int32_t count);
