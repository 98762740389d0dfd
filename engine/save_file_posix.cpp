// POSIX back end of the file layer, for building and testing the engine on
// Linux. Paths arrive as engine texts and reach the OS as UTF-8.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "file_methods.h"
#include "utf8_text.h"

namespace {

// The path as the OS takes it; empty (which names no file) when it is not
// text that UTF-8 can hold.
Text osPath(const Text& path) { return textToUtf8(path).value_or(Text()); }

OsHandle posixOpen(const Text& path, OpenFailure* failure) {
  // O_CLOEXEC: the program starts no process that should inherit the save.
  const int fd = ::open(osPath(path).c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    const bool denied = errno == EACCES || errno == EPERM || errno == EROFS;
    const bool inUse = errno == ETXTBSY || errno == EBUSY;
    *failure = denied ? OpenFailure::Denied : inUse ? OpenFailure::NotWritable : OpenFailure::NotFound;
    return OS_NO_HANDLE;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    *failure = OpenFailure::NotFound;
    return OS_NO_HANDLE;
  }
  return fd;
}

OsHandle posixCreateNew(const Text& path) {
  const int fd = ::open(osPath(path).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  return fd < 0 ? OS_NO_HANDLE : fd;
}

void posixClose(OsHandle file) { ::close(static_cast<int>(file)); }

std::int64_t posixSize(OsHandle file) {
  struct stat st {};
  if (::fstat(static_cast<int>(file), &st) != 0) return -1;
  return st.st_size;
}

std::int64_t posixReadAt(OsHandle file, std::int64_t offset, std::uint8_t* buffer, std::int64_t count) {
  std::int64_t done = 0;
  while (done < count) {
    const ssize_t got = ::pread(static_cast<int>(file), buffer + done, static_cast<size_t>(count - done),
                                static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (got == 0) break;  // end of file
    done += got;
  }
  return done;
}

bool posixWriteAt(OsHandle file, std::int64_t offset, const std::uint8_t* buffer, std::int64_t count) {
  std::int64_t done = 0;
  while (done < count) {
    const ssize_t put = ::pwrite(static_cast<int>(file), buffer + done, static_cast<size_t>(count - done),
                                 static_cast<off_t>(offset + done));
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (put == 0) return false;
    done += put;
  }
  return true;
}

bool posixFlush(OsHandle file) { return ::fsync(static_cast<int>(file)) == 0; }

bool posixIsFileAt(OsHandle file, const Text& path) {
  struct stat open {}, named {};
  return ::fstat(static_cast<int>(file), &open) == 0 && ::stat(osPath(path).c_str(), &named) == 0 &&
         open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

bool posixExists(const Text& path) {
  struct stat st {};
  if (::stat(osPath(path).c_str(), &st) == 0) return true;
  return errno != ENOENT && errno != ENOTDIR;
}

// A rename lasts only once the folder that holds the name is on the disk.
void syncFolderOf(const Text& path) {
  const auto slash = path.find_last_of('/');
  const Text folder = slash == Text::npos ? Text(".") : slash == 0 ? Text("/") : path.substr(0, slash);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

bool posixReplace(const Text& fromText, const Text& toText) {
  const Text from = osPath(fromText);
  const Text to = osPath(toText);
  struct stat st {};
  if (::stat(to.c_str(), &st) == 0) {
    ::chmod(from.c_str(), st.st_mode & 07777);
    // Only root may give the file away; for anyone else it is theirs already.
    if (::chown(from.c_str(), st.st_uid, st.st_gid) != 0) { /* keeps the creator's owner */ }
  }
  if (::rename(from.c_str(), to.c_str()) != 0) return false;
  // The save holds the new content from here on, so a failing folder sync
  // cannot make the replacement undone: it is not reported as a failure.
  syncFolderOf(to);
  return true;
}

bool posixRenameNew(const Text& fromText, const Text& toText) {
  const Text from = osPath(fromText);
  const Text to = osPath(toText);
  // Neither way replaces an existing `to`. A file system that cannot rename
  // without replacing may still link.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno != EINVAL && errno != ENOSYS) return false;
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    ::unlink(from.c_str());
  }
  syncFolderOf(to);
  return true;
}

bool posixRemove(const Text& path) { return ::unlink(osPath(path).c_str()) == 0 || errno == ENOENT; }

OsHandle posixOpenReadOnly(const Text& path) {
  const int fd = ::open(osPath(path).c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    ::close(fd);
    return OS_NO_HANDLE;
  }
  return fd < 0 ? OS_NO_HANDLE : fd;
}

bool posixMakeFolders(const Text& path) {
  const Text os = osPath(path);
  if (os.empty()) return false;
  for (std::size_t slash = os.find('/', 1); slash != Text::npos; slash = os.find('/', slash + 1)) {
    if (::mkdir(os.substr(0, slash).c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  return true;
}

// Linux keeps no VirtualStore.
Text posixVirtualStorePath(const Text&) { return {}; }

constexpr FileMethods POSIX_METHODS{posixOpen,    posixCreateNew, posixClose,    posixSize,
                                    posixReadAt,  posixWriteAt,   posixFlush,    posixIsFileAt,
                                    posixExists,  posixReplace,   posixRenameNew, posixRemove,
                                    posixOpenReadOnly, posixMakeFolders, posixVirtualStorePath};

}  // namespace

const FileMethods& systemFileMethods() { return POSIX_METHODS; }
