// POSIX back end of the file layer, for building and testing the engine on
// Linux. Paths arrive as engine texts and reach the OS as UTF-8.
#include <dirent.h>
#include <signal.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "files/file_methods.h"
#include "text/utf8_text.h"

namespace {

// What each errno means to the callers; any other is Other.
constexpr struct {
  int code;
  FileErrorKind kind;
} ERRNO_KINDS[] = {
    {ENOENT, FileErrorKind::NotFound},     {ENOTDIR, FileErrorKind::NotFound},
    {EISDIR, FileErrorKind::NotAFile},     {ENXIO, FileErrorKind::NotAFile},
    {EACCES, FileErrorKind::AccessDenied}, {EPERM, FileErrorKind::AccessDenied},
    {EROFS, FileErrorKind::ReadOnlyFileSystem},
    {ETXTBSY, FileErrorKind::InUse},       {EBUSY, FileErrorKind::InUse},
    {EEXIST, FileErrorKind::Exists},
    {ENOSPC, FileErrorKind::DiskFull},     {EDQUOT, FileErrorKind::DiskFull},
    {EFBIG, FileErrorKind::TooLarge},      {EOVERFLOW, FileErrorKind::TooLarge},
    {ENAMETOOLONG, FileErrorKind::NameTooLong},
    {EBADF, FileErrorKind::NotOpen},
    {EINVAL, FileErrorKind::Invalid},
    {ENOMEM, FileErrorKind::OutOfMemory},
    {EIO, FileErrorKind::Io},
};

// The error of the call that failed last.
FileError lastError() { return systemFileError(errno); }

// The path as the OS takes it; empty (which names no file) when it is not
// text that UTF-8 can hold.
Text osPath(const Text& path) { return textToUtf8(path).value_or(Text()); }

// The folders that runs hold (holdFolder): a path in one of them reaches
// the folder through its descriptor, wherever the folder has been moved
// since, never through its path resolved again.
struct HeldFolder {
  Text folder;  // as the engine spelled it when it held it
  int fd = -1;
};
std::vector<HeldFolder>& heldFolders() {
  static std::vector<HeldFolder> held;
  return held;
}

Text posixFolderOf(const Text& path);
Text posixNameOf(const Text& path);

// Where the *at calls find `path`: a name in a held folder's descriptor,
// or the path itself.
struct Place {
  int dir = AT_FDCWD;
  std::string name;
  const char* c_str() const { return name.c_str(); }
};
Place placeOf(const Text& path) {
  if (!heldFolders().empty()) {
    const Text folder = posixFolderOf(path);
    for (const HeldFolder& held : heldFolders()) {
      if (held.folder == folder) return {held.fd, osPath(posixNameOf(path))};
    }
  }
  return {AT_FDCWD, osPath(path)};
}

// Opens an existing file. Non-blocking, so that a FIFO or a device of that
// name cannot hold the open up (the callers take regular files only); a
// regular file's reads and writes are not affected by it, but it is cleared.
int openExisting(const Text& path, int flags) {
  const Place place = placeOf(path);
  const int fd = ::openat(place.dir, place.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// An existing regular file, opened with `flags`.
FileResult<OsHandle> openRegular(const Text& path, int flags) {
  // O_CLOEXEC (in openExisting): the program starts no process that should
  // inherit the save.
  const int fd = openExisting(path, flags);
  if (fd < 0) return {OS_NO_HANDLE, lastError()};
  struct stat st {};
  const FileError error = ::fstat(fd, &st) != 0    ? lastError()
                          : !S_ISREG(st.st_mode) ? FileError{FileErrorKind::NotAFile, 0}
                                                 : FileError{};
  if (error.kind == FileErrorKind::None) return {fd, {}};
  ::close(fd);
  return {OS_NO_HANDLE, error};
}

FileResult<OsHandle> posixOpen(const Text& path) { return openRegular(path, O_RDWR); }

FileResult<OsHandle> posixCreateNew(const Text& path, OsHandle like) {
  const Place place = placeOf(path);
  const int fd = ::openat(place.dir, place.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return {OS_NO_HANDLE, lastError()};
  // The model's owner where this user may give it (root making a file for
  // a player's save), then its permission bits exactly, whatever the umask
  // says.
  struct stat model {};
  if (like != OS_NO_HANDLE && ::fstat(static_cast<int>(like), &model) == 0) {
    if (::fchown(fd, model.st_uid, model.st_gid) != 0) { /* kept as this user's */ }
    ::fchmod(fd, model.st_mode & 07777);
  }
  return {fd, {}};
}

void posixClose(OsHandle file) { ::close(static_cast<int>(file)); }

FileResult<std::int64_t> posixSize(OsHandle file) {
  struct stat st {};
  if (::fstat(static_cast<int>(file), &st) != 0) return {-1, lastError()};
  return {st.st_size, {}};
}

FileResult<std::int64_t> posixReadAt(OsHandle file, std::int64_t offset, std::uint8_t* buffer, std::int64_t count) {
  std::int64_t done = 0;
  while (done < count) {
    const ssize_t got = ::pread(static_cast<int>(file), buffer + done, static_cast<size_t>(count - done),
                                static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return {-1, lastError()};
    }
    if (got == 0) break;  // end of file
    done += got;
  }
  return {done, {}};
}

FileStatus posixWriteAt(OsHandle file, std::int64_t offset, const std::uint8_t* buffer, std::int64_t count) {
  std::int64_t done = 0;
  while (done < count) {
    const ssize_t put = ::pwrite(static_cast<int>(file), buffer + done, static_cast<size_t>(count - done),
                                 static_cast<off_t>(offset + done));
    if (put < 0) {
      if (errno == EINTR) continue;
      return {lastError()};
    }
    if (put == 0) return {{FileErrorKind::Io, 0}};
    done += put;
  }
  return {};
}

FileStatus posixFlush(OsHandle file) {
  if (::fsync(static_cast<int>(file)) != 0) return {lastError()};
  return {};
}

std::int64_t nanoseconds(const timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }

void fillIdentity(const struct stat& st, FileIdentity* out) {
  out->volume = static_cast<std::uint64_t>(st.st_dev) + 1;  // never 0, which means "not known"
  out->indexHigh = 0;
  out->indexLow = static_cast<std::uint64_t>(st.st_ino);
  out->size = st.st_size;
  out->modified = nanoseconds(st.st_mtim);
  out->changed = nanoseconds(st.st_ctim);
  out->links = static_cast<std::uint32_t>(st.st_nlink);
  out->writeTime = static_cast<std::int64_t>(st.st_mtim.tv_sec);
}

FileResult<FileIdentity> posixIdentity(OsHandle file) {
  struct stat st {};
  if (::fstat(static_cast<int>(file), &st) != 0) return {{}, lastError()};
  FileIdentity identity;
  fillIdentity(st, &identity);
  return {identity, {}};
}

FileResult<FileIdentity> posixIdentityAt(const Text& path) {
  struct stat st {};
  const Place place = placeOf(path);
  if (::fstatat(place.dir, place.c_str(), &st, 0) != 0) return {{}, lastError()};
  if (!S_ISREG(st.st_mode)) return {{}, {FileErrorKind::NotAFile, 0}};
  FileIdentity identity;
  fillIdentity(st, &identity);
  return {identity, {}};
}

// The lock is a write lock on one byte far past the end of any save, so it
// never meets a lock the game or anyone else takes on the save's bytes. An
// open-file-description lock: it belongs to the open file, not the process,
// so two opens of one run exclude each other too, and it goes when that open
// file is closed, or the process dies.
constexpr off_t LOCK_BYTE = off_t{1} << 62;
constexpr long LOCK_POLL_NS = 10 * 1000 * 1000;

FileResult<OsHandle> posixLock(const Text& path, std::int32_t waitMs, FileIdentity* locked) {
  // An open file of its own: the lock outlives the close of the save's
  // handle before it is replaced. A write lock needs write access.
  const int fd = openExisting(path, O_RDWR);
  if (fd < 0) return {OS_NO_HANDLE, lastError()};
  struct flock range {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  range.l_start = LOCK_BYTE;
  range.l_len = 1;
  // The wait is measured on the clock, not counted in pauses: on a busy
  // machine a pause lasts longer than asked.
  const std::int64_t start = elapsedMilliseconds();
  FileError error;
  for (;;) {
    if (::fcntl(fd, F_OFD_SETLK, &range) == 0) {
      const FileResult<FileIdentity> identity = posixIdentity(fd);
      if (identity) {
        *locked = identity.value;
        return {fd, {}};
      }
      error = identity.error;
      break;
    }
    // EAGAIN or EACCES from the lock: another open file holds the byte.
    const int code = errno;
    const bool held = code == EAGAIN || code == EACCES;
    error = held ? FileError{FileErrorKind::InUse, code} : systemFileError(code);
    if ((!held && code != EINTR) || elapsedMilliseconds() - start >= waitMs) break;
    const timespec pause{0, LOCK_POLL_NS};
    ::nanosleep(&pause, nullptr);
  }
  ::close(fd);
  return {OS_NO_HANDLE, error};
}

void posixUnlock(OsHandle lock) {
  struct flock range {};
  range.l_type = F_UNLCK;
  range.l_whence = SEEK_SET;
  range.l_start = LOCK_BYTE;
  range.l_len = 1;
  ::fcntl(static_cast<int>(lock), F_OFD_SETLK, &range);
  ::close(static_cast<int>(lock));
}

bool posixExists(const Text& path) {
  struct stat st {};
  const Place place = placeOf(path);
  if (::fstatat(place.dir, place.c_str(), &st, 0) == 0) return true;
  return errno != ENOENT && errno != ENOTDIR;
}

// The folder that holds `path`, opened for reading: the held folder's
// own descriptor, duplicated, where it is held.
int openFolderOf(const Text& path) {
  const Place place = placeOf(path);
  if (place.dir != AT_FDCWD) return ::openat(place.dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return ::open(osPath(posixFolderOf(path)).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// A rename lasts only once the folder that holds the name is on the disk.
void syncFolderOf(const Text& path) {
  const int fd = openFolderOf(path);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Linux renames over open files: no other program's handle is in the way.
FileStatus posixReplace(const Text& fromText, const Text& toText) {
  const Place from = placeOf(fromText);
  const Place to = placeOf(toText);
  struct stat st {};
  if (::fstatat(to.dir, to.c_str(), &st, 0) == 0) {
    // Owner and group first (only root may give a file away), then the mode,
    // which a change of owner may have cut.
    const FileError chown =
        ::fchownat(from.dir, from.c_str(), st.st_uid, st.st_gid, 0) == 0 ? FileError{} : lastError();
    ::fchmodat(from.dir, from.c_str(), st.st_mode & 07777, 0);
    // A new file that cannot be the save's owner's would take the save from
    // them (a group member editing a shared save): not put in its place.
    struct stat made {};
    if (::fstatat(from.dir, from.c_str(), &made, 0) != 0) return {lastError()};
    if (made.st_uid != st.st_uid || made.st_gid != st.st_gid) {
      return {chown.kind != FileErrorKind::None ? chown : FileError{FileErrorKind::AccessDenied, 0}};
    }
  }
  if (::renameat(from.dir, from.c_str(), to.dir, to.c_str()) != 0) return {lastError()};
  // The save holds the new content from here on, so a failing folder sync
  // cannot make the replacement undone: it is not reported as a failure.
  syncFolderOf(toText);
  return {};
}

FileStatus posixRenameNew(const Text& fromText, const Text& toText) {
  const Place from = placeOf(fromText);
  const Place to = placeOf(toText);
  // Neither way replaces an existing `to`. A file system that cannot rename
  // without replacing may still link.
  if (::renameat2(from.dir, from.c_str(), to.dir, to.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno != EINVAL && errno != ENOSYS) return {lastError()};
    if (::linkat(from.dir, from.c_str(), to.dir, to.c_str(), 0) != 0) return {lastError()};
    ::unlinkat(from.dir, from.c_str(), 0);
  }
  syncFolderOf(toText);
  return {};
}

FileStatus posixRemove(const Text& path) {
  const Place place = placeOf(path);
  if (::unlinkat(place.dir, place.c_str(), 0) == 0 || errno == ENOENT) return {};
  return {lastError()};
}

FileResult<OsHandle> posixOpenReadOnly(const Text& path) { return openRegular(path, O_RDONLY); }

FileStatus posixMakeFolders(const Text& path) {
  const Text os = osPath(path);
  if (os.empty()) return {{FileErrorKind::NotFound, 0}};
  for (std::size_t slash = os.find('/', 1); slash != Text::npos; slash = os.find('/', slash + 1)) {
    if (::mkdir(os.substr(0, slash).c_str(), 0755) != 0 && errno != EEXIST) return {lastError()};
  }
  return {};
}

// Linux keeps no VirtualStore.
Text posixVirtualStorePath(const Text&) { return {}; }

Text posixRealPath(const Text& path) {
  const std::unique_ptr<char, decltype(&::free)> real(::realpath(osPath(path).c_str(), nullptr), &::free);
  if (!real) return {};
  return utf8ToText(real.get()).value_or(Text());
}

PathInfo posixPathInfo(const Text& path) {
  struct stat st {};
  const Place place = placeOf(path);
  if (::fstatat(place.dir, place.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return {errno == ENOENT || errno == ENOTDIR ? PathKind::None : PathKind::Other, 0};
  }
  if (!S_ISREG(st.st_mode)) return {PathKind::Other, 0};
  return {PathKind::File, static_cast<std::int64_t>(st.st_mtim.tv_sec)};
}

FileStatus posixNamesBeside(const Text& path, std::vector<Text>* rests) {
  const Text name = osPath(posixNameOf(path));
  if (name.empty()) return {{FileErrorKind::Invalid, 0}};
  const int fd = openFolderOf(path);
  DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
  if (dir == nullptr) {
    const FileError error = lastError();
    if (fd >= 0) ::close(fd);
    return {error};
  }
  while (const dirent* entry = ::readdir(dir)) {
    const Text entryName = entry->d_name;
    if (!entryName.starts_with(name)) continue;
    if (auto rest = utf8ToText(entryName.substr(name.size()))) rests->push_back(*rest);
  }
  ::closedir(dir);
  return {};
}

Text posixFolderOf(const Text& path) {
  const auto slash = path.find_last_of('/');  // UTF-8 and GB18030 never hold '/' inside a character
  return slash == Text::npos ? Text(".") : slash == 0 ? Text("/") : path.substr(0, slash);
}

Text posixInFolder(const Text& folder, const Text& name) {
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

Text posixNameOf(const Text& path) {
  const auto slash = path.find_last_of('/');
  return slash == Text::npos ? path : path.substr(slash + 1);
}

// A folder held for a run: a descriptor of the folder itself, read access
// where this user has it (for the folder's sync), else a path descriptor.
FileResult<OsHandle> posixHoldFolder(const Text& folder) {
  const Text os = osPath(folder);
  int fd = ::open(os.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 && errno == EACCES) fd = ::open(os.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return {OS_NO_HANDLE, lastError()};
  heldFolders().push_back({folder, fd});
  return {fd, {}};
}

void posixReleaseFolder(OsHandle held) {
  auto& folders = heldFolders();
  for (auto it = folders.begin(); it != folders.end(); ++it) {
    if (it->fd == static_cast<int>(held)) {
      ::close(it->fd);
      folders.erase(it);
      return;
    }
  }
}

// The descriptor's own path as Linux's /proc gives it; empty elsewhere,
// or when the folder is gone.
Text posixHeldFolderPath(OsHandle held) {
  char link[PATH_MAX];
  const std::string proc = "/proc/self/fd/" + std::to_string(static_cast<int>(held));
  const ssize_t n = ::readlink(proc.c_str(), link, sizeof(link) - 1);
  if (n <= 0 || link[0] != '/') return {};
  const std::string path(link, static_cast<std::size_t>(n));
  if (path.ends_with(" (deleted)")) return {};
  return utf8ToText(path).value_or(Text());
}

std::uint32_t posixProcessId() { return static_cast<std::uint32_t>(::getpid()); }

// Signal 0 only asks: EPERM means a process of another user holds the number.
bool posixProcessRunning(std::uint32_t processId) {
  if (processId == 0 || processId > static_cast<std::uint32_t>(INT32_MAX)) return false;
  return ::kill(static_cast<pid_t>(processId), 0) == 0 || errno == EPERM;
}

// The program file of process `pid` (its /proc/<pid>/exe link); empty when
// it cannot be read (a process of another user, or one that has ended).
std::string programFileOf(const char* pid) {
  char target[PATH_MAX];
  const ssize_t n = ::readlink((std::string("/proc/") + pid + "/exe").c_str(), target, sizeof target);
  return n > 0 && static_cast<std::size_t>(n) < sizeof target ? std::string(target, static_cast<std::size_t>(n)) : "";
}

bool posixProgramRunningIn(const Text& folder) {
  const std::unique_ptr<char, decltype(&::free)> real(::realpath(osPath(folder).c_str(), nullptr), &::free);
  if (!real) return false;
  const std::string wanted = std::string(real.get()) + "/";
  const std::string own = programFileOf("self");
  DIR* processes = ::opendir("/proc");
  if (processes == nullptr) return false;
  bool found = false;
  while (!found) {
    const dirent* entry = ::readdir(processes);
    if (entry == nullptr) break;
    if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;  // not a process
    if (std::strtoul(entry->d_name, nullptr, 10) == static_cast<unsigned long>(::getpid())) continue;
    const std::string program = programFileOf(entry->d_name);
    found = program.starts_with(wanted) && program.find('/', wanted.size()) == std::string::npos && program != own;
  }
  ::closedir(processes);
  return found;
}

constexpr FileMethods POSIX_METHODS{posixOpen,        posixCreateNew,    posixClose,           posixSize,
                                    posixReadAt,      posixWriteAt,      posixFlush,           posixIdentity,
                                    posixIdentityAt,  posixLock,         posixUnlock,          posixExists,
                                    posixReplace,     posixRenameNew,    posixRemove,          posixOpenReadOnly,
                                    posixMakeFolders, posixVirtualStorePath, posixRealPath,   posixPathInfo,
                                    posixNamesBeside, posixFolderOf,     posixInFolder,        posixNameOf,
                                    posixProcessId,   posixProcessRunning, posixProgramRunningIn,
                                    posixHoldFolder,  posixReleaseFolder, posixHeldFolderPath};

}  // namespace

const FileMethods& systemFileMethods() { return POSIX_METHODS; }

FileError systemFileError(std::int32_t code) {
  for (const auto& known : ERRNO_KINDS) {
    if (known.code == code) return {known.kind, code};
  }
  return {FileErrorKind::Other, code};
}
