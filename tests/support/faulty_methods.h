#pragma once
// Wraps the real file methods so that the n-th read, write, truncate, size
// or copy call fails, the way a full disk or an I/O error would. While installed,
// every counted call goes through the real back end until the chosen one.
#include "file_methods.h"

enum FaultKind : unsigned {
  FAULT_READ = 1, FAULT_WRITE = 2, FAULT_TRUNCATE = 4, FAULT_SIZE = 8, FAULT_ANY = 15,
  FAULT_COPY = 16,  // not part of FAULT_ANY: the backup copy
};

struct FaultInjection {
  // Fail the `failAt`-th call (1-based) among the kinds in `kinds`; 0 never.
  FaultInjection(unsigned kinds, int failAt);
  ~FaultInjection();  // puts the real methods back
  FaultInjection(const FaultInjection&) = delete;
  FaultInjection& operator=(const FaultInjection&) = delete;

  // Calls of the chosen kinds so far, and whether the failure has happened.
  static int calls();
  static bool failed();
};
