#pragma once
// Opening a save: reading its dumps for the party's money and the rest of its
// summary, decoding the money field, and closing the save again.
#include <cstdint>
#include <optional>
#include <string>

#include "editor_state.h"
#include "editor_view.h"
#include "game_data.h"
#include "files/save_file.h"
#include "save_check.h"
#include "save_summary.h"
#include "text/text.h"

inline const Text MESSAGE_UNRECOGNISED_SAVE = whyNoSave(SaveReading::NotSave);
inline const Text MESSAGE_UNRECOGNISED_VALUE = "无法识别的存档！";
inline const Text MESSAGE_SAVE_NOT_WRITABLE = "无法打开存档（文件只读或正被其他程序使用）！";
// Said when the file opened is not the one chosen: its VirtualStore copy.
inline const Text MESSAGE_OPENED_STORE_COPY = "打开的是游戏实际使用的存档（VirtualStore 中的副本）：\r\n";
inline const Text MESSAGE_SAVE_DAMAGED = whyNoSave(SaveReading::Damaged) + "，不能修改！";

// Marshal's one-byte Fixnums: 00 is 0, 05 to 7F are 0 to 122; 01 to 04 count
// the value bytes that follow. A header above 7F is a negative amount's
// (80 to FB short, FC to FF long) and is refused on load.
constexpr std::int32_t MAX_ACCEPTED_HEADER = 0x7F;

// The open-save command (the "打开存档" button). A save refused for what it
// holds (damaged, cut short, gone, no save) that has backups is offered its
// way back when the view can ask (askYesNo); a yes leaves its path in
// `state.restoreAsked`.
void onOpenSave(SaveEditorState& state, const EditorView& view);

// After a write of other fields than the money: the summary and the money
// field read again from the kept bytes (a field added before the party's
// dump moves the money), and the amount written shown.
void readSaveAgain(SaveEditorState& state, const EditorView& view);

// Drops the open save and resets the money controls; the button always ends
// enabled.
void closeSave(SaveEditorState& state, const EditorView& view);

// 0-based offset of the first occurrence of the hex pattern's bytes in the
// data at or after the 1-based start; negative when there is none.
std::int32_t findHexPattern(ByteSpan data, const Text& hexPattern, std::int32_t start);

// The name of map `mapId` from the game's MapInfos in the game's folder
// (the folder of the save as the player chose it; Data/ or Game.rgssad);
// none when that file is not there or does not name the map.
std::optional<std::string> mapNameOf(const Text& gameFolder, std::int64_t mapId);

// The summary of the save at `path` as the game sees it (its VirtualStore
// copy when there is one), read without opening it for writing: with the
// file's last-write time and the map's name. NotSave also for a file that
// cannot be read or lacks the game's signature.
SaveSummaryResult summariseSaveAt(const Text& path);
// The same with the map's name from `game`, the names of the save's folder
// read before: for many saves of one folder.
SaveSummaryResult summariseSaveAt(const Text& path, const GameData& game);

// The decimal text of the little-endian value of `count` bytes of the data
// at the offset (fewer at its end). Prefixes the caller's offset text with
// "0x".
Text readFieldValue(ByteSpan data, Text& offsetText, std::int32_t count);
