/*
 * Finds a save's backups beside the file its path opens, and restores one over it. listBackups
 * keeps only names of the form .BAK<day> or .BAK<day>-N that are regular files, summarises each
 * one and sorts them newest first. restoreBackup accepts a path only when it resolves to one of
 * those listed. It then takes the save's lock, reads the backup whole and hands the bytes to
 * keepAndReplace.
 */
#include "backup_restore.h"

#include <algorithm>

#include "base/clock.h"
#include "files/save_file.h"
#include "money_reader.h"
#include "money_writer.h"
#include "text/codec.h"

namespace {

// The file that the save's path opens, as the open command finds it, and
// where it lives.
Text fileOfSave(const Text& savePath) {
  const Text store = virtualStorePathOf(savePath);
  // A VirtualStore copy that exists wins over the path itself; realPathOf then resolves links.
  return realPathOf(!store.empty() && fileExists(store) ? store : savePath);
}

// "13" or "13-2": a day of the month, and a number in its series.
bool isBackupSuffix(const Text& rest) {
  const std::size_t dash = rest.find('-');
  const Text day = rest.substr(0, dash);
  // Without a dash the number counts as 2, so a bare day passes. For example, "13" is accepted,
  // "13-1" fails as below 2, and "013" or "13-02" fail on the leading zero.
  const Text number = dash == Text::npos ? Text("2") : rest.substr(dash + 1);
  auto digits = [](const Text& t) { return !t.empty() && t.size() <= 9 && t.find_first_not_of("0123456789") == Text::npos; };
  return digits(day) && digits(number) && textToInt(day) >= 1 && textToInt(day) <= 31 && textToInt(number) >= 2 &&
         day[0] != '0' && number[0] != '0';
}

bool readFile(const Text& path, FileBytes& bytes) {
  const SaveFile file = openReadOnly(path);
  const bool read = file && readWholeFile(file, bytes);
  close(file);
  return read;
}

RestoreResult restoreLocked(const Text& file, const Text& backup, Text& keptAs) {
  FileBytes restored;
  if (!readFile(backup, restored)) return RestoreResult::Failed;
  const WriteResult result = keepAndReplace(file, restored, keptAs);
  return result == WriteResult::Written          ? RestoreResult::Restored
         : result == WriteResult::ChangedOutside ? RestoreResult::ChangedOutside
                                                 : RestoreResult::Failed;
}

}  // namespace

std::vector<BackupEntry> listBackups(const Text& savePath) {
  const Text file = fileOfSave(savePath);
  std::vector<Text> rests;
  std::vector<BackupEntry> backups;
  if (!file.empty()) namesBeside(file + ".BAK", rests);
  for (const Text& rest : rests) {
    if (!isBackupSuffix(rest)) continue;
    const Text path = file + ".BAK" + rest;
    const PathInfo info = pathInfo(path);
    // Folders, links and devices are skipped; pathInfo does not follow a link.
    if (info.kind != PathKind::File) continue;
    FileBytes bytes;
    BackupEntry entry{path, info.modified, {}};
    // An unreadable backup is still listed, as Unreadable, and it also gets the file's
    // modification time.
    entry.read = readFile(path, bytes) ? summariseSave(bytes) : SaveSummaryResult{SaveReading::Unreadable, {}, -1};
    entry.read.summary.modified = info.modified;
    backups.push_back(std::move(entry));
  }
  // Equal times fall back to descending path, so the order is fixed.
  std::sort(backups.begin(), backups.end(), [](const BackupEntry& a, const BackupEntry& b) {
    return a.modified != b.modified ? a.modified > b.modified : a.path > b.path;
  });
  return backups;
}

RestoreResult restoreBackup(const Text& savePath, const Text& backupPath, Text& keptAs) {
  keptAs.clear();
  const Text file = fileOfSave(savePath);
  const Text backup = realPathOf(backupPath);
  if (file.empty() || backup.empty()) return RestoreResult::Failed;
  // One of this save's backups, by name and place, links resolved.
  const std::vector<BackupEntry> backups = listBackups(savePath);
  // Links are resolved on both sides, so another spelling of a listed backup is accepted.
  const bool known = std::any_of(backups.begin(), backups.end(),
                                 [&](const BackupEntry& entry) { return realPathOf(entry.path) == backup; });
  if (!known) return RestoreResult::NotABackup;
  FileLock lock = lockFile(file, SAVE_LOCK_WAIT_MS);
  // Not getting the lock within the wait counts as another run holding the save.
  if (!lock) return RestoreResult::ChangedOutside;
  const RestoreResult result = restoreLocked(file, backup, keptAs);
  unlockFile(lock);
  // Any outcome other than Restored leaves keptAs empty.
  if (result != RestoreResult::Restored) keptAs.clear();
  return result;
}
