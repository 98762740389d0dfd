#pragma once
// The clock, as the engine reads it: the current time names the day's backup
// and tells a backup made today from one made on another day. Tests set
// their own.
#include <cstdint>
#include <string>

// Seconds since 1970-01-01 UTC.
std::int64_t currentTime();

// Replaces the clock (nullptr puts the system's back).
void setClockSource(std::int64_t (*source)());

struct LocalDate {
  std::int32_t year = 0, month = 0, day = 0;
  friend bool operator==(const LocalDate&, const LocalDate&) = default;
};

// The local calendar date of a moment given in seconds since 1970.
LocalDate localDateOf(std::int64_t seconds);

// The day of the month of the current local date, 1 to 31.
std::int32_t dayOfMonth();

// Milliseconds on a clock that only goes forward, for measuring a wait.
std::int64_t elapsedMilliseconds();

// Waits, for a retry.
void pauseMilliseconds(std::int32_t milliseconds);

// A moment as ISO 8601 in UTC ("2026-12-13T04:20:00Z"), and as the local
// date and time for people ("2026-12-13 12:20:00").
std::string isoTimeUtc(std::int64_t seconds);
std::string localTimeText(std::int64_t seconds);
