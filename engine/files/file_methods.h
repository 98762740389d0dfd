#pragma once
// The operating system's side of the file layer: a small table of calls that
// each back end fills in (save_file_posix.cpp, save_file_win32.cpp). Only
// those two files touch the OS's file API. Tests swap in a table that wraps
// the real one to make the n-th call fail. A failing call says why: the
// system's number and its kind, from the back end's one table of numbers
// (systemFileError).
#include <cstdint>
#include <vector>

#include "files/file_error.h"
#include "files/file_identity.h"
#include "text/text.h"

using OsHandle = std::intptr_t;
constexpr OsHandle OS_NO_HANDLE = -1;

struct FileMethods {
  // Opens an existing regular file for reading and writing, sharing read,
  // write and delete with everyone else, never creating or truncating it.
  FileResult<OsHandle> (*open)(const Text& path);
  // Creates a file that must not exist yet, for reading and writing, with
  // the same sharing as `open` and, where the OS has them, the permission
  // bits of the open file `like` (OS_NO_HANDLE: the owner's alone).
  FileResult<OsHandle> (*createNew)(const Text& path, OsHandle like);
  void (*close)(OsHandle file);
  // The file's size.
  FileResult<std::int64_t> (*size)(OsHandle file);
  // Reads up to `count` bytes at `offset`, retrying short reads until the end
  // of the file; the number read.
  FileResult<std::int64_t> (*readAt)(OsHandle file, std::int64_t offset, std::uint8_t* buffer, std::int64_t count);
  // Writes all `count` bytes at `offset`, retrying partial writes; fails when
  // not every byte could be written.
  FileStatus (*writeAt)(OsHandle file, std::int64_t offset, const std::uint8_t* buffer, std::int64_t count);
  // Pushes the file's data through to the disk.
  FileStatus (*flush)(OsHandle file);
  // The identity of the open file, or of the regular file that `path` names
  // now (following links).
  FileResult<FileIdentity> (*identity)(OsHandle file);
  FileResult<FileIdentity> (*identityAt)(const Text& path);
  // Takes the lock of the file that `path` names, waiting up to `waitMs`:
  // the lock handle, or InUse when another holder kept it. Held until
  // `unlock`, or until the process ends. `locked` gets the identity of the
  // file whose lock it is (the path may name another by the time the wait
  // ends).
  FileResult<OsHandle> (*lock)(const Text& path, std::int32_t waitMs, FileIdentity* locked);
  void (*unlock)(OsHandle lock);
  // True when a file or directory of that name exists (or may exist: an error
  // other than "not found" answers true, so nothing is overwritten on a guess).
  bool (*exists)(const Text& path);
  // Puts the file `from` in the place of the file `to` in one step, with the
  // attributes `to` had, and makes the change durable. No handle on `to` may
  // be open; InUse tells a target that another program holds open
  // (Windows), which may pass.
  FileStatus (*replace)(const Text& from, const Text& to);
  // Gives the file `from` the name `to`, which must not exist yet, durably.
  FileStatus (*renameNew)(const Text& from, const Text& to);
  // Deletes the file; done also when there was none.
  FileStatus (*remove)(const Text& path);
  // Opens an existing regular file for reading only, sharing everything.
  FileResult<OsHandle> (*openReadOnly)(const Text& path);
  // Makes every missing folder on the way to the file `path` (not the file).
  FileStatus (*makeFolders)(const Text& path);
  // The file's path under the user's VirtualStore, or empty (see
  // virtualStorePathOf in save_file.h).
  Text (*virtualStorePath)(const Text& path);
  // The path of the file itself, every link on the way resolved; empty when
  // it cannot be had.
  Text (*realPath)(const Text& path);
  // What is at `path` itself (a link there is not followed).
  PathInfo (*pathInfo)(const Text& path);
  // The rest of the name of every entry beside `path` (in its folder) whose
  // name begins with the name of `path`: "Save1.rxdata" finds ".BAK9" for
  // "Save1.rxdata.BAK9". Fails when the folder cannot be read.
  FileStatus (*namesBeside)(const Text& path, std::vector<Text>* rests);
  // The folder that holds `path` (empty when none), and `name` inside a
  // folder, in the OS's spelling ('/' in `name` separates folders).
  Text (*folderOf)(const Text& path);
  Text (*inFolder)(const Text& folder, const Text& name);
  // The last part of `path`, its name in its folder.
  Text (*nameOf)(const Text& path);
  // This process's number, which no other running process shares.
  std::uint32_t (*processId)();
  // Whether a process of that number is running now (this one is).
  bool (*processRunning)(std::uint32_t processId);
  // Whether a process runs now whose program file lies in `folder` itself
  // (not in a folder inside it; any spelling of the folder the OS takes for
  // it): this process, and other runs of this same program file, do not
  // count.
  bool (*programRunningIn)(const Text& folder);
  // Holds the folder `folder` for a run, until `releaseFolder`: every path
  // whose folder is spelled `folder` reaches the folder held, not the one
  // the path would name again (POSIX: calls relative to its descriptor,
  // which follows the folder where it is moved; Windows: a handle without
  // delete sharing, so that the folder cannot be moved or renamed).
  FileResult<OsHandle> (*holdFolder)(const Text& folder);
  void (*releaseFolder)(OsHandle held);
  // Where a held folder is now, moved or not; empty when that cannot be
  // told (the caller keeps its own spelling: on Windows it cannot move).
  Text (*heldFolderPath)(OsHandle held);
};

// The table of this platform's back end.
const FileMethods& systemFileMethods();

// The kind of one of this platform's error numbers (errno on POSIX, what
// GetLastError gives on Windows), with the number.
FileError systemFileError(std::int32_t code);

// The table in use; tests may replace it (nullptr restores the system's).
const FileMethods& fileMethods();
void setFileMethods(const FileMethods* methods);
