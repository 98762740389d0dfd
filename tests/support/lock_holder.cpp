#include "lock_holder.h"

#include "files/file_methods.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#endif

namespace {

// Straight through the OS calls: the engine's table of handles belongs to
// the test's own thread.
bool takeLock(const Text& path) {
  FileIdentity locked;
  return static_cast<bool>(systemFileMethods().lock(path, 0, &locked));
}

#ifdef _WIN32
struct Holding {
  Text path;
  int holdMs;
  HANDLE ready;
  bool held;
};

DWORD WINAPI hold(void* argument) {
  auto* h = static_cast<Holding*>(argument);
  const int holdMs = h->holdMs;  // `h` is the starter's once the event is set
  h->held = takeLock(h->path);
  SetEvent(h->ready);
  Sleep(static_cast<DWORD>(holdMs));
  return 0;  // the mutex is abandoned with the thread
}
#endif

}  // namespace

LockHolder::LockHolder(const fs::path& path, int holdMilliseconds) {
#ifdef _WIN32
  auto* h = new Holding{pathText(path), holdMilliseconds, CreateEventW(nullptr, TRUE, FALSE, nullptr), false};
  HANDLE thread = CreateThread(nullptr, 0, hold, h, 0, nullptr);
  WaitForSingleObject(h->ready, INFINITE);
  held = h->held;
  CloseHandle(h->ready);
  delete h;
  holder = reinterpret_cast<std::intptr_t>(thread);
#else
  int ready[2];
  if (pipe(ready) != 0) return;
  const pid_t child = fork();
  if (child == 0) {
    const char got = takeLock(pathText(path)) ? 1 : 0;
    if (write(ready[1], &got, 1) != 1) _exit(1);
    const timespec pause{holdMilliseconds / 1000, (holdMilliseconds % 1000) * 1000000L};
    nanosleep(&pause, nullptr);
    _exit(0);  // the lock goes with the process
  }
  close(ready[1]);
  char got = 0;
  held = child > 0 && read(ready[0], &got, 1) == 1 && got == 1;
  close(ready[0]);
  holder = child;
#endif
}

LockHolder::~LockHolder() {
#ifdef _WIN32
  if (holder != 0) {
    WaitForSingleObject(reinterpret_cast<HANDLE>(holder), INFINITE);
    CloseHandle(reinterpret_cast<HANDLE>(holder));
  }
#else
  if (holder > 0) waitpid(static_cast<pid_t>(holder), nullptr, 0);
#endif
}
