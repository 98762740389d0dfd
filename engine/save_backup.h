#pragma once
// The day's backup of the open save, made from the bytes kept when it was
// read, before its first change of the day; the notice of where it went,
// and what is said when it cannot be made.
#include "editor_state.h"
#include "files/file_error.h"
#include "text/text.h"

inline const Text BACKUP_NOTICE_BEFORE = "存档已自动备份为\r\n";
inline const Text BACKUP_NOTICE_AFTER = "\r\n如果修改后存档无法读取请自行手动还原！";
// The line after the notice: the way back is in the window's menu.
inline const Text BACKUP_NOTICE_HINT = "\r\n（也可以用右键菜单里的“从备份还原…”换回。）";
inline const Text BACKUP_FAILED_BEFORE = "无法创建备份文件\r\n";
inline const Text BACKUP_FAILED_AFTER = "\r\n存档未修改！";

// What became of the day's backup, and the system's error behind Failed
// (none when the name was taken by a folder or the day's names ran out).
struct BackupResult {
  enum class Outcome { Made, NotDue, Failed };
  using enum Outcome;
  Outcome outcome = Made;
  FileError error;
  BackupResult() = default;
  BackupResult(Outcome o, FileError e = {}) : outcome(o), error(e) {}
  friend bool operator==(const BackupResult& r, Outcome o) { return r.outcome == o; }
};
// The day's backup of the kept bytes beside the save: .BAK<day>, or when a
// file of that name was made on another day, .BAK<day>-2, -3, ...; not due
// when one of them was made today. Whole or absent, never over another
// file; a name taken by a folder or anything but a file fails. `backupPath`
// gets the name made, or the one that could not be.
BackupResult backupSaveOnce(SaveEditorState& state, Text& backupPath);

// The notice of a backup made: where it is, and the way back.
Text backupNotice(const Text& backupPath);

// The bytes the player opened, kept beside the VirtualStore copy `file`
// under the first free name of today's series, with the copy's permission
// bits: the way back to the save they saw. `openedAs` gets the name made,
// or the one that could not be.
FileStatus keepOpenedBytes(const SaveEditorState& state, const Text& file, Text& openedAs);
