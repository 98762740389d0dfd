#pragma once
// Another run saving a file: takes the file's lock, the way a save does, and
// keeps it for a while, then ends without giving it back (a process that
// exits on Linux, a thread that ends on Windows), as a run that dies would.
#include <cstdint>

#include "test_files.h"

struct LockHolder {
  LockHolder(const fs::path& path, int holdMilliseconds);
  ~LockHolder();  // waits for the holder's end
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  bool held = false;  // whether it got the lock
  std::intptr_t holder = 0;
};
