/*
 * Searches and splices byte strings by 1-based positions. findBytes uses memchr to find the
 * pattern's first byte and compares the rest at each hit. replaceBytes copies the head, the
 * replacement and the tail into a new vector.
 */
#include "base/bytes.h"

#include <algorithm>
#include <cstring>

std::int32_t findBytes(ByteSpan data, ByteSpan pattern, std::int32_t start) {
  const std::size_t m = pattern.size();
  if (m == 0) return -1;
  if (start < 1) start = 1;
  const std::size_t from = static_cast<std::size_t>(start) - 1;
  // Too little room is no match; for example, 10 bytes, a 3-byte pattern and start 9 leave only 2
  // bytes.
  if (from > data.size() || data.size() - from < m) return -1;

  // memchr on the first byte, then compare the rest: the C library's memchr
  // is vectorised, so long stretches without the first byte go fast.
  const std::uint8_t* base = data.data();
  const std::uint8_t* p = base + from;
  const std::uint8_t* last = base + (data.size() - m);  // last possible start
  const std::uint8_t first = pattern[0];
  while (p <= last) {
    auto* hit = static_cast<const std::uint8_t*>(
        std::memchr(p, first, static_cast<std::size_t>(last - p) + 1));
    if (hit == nullptr) return -1;
    if (std::memcmp(hit + 1, pattern.data() + 1, m - 1) == 0) {
      return static_cast<std::int32_t>(hit - base) + 1;
    }
    // The search resumes one past the hit, so a match that begins inside a failed candidate is not
    // missed.
    p = hit + 1;
  }
  return -1;
}

Bytes replaceBytes(const Bytes& data, std::int32_t position, std::int32_t count,
                   const Bytes& replacement) {
  const auto length = static_cast<std::int64_t>(data.size());
  const std::int64_t q = std::clamp<std::int64_t>(std::int64_t{position} - 1, 0, length);
  // With length 5, position 7 and count 3, q is 5 and k is 0, which appends.
  const std::int64_t k = std::clamp<std::int64_t>(count, 0, length - q);

  Bytes out;
  out.reserve(static_cast<std::size_t>(length - k) + replacement.size());
  out.insert(out.end(), data.begin(), data.begin() + q);
  out.insert(out.end(), replacement.begin(), replacement.end());
  out.insert(out.end(), data.begin() + q + k, data.end());
  return out;
}
