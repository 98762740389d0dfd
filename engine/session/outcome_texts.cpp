/*
 * Turns outcome kinds into the player's words: the backup notice, the command line's restore hint,
 * the kept-changes status, and one refusal text per write or restore outcome.
 */
#include "session/outcome_texts.h"

#include <string>

#include "files/save_file.h"

Text backupNotice(const Text& backupPath, const Text& hint) {
  return BACKUP_NOTICE_BEFORE + backupPath + BACKUP_NOTICE_AFTER + hint;
}

Text commandLineRestoreHint(const Text& savePath, const Text& backupPath) {
  // The backup appears only through nameOf, because a restore looks up a bare name beside the
  // save.
  return "\r\n（也可以用 saveedit-cli restore \"" + savePath + "\" " + nameOf(backupPath) + " 换回。）";
}

Text changesKeptStatus(std::size_t count) { return "没有保存：" + std::to_string(count) + " 项修改都还保留着。"; }

Text writeRefusal(WriteResult result, const Text& backupPath) {
  switch (result.outcome) {
    case WriteResult::ChangedOutside: return MESSAGE_SAVE_CHANGED_OUTSIDE;
    case WriteResult::Busy: return MESSAGE_SAVE_BUSY;
    case WriteResult::NotWritable: return MESSAGE_SAVE_NOT_WRITABLE;
    // Of the write refusals, only a failed backup names a path: the one it could not make.
    case WriteResult::BackupFailed: return BACKUP_FAILED_BEFORE + backupPath + BACKUP_FAILED_AFTER;
    case WriteResult::HardLinked: return MESSAGE_SAVE_HARD_LINKED;
    // Any other outcome reads as a failed write, followed by the line that the save is unchanged.
    default: return MESSAGE_WRITE_FAILED + MESSAGE_SAVE_UNCHANGED;
  }
}

Text restoreRefusal(RestoreResult result) {
  switch (result.outcome) {
    case RestoreResult::NoSuchBackup: return MESSAGE_NO_SUCH_BACKUP;
    case RestoreResult::NotABackup: return MESSAGE_NOT_A_BACKUP;
    case RestoreResult::BackupUnusable: return MESSAGE_BACKUP_UNUSABLE;
    case RestoreResult::ChangedOutside: return MESSAGE_SAVE_CHANGED_OUTSIDE;
    case RestoreResult::Busy: return MESSAGE_SAVE_BUSY;
    case RestoreResult::NotWritable: return MESSAGE_RESTORE_NOT_WRITABLE;
    // A save held open without sharing gets the same text as one that cannot be opened for
    // writing.
    case RestoreResult::InUse: return MESSAGE_SAVE_NOT_WRITABLE;
    case RestoreResult::HardLinked: return MESSAGE_SAVE_HARD_LINKED;
    default: return MESSAGE_RESTORE_FAILED;
  }
}
