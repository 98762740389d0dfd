#pragma once
// The day of the month of the current local date, 1 to 31: the only thing
// the engine reads from the clock (it names the backup). Tests set their own.
#include <cstdint>

std::int32_t dayOfMonth();

// Replaces the clock (nullptr puts the system's back).
void setDayOfMonthSource(std::int32_t (*source)());
