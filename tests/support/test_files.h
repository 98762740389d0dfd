#pragma once
// Temporary folders and whole-file reads and writes for tests.
#include <filesystem>

#include "bytes.h"
#include "text.h"

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed at the end.
struct TempDir {
  fs::path path;
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
};

// A path as the engine takes it (GB18030, GBK where GBK has the characters).
Text pathText(const fs::path& path);

void writeFile(const fs::path& path, const Bytes& bytes);
Bytes readFile(const fs::path& path);

// The folder that holds the running test program.
fs::path programDir();
