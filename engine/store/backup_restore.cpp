#include "store/backup_restore.h"

#include <algorithm>

#include "store/backup_names.h"
#include "files/save_file.h"
#include "game/game_data.h"
#include "save/save_check.h"
#include "store/save_location.h"
#include "store/save_write.h"

namespace {

FileStatus readFile(const Text& path, FileBytes& bytes, SaveFile* keepOpen = nullptr) {
  const FileResult<SaveFile> opened = openReadOnly(path);
  const SaveFile file = opened.value;
  const FileStatus read = opened ? readWholeFile(file, bytes) : FileStatus{opened.error};
  if (read && keepOpen != nullptr) {
    *keepOpen = file;
  } else {
    close(file);
  }
  return read;
}

// A save that is gone: a copy of the backup's bytes, written beside, goes
// in its place with a rename that never replaces. A save that appeared
// meanwhile is another's change: nothing is replaced.
RestoreResult restoreOntoMissing(const Text& file, ByteSpan bytes, SaveFile backup) {
  // No lock can be had of a file that is not there, but a leftover's run
  // must be gone before its file is removed, so this is safe all the same.
  removeLeftoverTempFiles(file);
  const FileStatus written = writeWholeNewFile(file, file, bytes, backup);
  if (written) return RestoreResult::Restored;
  return {pathInfo(file).kind != PathKind::None ? RestoreResult::ChangedOutside : RestoreResult::Failed, written.error};
}

RestoreResult restoreOntoExisting(const Text& file, ByteSpan bytes, Text& keptAs) {
  // A restore replaces the save: a save this user may not write is refused
  // as a change of it would be.
  const FileResult<SaveFile> probe = openReadWrite(file);
  close(probe.value);
  if (!probe) {
    const FileError why = probe.error;
    return {isDenied(why)                           ? RestoreResult::NotWritable
            : why.kind == FileErrorKind::InUse      ? RestoreResult::InUse
            : pathInfo(file).kind == PathKind::None ? RestoreResult::ChangedOutside
                                                    : RestoreResult::Failed,
            why};
  }
  const FileResult<FileLock> locked = lockFile(file, SAVE_LOCK_WAIT_MS);
  FileLock lock = locked.value;
  if (!lock) {
    return locked.error.kind == FileErrorKind::InUse ? RestoreResult{RestoreResult::Busy}
                                                     : RestoreResult{RestoreResult::Failed, locked.error};
  }
  // No other run is inside a change of this file now.
  removeLeftoverTempFiles(file);
  const WriteResult result = keepAndReplace(file, bytes, keptAs);
  unlockFile(lock);
  switch (result.outcome) {
    case WriteResult::Written: return RestoreResult::Restored;
    case WriteResult::ChangedOutside: return {RestoreResult::ChangedOutside, result.error};
    case WriteResult::HardLinked: return RestoreResult::HardLinked;
    case WriteResult::NotWritable: return {RestoreResult::NotWritable, result.error};
    default: return {RestoreResult::Failed, result.error};
  }
}

RestoreResult restoreInFolder(const Text& file, const Text& backupArgument, Text& keptAs);

}  // namespace

SaveBackups listBackups(const Text& savePath) {
  SaveBackups backups{whereFileLives(fileOfSave(savePath)), {}};
  // The game's names of its maps, read once for all the backups listed.
  std::optional<GameData> game;
  for (const Text& path : backupPathsOf(backups.file)) {
    FileBytes bytes;
    BackupEntry entry;
    entry.path = path;
    entry.modified = pathInfo(path).modified;
    entry.order = identityAt(path).modified;
    entry.read.reading = SaveReading::Unreadable;
    if (readFile(path, bytes)) entry.read = checkSave(bytes);
    entry.read.summary.modified = entry.modified;
    if (const auto mapId = entry.read.summary.mapId) {
      constexpr DataFile MAP_INFOS[] = {DataFile::MapInfos};
      if (!game) game = readGameData(folderOf(savePath), MAP_INFOS);
      entry.read.summary.mapName = nameOf(game->maps, *mapId);
    }
    backups.entries.push_back(std::move(entry));
  }
  // Made within one tick of the file system's clock: a later name of a
  // day's series is made later.
  std::sort(backups.entries.begin(), backups.entries.end(), [](const BackupEntry& a, const BackupEntry& b) {
    if (a.order != b.order) return a.order > b.order;
    const std::int32_t na = backupNumber(a.path), nb = backupNumber(b.path);
    return na != nb ? na > nb : a.path > b.path;
  });
  return backups;
}

bool saveHasBackups(const Text& savePath) { return !backupPathsOf(whereFileLives(fileOfSave(savePath))).empty(); }

RestoreResult restoreBackup(const Text& savePath, const Text& backupArgument, Text& keptAs) {
  keptAs.clear();
  const Text file = whereFileLives(fileOfSave(savePath));
  if (file.empty() || backupArgument.empty()) return RestoreResult::Failed;
  // Every step from here works in the folder held now, wherever it is moved
  // meanwhile; one moved between the path's reading and the hold is seen.
  FileResult<HeldFolder> folder = holdFolder(folderOf(file));
  if (!folder) return {RestoreResult::Failed, folder.error};
  RestoreResult result = whereFileLives(fileOfSave(savePath)) != file
                             ? RestoreResult::ChangedOutside
                             : restoreInFolder(file, backupArgument, keptAs);
  keptAs = pathNow(folder.value, keptAs);  // the folder may have moved meanwhile
  releaseFolder(folder.value);
  if (result != RestoreResult::Restored) keptAs.clear();
  return result;
}

namespace {

RestoreResult restoreInFolder(const Text& file, const Text& backupArgument, Text& keptAs) {
  const Text named = isBareName(backupArgument) ? inFolder(folderOf(file), backupArgument) : backupArgument;
  if (pathInfo(named).kind == PathKind::None) return RestoreResult::NoSuchBackup;
  // One of this save's backups, by name and place, links resolved.
  const Text backup = realPathOf(named);
  if (backup.empty() || saveOfBackup(backup) != file || pathInfo(backup).kind != PathKind::File) {
    return RestoreResult::NotABackup;
  }
  // Read and walked before anything is written: only a save the game loads
  // goes back.
  FileBytes bytes;
  SaveFile opened = NO_SAVE_FILE;
  const FileStatus read = readFile(backup, bytes, &opened);
  if (!read) return {RestoreResult::Failed, read.error};
  RestoreResult result = RestoreResult::BackupUnusable;
  if (checkSave(bytes).reading == SaveReading::Read) {
    const PathKind there = pathInfo(file).kind;
    result = there == PathKind::None   ? restoreOntoMissing(file, bytes, opened)
             : there == PathKind::File ? restoreOntoExisting(file, bytes, keptAs)
                                       : RestoreResult::Failed;
  }
  close(opened);
  return result;
}

}  // namespace
