// A slow disk, for runs of saveedit-cli started with LD_PRELOAD: every write
// to a file takes 1 ms, and 4 ms more for each MiB it carries, before the
// real write. Two runs on one save then overlap for longer.
#include <dlfcn.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

namespace {

void slowDown(size_t bytes) {
  const long ns = 1000000L + static_cast<long>(bytes >> 20) * 4000000L;
  const timespec pause{ns / 1000000000L, ns % 1000000000L};
  nanosleep(&pause, nullptr);
}

template <class F>
F real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* buffer, size_t count) {
  static const auto next = real<ssize_t (*)(int, const void*, size_t)>("write");
  if (fd > 2) slowDown(count);
  return next(fd, buffer, count);
}

ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
  static const auto next = real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  slowDown(count);
  return next(fd, buffer, count, offset);
}

ssize_t pwrite64(int fd, const void* buffer, size_t count, off_t offset) {
  static const auto next = real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite64");
  slowDown(count);
  return next(fd, buffer, count, offset);
}

}
