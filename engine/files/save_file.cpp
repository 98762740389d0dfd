// The portable half of the file layer: the table of open handles and their
// positions, and whole-file reads and comparisons built from positioned
// reads. Everything that reaches the OS goes through fileMethods(); the
// layer's own refusals (a closed handle, a file too large) get kinds too.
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

FileResult<SaveFile> track(const FileResult<OsHandle>& os) {
  if (!os) return {NO_SAVE_FILE, os.error};
  const SaveFile file{nextHandle++};
  openFiles()[file.handle] = OpenFile{os.value, 0};
  return {file, {}};
}

constexpr FileError NOT_OPEN{FileErrorKind::NotOpen, 0};
constexpr FileError NO_PATH{FileErrorKind::NotFound, 0};
constexpr FileError TOO_LARGE{FileErrorKind::TooLarge, 0};
constexpr FileError NO_MEMORY{FileErrorKind::OutOfMemory, 0};

const FileMethods* currentMethods = nullptr;

}  // namespace

const FileMethods& fileMethods() {
  return currentMethods != nullptr ? *currentMethods : systemFileMethods();
}

void setFileMethods(const FileMethods* methods) { currentMethods = methods; }

FileResult<SaveFile> openReadWrite(const Text& path) {
  if (path.empty()) return {NO_SAVE_FILE, NO_PATH};
  return track(fileMethods().open(path));
}

FileResult<SaveFile> openReadOnly(const Text& path) {
  if (path.empty()) return {NO_SAVE_FILE, NO_PATH};
  return track(fileMethods().openReadOnly(path));
}

