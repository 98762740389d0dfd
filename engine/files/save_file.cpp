// The portable half of the file layer: the table of open handles and their
// positions, and whole-file reads and comparisons built from positioned
// reads. Everything that reaches the OS goes through fileMethods().
#include "files/save_file.h"

#include <algorithm>
#include <optional>
#include <cstring>
#include <map>
#include <new>

#include "base/clock.h"
#include "text/codec.h"
#include "files/file_methods.h"

namespace {

// A comparison reads the file through a buffer this large, so it needs no
// second copy of the file in memory.
constexpr std::int64_t COMPARE_BLOCK = 1 << 20;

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

// The entry of a handle, released or not.
OpenFile* findEntry(SaveFile file) {
  auto& files = openFiles();
  auto it = files.find(file.handle);
  return it == files.end() ? nullptr : &it->second;
}

// The entry of a handle that has its OS handle.
OpenFile* find(SaveFile file) {
  OpenFile* entry = findEntry(file);
  return entry != nullptr && entry->os != OS_NO_HANDLE ? entry : nullptr;
}

SaveFile track(OsHandle os) {
  if (os == OS_NO_HANDLE) return NO_SAVE_FILE;
  const SaveFile file{nextHandle++};
  openFiles()[file.handle] = OpenFile{os, 0};
  return file;
}

const FileMethods* currentMethods = nullptr;

}  // namespace

const FileMethods& fileMethods() {
  return currentMethods != nullptr ? *currentMethods : systemFileMethods();
}

void setFileMethods(const FileMethods* methods) { currentMethods = methods; }

SaveFile openReadWrite(const Text& path, OpenFailure* failure) {
  OpenFailure why = OpenFailure::NotFound;
  const SaveFile file = path.empty() ? NO_SAVE_FILE : track(fileMethods().open(path, &why));
  if (failure != nullptr) *failure = file ? OpenFailure::None : why;
  return file;
}

SaveFile openReadOnly(const Text& path, OpenFailure* failure) {
  OpenFailure why = OpenFailure::NotFound;
  const SaveFile file = path.empty() ? NO_SAVE_FILE : track(fileMethods().openReadOnly(path, &why));
  if (failure != nullptr) *failure = file ? OpenFailure::None : why;
  return file;
}

SaveFile createNewFile(const Text& path, SaveFile like) {
  const OpenFile* model = find(like);
  return path.empty() ? NO_SAVE_FILE : track(fileMethods().createNew(path, model ? model->os : OS_NO_HANDLE));
}

void close(SaveFile file) {
  OpenFile* open = findEntry(file);
  if (open == nullptr) return;
  if (open->os != OS_NO_HANDLE) fileMethods().close(open->os);
  openFiles().erase(file.handle);
}

void releaseHandle(SaveFile file) {
  OpenFile* open = find(file);
  if (open == nullptr) return;
  fileMethods().close(open->os);
  *open = OpenFile{};
}

