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

OsHandle faultyCreateNew(const Text& path, OsHandle like) {
  return failNow(FAULT_CREATE) ? OS_NO_HANDLE : real().createNew(path, like);
}

bool faultyIdentity(OsHandle file, FileIdentity* out) {
  return failNow(FAULT_IDENTITY) ? false : real().identity(file, out);
}

bool faultyIdentityAt(const Text& path, FileIdentity* out) {
  return failNow(FAULT_IDENTITY) ? false : real().identityAt(path, out);
}

OsHandle faultyLock(const Text& path, std::int32_t waitMs, FileIdentity* locked) {
  return failNow(FAULT_LOCK) ? OS_NO_HANDLE : real().lock(path, waitMs, locked);
}

OsHandle faultyOpen(const Text& path, OpenFailure* failure) {
  if (!failNow(FAULT_OPEN)) return real().open(path, failure);
  *failure = OpenFailure::NotWritable;
  return OS_NO_HANDLE;
}

bool faultyReplace(const Text& from, const Text& to, bool* inUse) {
  *inUse = false;
  return failNow(FAULT_RENAME) ? false : real().replace(from, to, inUse);
}

bool faultyRenameNew(const Text& from, const Text& to) {
  return failNow(FAULT_RENAME) ? false : real().renameNew(from, to);
}

bool faultyRemove(const Text& path) { return failNow(FAULT_REMOVE) ? false : real().remove(path); }

// The real table with the counted calls wrapped; the others go straight through.
const FileMethods& faultyMethods() {
  static const FileMethods methods = [] {
    FileMethods m = real();
    m.open = faultyOpen;
    m.createNew = faultyCreateNew;
    m.size = faultySize;
    m.readAt = faultyReadAt;
    m.writeAt = faultyWriteAt;
    m.flush = faultyFlush;
    m.identity = faultyIdentity;
    m.identityAt = faultyIdentityAt;
    m.lock = faultyLock;
    m.replace = faultyReplace;
    m.renameNew = faultyRenameNew;
    m.remove = faultyRemove;
    return m;
  }();
  return methods;
}

}  // namespace

FaultInjection::FaultInjection(unsigned kinds, int failAt, FaultAction action) {
  faultKinds = kinds;
  faultAt = failAt;
  faultAction = action;
  counted = 0;
  hasFailed = false;
  setFileMethods(&faultyMethods());
}

FaultInjection::~FaultInjection() { setFileMethods(nullptr); }

int FaultInjection::calls() { return counted; }
bool FaultInjection::failed() { return hasFailed; }
