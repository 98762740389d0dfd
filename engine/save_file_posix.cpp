// POSIX back end of the file layer, for building and testing the engine on
// Linux. Paths are passed to the OS as the bytes they are.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "file_methods.h"

namespace {

OsHandle posixOpen(const Text& path) {
  // O_CLOEXEC: the program starts no process that should inherit the save.
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return OS_NO_HANDLE;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return OS_NO_HANDLE;
  }
  return fd;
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

bool posixTruncate(OsHandle file, std::int64_t length) {
  return ::ftruncate(static_cast<int>(file), static_cast<off_t>(length)) == 0;
}

bool posixExists(const Text& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return true;
  return errno != ENOENT && errno != ENOTDIR;
}

bool posixCopy(const Text& from, const Text& to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st {};
  if (::fstat(in, &st) != 0) {
    ::close(in);
    return false;
  }
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, st.st_mode & 0777);
  if (out < 0) {
    ::close(in);
    return false;
  }
  std::vector<std::uint8_t> buffer(1 << 20);
  bool ok = true;
  for (std::int64_t offset = 0;; ) {
    const std::int64_t got = posixReadAt(in, offset, buffer.data(), static_cast<std::int64_t>(buffer.size()));
    if (got < 0) { ok = false; break; }
    if (got == 0) break;
    if (!posixWriteAt(out, offset, buffer.data(), got)) { ok = false; break; }
    offset += got;
  }
  ::close(in);
  if (::close(out) != 0) ok = false;
  return ok;
}

constexpr FileMethods POSIX_METHODS{posixOpen,    posixClose,    posixSize, posixReadAt,
                                    posixWriteAt, posixTruncate, posixExists, posixCopy};

}  // namespace

const FileMethods& systemFileMethods() { return POSIX_METHODS; }