bool reopenForWriting(SaveFile file, const Text& path, OpenFailure* failure) {
  OpenFile* entry = findEntry(file);
  OpenFailure why = OpenFailure::NotFound;
  const OsHandle os = entry == nullptr || entry->os != OS_NO_HANDLE || path.empty() ? OS_NO_HANDLE
                                                                                   : fileMethods().open(path, &why);
  if (failure != nullptr) *failure = os != OS_NO_HANDLE ? OpenFailure::None : why;
  if (os == OS_NO_HANDLE) return false;
  *entry = OpenFile{os, 0};
  return true;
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

bool writeBytes(SaveFile file, ByteSpan bytes) {
  OpenFile* open = find(file);
  if (open == nullptr) return false;
  if (bytes.empty()) return true;
  const auto n = static_cast<std::int64_t>(bytes.size());
  if (open->position + n > MAX_FILE_SIZE) return false;
  if (!fileMethods().writeAt(open->os, open->position, bytes.data(), n)) return false;
  open->position += n;
  return true;
}

bool flushFile(SaveFile file) {
  OpenFile* open = find(file);
  return open != nullptr && fileMethods().flush(open->os);
}

bool readWholeFile(SaveFile file, FileBytes& into) {
  OpenFile* open = find(file);
  if (open == nullptr) return false;
  const auto& os = fileMethods();
  const std::int64_t size = os.size(open->os);
  if (size < 0 || size > MAX_FILE_SIZE) return false;
  try {
    into.resize(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    return false;
  }
  // One more byte asked than the length: a file that grew meanwhile shows.
  std::uint8_t extra = 0;
  const bool whole = os.readAt(open->os, 0, into.data(), size) == size && os.readAt(open->os, size, &extra, 1) == 0;
  open->position = size;
  return whole;
}

FileMatch matchFileContent(SaveFile file, ByteSpan expected) {
  OpenFile* open = find(file);
  if (open == nullptr) return FileMatch::Unreadable;
  const auto& os = fileMethods();
  const std::int64_t size = os.size(open->os);
  if (size < 0) return FileMatch::Unreadable;
  open->position = size;
  const auto wanted = static_cast<std::int64_t>(expected.size());
  if (size != wanted) return FileMatch::Different;
  Bytes block;
  try {
    block.resize(static_cast<std::size_t>(std::min(COMPARE_BLOCK, wanted + 1)));
  } catch (const std::bad_alloc&) {
    return FileMatch::Unreadable;
  }
  // Blocks up to one byte past the expected length, so that a file that
  // grew meanwhile shows as well as one that shrank.
  for (std::int64_t at = 0, got = 0;; at += got) {
    const std::int64_t ask = std::min<std::int64_t>(static_cast<std::int64_t>(block.size()), wanted + 1 - at);
    got = os.readAt(open->os, at, block.data(), ask);
    if (got < 0) return FileMatch::Unreadable;
    const std::int64_t inExpected = std::min(got, wanted - at);
    if (got > inExpected ||
        (inExpected > 0 && std::memcmp(block.data(), expected.data() + at, static_cast<std::size_t>(inExpected)) != 0)) {
      return FileMatch::Different;
    }
    if (got < ask) return at + got == wanted ? FileMatch::Same : FileMatch::Different;  // the end of the file
  }
}

bool sameFileState(const FileIdentity& a, const FileIdentity& b) {
  return a.size >= 0 && b.size >= 0 && (a.volume == b.volume || a.volume == 0 || b.volume == 0) &&
         a.indexHigh == b.indexHigh && a.indexLow == b.indexLow && a.size == b.size && a.modified == b.modified &&
         a.changed == b.changed;
}

FileIdentity identityOf(SaveFile file) {
  FileIdentity identity;
  OpenFile* open = find(file);
  if (open == nullptr || !fileMethods().identity(open->os, &identity)) return {};
  return identity;
}

FileIdentity identityAt(const Text& path) {
  FileIdentity identity;
  if (path.empty() || !fileMethods().identityAt(path, &identity)) return {};
  return identity;
}

bool sameFile(const FileIdentity& a, const FileIdentity& b) {
  return a.size >= 0 && b.size >= 0 && (a.volume == b.volume || a.volume == 0 || b.volume == 0) &&
         a.indexHigh == b.indexHigh && a.indexLow == b.indexLow;
}

bool isFileAt(SaveFile file, const Text& path) { return sameFile(identityOf(file), identityAt(path)); }

FileLock lockFile(const Text& path, std::int32_t waitMilliseconds) {
  if (path.empty()) return {};
  const std::int64_t start = elapsedMilliseconds();
  for (;;) {
    const auto left =
        static_cast<std::int32_t>(std::max<std::int64_t>(0, waitMilliseconds - (elapsedMilliseconds() - start)));
    FileIdentity locked;
    const OsHandle lock = fileMethods().lock(path, left, &locked);
    if (lock == OS_NO_HANDLE) return {};
    // The holder that kept us waiting may have put a new file in the old
    // one's place: a lock of the old file keeps nobody off the new one.
    const FileIdentity named = identityAt(path);
    if (named.size >= 0 && sameFile(named, locked)) return FileLock{lock};
    fileMethods().unlock(lock);
    if (left == 0) return {};
  }
}

void unlockFile(FileLock& lock) {
  if (!lock) return;
  fileMethods().unlock(lock.os);
  lock = FileLock{};
}

Text realPathOf(const Text& path) {
  if (path.empty()) return path;
  const Text real = fileMethods().realPath(path);
  if (!real.empty()) return real;
  // Without the real path, the path itself will do only where a rename
  // over it replaces the file, not a link to it.
  return pathInfo(path).kind == PathKind::File ? path : Text();
}

Text folderOf(const Text& path) { return path.empty() ? Text() : fileMethods().folderOf(path); }

Text inFolder(const Text& folder, const Text& name) {
  return folder.empty() || name.empty() ? Text() : fileMethods().inFolder(folder, name);
}

Text nameOf(const Text& path) { return path.empty() ? Text() : fileMethods().nameOf(path); }

bool isBareName(const Text& path) { return !path.empty() && path != "." && path != ".." && nameOf(path) == path; }

bool namesBeside(const Text& path, std::vector<Text>& rests) {
  return !path.empty() && fileMethods().namesBeside(path, &rests);
}

bool namesInFolder(const Text& folder, const Text& prefix, std::vector<Text>& rests) {
  return !folder.empty() && !prefix.empty() && fileMethods().namesBeside(inFolder(folder, prefix), &rests);
}

PathInfo pathInfo(const Text& path) { return path.empty() ? PathInfo{PathKind::None, 0} : fileMethods().pathInfo(path); }

bool replaceFileWith(SaveFile target, const Text& targetPath, SaveFile source, const Text& sourcePath,
                     bool* inUse) {
  if (inUse != nullptr) *inUse = false;
  OpenFile* from = find(source);
  OpenFile* to = findEntry(target);
  if (to == nullptr || from == nullptr || target == source) return false;
  // Closed, not forgotten: on failure the target stays a released handle.
  if (to->os != OS_NO_HANDLE) fileMethods().close(to->os);
  *to = OpenFile{};
  bool held = false;
  const bool replaced = fileMethods().replace(sourcePath, targetPath, &held);
  if (inUse != nullptr) *inUse = held;
  if (!replaced) return false;
  // The source's handle now reaches the file by the target's name.
  *to = OpenFile{from->os, 0};
  openFiles().erase(source.handle);
  return true;
}

bool fileExists(const Text& path) { return !path.empty() && fileMethods().exists(path); }

bool renameNewFile(const Text& from, const Text& to) {
  return !from.empty() && !to.empty() && fileMethods().renameNew(from, to);
}

bool removeFile(const Text& path) { return !path.empty() && fileMethods().remove(path); }

Text virtualStorePathOf(const Text& path) { return path.empty() ? Text() : fileMethods().virtualStorePath(path); }

bool makeFoldersFor(const Text& path) { return !path.empty() && fileMethods().makeFolders(path); }

bool programRunningIn(const Text& folder) { return !folder.empty() && fileMethods().programRunningIn(folder); }

namespace {
const Text TEMP_MARK = ".saveedit-tmp";
}

Text tempPathFor(const Text& path) {
  static std::uint32_t made = 0;
  return path + TEMP_MARK + "." + toHexText(static_cast<std::int32_t>(fileMethods().processId() & 0x7FFFFFFF)) + "-" +
         intToText(static_cast<std::int32_t>(++made & 0x7FFFFFFF));
}

namespace {

// The process number in a temporary file's name (".saveedit-tmp.<hex>-<n>");
// none when the rest is not of that form.
std::optional<std::uint32_t> processOfTempName(const Text& rest) {
  const Text prefix = TEMP_MARK + ".";
  if (!rest.starts_with(prefix)) return std::nullopt;
  const std::size_t dash = rest.find('-', prefix.size());
  if (dash == Text::npos || dash == prefix.size() || dash - prefix.size() > 8 || dash + 1 == rest.size()) return std::nullopt;
  const Text hex = rest.substr(prefix.size(), dash - prefix.size());
  const Text number = rest.substr(dash + 1);
  if (hex.find_first_not_of("0123456789ABCDEFabcdef") != Text::npos ||
      number.find_first_not_of("0123456789") != Text::npos) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(std::stoul(hex, nullptr, 16));
}

}  // namespace

void removeLeftoverTempFiles(const Text& path) {
  std::vector<Text> rests;
  if (path.empty() || !fileMethods().namesBeside(path, &rests)) return;
  for (const Text& rest : rests) {
    // The fixed name of earlier versions, whose runs took no lock of ours;
    // else a run's own name, left only once that run is gone: a run that
    // waited for the lock and is writing now must keep its file.
    const std::optional<std::uint32_t> process = processOfTempName(rest);
    if (rest == TEMP_MARK || (process && !fileMethods().processRunning(*process))) removeFile(path + rest);
  }
}

SaveFile writeNewFile(const Text& path, const std::vector<ByteSpan>& pieces, SaveFile like) {
  const SaveFile file = createNewFile(path, like);
  if (!file) return NO_SAVE_FILE;
  bool written = true;
  for (ByteSpan piece : pieces) written = written && writeBytes(file, piece);
  if (written && flushFile(file)) return file;
  close(file);
  removeFile(path);
  return NO_SAVE_FILE;
}

SaveFile writeNewTempFile(const Text& owner, const std::vector<ByteSpan>& pieces, SaveFile like, Text& path) {
  // A name of this run's own: one that a process of the same number left
  // (another container's, or before Wine's numbers started again) is passed
  // over.
  constexpr int MAX_TRIES = 100;
  for (int tries = 0; tries < MAX_TRIES; ++tries) {
    path = tempPathFor(owner);
    if (pathInfo(path).kind == PathKind::None) return writeNewFile(path, pieces, like);
  }
  path.clear();
  return NO_SAVE_FILE;
}

bool writeWholeNewFile(const Text& path, const Text& owner, ByteSpan bytes, SaveFile like) {
  Text temporary;
  const SaveFile file = writeNewTempFile(owner, {bytes}, like, temporary);
  if (!file) return false;
  close(file);
  if (renameNewFile(temporary, path)) return true;
  removeFile(temporary);
  return false;
}
