#pragma once
// Wraps the real file methods so that the n-th call of the chosen kinds
// fails, the way a full disk, an I/O error or another program would make
// it fail; or, in a child process, so that the program is killed right there.
// While installed, every counted call goes through the real back end until
// the chosen one. The failing call says why as the back end would: with a
// system error number (errno, GetLastError) and the kind its table gives.
#include <cstdint>

#include "files/file_methods.h"

enum FaultKind : unsigned {
  FAULT_READ = 1, FAULT_WRITE = 2, FAULT_SIZE = 4, FAULT_FLUSH = 8, FAULT_CREATE = 16, FAULT_RENAME = 32,
  FAULT_IDENTITY = 64, FAULT_LOCK = 256, FAULT_OPEN = 512,
  FAULT_ANY = 127 | FAULT_LOCK | FAULT_OPEN,
  FAULT_REMOVE = 128,  // not part of FAULT_ANY: a temporary file that cannot be removed stays
};

// This platform's numbers (errno, GetLastError) for the failures tests make.
extern const std::int32_t OS_DISK_FULL;   // ENOSPC, ERROR_DISK_FULL
extern const std::int32_t OS_IO_ERROR;    // EIO, ERROR_IO_DEVICE
extern const std::int32_t OS_HELD;        // EBUSY, ERROR_SHARING_VIOLATION
extern const std::int32_t OS_DENIED;      // EACCES, ERROR_ACCESS_DENIED
extern const std::int32_t OS_NAME_TAKEN;  // EEXIST, ERROR_ALREADY_EXISTS

enum class FaultAction {
  Fail,  // the call fails; a write puts half its bytes in first
  Kill,  // the process is killed (SIGKILL) at the call; a write puts half its bytes in first
};

struct FaultInjection {
  // Fail the `failAt`-th call (1-based) among the kinds in `kinds`; 0 never.
  // It fails with the system error number `code`; 0 takes the usual one of
  // the call: a write finds the disk full, an open finds the file held
  // without sharing, any other call an I/O error.
  FaultInjection(unsigned kinds, int failAt, FaultAction action = FaultAction::Fail, std::int32_t code = 0);
  ~FaultInjection();  // puts the real methods back
  FaultInjection(const FaultInjection&) = delete;
  FaultInjection& operator=(const FaultInjection&) = delete;

  // Calls of the chosen kinds so far, and whether the failure has happened.
  static int calls();
  static bool failed();
};
