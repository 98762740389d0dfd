#pragma once
// The engine's only access to files: a handle on one open file with one
// read/write position, and the operations on it. Failures are results that
// say why (file_error.h): the handle, the length, the bytes read, or the
// error. Offsets and lengths are 32-bit: files of 2 GiB or more are not
// served (length fails as TooLarge and nothing grows a file past that size).
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <vector>

#include "base/bytes.h"
#include "files/file_error.h"
#include "files/file_identity.h"
#include "text/text.h"

// The largest file the layer serves or makes.
constexpr std::int64_t MAX_FILE_SIZE = std::numeric_limits<std::int32_t>::max();

struct SaveFile {
  std::int32_t handle = 0;  // 0 is none
  explicit operator bool() const { return handle != 0; }
  friend bool operator==(SaveFile, SaveFile) = default;
};
constexpr SaveFile NO_SAVE_FILE{};

// Opens an existing regular file for reading and writing; others may read,
// write, rename and delete it meanwhile. The open that fails says why:
// NotFound (no such file, or no path), NotAFile (a folder or a device),
// denied (isDenied: read-only, or this user may not write it), InUse (held
// by another program without sharing), or another kind.
FileResult<SaveFile> openReadWrite(const Text& path);
// Opens an existing regular file for reading only, sharing everything.
FileResult<SaveFile> openReadOnly(const Text& path);
// Creates a new file (one of that name must not exist: Exists) for reading
// and writing, with the permission bits of `like` where the OS has them.
FileResult<SaveFile> createNewFile(const Text& path, SaveFile like = NO_SAVE_FILE);
void close(SaveFile file);
// Gives the file's OS handle back while the engine keeps the file as open:
// between commands nothing holds the save, so that another program (another
// run of this tool, the game) may replace it, which Windows refuses while
// any handle on it is open. Every operation on a released file fails until
// reopenForWriting; close ends it as usual.
void releaseHandle(SaveFile file);
// Opens `path` for reading and writing as the released `file`, at position
// 0; fails, saying why as openReadWrite does, when it cannot be opened.
FileStatus reopenForWriting(SaveFile file, const Text& path);
// The file's length; -1 with the error (TooLarge at 2 GiB or more).
FileResult<std::int32_t> length(SaveFile file);
FileStatus seekFromStart(SaveFile file, std::int32_t offset);
// Up to `count` bytes from the position on: fewer at the end of the file.
FileResult<Bytes> readBytes(SaveFile file, std::int32_t count);
FileStatus writeBytes(SaveFile file, ByteSpan bytes);
// Pushes what was written through to the disk.
FileStatus flushFile(SaveFile file);

// Reads the whole file from its start into `into` (resized to the file's
// length; its capacity is kept when large enough). Fails on an error, for a
// file of 2 GiB or more (TooLarge), and when the file changed its length
// while read (Changed). The position ends at the end of the file.
FileStatus readWholeFile(SaveFile file, FileBytes& into);

// Whether a file holds the bytes expected, and why not when it could not be
// read. Compares with its outcome: `match == FileMatch::Same`.
struct FileMatch {
  enum class Outcome { Same, Different, Unreadable };
  using enum Outcome;
  Outcome outcome = Same;
  FileError error;  // why Unreadable
  FileMatch() = default;
  FileMatch(Outcome o, FileError e = {}) : outcome(o), error(e) {}
  friend bool operator==(const FileMatch& m, Outcome o) { return m.outcome == o; }
};
// Whether the file holds exactly `expected`: the same length and every byte.
// Reads the file once, a block at a time. The position ends at the end of the
// file.
FileMatch matchFileContent(SaveFile file, ByteSpan expected);

// The same file, unchanged: volume (where both know it), index, size and
// times. Two missing identities are never the same.
bool sameFileState(const FileIdentity& a, const FileIdentity& b);
// The identity of the open file; none (size -1) when it cannot be had.
FileIdentity identityOf(SaveFile file);
// Of the file that `path` names now, following links.
FileIdentity identityAt(const Text& path);

// The same file, in whatever state: volume (where both know it) and index.
bool sameFile(const FileIdentity& a, const FileIdentity& b);
// True when `path` names the file that `file` is open on.
bool isFileAt(SaveFile file, const Text& path);

// One run at a time on a file: the lock belongs to the file, however it is
// named, and goes with the process that holds it.
struct FileLock {
  std::intptr_t os = -1;
  explicit operator bool() const { return os != -1; }
};
// The lock of the file that `path` names (following links). Waits up to
// `waitMilliseconds` for it, holding no handle on the file on Windows
// meanwhile; an empty lock when another run kept it that long. A run that
// waited may find that the holder replaced the file meanwhile, so the lock
// it got is the old file's: it is given back and the lock of the file the
// path names now taken instead, within the same wait. Whoever holds it
// still checks that the file is in the state it means. InUse when another
// run kept it.
FileResult<FileLock> lockFile(const Text& path, std::int32_t waitMilliseconds);
void unlockFile(FileLock& lock);

