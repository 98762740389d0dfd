#include "store/save_write.h"

#include <cstring>
#include <initializer_list>

#include "store/backup_names.h"
#include "base/clock.h"
#include "store/save_backup.h"
#include "store/save_read.h"

namespace {

// How long a new-size save tries to replace a save that someone holds open.
constexpr std::int32_t REPLACE_WAIT_MS = 2000;
constexpr std::int32_t REPLACE_RETRY_MS = 20;

// The edits (sorted, none overlapping, inside the bytes) made to the kept
// copy in place, no second copy of it built: each run of kept bytes moves
// once, those that move towards the start from the front, those that move
// towards the end from the back, so that none lands on bytes not yet
// moved; then the inserted bytes go in. Grown within the room the read
// left (readSaveContent), the copy stays where it is.
void spliceContent(FileBytes& content, const std::vector<ByteEdit>& edits) {
  const std::size_t oldSize = content.size();
  const auto newSize = static_cast<std::size_t>(sizeAfterEdits(static_cast<std::int64_t>(oldSize), edits));
  if (newSize > oldSize) content.resize(newSize);
  std::uint8_t* data = content.data();
  const std::size_t n = edits.size();
  auto runFrom = [&](std::size_t k) { return k == 0 ? 0 : static_cast<std::size_t>(edits[k - 1].at + edits[k - 1].removed); };
  auto runTo = [&](std::size_t k) { return k == n ? oldSize : static_cast<std::size_t>(edits[k].at); };
  auto change = [&](std::size_t k) { return static_cast<std::int64_t>(edits[k].inserted.size()) - edits[k].removed; };
  // Run k lies between edit k - 1 and edit k; its shift is the change of
  // the edits before it.
  std::int64_t shift = 0;
  for (std::size_t k = 0; k <= n; ++k) {
    if (shift < 0) std::memmove(data + runFrom(k) + shift, data + runFrom(k), runTo(k) - runFrom(k));
    if (k < n) shift += change(k);
  }
  for (std::size_t k = n + 1; k-- > 0;) {
    if (shift > 0) std::memmove(data + runFrom(k) + shift, data + runFrom(k), runTo(k) - runFrom(k));
    if (k > 0) shift -= change(k - 1);
  }
  for (const ByteEdit& e : edits) {
    if (!e.inserted.empty()) std::memcpy(data + e.at + shift, e.inserted.data(), e.inserted.size());
    shift += static_cast<std::int64_t>(e.inserted.size()) - e.removed;
  }
  content.resize(newSize);
}

void discardNewFile(SaveFile file, const Text& path) {
  close(file);
  removeFile(path);
}

// Puts the new file in the target's place. Windows replaces no file that
// anyone holds open, if only for a moment (another run reading it as it
// opens, a virus scanner): a few more tries, each after a look at the file
// the path names, which must still be `expected`. The new file is gone
// unless Written.
WriteResult replaceWhileUnchanged(SaveFile target, const Text& targetPath, const Text& namedPath,
                                  const FileIdentity& expected, SaveFile newFile, const Text& tempPath) {
  for (std::int32_t waited = 0;; waited += REPLACE_RETRY_MS) {
    const FileStatus replaced = replaceFileWith(target, targetPath, newFile, tempPath);
    if (replaced) return WriteResult::Written;
    if (replaced.error.kind != FileErrorKind::InUse || waited >= REPLACE_WAIT_MS) {
      discardNewFile(newFile, tempPath);
      return {WriteResult::Failed, replaced.error};
    }
    pauseMilliseconds(REPLACE_RETRY_MS);
    if (!sameFileState(identityAt(namedPath), expected)) {
      discardNewFile(newFile, tempPath);
      return WriteResult::ChangedOutside;
    }
  }
}

// The file the path names now, through the handle as well: still the one
// read or written here, in the same state.
bool identityHolds(const StoredSave& save) {
  return sameFileState(identityOf(save.saveFile), save.saveIdentity) &&
         sameFileState(identityAt(save.savePath), save.saveIdentity);
}

// Windows' first write to a save in a folder it virtualises goes to a copy
// under the user's VirtualStore, which the game reads from then on: the same
// here, from the kept bytes once the save is found unchanged, whole or not
// at all. A copy that is there already (older than the original, which was
// opened) is replaced whole, as Windows would redirect the game's own write:
// first the bytes the player opened (the original's) become the day's
// backup beside it (`openedAs`), and the copy's own older bytes are kept
// under the next name of the series. The copy becomes the open save, under
// a lock of its own.
WriteResult copyToVirtualStore(StoredSave& save, const Text& store, FileLock& lock, Text& openedAs) {
  if (!sameFileState(identityAt(save.savePath), save.saveIdentity)) return WriteResult::ChangedOutside;
  if (fileExists(store)) {
    unlockFile(lock);
    lock = lockFile(store, SAVE_LOCK_WAIT_MS).value;
    if (!lock) return WriteResult::Busy;
    const Text file = realPathOf(store);
    if (file.empty()) return WriteResult::Failed;
    removeLeftoverTempFiles(file);
    const FileStatus opened = keepOpenedBytes(save, file, openedAs);
    if (!opened) return {WriteResult::BackupFailed, opened.error};
    Text keptAs;
    const WriteResult kept = keepAndReplace(file, save.saveContent, keptAs);
    if (kept != WriteResult::Written) return kept;
  } else {
    FileStatus copied = makeFoldersFor(store);
    if (copied) copied = writeWholeNewFile(store, store, save.saveContent);
    if (!copied) {
      // Another run's copy that came first is a change all the same.
      return {fileExists(store) ? WriteResult::ChangedOutside : WriteResult::Failed, copied.error};
    }
    unlockFile(lock);
    lock = lockFile(store, SAVE_LOCK_WAIT_MS).value;
    if (!lock) return WriteResult::Busy;
  }
  save.savePath = store;
  save.filePath = realPathOf(store);
  save.saveIdentity = identityAt(store);
  return WriteResult::Written;
}

// The save was read, and its handle given back: the change goes through a
// handle with write access, which must reach the very file that was read.
WriteResult openForWriting(StoredSave& save, FileLock& lock, Text& openedAs) {
  FileStatus opened = reopenForWriting(save.saveFile, save.filePath);
  if (!opened && isDenied(opened.error)) {
    const Text store = virtualStorePathOf(save.savePath);
    if (!store.empty()) {
      const WriteResult copied = copyToVirtualStore(save, store, lock, openedAs);
      if (copied != WriteResult::Written) return copied;
      opened = reopenForWriting(save.saveFile, save.filePath);
    }
  }
  // Refused with reason (read-only, held without sharing); else no file
  // there any more: deleted or renamed since it was read.
  if (!opened) {
    const bool refused = isDenied(opened.error) || opened.error.kind == FileErrorKind::InUse;
    return {refused ? WriteResult::NotWritable : WriteResult::ChangedOutside, opened.error};
  }
  if (!lock) {
    // Another run kept the lock past the wait: it is changing this save.
    releaseHandle(save.saveFile);
    return WriteResult::Busy;
  }
  return identityHolds(save) ? WriteResult::Written : WriteResult::ChangedOutside;
}

// Holds the folder where the file the path names now lives, which must be
// the file read: a folder moved since the open is followed to its new
// place, and from the hold on, each step reaches that folder wherever it is
// moved (or, on Windows, it cannot be moved). `save.filePath` becomes the
// file's path in it.
WriteResult holdFolderOfSave(StoredSave& save, HeldFolder& folder) {
  const Text file = realPathOf(save.savePath);
  if (file.empty()) return sameFile(identityAt(save.savePath), save.saveIdentity) ? WriteResult::Failed
                                                                                  : WriteResult::ChangedOutside;
  const FileResult<HeldFolder> held = holdFolder(folderOf(file));
  if (!held) return {WriteResult::Failed, held.error};
  folder = held.value;
  // Moved, or another file put there, between the path's reading and the hold.
  if (!sameFile(identityAt(file), save.saveIdentity)) return WriteResult::ChangedOutside;
  save.filePath = file;
  return WriteResult::Written;
}

// Everything a save does while it holds the save's lock.
WriteResult saveLocked(StoredSave& save, const std::vector<ByteEdit>& edits, Text& backupPath, bool& backupMade) {
  // Where the file lives could not be told, and the path is a link: a new
  // save renamed there would take the link's place.
  if (save.filePath.empty()) return WriteResult::Failed;
  const FileMatch match = checkSaveUnchanged(save);
  if (match == FileMatch::Different) return WriteResult::ChangedOutside;
  if (match != FileMatch::Same) return {WriteResult::Failed, match.error};
  // No other run is inside a save of this file now, so what temporary files
  // are left beside it were left by runs that were killed.
  removeLeftoverTempFiles(save.filePath);

  // One edit that keeps the size is written in place; anything else (a new
  // size, several edits, which several writes would not make one) goes
  // beside and takes the save's place.
  const auto contentLength = static_cast<std::int64_t>(save.saveContent.size());
  const bool inPlace = edits.size() == 1 && edits[0].removed == static_cast<std::int64_t>(edits[0].inserted.size()) &&
                       edits[0].at >= 0 && edits[0].at + edits[0].removed <= contentLength;
  // A new file in the save's place would leave its other names on the old one.
  if (!inPlace && identityOf(save.saveFile).links > 1) return WriteResult::HardLinked;

  const BackupResult backup = backupSaveOnce(save, backupPath);
  if (backup == BackupResult::Failed) return {WriteResult::BackupFailed, backup.error};
  backupMade = backup == BackupResult::Made;

  return inPlace ? writeInPlace(save, edits[0].at, edits[0].inserted) : rewriteWithEdits(save, edits);
}

}  // namespace

