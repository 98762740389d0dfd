#pragma once
// The engine's only access to files: a handle on one open file with one
// read/write position, and the operations on it. Failures are results: none
// from opening, -1 from length, false from writes, empty bytes from reads.
// Offsets and lengths are 32-bit: files of 2 GiB or more are not served
// (length gives -1 and nothing grows a file past that size).
#include <cstdint>

#include "bytes.h"
#include "text.h"

struct SaveFile {
  std::int32_t handle = 0;  // 0 is none
  explicit operator bool() const { return handle != 0; }
  friend bool operator==(SaveFile, SaveFile) = default;
};
constexpr SaveFile NO_SAVE_FILE{};

SaveFile openReadWrite(const Text& path);
void close(SaveFile file);
std::int32_t length(SaveFile file);
bool seekFromStart(SaveFile file, std::int32_t offset);
Bytes readBytes(SaveFile file, std::int32_t count);
bool writeBytes(SaveFile file, const Bytes& bytes);
bool insertBytes(SaveFile file, const Bytes& bytes);
bool deleteBytes(SaveFile file, std::int32_t count);

// The current position, or -1 for a handle that is not open. The engine
// itself never asks; tests do.
std::int32_t positionOf(SaveFile file);

bool fileExists(const Text& path);
bool copyFile(const Text& sourcePath, const Text& targetPath);
