#include "store/save_backup.h"

#include "store/backup_names.h"
#include "base/clock.h"
#include "files/save_file.h"

BackupResult backupSaveOnce(StoredSave& save, Text& backupPath) {
  if (!save.saveFile) return BackupResult::NotDue;
  const LocalDate today = localDateOf(currentTime());
  for (std::int32_t n = 1; n <= MAX_BACKUPS_OF_A_DAY; ++n) {
    backupPath = backupName(save.filePath, today.day, n);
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
    const FileStatus made = writeWholeNewFile(backupPath, save.filePath, save.saveContent, save.saveFile);
    return made ? BackupResult::Made : BackupResult{BackupResult::Failed, made.error};
  }
  return BackupResult::Failed;
}

FileStatus keepOpenedBytes(const StoredSave& save, const Text& file, Text& openedAs) {
  openedAs = firstFreeBackupName(file);
  if (openedAs.empty()) {
    openedAs = backupName(file, dayOfMonth(), 1);  // named in the message
    return {{FileErrorKind::Exists, 0}};
  }
  const SaveFile like = openReadOnly(file).value;  // without it, the owner's permission bits
  const FileStatus kept = writeWholeNewFile(openedAs, file, save.saveContent, like);
  close(like);
  return kept;
}
