#pragma once
// Marshal's integers as Ruby writes them (w_long in marshal.c): the one
// encoder of the engine, and its reading back. A Fixnum in a dump is 'i' and
// this; so are the counts of arrays and hashes.
#include <cstdint>
#include <optional>

#include "base/bytes.h"

// The Fixnums Marshal writes as 'i': -2^30 to 2^30 - 1. Outside, Ruby
// writes a Bignum, which takes a place in the dump's object table.
constexpr std::int64_t MARSHAL_FIXNUM_MIN = -(std::int64_t{1} << 30);
constexpr std::int64_t MARSHAL_FIXNUM_MAX = (std::int64_t{1} << 30) - 1;

// How an integer is written. Ruby reads both forms back as the same value.
enum class MarshalLongForm : std::uint8_t {
  // Ruby's own (Marshal.dump): 0 is 00; 1 to 122 one byte (value + 5);
  // -123 to -1 one byte (value - 5); else as Counted.
  Shortest,
  // Always a count of 1 to 4 little-endian bytes (negative for a negative
  // value) and the bytes, as few as hold it: 0 is 01 00, 5 is 01 05.
  Counted,
};

// `value` must fit in 32 bits.
Bytes encodeMarshalLong(std::int64_t value, MarshalLongForm form = MarshalLongForm::Shortest);

struct MarshalLong {
  std::int64_t value = 0;
  std::int64_t length = 0;  // bytes it takes
};
// The integer written at `at`; none when the bytes end first.
std::optional<MarshalLong> decodeMarshalLong(ByteSpan bytes, std::int64_t at);
