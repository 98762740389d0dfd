/*
 * Routes the engine's file calls through a copy of the real table with the counted kinds swapped
 * for wrappers: the constructor resets the shared counters and installs that copy, and the
 * destructor installs null. Each wrapper first asks failNow. It counts only calls whose kind bit
 * is set in faultKinds and picks the one whose count equals faultAt. That call returns a system
 * error instead of reaching the real back end, or it ends the process. The settings are file-level
 * globals, so constructing a second FaultInjection replaces the first one's settings.
 */
#include "faulty_methods.h"

#ifndef _WIN32
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#else
#include <windows.h>

#include <cstdlib>
#endif

#ifndef _WIN32
// The POSIX errno values, passed to systemFileError just as the back end's own failures are
// reported.
const std::int32_t OS_DISK_FULL = ENOSPC;
const std::int32_t OS_IO_ERROR = EIO;
const std::int32_t OS_HELD = EBUSY;
const std::int32_t OS_DENIED = EACCES;
const std::int32_t OS_NAME_TAKEN = EEXIST;
#else
const std::int32_t OS_DISK_FULL = ERROR_DISK_FULL;
const std::int32_t OS_IO_ERROR = ERROR_IO_DEVICE;
const std::int32_t OS_HELD = ERROR_SHARING_VIOLATION;
const std::int32_t OS_DENIED = ERROR_ACCESS_DENIED;
const std::int32_t OS_NAME_TAKEN = ERROR_ALREADY_EXISTS;
#endif

namespace {

// Bit set of FaultKind values being counted; zero makes failNow return false at once, so nothing
// is counted.
unsigned faultKinds = 0;
// 1-based position of the call to fail among counted calls; 0 never matches, since counted is at
// least 1 when compared.
int faultAt = 0;
// Keeps rising past faultAt, so every later counted call passes through to the real back end.
int counted = 0;
bool hasFailed = false;
FaultAction faultAction = FaultAction::Fail;
// A nonzero value overrides the per-kind default in faultError.
std::int32_t faultCode = 0;

// The error of the failing call, as the back end reports its number.
FileError faultError(FaultKind kind) {
  if (faultCode != 0) return systemFileError(faultCode);
  // Example: with faultCode 0, a failed open reports OS_HELD, a write OS_DISK_FULL, and a read,
  // flush or rename OS_IO_ERROR.
  return systemFileError(kind == FAULT_WRITE ? OS_DISK_FULL : kind == FAULT_OPEN ? OS_HELD : OS_IO_ERROR);
}

// Ends the process at once, skipping destructors and buffered output; SIGKILL cannot be caught,
// and abort covers Windows or a kill that returns.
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
  // Example: with kinds FAULT_WRITE|FAULT_FLUSH and faultAt 3, the calls write, read, flush, write
  // count 1, none, 2, 3, so the second write fails.
  ++counted;
  if (counted != faultAt) return false;
  hasFailed = true;
  if (faultAction == FaultAction::Kill && kind != FAULT_WRITE) killNow();
  return true;
}

const FileMethods& real() { return systemFileMethods(); }

FileResult<std::int64_t> faultySize(OsHandle file) {
  if (failNow(FAULT_SIZE)) return {-1, faultError(FAULT_SIZE)};
  return real().size(file);
}

FileResult<std::int64_t> faultyReadAt(OsHandle file, std::int64_t offset, std::uint8_t* buffer, std::int64_t count) {
  if (failNow(FAULT_READ)) return {-1, faultError(FAULT_READ)};
  return real().readAt(file, offset, buffer, count);
}

FileStatus faultyWriteAt(OsHandle file, std::int64_t offset, const std::uint8_t* buffer, std::int64_t count) {
  // Any write other than the chosen one goes straight through; the chosen one takes the
  // partial-write path below.
  if (!failNow(FAULT_WRITE)) return real().writeAt(file, offset, buffer, count);
  // A disk that fills up mid-write: half the bytes land first. A kill cuts
  // short only a write of more than a page; a smaller one the kernel makes
  // whole or not at all.
  if (faultAction == FaultAction::Fail || count > 4096) real().writeAt(file, offset, buffer, count / 2);
  if (faultAction == FaultAction::Kill) killNow();
  // The partial write's own result is dropped, so the caller sees only the injected error.
  return {faultError(FAULT_WRITE)};
}

FileStatus faultyFlush(OsHandle file) {
  if (failNow(FAULT_FLUSH)) return {faultError(FAULT_FLUSH)};
  return real().flush(file);
}

FileResult<OsHandle> faultyCreateNew(const Text& path, OsHandle like) {
  // Calls that return a handle pair the error with OS_NO_HANDLE, as lock and open do below.
  if (failNow(FAULT_CREATE)) return {OS_NO_HANDLE, faultError(FAULT_CREATE)};
  return real().createNew(path, like);
}

FileResult<FileIdentity> faultyIdentity(OsHandle file) {
  // Both identity calls share FAULT_IDENTITY, so they count together toward faultAt; replace and
  // renameNew share FAULT_RENAME the same way.
  if (failNow(FAULT_IDENTITY)) return {{}, faultError(FAULT_IDENTITY)};
  return real().identity(file);
}

FileResult<FileIdentity> faultyIdentityAt(const Text& path) {
  if (failNow(FAULT_IDENTITY)) return {{}, faultError(FAULT_IDENTITY)};
  return real().identityAt(path);
}

FileResult<OsHandle> faultyLock(const Text& path, std::int32_t waitMs, FileIdentity* locked) {
  if (failNow(FAULT_LOCK)) return {OS_NO_HANDLE, faultError(FAULT_LOCK)};
  return real().lock(path, waitMs, locked);
}

FileResult<OsHandle> faultyOpen(const Text& path) {
  if (failNow(FAULT_OPEN)) return {OS_NO_HANDLE, faultError(FAULT_OPEN)};
  return real().open(path);
}

FileStatus faultyReplace(const Text& from, const Text& to) {
  if (failNow(FAULT_RENAME)) return {faultError(FAULT_RENAME)};
  return real().replace(from, to);
}

FileStatus faultyRenameNew(const Text& from, const Text& to) {
  if (failNow(FAULT_RENAME)) return {faultError(FAULT_RENAME)};
  return real().renameNew(from, to);
}

FileStatus faultyRemove(const Text& path) {
  if (failNow(FAULT_REMOVE)) return {faultError(FAULT_REMOVE)};
  return real().remove(path);
}

// The real table with the counted calls wrapped; the others go straight through.
const FileMethods& faultyMethods() {
  // Built once on first use; every FaultInjection installs this same table, and the wrappers read
  // the current globals at call time.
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

// The counters are reset before the table is installed, so counting starts with the first call
// made after construction.
FaultInjection::FaultInjection(unsigned kinds, int failAt, FaultAction action, std::int32_t code) {
  faultKinds = kinds;
  faultAt = failAt;
  faultAction = action;
  faultCode = code;
  counted = 0;
  hasFailed = false;
  setFileMethods(&faultyMethods());
}

// The counters are left as they were, so calls() and failed() still report after the table is
// taken down.
FaultInjection::~FaultInjection() { setFileMethods(nullptr); }

int FaultInjection::calls() { return counted; }
bool FaultInjection::failed() { return hasFailed; }
