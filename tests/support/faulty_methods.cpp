#include "faulty_methods.h"

namespace {

unsigned faultKinds = 0;
int faultAt = 0;
int counted = 0;
bool hasFailed = false;

// True when this call is the one to fail.
bool failNow(FaultKind kind) {
  if ((faultKinds & kind) == 0) return false;
  ++counted;
  if (counted == faultAt) {
    hasFailed = true;
    return true;
  }
  return false;
}

const FileMethods& real() { return systemFileMethods(); }

std::int64_t faultySize(OsHandle file) { return failNow(FAULT_SIZE) ? -1 : real().size(file); }

std::int64_t faultyReadAt(OsHandle file, std::int64_t offset, std::uint8_t* buffer, std::int64_t count) {
  return failNow(FAULT_READ) ? -1 : real().readAt(file, offset, buffer, count);
}

bool faultyWriteAt(OsHandle file, std::int64_t offset, const std::uint8_t* buffer, std::int64_t count) {
  if (!failNow(FAULT_WRITE)) return real().writeAt(file, offset, buffer, count);
  // A disk that fills up mid-write: half the bytes land, then the error.
  real().writeAt(file, offset, buffer, count / 2);
  return false;
}

bool faultyTruncate(OsHandle file, std::int64_t length) {
  return failNow(FAULT_TRUNCATE) ? false : real().truncate(file, length);
}

OsHandle passOpen(const Text& path) { return real().open(path); }
void passClose(OsHandle file) { real().close(file); }
bool passExists(const Text& path) { return real().exists(path); }
bool faultyCopy(const Text& from, const Text& to) { return failNow(FAULT_COPY) ? false : real().copy(from, to); }

const FileMethods FAULTY{passOpen, passClose, faultySize, faultyReadAt, faultyWriteAt, faultyTruncate,
                         passExists, faultyCopy};

}  // namespace

FaultInjection::FaultInjection(unsigned kinds, int failAt) {
  faultKinds = kinds;
  faultAt = failAt;
  counted = 0;
  hasFailed = false;
  setFileMethods(&FAULTY);
}

FaultInjection::~FaultInjection() { setFileMethods(nullptr); }

int FaultInjection::calls() { return counted; }
bool FaultInjection::failed() { return hasFailed; }
