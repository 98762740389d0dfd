#pragma once
// The way back from a change: a save's backups, and restoring one. A
// restore first keeps the save as it is as one more backup, then puts the
// backup's bytes in the save's place whole (beside, flushed, renamed over),
// under the save's lock. No backup is ever overwritten or deleted.
#include <cstdint>
#include <vector>

#include "save_summary.h"
#include "text/text.h"

struct BackupEntry {
  Text path;                 // beside the file the save's path opens
  std::int64_t modified = 0; // seconds since 1970
  SaveSummaryResult read;    // what it holds
};

// The backups of the save at `savePath` (.BAK<day> and .BAK<day>-N beside
// the file it opens: a link's target, the VirtualStore copy), newest first.
std::vector<BackupEntry> listBackups(const Text& savePath);

enum class RestoreResult {
  Restored,
  NotABackup,      // `backupPath` is none of the save's backups
  ChangedOutside,  // another run holds the save, or it changed meanwhile
  Failed,          // the save or the backup could not be read, or a write failed
};

// Restores `backupPath` over the save at `savePath`. `keptAs` gets the name
// under which the replaced save was kept (the first free name of today's
// series: .BAK<today>, then -2, ...). Nothing changes unless Restored.
RestoreResult restoreBackup(const Text& savePath, const Text& backupPath, Text& keptAs);
