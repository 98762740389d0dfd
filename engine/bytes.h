#pragma once
// Byte strings and the two in-memory operations on them. Positions count
// from 1, as the callers in the money field code expect.
#include <cstdint>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// 1-based position of the first occurrence of `pattern` in `data` that begins
// at or after `start` (below 1 counts as 1); -1 when there is none or the
// pattern is empty. Overlapping occurrences are found.
std::int32_t findBytes(const Bytes& data, const Bytes& pattern, std::int32_t start = 1);

// `data` with the run of `count` bytes at 1-based `position` replaced by
// `replacement`. Position and count are held inside the data, so a count of 0
// inserts and position length + 1 appends.
Bytes replaceBytes(const Bytes& data, std::int32_t position, std::int32_t count,
                   const Bytes& replacement);