WriteOutcome writeEdits(StoredSave& save, const std::vector<ByteEdit>& edits) {
  WriteOutcome out;
  // The folder first: every later step (the lock, the checks, the
  // temporary file, the replace, the backup) works in it.
  HeldFolder folder, storeFolder;
  out.result = holdFolderOfSave(save, folder);
  // The lock next, holding no handle on the save while waiting for it (on
  // Linux it cannot be had without write access: then the open below says
  // why).
  FileLock lock;
  const Text heldFile = save.filePath;
  if (out.result == WriteResult::Written) {
    const FileResult<FileLock> locked = lockFile(save.filePath, SAVE_LOCK_WAIT_MS);
    lock = locked.value;
    // A backup of the bytes opened, made beside the VirtualStore copy that
    // the change goes to.
    out.result = openForWriting(save, lock, out.openedAs);
    // No lock for another reason than another run's holding it.
    if (out.result == WriteResult::Busy && !locked && locked.error.kind != FileErrorKind::InUse) {
      out.result = {WriteResult::Failed, locked.error};
    }
  }
  if (out.result == WriteResult::BackupFailed) out.backupPath = out.openedAs;
  // The VirtualStore copy lives in a folder of its own.
  if (out.result == WriteResult::Written && save.filePath != heldFile) {
    storeFolder = holdFolder(folderOf(save.filePath)).value;
  }
  if (out.result == WriteResult::Written) {
    out.result = saveLocked(save, edits, out.backupPath, out.backupMade);
    // Nothing holds the save between commands.
    if (out.result == WriteResult::Written) releaseHandle(save.saveFile);
  }
  unlockFile(lock);
  // Named where they are now: a folder moved during the run took them along.
  for (Text* path : {&out.backupPath, &out.openedAs, &save.filePath}) *path = pathNow(storeFolder, pathNow(folder, *path));
  releaseFolder(storeFolder);
  releaseFolder(folder);
  if (out.result == WriteResult::BackupFailed) out.openedAs.clear();
  return out;
}

