/*
 * Gives the local day of the month from a test-set function when one is set, otherwise from the
 * system clock through localtime.
 */
#include "clock.h"

#include <ctime>

namespace {

std::int32_t systemDayOfMonth() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  return local.tm_mday;
}

std::int32_t (*currentSource)() = nullptr;

}  // namespace

std::int32_t dayOfMonth() { return currentSource != nullptr ? currentSource() : systemDayOfMonth(); }

void setDayOfMonthSource(std::int32_t (*source)()) { currentSource = source; }
