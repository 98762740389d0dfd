#include "save_backup.h"

#include "backup_names.h"
#include "base/clock.h"
#include "files/save_file.h"

BackupResult backupSaveOnce(SaveEditorState& state, Text& backupPath) {
  if (!state.saveFile) return BackupResult::NotDue;
  const LocalDate today = localDateOf(currentTime());
  for (std::int32_t n = 1; n <= MAX_BACKUPS_OF_A_DAY; ++n) {
    backupPath = backupName(state.filePath, today.day, n);
    const PathInfo there = pathInfo(backupPath);
    if (there.kind == PathKind::Other) return BackupResult::Failed;  // a folder, a link, or not known
    if (there.kind == PathKind::File) {
      // Made today: the day's backup is there. Made on another day (last
      // month's of the same day number, say): kept, and the next name tried.
      if (localDateOf(there.modified) == today) return BackupResult::NotDue;
      continue;
    }
    // A new file, so its last-write time is when it was made. Its temporary
    // name is the save's, whose leftovers a later save removes.
    const FileStatus made = writeWholeNewFile(backupPath, state.filePath, state.saveContent, state.saveFile);
    return made ? BackupResult::Made : BackupResult{BackupResult::Failed, made.error};
  }
  return BackupResult::Failed;
}

Text backupNotice(const Text& backupPath) {
  return BACKUP_NOTICE_BEFORE + backupPath + BACKUP_NOTICE_AFTER + BACKUP_NOTICE_HINT;
}

FileStatus keepOpenedBytes(const SaveEditorState& state, const Text& file, Text& openedAs) {
  openedAs = firstFreeBackupName(file);
  if (openedAs.empty()) {
    openedAs = backupName(file, dayOfMonth(), 1);  // named in the message
    return {{FileErrorKind::Exists, 0}};
  }
  const SaveFile like = openReadOnly(file).value;  // without it, the owner's permission bits
  const FileStatus kept = writeWholeNewFile(openedAs, file, state.saveContent, like);
  close(like);
  return kept;
}
