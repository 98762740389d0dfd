#pragma once
// The operating system's side of the file layer: a small table of calls that
// each back end fills in (save_file_posix.cpp, save_file_win32.cpp). Only
// those two files touch the OS's file API. Tests swap in a table that wraps
// the real one to make the n-th call fail.
#include <cstdint>
#include <vector>

#include "files/save_file.h"
#include "text/text.h"

using OsHandle = std::intptr_t;
constexpr OsHandle OS_NO_HANDLE = -1;

struct FileMethods {
  // Opens an existing regular file for reading and writing, sharing read,
  // write and delete with everyone else, never creating or truncating it.
  // On failure sets `failure` (when given).
  OsHandle (*open)(const Text& path, OpenFailure* failure);
  // Creates a file that must not exist yet, for reading and writing, with
  // the same sharing as `open` and, where the OS has them, the permission
  // bits of the open file `like` (OS_NO_HANDLE: the owner's alone).
  OsHandle (*createNew)(const Text& path, OsHandle like);
  void (*close)(OsHandle file);
  // The file's size, or -1.
  std::int64_t (*size)(OsHandle file);
  // Reads up to `count` bytes at `offset`, retrying short reads until the end
  // of the file; the number read, or -1 on an error.
  std::int64_t (*readAt)(OsHandle file, std::int64_t offset, std::uint8_t* buffer,
                         std::int64_t count);
  // Writes all `count` bytes at `offset`, retrying partial writes; false when
  // not every byte could be written.
  bool (*writeAt)(OsHandle file, std::int64_t offset, const std::uint8_t* buffer,
                  std::int64_t count);
  // Pushes the file's data through to the disk.
  bool (*flush)(OsHandle file);
  // The identity of the open file, or of the file that `path` names now
  // (following links); false when it cannot be had.
  bool (*identity)(OsHandle file, FileIdentity* out);
  bool (*identityAt)(const Text& path, FileIdentity* out);
  // Takes the lock of the file that `path` names, waiting up to `waitMs`:
  // the lock handle, or OS_NO_HANDLE when another holder kept it (or on an
  // error). Held until `unlock`, or until the process ends. `locked` gets
  // the identity of the file whose lock it is (the path may name another by
  // the time the wait ends).
  OsHandle (*lock)(const Text& path, std::int32_t waitMs, FileIdentity* locked);
  void (*unlock)(OsHandle lock);
  // True when a file or directory of that name exists (or may exist: an error
  // other than "not found" answers true, so nothing is overwritten on a guess).
  bool (*exists)(const Text& path);
  // Puts the file `from` in the place of the file `to` in one step, with the
  // attributes `to` had, and makes the change durable. No handle on `to` may
  // be open; `inUse` is set when the failure was one (Windows), which may
  // pass.
  bool (*replace)(const Text& from, const Text& to, bool* inUse);
  // Gives the file `from` the name `to`, which must not exist yet, durably.
  bool (*renameNew)(const Text& from, const Text& to);
  // Deletes the file; true also when there was none.
  bool (*remove)(const Text& path);
  // Opens an existing regular file for reading only, sharing everything.
  OsHandle (*openReadOnly)(const Text& path, OpenFailure* failure);
  // Makes every missing folder on the way to the file `path` (not the file).
  bool (*makeFolders)(const Text& path);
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
  // "Save1.rxdata.BAK9". False when the folder cannot be read.
  bool (*namesBeside)(const Text& path, std::vector<Text>* rests);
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
};

// The table of this platform's back end.
const FileMethods& systemFileMethods();

// The table in use; tests may replace it (nullptr restores the system's).
const FileMethods& fileMethods();
void setFileMethods(const FileMethods* methods);
