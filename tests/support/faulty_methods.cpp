#include "faulty_methods.h"

#ifndef _WIN32
#include <signal.h>
#include <unistd.h>
#else
#include <cstdlib>
#endif

namespace {

unsigned faultKinds = 0;
int faultAt = 0;
int counted = 0;
bool hasFailed = false;
FaultAction faultAction = FaultAction::Fail;

[[noreturn]] void killNow() {
#ifndef _WIN32
  kill(getpid(), SIGKILL);
#endif
  std::abort();
}

// True when this call is the one to fail; a call chosen for killing ends the
// process here, before the call, unless it is a write (see below).
bool failNow(FaultKind kind) {
  if ((faultKinds & kind) == 0) return false;
  ++counted;
  if (counted != faultAt) return false;
  hasFailed = true;
  if (faultAction == FaultAction::Kill && kind != FAULT_WRITE) killNow();
  return true;
}

const FileMethods& real() { return systemFileMethods(); }

std::int64_t faultySize(OsHandle file) { return failNow(FAULT_SIZE) ? -1 : real().size(file); }

std::int64_t faultyReadAt(OsHandle file, std::int64_t offset, std::uint8_t* buffer, std::int64_t count) {
  return failNow(FAULT_READ) ? -1 : real().readAt(file, offset, buffer, count);
}

bool faultyWriteAt(OsHandle file, std::int64_t offset, const std::uint8_t* buffer, std::int64_t count) {
  if (!failNow(FAULT_WRITE)) return real().writeAt(file, offset, buffer, count);
  // A disk that fills up mid-write: half the bytes land first. A kill cuts
  // short only a write of more than a page; a smaller one the kernel makes
  // whole or not at all.
  if (faultAction == FaultAction::Fail || count > 4096) real().writeAt(file, offset, buffer, count / 2);
  if (faultAction == FaultAction::Kill) killNow();
  return false;
}

bool faultyFlush(OsHandle file) { return failNow(FAULT_FLUSH) ? false : real().flush(file); }

OsHandle faultyCreateNew(const Text& path) { return failNow(FAULT_CREATE) ? OS_NO_HANDLE : real().createNew(path); }

bool faultyIsFileAt(OsHandle file, const Text& path) {
  return failNow(FAULT_IDENTITY) ? false : real().isFileAt(file, path);
}

bool faultyReplace(const Text& from, const Text& to) { return failNow(FAULT_RENAME) ? false : real().replace(from, to); }

bool faultyRenameNew(const Text& from, const Text& to) {
  return failNow(FAULT_RENAME) ? false : real().renameNew(from, to);
}

bool faultyRemove(const Text& path) { return failNow(FAULT_REMOVE) ? false : real().remove(path); }

OsHandle passOpen(const Text& path, OpenFailure* failure) { return real().open(path, failure); }
void passClose(OsHandle file) { real().close(file); }
bool passExists(const Text& path) { return real().exists(path); }
OsHandle passOpenReadOnly(const Text& path) { return real().openReadOnly(path); }
bool passMakeFolders(const Text& path) { return real().makeFolders(path); }
Text passVirtualStorePath(const Text& path) { return real().virtualStorePath(path); }

const FileMethods FAULTY{passOpen,       faultyCreateNew, passClose,       faultySize,       faultyReadAt,
                         faultyWriteAt,  faultyFlush,     faultyIsFileAt,  passExists,       faultyReplace,
                         faultyRenameNew, faultyRemove,   passOpenReadOnly, passMakeFolders, passVirtualStorePath};

}  // namespace

FaultInjection::FaultInjection(unsigned kinds, int failAt, FaultAction action) {
  faultKinds = kinds;
  faultAt = failAt;
  faultAction = action;
  counted = 0;
  hasFailed = false;
  setFileMethods(&FAULTY);
}

FaultInjection::~FaultInjection() { setFileMethods(nullptr); }

int FaultInjection::calls() { return counted; }
bool FaultInjection::failed() { return hasFailed; }
