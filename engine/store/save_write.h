#pragma once
// Writing edits into the open save: one run at a time on a save, the check
// that the file is still the one that was read, the day's backup first,
// and the edits written in place or as a whole new file that takes the
// save's place; the VirtualStore copy where Windows would make one.
#include <cstdint>
#include <vector>

#include "base/byte_edits.h"
#include "files/save_file.h"
#include "store/stored_save.h"
#include "text/text.h"

// How long a save waits for another run that is saving the same file.
constexpr std::int32_t SAVE_LOCK_WAIT_MS = 2000;

// What became of a write, and the system's error behind it where there was
// one (Failed, NotWritable, BackupFailed; at times ChangedOutside, when the
// file was gone), for a text chosen by its kind. Compares with its outcome:
// `result == WriteResult::Written`.
struct WriteResult {
  // Busy: another run (of this tool) kept the save's lock past the wait.
  enum class Outcome { Written, ChangedOutside, Busy, Failed, NotWritable, BackupFailed, HardLinked };
  using enum Outcome;
  Outcome outcome = Written;
  FileError error;
  WriteResult() = default;
  WriteResult(Outcome o, FileError e = {}) : outcome(o), error(e) {}
  friend bool operator==(const WriteResult& r, Outcome o) { return r.outcome == o; }
};

// Whether the open save is still the file, in the same state, and holds the
// bytes, that this program last read or wrote: its identity through the
// handle and through the path, the whole content read from its start, then
// the identity again.
FileMatch checkSaveUnchanged(const StoredSave& save);

// What a write of edits came to: the result, and the backups it made on
// the way (each empty when none).
struct WriteOutcome {
  WriteResult result = WriteResult::Failed;
  Text backupPath;  // the day's backup made, or the name that could not be
  bool backupMade = false;
  Text openedAs;    // the bytes opened, kept beside a new VirtualStore copy
};

// Writes the edits to the open save, whole or not at all: under the save's
// lock, the file checked to be the one read, the day's backup first; one
// edit that keeps the size in place, anything else as a whole new file
// beside it that takes its place. Once written, the kept bytes are the
// file's and no handle is held.
WriteOutcome writeEdits(StoredSave& save, const std::vector<ByteEdit>& edits);

// `bytes` at the offset, one positioned write and a flush. A failure puts
// the old bytes back.
WriteResult writeInPlace(StoredSave& save, std::int64_t offset, ByteSpan bytes);
// The edits (sorted, none overlapping) as a whole new save written beside
// it, flushed, and put in its place in one step.
WriteResult rewriteWithEdits(StoredSave& save, const std::vector<ByteEdit>& edits);

// Keeps `file` as it is now under the first free name of today's backup
// series (`keptAs`), then puts `bytes` in its place whole: beside it,
// flushed, renamed over, the file checked unchanged up to the rename. The
// caller holds the file's lock. Refused when the file changes meanwhile
// (ChangedOutside) or has other names (HardLinked); BackupFailed when the
// copy cannot be kept. Nothing changes, and the kept copy is gone again,
// unless Written.
WriteResult keepAndReplace(const Text& file, ByteSpan bytes, Text& keptAs);
