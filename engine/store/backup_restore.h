#pragma once
// The way back from a change: a save's backups, and restoring one. A
// restore puts back only a backup the game can load. It first keeps the
// save as it is (damaged or not) as one more backup, then puts the backup's
// bytes in the save's place whole (beside, flushed, renamed over), under the
// save's lock; onto a save that is gone, a copy of the backup goes in place
// with a rename that never replaces. No backup is ever overwritten or
// deleted.
#include <cstdint>
#include <vector>

#include "files/file_error.h"
#include "save/save_summary.h"
#include "text/text.h"

struct BackupEntry {
  Text path;                 // beside the file the save's path means
  std::int64_t modified = 0; // seconds since 1970
  std::int64_t order = 0;    // the last write in the OS's finer units, for newest first
  // What it holds, with the map's name from the game's data; reading is
  // Read only for a save the game can load, the ones a restore takes.
  SaveSummaryResult read;
};

struct SaveBackups {
  Text file;  // the file whose backups they are: the file the path means, where it lives
  std::vector<BackupEntry> entries;  // newest first
};

// The backups of the save at `savePath` (.BAK<day> and .BAK<day>-N beside
// the file it means: a link's target, the VirtualStore copy), also of a
// damaged save and of one that is gone.
SaveBackups listBackups(const Text& savePath);

// Whether the save at `savePath` has any backup, read no further than
// their names.
bool saveHasBackups(const Text& savePath);

// What became of a restore, and the system's error behind it where there
// was one, for a text chosen by its kind. Compares with its outcome:
// `result == RestoreResult::Restored`.
struct RestoreResult {
  enum class Outcome {
    Restored,
    NoSuchBackup,    // nothing at `backup`
    NotABackup,      // `backup` is none of the save's backups
    BackupUnusable,  // cut short, damaged, empty, or no save of the game
    ChangedOutside,  // the save changed meanwhile
    Busy,            // another run kept the save's lock past the wait
    NotWritable,     // the save is read-only, or this user may not write it
    InUse,           // another program holds the save open without sharing
    HardLinked,      // the save has other names, which a new file would leave behind
    Failed,          // a read or a write failed
  };
  using enum Outcome;
  Outcome outcome = Restored;
  FileError error;
  RestoreResult() = default;
  RestoreResult(Outcome o, FileError e = {}) : outcome(o), error(e) {}
  friend bool operator==(const RestoreResult& r, Outcome o) { return r.outcome == o; }
};

// Restores `backup` (a path, or a bare name looked up beside the save) over
// the save at `savePath`. `keptAs` gets the name under which the replaced
// save was kept (the first free name of today's series: .BAK<today>, then
// -2, ...), empty when there was no save to keep. Nothing changes, and
// nothing is left, unless Restored.
RestoreResult restoreBackup(const Text& savePath, const Text& backup, Text& keptAs);
