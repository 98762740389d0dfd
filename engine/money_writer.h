#pragma once
// Saving a new amount into the open save: validation, the automatic backup,
// and writing the money field in place or with a new size.
#include <cstdint>

#include "editor_state.h"
#include "editor_view.h"
#include "save_file.h"
#include "text.h"

constexpr std::int32_t MAX_AMOUNT = 99999999;

inline const Text MESSAGE_AMOUNT_REFUSED =
    "哎呀，出错了：\r\n1、您没有打开要修改的存档。\r\n2、您输入的数值超出范围了。";
inline const Text MESSAGE_WRITE_FAILED = "尝试写入失败，程序退出执行！";
inline const Text BACKUP_NOTICE_BEFORE = "存档已自动备份为\r\n";
inline const Text BACKUP_NOTICE_AFTER = "\r\n如果修改后存档无法读取请自行手动还原！";

// The save-changes command (the "保存修改" button). Either the field ends as
// asked, or the file ends exactly as it was before the command.
void onSaveChanges(SaveEditorState& state, const EditorView& view);

// The three write operations. Each strips "0x" from its offset text, makes
// the backup when none of today's name exists, then writes; true on success.
bool overwriteFieldBytes(SaveEditorState& state, const EditorView& view, SaveFile file, Text& offsetText,
                         const Text& amountText, std::int32_t byteCount);
bool deleteFieldBytes(SaveEditorState& state, const EditorView& view, SaveFile file, Text& offsetText,
                      std::int32_t byteCount);
bool insertFieldBytes(SaveEditorState& state, const EditorView& view, SaveFile file, Text& offsetText,
                      const Text& amountText, std::int32_t byteCount);

// savePath + ".BAK" + day of the month.
Text backupPathFor(const Text& savePath);

// Copies the save to its backup unless a file of that name exists, and says
// so. True when it made one.
bool backupSaveOnce(SaveEditorState& state, const EditorView& view, SaveFile file);