// A folder held for one run, so that each of its steps reaches the folder
// it started in: a path in it (folderOf(path) spelled as held) goes through
// the folder held, wherever it has been moved meanwhile (POSIX), and the
// folder cannot be moved or renamed while held (Windows).
struct HeldFolder {
  std::intptr_t os = -1;
  Text spelled;  // the folder as the engine named it
  explicit operator bool() const { return os != -1; }
};
FileResult<HeldFolder> holdFolder(const Text& folder);
void releaseFolder(HeldFolder& held);

// `path` where it is now when it lies in the folder held: in the folder's
// new place if it was moved during the run (what the player is told must
// name the file written, not the old place); else `path` itself.
Text pathNow(const HeldFolder& held, const Text& path);

// The path of the file itself, links in it resolved (so that files made
// beside it go beside the file, not beside a link); `path` itself when that
// cannot be had and `path` is no link, else empty.
Text realPathOf(const Text& path);

PathInfo pathInfo(const Text& path);

// The folder that holds `path`; empty when it has none.
Text folderOf(const Text& path);
// `name` (which may hold '/' between folders) inside `folder`.
Text inFolder(const Text& folder, const Text& name);
// The last part of `path`, its name in its folder.
Text nameOf(const Text& path);
// Whether `path` is a name alone, with no folder in it.
bool isBareName(const Text& path);
// The rest of the name of every entry beside `path` (in its folder) whose
// name begins with the name of `path`; fails when the folder cannot be read.
FileStatus namesBeside(const Text& path, std::vector<Text>& rests);
// The rest of the name of every entry of `folder` whose name begins with
// `prefix`; fails when the folder cannot be read.
FileStatus namesInFolder(const Text& folder, const Text& prefix, std::vector<Text>& rests);

// Puts the new file `source`, open as `sourcePath`, in the place of the file
// `target` at `targetPath`, in one step, keeping the target's attributes.
// `target`'s OS handle is closed first (Windows replaces no open file). On
// success `target` is the handle on the new file, at position 0, and `source`
// is gone; on failure `target` is released and `source` is still open, and
// InUse tells a target held open by another program (Windows), which may
// pass. A released `target` may be given again.
FileStatus replaceFileWith(SaveFile target, const Text& targetPath, SaveFile source, const Text& sourcePath);

// The current position, or -1 for a handle that is not open. The engine
// itself never asks; tests do.
std::int32_t positionOf(SaveFile file);

// Whether anything may be at `path`: true also when that cannot be told.
bool fileExists(const Text& path);
// Gives the file `from` the new name `to`; fails when `to` exists.
FileStatus renameNewFile(const Text& from, const Text& to);
// Deletes the file at `path`; done also when there was none.
FileStatus removeFile(const Text& path);

// Where Windows keeps its copy of `path` for programs without a manifest
// (old games among them) when `path` lies in a folder that it virtualises:
// Program Files, Program Files (x86), the Windows folder, ProgramData. Their
// writes there go to the same path under the user's VirtualStore. Empty when
// the folder is not virtualised, and on systems without that rule.
Text virtualStorePathOf(const Text& path);

// A temporary file's name beside `path`, for a new save, a backup or a
// copy: `path` + ".saveedit-tmp." + a part that no other call, in this run or
// any other running one, gives.
Text tempPathFor(const Text& path);
// Removes the temporary files beside `path` that runs which are gone (killed
// before they could remove their own) left, and nothing else: a name whose
// process number is of a running process is that run's. For a caller that
// holds the file's lock.
void removeLeftoverTempFiles(const Text& path);

// A new file at `path`, which must not exist, holding the pieces, flushed to
// the disk, with the permission bits of `like`: open, or the error of the
// step that failed, and then nothing is left at `path`.
FileResult<SaveFile> writeNewFile(const Text& path, const std::vector<ByteSpan>& pieces, SaveFile like = NO_SAVE_FILE);

// writeNewFile under a temporary name beside `owner` (tempPathFor) that
// nothing holds yet, given in `path`.
FileResult<SaveFile> writeNewTempFile(const Text& owner, const std::vector<ByteSpan>& pieces, SaveFile like,
                                      Text& path);

// `bytes` as the new file `path`, whole or absent: written to a temporary
// file named after `owner` (tempPathFor), flushed, then renamed. Fails when
// `path` exists; no temporary file stays.
FileStatus writeWholeNewFile(const Text& path, const Text& owner, ByteSpan bytes, SaveFile like = NO_SAVE_FILE);

// Makes every missing folder on the way to the file `path`.
FileStatus makeFoldersFor(const Text& path);

// Whether another program runs now from a program file in `folder` itself
// (this program's own runs aside).
bool programRunningIn(const Text& folder);