FileMatch checkSaveUnchanged(const StoredSave& save) {
  if (!identityHolds(save)) return FileMatch::Different;  // renamed, replaced, written or touched
  const FileMatch match = matchFileContent(save.saveFile, save.saveContent);
  // A write that landed in a part the comparison had read already.
  if (match == FileMatch::Same && !identityHolds(save)) return FileMatch::Different;
  return match;
}

WriteResult writeInPlace(StoredSave& save, std::int64_t offset, ByteSpan bytes) {
  FileBytes& content = save.saveContent;
  if (!save.saveFile || bytes.empty() || offset < 0 ||
      offset + static_cast<std::int64_t>(bytes.size()) > static_cast<std::int64_t>(content.size())) {
    return WriteResult::Failed;
  }
  const auto at = static_cast<std::size_t>(offset);
  const ByteSpan oldBytes(content.data() + at, bytes.size());
  // The last look before the write. What is left for another program to slip
  // into is the time from here to the one write of a few bytes: two file
  // queries and a system call.
  if (!identityHolds(save)) return WriteResult::ChangedOutside;
  const auto position = static_cast<std::int32_t>(offset);
  FileStatus written = seekFromStart(save.saveFile, position);
  if (written) written = writeBytes(save.saveFile, bytes);
  if (written) written = flushFile(save.saveFile);
  if (written) {
    std::memcpy(content.data() + at, bytes.data(), bytes.size());
    save.saveIdentity = identityOf(save.saveFile);  // the file as this write left it
    return WriteResult::Written;
  }
  // A write cut short may have put part of the value in: put the old bytes back.
  if (seekFromStart(save.saveFile, position)) writeBytes(save.saveFile, oldBytes);
  return {WriteResult::Failed, written.error};
}

