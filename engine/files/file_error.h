#pragma once
// Why a file operation failed: a kind that callers can tell apart and pick a
// text by, and the system's own number (errno, GetLastError) beside it. Each
// back end turns its numbers into kinds in one table (systemFileError in
// file_methods.h). Operations give a FileResult (a value, or the error) or,
// when they give nothing back, a FileStatus; both test true when done.
#include <cstdint>

enum class FileErrorKind : std::uint8_t {
  None,                // no error
  NotFound,            // no such file, no folder on the way, or no path
  NotAFile,            // a folder, a device, a pipe: not a regular file
  AccessDenied,        // this user may not: permissions, a read-only file
  ReadOnlyFileSystem,  // the disk or medium takes no writes
  InUse,               // another program holds it without sharing, or kept its lock
  Exists,              // a file of the new name is there already
  DiskFull,            // no room left on the disk, or the user's quota spent
  TooLarge,            // past the largest file the layer serves, or the process's file-size limit
  NameTooLong,
  NotOpen,             // the handle is none, closed or released
  Invalid,             // an offset or a name that the call does not take
  Changed,             // the file changed its length while it was read
  OutOfMemory,
  Io,                  // the device failed
  Other,
};

struct FileError {
  FileErrorKind kind = FileErrorKind::None;
  std::int32_t code = 0;  // the system's number; 0 when the layer itself refused
  friend bool operator==(const FileError&, const FileError&) = default;
};

// Refused for want of the right to write: no permission, a read-only file,
// a read-only disk.
constexpr bool isDenied(const FileError& error) {
  return error.kind == FileErrorKind::AccessDenied || error.kind == FileErrorKind::ReadOnlyFileSystem;
}

// The outcome of an operation that gives nothing back: done, or why not.
struct FileStatus {
  FileError error;
  explicit operator bool() const { return error.kind == FileErrorKind::None; }
};

// A value, or the error that kept the operation from giving one (the value
// is then the type's "none": no handle, -1, empty).
template <class T>
struct FileResult {
  T value{};
  FileError error;
  explicit operator bool() const { return error.kind == FileErrorKind::None; }
};

