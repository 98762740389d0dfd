/*
 * Writes and reads Marshal's w_long integers: small values as one offset byte, others as a signed
 * count of little-endian bytes followed by those bytes.
 */
#include "marshal/marshal_integer.h"

Bytes encodeMarshalLong(std::int64_t value, MarshalLongForm form) {
  if (form == MarshalLongForm::Shortest) {
    if (value == 0) return {0};
    if (value > 0 && value < 123) return {static_cast<std::uint8_t>(value + 5)};
    if (value < 0 && value > -124) return {static_cast<std::uint8_t>((value - 5) & 0xFF)};
  }
  Bytes out{0};
  std::int64_t rest = value;
  // E.g. 300 gives 2C, then 01 with rest 0, so 02 2C 01; -200 gives 38 with rest -1, so FF 38.
  for (int n = 1; n <= 4; ++n) {
    out.push_back(static_cast<std::uint8_t>(rest & 0xFF));
    rest >>= 8;  // arithmetic: a negative value ends at -1
    if (rest == 0 || rest == -1) {
      out[0] = static_cast<std::uint8_t>(rest == 0 ? n : -n);
      break;
    }
  }
  return out;
}

std::optional<MarshalLong> decodeMarshalLong(ByteSpan bytes, std::int64_t at) {
  const auto size = static_cast<std::int64_t>(bytes.size());
  if (at < 0 || at >= size) return std::nullopt;
  const auto c = static_cast<std::int8_t>(bytes[static_cast<std::size_t>(at)]);
  if (c == 0 || c > 4 || c < -4) return MarshalLong{c == 0 ? 0 : (c > 0 ? c - 5 : c + 5), 1};
  const int n = c > 0 ? c : -c;
  if (size - at - 1 < n) return std::nullopt;
  // A negative count sign-extends: the bytes above the n read are ones, so FF 38 reads as ...FF38,
  // which is -200.
  std::uint64_t x = c > 0 ? 0 : ~std::uint64_t{0} << (8 * n);
  for (int i = 0; i < n; ++i) x |= std::uint64_t{bytes[static_cast<std::size_t>(at + 1 + i)]} << (8 * i);
  return MarshalLong{static_cast<std::int64_t>(x), 1 + n};
}
