#pragma once
// The day's backup of the open save, made from the bytes kept when it was
// read, before its first change of the day.
#include "files/file_error.h"
#include "store/stored_save.h"
#include "text/text.h"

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
BackupResult backupSaveOnce(StoredSave& save, Text& backupPath);

// The bytes the player opened, kept beside the VirtualStore copy `file`
// under the first free name of today's series, with the copy's permission
// bits: the way back to the save they saw. `openedAs` gets the name made,
// or the one that could not be.
FileStatus keepOpenedBytes(const StoredSave& save, const Text& file, Text& openedAs);