WriteResult rewriteWithEdits(StoredSave& save, const std::vector<ByteEdit>& edits) {
  FileBytes& content = save.saveContent;
  const auto contentLength = static_cast<std::int64_t>(content.size());
  std::int64_t from = 0;
  for (const ByteEdit& e : edits) {
    if (e.at < from || e.removed < 0 || e.at + e.removed > contentLength) return WriteResult::Failed;
    from = e.at + e.removed;
  }
  if (!save.saveFile || edits.empty() || sizeAfterEdits(contentLength, edits) > MAX_FILE_SIZE) {
    return WriteResult::Failed;
  }
  const std::vector<ByteSpan> pieces = editedPieces(content, edits);
  Text tempPath;
  const FileResult<SaveFile> written = writeNewTempFile(save.filePath, pieces, save.saveFile, tempPath);
  if (!written) return {WriteResult::Failed, written.error};
  const SaveFile newFile = written.value;

  // Writing and flushing the new file took time: the last look before the
  // replace. From here to the rename there are a close and the rename.
  if (!identityHolds(save)) {
    discardNewFile(newFile, tempPath);
    return WriteResult::ChangedOutside;
  }
  const WriteResult replaced =
      replaceWhileUnchanged(save.saveFile, save.filePath, save.savePath, save.saveIdentity, newFile, tempPath);
  if (replaced != WriteResult::Written) return replaced;
  save.saveIdentity = identityOf(save.saveFile);  // the new file
  // The kept bytes become the file's.
  spliceContent(content, edits);
  return WriteResult::Written;
}

WriteResult keepAndReplace(const Text& file, ByteSpan bytes, Text& keptAs) {
  keptAs.clear();
  const FileResult<SaveFile> opened = openReadOnly(file);
  const SaveFile current = opened.value;
  const FileIdentity identity = identityOf(current);
  FileBytes before;
  const FileStatus read = opened ? readWholeFile(current, before) : FileStatus{opened.error};
  WriteResult result = WriteResult::Written;
  if (!read) {
    result = {WriteResult::Failed, read.error};
  } else if (!sameFileState(identityOf(current), identity) || !sameFileState(identityAt(file), identity)) {
    result = WriteResult::ChangedOutside;  // written during the read, or no longer the file the path names
  } else if (identity.links > 1) {
    result = WriteResult::HardLinked;  // a new file in its place would leave its other names on the old one
  } else {
    keptAs = firstFreeBackupName(file);
    const FileStatus kept =
        keptAs.empty() ? FileStatus{{FileErrorKind::Exists, 0}} : writeWholeNewFile(keptAs, file, before, current);
    if (!kept) result = {WriteResult::BackupFailed, kept.error};
  }
  if (result != WriteResult::Written) {
    close(current);
    keptAs.clear();
    return result;
  }
  Text temporary;
  const FileResult<SaveFile> written = writeNewTempFile(file, {bytes}, current, temporary);
  const SaveFile replacement = written.value;
  const FileIdentity replacementIdentity = identityOf(replacement);
  if (!written) {
    result = {WriteResult::Failed, written.error};
  } else if (!sameFileState(identityAt(file), identity)) {
    // The last look before the replace: from here to the rename there are
    // a close and the rename.
    discardNewFile(replacement, temporary);
    result = WriteResult::ChangedOutside;
  } else {
    result = replaceWhileUnchanged(current, file, file, identity, replacement, temporary);
  }
  close(current);  // the new file's handle once replaced
  if (result != WriteResult::Written) {
    // The kept copy goes again, unless the replace happened after all (a
    // failure reported after the rename): then it is the old file's only copy.
    if (!sameFile(identityAt(file), replacementIdentity)) removeFile(keptAs);
    keptAs.clear();
  }
  return result;
}
