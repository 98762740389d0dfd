// The portable half of the file layer: the table of open handles, positions,
// and insert/delete built from positioned reads and writes. Everything that
// reaches the OS goes through fileMethods().
#include "save_file.h"

#include <algorithm>
#include <limits>
#include <map>
#include <new>

#include "file_methods.h"

namespace {

constexpr std::int64_t MAX_FILE_SIZE = std::numeric_limits<std::int32_t>::max();
// Insert and delete move the rest of the file through a buffer this large, so
// their memory use does not grow with the file.
constexpr std::int64_t MOVE_BLOCK = 1 << 20;

struct OpenFile {
  OsHandle os = OS_NO_HANDLE;
  std::int64_t position = 0;
};

// Handles are never reused, so a closed one stays recognisably closed.
std::map<std::int32_t, OpenFile>& openFiles() {
  static std::map<std::int32_t, OpenFile> files;
  return files;
}
std::int32_t nextHandle = 1;

OpenFile* find(SaveFile file) {
  auto& files = openFiles();
  auto it = files.find(file.handle);
  return it == files.end() ? nullptr : &it->second;
}

const FileMethods* currentMethods = nullptr;

// Moves the `count` bytes at `from` to `to` within the file, block by block,
// in the order that never overwrites a byte before it has been read: from the
// end when moving up, from the start when moving down.
bool moveRange(OsHandle os, std::int64_t from, std::int64_t to, std::int64_t count) {
  if (count <= 0 || from == to) return true;
  Bytes buffer;
  try {
    buffer.resize(static_cast<std::size_t>(std::min(count, MOVE_BLOCK)));
  } catch (const std::bad_alloc&) {
    return false;
  }
  const auto& methods = fileMethods();
  for (std::int64_t done = 0; done < count;) {
    const std::int64_t chunk = std::min<std::int64_t>(count - done, static_cast<std::int64_t>(buffer.size()));
    // Moving up: take chunks from the end of the range; down: from its start.
    const std::int64_t at = to > from ? count - done - chunk : done;
    if (methods.readAt(os, from + at, buffer.data(), chunk) != chunk) return false;
    if (!methods.writeAt(os, to + at, buffer.data(), chunk)) return false;
    done += chunk;
  }
  return true;
}

}  // namespace

const FileMethods& fileMethods() {
  return currentMethods != nullptr ? *currentMethods : systemFileMethods();
}

void setFileMethods(const FileMethods* methods) { currentMethods = methods; }

SaveFile openReadWrite(const Text& path) {
  if (path.empty()) return NO_SAVE_FILE;
  const OsHandle os = fileMethods().open(path);
  if (os == OS_NO_HANDLE) return NO_SAVE_FILE;
  const SaveFile file{nextHandle++};
  openFiles()[file.handle] = OpenFile{os, 0};
  return file;
}

void close(SaveFile file) {
  OpenFile* open = find(file);
  if (open == nullptr) return;
  fileMethods().close(open->os);
  openFiles().erase(file.handle);
}

std::int32_t length(SaveFile file) {
  OpenFile* open = find(file);
  if (open == nullptr) return -1;
  const std::int64_t size = fileMethods().size(open->os);
  if (size < 0 || size > MAX_FILE_SIZE) return -1;
  return static_cast<std::int32_t>(size);
}

bool seekFromStart(SaveFile file, std::int32_t offset) {
  OpenFile* open = find(file);
  if (open == nullptr || offset < 0) return false;
  open->position = offset;
  return true;
}

std::int32_t positionOf(SaveFile file) {
  OpenFile* open = find(file);
  return open == nullptr ? -1 : static_cast<std::int32_t>(open->position);
}

Bytes readBytes(SaveFile file, std::int32_t count) {
  OpenFile* open = find(file);
  if (open == nullptr || count < 1) return {};
  const auto& os = fileMethods();
  const std::int64_t size = os.size(open->os);
  if (size < 0) return {};
  // Room for what the file can give, not more: a large count near the end of
  // a small file costs nothing.
  const std::int64_t wanted = std::min<std::int64_t>(count, std::max<std::int64_t>(0, size - open->position));
  if (wanted == 0) return {};
  Bytes data;
  try {
    data.resize(static_cast<std::size_t>(wanted));
  } catch (const std::bad_alloc&) {
    open->position = size;
    return {};
  }
  const std::int64_t got = os.readAt(open->os, open->position, data.data(), wanted);
  if (got < 0) {
    open->position = size;
    return {};
  }
  data.resize(static_cast<std::size_t>(got));
  open->position += got;
  return data;
}

bool writeBytes(SaveFile file, const Bytes& bytes) {
  OpenFile* open = find(file);
  if (open == nullptr) return false;
  if (bytes.empty()) return true;
  const auto n = static_cast<std::int64_t>(bytes.size());
  if (open->position + n > MAX_FILE_SIZE) return false;
  if (!fileMethods().writeAt(open->os, open->position, bytes.data(), n)) return false;
  open->position += n;
  return true;
}

bool insertBytes(SaveFile file, const Bytes& bytes) {
  OpenFile* open = find(file);
  if (open == nullptr) return false;
  if (bytes.empty()) return true;
  const auto& os = fileMethods();
  const std::int64_t p = open->position;
  const auto n = static_cast<std::int64_t>(bytes.size());
  const std::int64_t size = os.size(open->os);
  if (size < 0 || size + n > MAX_FILE_SIZE || p + n > MAX_FILE_SIZE) return false;
  // The position does not move until the whole insert has succeeded, so a
  // failure leaves it where the operation began.
  if (p < size && !moveRange(open->os, p, p + n, size - p)) return false;
  if (!os.writeAt(open->os, p, bytes.data(), n)) return false;
  open->position = p + n;
  return true;
}

bool deleteBytes(SaveFile file, std::int32_t count) {
  OpenFile* open = find(file);
  if (open == nullptr) return false;
  if (count < 1) return true;
  const auto& os = fileMethods();
  const std::int64_t p = open->position;
  const std::int64_t size = os.size(open->os);
  if (size < 0) return false;
  if (p >= size) {  // nothing follows the position: nothing to remove
    open->position = size;
    return true;
  }
  const std::int64_t following = size - p;
  std::int64_t newSize = p;
  if (following > count) {
    if (!moveRange(open->os, p + count, p, following - count)) return false;
    newSize = size - count;
  }
  if (!os.truncate(open->os, newSize)) return false;
  open->position = newSize;
  return true;
}

bool fileExists(const Text& path) { return !path.empty() && fileMethods().exists(path); }

bool copyFile(const Text& sourcePath, const Text& targetPath) {
  if (sourcePath.empty() || targetPath.empty()) return false;
  return fileMethods().copy(sourcePath, targetPath);
}
