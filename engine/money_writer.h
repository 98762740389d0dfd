#pragma once
// Saving a new amount into the open save: validation, one run at a time on a
// save, the check that the file is still the one that was read, the
// automatic backup, and writing the money field in place or as a whole new
// file that takes the save's place.
#include <cstdint>
#include <vector>

#include "backup_names.h"
#include "byte_edits.h"
#include "editor_state.h"
#include "editor_view.h"
#include "files/save_file.h"
#include "text/text.h"

constexpr std::int32_t MAX_AMOUNT = 99999999;
// How long a save waits for another run that is saving the same file.
constexpr std::int32_t SAVE_LOCK_WAIT_MS = 2000;

inline const Text MESSAGE_AMOUNT_REFUSED =
    "哎呀，出错了：\r\n1、您没有打开要修改的存档。\r\n2、您输入的数值超出范围了。";
inline const Text MESSAGE_WRITE_FAILED = "尝试写入失败，程序退出执行！";
inline const Text MESSAGE_SAVE_CHANGED_OUTSIDE = "存档已被其他程序修改，请重新打开存档！";
inline const Text MESSAGE_SAVE_HARD_LINKED = "存档有多个硬链接，这次修改会改变存档的长度，只能拆开这些链接。\r\n存档未修改！";
inline const Text BACKUP_NOTICE_BEFORE = "存档已自动备份为\r\n";
inline const Text BACKUP_NOTICE_AFTER = "\r\n如果修改后存档无法读取请自行手动还原！";
// The line after the notice: the way back is in the window's menu.
inline const Text BACKUP_NOTICE_HINT = "\r\n（也可以用右键菜单里的“从备份还原…”换回。）";
inline const Text BACKUP_FAILED_BEFORE = "无法创建备份文件\r\n";
inline const Text BACKUP_FAILED_AFTER = "\r\n存档未修改！";

// The save-changes command (the "保存修改" button). The file ends either as
// it was or with the new field, whenever the program stops; a file that
// another program changed since it was read is not written at all. The
// backup notice comes after the save, once the lock is given back.
void onSaveChanges(SaveEditorState& state, const EditorView& view);

enum class WriteResult { Written, ChangedOutside, Failed, NotWritable, BackupFailed, HardLinked };

// Whether the open save is still the file, in the same state, and holds the
// bytes, that this program last read or wrote: its identity through the
// handle and through the path, the whole content read from its start, then
// the identity again.
FileMatch checkSaveUnchanged(const SaveEditorState& state);

// Writes the edits to the open save, whole or not at all, as a save of the
// money does: under the save's lock, the file checked to be the one read,
// the day's backup first; one edit that keeps the size in place, anything
// else as a whole new file beside it that takes its place. Shows the
// backup notices, and on a refusal or failure its message and closes the
// save. True when written; the kept bytes are then the file's.
bool saveEdits(SaveEditorState& state, const EditorView& view, const std::vector<ByteEdit>& edits);

// `bytes` at the offset, one positioned write and a flush. A failure puts
// the old bytes back.
WriteResult writeInPlace(SaveEditorState& state, std::int64_t offset, ByteSpan bytes);
// The edits (sorted, none overlapping) as a whole new save written beside
// it, flushed, and put in its place in one step.
WriteResult rewriteWithEdits(SaveEditorState& state, const std::vector<ByteEdit>& edits);

// The field keeps its size: the value bytes at the offset, one positioned
// write and a flush. A failure puts the old bytes back.
WriteResult overwriteFieldBytes(SaveEditorState& state, std::int64_t valueOffset, const Text& amountText,
                                std::int32_t byteCount);
// The field changes size: the whole new save is written beside it, flushed,
// and put in its place in one step.
WriteResult rewriteWithField(SaveEditorState& state, std::int64_t headerOffset, std::int64_t oldExtent,
                             const Text& amountText, std::int32_t byteCount);

enum class BackupResult { Made, NotDue, Failed };
// The day's backup of the kept bytes beside the save: .BAK<day>, or when a
// file of that name was made on another day, .BAK<day>-2, -3, ...; not due
// when one of them was made today. Whole or absent, never over another
// file; a name taken by a folder or anything but a file fails. `backupPath`
// gets the name made, or the one that could not be.
BackupResult backupSaveOnce(SaveEditorState& state, Text& backupPath);

// The notice of a backup made: where it is, and the way back.
Text backupNotice(const Text& backupPath);

// Keeps `file` as it is now under the first free name of today's backup
// series (`keptAs`), then puts `bytes` in its place whole: beside it,
// flushed, renamed over, the file checked unchanged up to the rename. The
// caller holds the file's lock. Refused when the file changes meanwhile
// (ChangedOutside) or has other names (HardLinked); BackupFailed when the
// copy cannot be kept. Nothing changes, and the kept copy is gone again,
// unless Written.
WriteResult keepAndReplace(const Text& file, ByteSpan bytes, Text& keptAs);