FileResult<SaveFile> createNewFile(const Text& path, SaveFile like) {
  if (path.empty()) return {NO_SAVE_FILE, NO_PATH};
  const OpenFile* model = find(like);
  return track(fileMethods().createNew(path, model ? model->os : OS_NO_HANDLE));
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

FileStatus reopenForWriting(SaveFile file, const Text& path) {
  OpenFile* entry = findEntry(file);
  // Only a released handle is opened again.
  if (entry == nullptr || entry->os != OS_NO_HANDLE) return {NOT_OPEN};
  if (path.empty()) return {NO_PATH};
  const FileResult<OsHandle> os = fileMethods().open(path);
  if (!os) return {os.error};
  *entry = OpenFile{os.value, 0};
  return {};
}

FileResult<std::int32_t> length(SaveFile file) {
  OpenFile* open = find(file);
  if (open == nullptr) return {-1, NOT_OPEN};
  const FileResult<std::int64_t> size = fileMethods().size(open->os);
  if (!size) return {-1, size.error};
  if (size.value > MAX_FILE_SIZE) return {-1, TOO_LARGE};
  return {static_cast<std::int32_t>(size.value), {}};
}

FileStatus seekFromStart(SaveFile file, std::int32_t offset) {
  OpenFile* open = find(file);
  if (open == nullptr) return {NOT_OPEN};
  if (offset < 0) return {{FileErrorKind::Invalid, 0}};
  open->position = offset;
  return {};
}

std::int32_t positionOf(SaveFile file) {
  OpenFile* open = find(file);
  return open == nullptr ? -1 : static_cast<std::int32_t>(open->position);
}

FileResult<Bytes> readBytes(SaveFile file, std::int32_t count) {
  OpenFile* open = find(file);
  if (open == nullptr) return {{}, NOT_OPEN};
  if (count < 1) return {};
  const auto& os = fileMethods();
  const FileResult<std::int64_t> size = os.size(open->os);
  if (!size) return {{}, size.error};
  // Room for what the file can give, not more: a large count near the end of
  // a small file costs nothing.
  const std::int64_t wanted = std::min<std::int64_t>(count, std::max<std::int64_t>(0, size.value - open->position));
  if (wanted == 0) return {};
  Bytes data;
  try {
    data.resize(static_cast<std::size_t>(wanted));
  } catch (const std::bad_alloc&) {
    open->position = size.value;
    return {{}, NO_MEMORY};
  }
  const FileResult<std::int64_t> got = os.readAt(open->os, open->position, data.data(), wanted);
  if (!got) {
    open->position = size.value;
    return {{}, got.error};
  }
  data.resize(static_cast<std::size_t>(got.value));
  open->position += got.value;
  return {std::move(data), {}};
}

FileStatus writeBytes(SaveFile file, ByteSpan bytes) {
  OpenFile* open = find(file);
  if (open == nullptr) return {NOT_OPEN};
  if (bytes.empty()) return {};
  const auto n = static_cast<std::int64_t>(bytes.size());
  if (open->position + n > MAX_FILE_SIZE) return {TOO_LARGE};
  const FileStatus written = fileMethods().writeAt(open->os, open->position, bytes.data(), n);
  if (written) open->position += n;
  return written;
}

FileStatus flushFile(SaveFile file) {
  OpenFile* open = find(file);
  if (open == nullptr) return {NOT_OPEN};
  return fileMethods().flush(open->os);
}

FileStatus readWholeFile(SaveFile file, FileBytes& into) {
  OpenFile* open = find(file);
  if (open == nullptr) return {NOT_OPEN};
  const auto& os = fileMethods();
  const FileResult<std::int64_t> size = os.size(open->os);
  if (!size) return {size.error};
  if (size.value > MAX_FILE_SIZE) return {TOO_LARGE};
  try {
    into.resize(static_cast<std::size_t>(size.value));
  } catch (const std::bad_alloc&) {
    return {NO_MEMORY};
  }
  open->position = size.value;
  const FileResult<std::int64_t> got = os.readAt(open->os, 0, into.data(), size.value);
  if (!got) return {got.error};
  // One more byte asked than the length: a file that grew meanwhile shows.
  std::uint8_t extra = 0;
  const FileResult<std::int64_t> past = got.value == size.value ? os.readAt(open->os, size.value, &extra, 1)
                                                                : FileResult<std::int64_t>{};
  if (!past) return {past.error};
  if (got.value != size.value || past.value != 0) return {{FileErrorKind::Changed, 0}};
  return {};
}

FileMatch matchFileContent(SaveFile file, ByteSpan expected) {
  OpenFile* open = find(file);
  if (open == nullptr) return {FileMatch::Unreadable, NOT_OPEN};
  const auto& os = fileMethods();
  const FileResult<std::int64_t> size = os.size(open->os);
  if (!size) return {FileMatch::Unreadable, size.error};
  open->position = size.value;
  const auto wanted = static_cast<std::int64_t>(expected.size());
  if (size.value != wanted) return FileMatch::Different;
  Bytes block;
  try {
    block.resize(static_cast<std::size_t>(std::min(COMPARE_BLOCK, wanted + 1)));
  } catch (const std::bad_alloc&) {
    return {FileMatch::Unreadable, NO_MEMORY};
  }
  // Blocks up to one byte past the expected length, so that a file that
  // grew meanwhile shows as well as one that shrank.
  for (std::int64_t at = 0, got = 0;; at += got) {
    const std::int64_t ask = std::min<std::int64_t>(static_cast<std::int64_t>(block.size()), wanted + 1 - at);
    const FileResult<std::int64_t> read = os.readAt(open->os, at, block.data(), ask);
    if (!read) return {FileMatch::Unreadable, read.error};
    got = read.value;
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
  OpenFile* open = find(file);
  if (open == nullptr) return {};
  const FileResult<FileIdentity> identity = fileMethods().identity(open->os);
  return identity ? identity.value : FileIdentity{};
}

FileIdentity identityAt(const Text& path) {
  if (path.empty()) return {};
  const FileResult<FileIdentity> identity = fileMethods().identityAt(path);
  return identity ? identity.value : FileIdentity{};
}

bool sameFile(const FileIdentity& a, const FileIdentity& b) {
  return a.size >= 0 && b.size >= 0 && (a.volume == b.volume || a.volume == 0 || b.volume == 0) &&
         a.indexHigh == b.indexHigh && a.indexLow == b.indexLow;
}

bool isFileAt(SaveFile file, const Text& path) { return sameFile(identityOf(file), identityAt(path)); }

FileResult<FileLock> lockFile(const Text& path, std::int32_t waitMilliseconds) {
  if (path.empty()) return {{}, NO_PATH};
  const std::int64_t start = elapsedMilliseconds();
  for (;;) {
    const auto left =
        static_cast<std::int32_t>(std::max<std::int64_t>(0, waitMilliseconds - (elapsedMilliseconds() - start)));
    FileIdentity locked;
    const FileResult<OsHandle> lock = fileMethods().lock(path, left, &locked);
    if (!lock) return {{}, lock.error};
    // The holder that kept us waiting may have put a new file in the old
    // one's place: a lock of the old file keeps nobody off the new one.
    const FileIdentity named = identityAt(path);
    if (named.size >= 0 && sameFile(named, locked)) return {FileLock{lock.value}, {}};
    fileMethods().unlock(lock.value);
    // Each new file in its place took the wait on: another run is at work.
    if (left == 0) return {{}, {FileErrorKind::InUse, 0}};
  }
}

void unlockFile(FileLock& lock) {
  if (!lock) return;
  fileMethods().unlock(lock.os);
  lock = FileLock{};
}

FileResult<HeldFolder> holdFolder(const Text& folder) {
  if (folder.empty()) return {{}, NO_PATH};
  const FileResult<OsHandle> held = fileMethods().holdFolder(folder);
  if (!held) return {{}, held.error};
  return {HeldFolder{held.value, folder}, {}};
}

Text pathNow(const HeldFolder& held, const Text& path) {
  if (!held || path.empty() || folderOf(path) != held.spelled) return path;
  const Text now = fileMethods().heldFolderPath(held.os);
  return now.empty() ? path : inFolder(now, nameOf(path));
}

void releaseFolder(HeldFolder& held) {
  if (!held) return;
  fileMethods().releaseFolder(held.os);
  held = HeldFolder{};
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

FileStatus namesBeside(const Text& path, std::vector<Text>& rests) {
  if (path.empty()) return {NO_PATH};
  return fileMethods().namesBeside(path, &rests);
}

FileStatus namesInFolder(const Text& folder, const Text& prefix, std::vector<Text>& rests) {
  if (folder.empty() || prefix.empty()) return {NO_PATH};
  return fileMethods().namesBeside(inFolder(folder, prefix), &rests);
}

PathInfo pathInfo(const Text& path) { return path.empty() ? PathInfo{PathKind::None, 0} : fileMethods().pathInfo(path); }

FileStatus replaceFileWith(SaveFile target, const Text& targetPath, SaveFile source, const Text& sourcePath) {
  OpenFile* from = find(source);
  OpenFile* to = findEntry(target);
  if (to == nullptr || from == nullptr || target == source) return {NOT_OPEN};
  // Closed, not forgotten: on failure the target stays a released handle.
  if (to->os != OS_NO_HANDLE) fileMethods().close(to->os);
  *to = OpenFile{};
  const FileStatus replaced = fileMethods().replace(sourcePath, targetPath);
  if (!replaced) return replaced;
  // The source's handle now reaches the file by the target's name.
  *to = OpenFile{from->os, 0};
  openFiles().erase(source.handle);
  return {};
}

bool fileExists(const Text& path) { return !path.empty() && fileMethods().exists(path); }

FileStatus renameNewFile(const Text& from, const Text& to) {
  if (from.empty() || to.empty()) return {NO_PATH};
  return fileMethods().renameNew(from, to);
}

FileStatus removeFile(const Text& path) {
  if (path.empty()) return {NO_PATH};
  return fileMethods().remove(path);
}

Text virtualStorePathOf(const Text& path) { return path.empty() ? Text() : fileMethods().virtualStorePath(path); }

FileStatus makeFoldersFor(const Text& path) {
  if (path.empty()) return {NO_PATH};
  return fileMethods().makeFolders(path);
}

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

FileResult<SaveFile> writeNewFile(const Text& path, const std::vector<ByteSpan>& pieces, SaveFile like) {
  const FileResult<SaveFile> created = createNewFile(path, like);
  if (!created) return created;
  const SaveFile file = created.value;
  FileStatus written;
  for (ByteSpan piece : pieces) {
    written = writeBytes(file, piece);
    if (!written) break;
  }
  if (written) written = flushFile(file);
  if (written) return created;
  close(file);
  removeFile(path);
  return {NO_SAVE_FILE, written.error};
}

FileResult<SaveFile> writeNewTempFile(const Text& owner, const std::vector<ByteSpan>& pieces, SaveFile like,
                                      Text& path) {
  // A name of this run's own: one that a process of the same number left
  // (another container's, or before Wine's numbers started again) is passed
  // over.
  constexpr int MAX_TRIES = 100;
  for (int tries = 0; tries < MAX_TRIES; ++tries) {
    path = tempPathFor(owner);
    if (pathInfo(path).kind == PathKind::None) return writeNewFile(path, pieces, like);
  }
  path.clear();
  return {NO_SAVE_FILE, {FileErrorKind::Exists, 0}};
}

FileStatus writeWholeNewFile(const Text& path, const Text& owner, ByteSpan bytes, SaveFile like) {
  Text temporary;
  const FileResult<SaveFile> written = writeNewTempFile(owner, {bytes}, like, temporary);
  if (!written) return {written.error};
  close(written.value);
  const FileStatus renamed = renameNewFile(temporary, path);
  if (!renamed) removeFile(temporary);
  return renamed;
}
