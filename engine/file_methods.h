#pragma once
// The operating system's side of the file layer: a small table of calls that
// each back end fills in (save_file_posix.cpp, save_file_win32.cpp). Only
// those two files touch the OS's file API. Tests swap in a table that wraps
// the real one to make the n-th call fail.
#include <cstdint>

#include "text.h"

using OsHandle = std::intptr_t;
constexpr OsHandle OS_NO_HANDLE = -1;

struct FileMethods {
  // Opens an existing regular file for reading and writing, sharing read and
  // write with everyone else, never creating or truncating it.
  OsHandle (*open)(const Text& path);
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
  // Sets the file's length.
  bool (*truncate)(OsHandle file, std::int64_t length);
  // True when a file or directory of that name exists (or may exist: an error
  // other than "not found" answers true, so nothing is overwritten on a guess).
  bool (*exists)(const Text& path);
  // Copies `from` to `to` byte for byte, replacing `to`.
  bool (*copy)(const Text& from, const Text& to);
};

// The table of this platform's back end.
const FileMethods& systemFileMethods();

// The table in use; tests may replace it (nullptr restores the system's).
const FileMethods& fileMethods();
void setFileMethods(const FileMethods* methods);
