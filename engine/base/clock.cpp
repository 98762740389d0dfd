/*
 * Reads the time through a replaceable source: currentTime calls the function given to
 * setClockSource, or std::time when none is set. dayOfMonth derives from that source. The
 * reentrant localtime and gmtime variants break moments into parts, and a failed conversion gives
 * an all-zero date or empty text. elapsedMilliseconds reads a monotonic clock instead, so a
 * replaced source leaves measured waits alone.
 */
#include "base/clock.h"

#include <ctime>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

std::int64_t systemTime() { return static_cast<std::int64_t>(std::time(nullptr)); }

std::int64_t (*currentSource)() = nullptr;

}  // namespace

std::int64_t currentTime() { return currentSource != nullptr ? currentSource() : systemTime(); }

void setClockSource(std::int64_t (*source)()) { currentSource = source; }

LocalDate localDateOf(std::int64_t seconds) {
  const auto moment = static_cast<std::time_t>(seconds);
  std::tm local{};
#ifdef _WIN32
  if (localtime_s(&local, &moment) != 0) return {};
#else
  if (localtime_r(&moment, &local) == nullptr) return {};
#endif
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

std::int32_t dayOfMonth() { return localDateOf(currentTime()).day; }

std::int64_t elapsedMilliseconds() {
#ifdef _WIN32
  return static_cast<std::int64_t>(GetTickCount64());
#else
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
#endif
}

void pauseMilliseconds(std::int32_t milliseconds) {
#ifdef _WIN32
  Sleep(static_cast<DWORD>(milliseconds));
#else
  // The wait is split into whole seconds and nanoseconds; for example, 1500 gives 1 s and
  // 500000000 ns.
  const timespec pause{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  nanosleep(&pause, nullptr);
#endif
}

namespace {

std::string formatTime(std::int64_t seconds, bool utc, const char* format) {
  const auto moment = static_cast<std::time_t>(seconds);
  std::tm parts{};
#ifdef _WIN32
  const bool known = (utc ? gmtime_s(&parts, &moment) : localtime_s(&parts, &moment)) == 0;
#else
  const bool known = (utc ? gmtime_r(&moment, &parts) : localtime_r(&moment, &parts)) != nullptr;
#endif
  char text[40] = "";
  // strftime returns 0 when the text does not fit in the 40 chars, and that case gives empty text.
  if (!known || std::strftime(text, sizeof text, format, &parts) == 0) return {};
  return text;
}

}  // namespace

std::string isoTimeUtc(std::int64_t seconds) { return formatTime(seconds, true, "%Y-%m-%dT%H:%M:%SZ"); }

std::string localTimeText(std::int64_t seconds) { return formatTime(seconds, false, "%Y-%m-%d %H:%M:%S"); }
