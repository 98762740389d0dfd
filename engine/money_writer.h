#pragma once
// Saving a new amount into the open save: validation, the check that the
// file is still the one that was read, the automatic backup, and writing the
// money field in place or as a whole new file that takes the save's place.
#include <cstdint>

#include "editor_state.h"
#include "editor_view.h"
#include "save_file.h"
#include "text.h"

constexpr std::int32_t MAX_AMOUNT = 99999999;

inline const Text MESSAGE_AMOUNT_REFUSED =
    "哎呀，出错了：\r\n1、您没有打开要修改的存档。\r\n2、您输入的数值超出范围了。";
inline const Text MESSAGE_WRITE_FAILED = "尝试写入失败，程序退出执行！";
inline const Text MESSAGE_SAVE_CHANGED_OUTSIDE = "存档已被其他程序修改，请重新打开存档！";
inline const Text BACKUP_NOTICE_BEFORE = "存档已自动备份为\r\n";
inline const Text BACKUP_NOTICE_AFTER = "\r\n如果修改后存档无法读取请自行手动还原！";
inline const Text BACKUP_FAILED_BEFORE = "无法创建备份文件\r\n";
inline const Text BACKUP_FAILED_AFTER = "\r\n存档未修改！";

// The save-changes command (the "保存修改" button). The file ends either as
// it was or with the new field, whenever the program stops; a file that
// another program changed since it was read is not written at all.
void onSaveChanges(SaveEditorState& state, const EditorView& view);

enum class WriteResult { Written, ChangedOutside, Failed };

// Whether the open save is still the file, and holds the bytes, that this
// program last read or wrote.
FileMatch checkSaveUnchanged(const SaveEditorState& state);

// The field keeps its size: the value bytes at the offset, one positioned
// write and a flush. A failure puts the old bytes back.
WriteResult overwriteFieldBytes(SaveEditorState& state, std::int64_t valueOffset, const Text& amountText,
                                std::int32_t byteCount);
// The field changes size: the whole new save is written beside it, flushed,
// checked against the old one again and put in its place in one step.
WriteResult rewriteWithField(SaveEditorState& state, std::int64_t headerOffset, std::int64_t oldExtent,
                             const Text& amountText, std::int32_t byteCount);

// savePath + ".BAK" + day of the month.
Text backupPathFor(const Text& savePath);

enum class BackupResult { Made, NotDue, Failed };
// Writes the kept bytes to the backup unless a file of that name exists, and
// says so: to the temporary name, flushed, then renamed, so that a backup is
// whole or absent.
BackupResult backupSaveOnce(SaveEditorState& state, const EditorView& view);
