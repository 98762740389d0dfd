#include "text/codec.h"

#include <cstdint>
#include <limits>

namespace {

constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

// Value of a hex digit, or -1.
int hexDigitValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool isWhiteSpace(unsigned char c) { return c == 0x20 || (c >= 0x09 && c <= 0x0D); }

// Full-width ASCII forms (A3 A1..A3 FE) become their ASCII byte and the
// ideographic space (A1 A1) a space; other double-byte characters stay whole.
Text narrowFullWidth(const Text& text) {
  Text out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80 || i + 1 >= text.size()) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    auto trail = static_cast<unsigned char>(text[i + 1]);
    if (c == 0xA3 && trail >= 0xA1 && trail <= 0xFE) {
      out.push_back(static_cast<char>(trail - 0x80));
    } else if (c == 0xA1 && trail == 0xA1) {
      out.push_back(' ');
    } else {
      out.append(text, i, 2);
    }
    ++i;
  }
  return out;
}

}  // namespace

Text toHexText(std::int32_t value) {
  auto bits = static_cast<std::uint32_t>(value);
  if (bits == 0) return "0";
  Text out;
  while (bits != 0) {
    out.insert(out.begin(), HEX_DIGITS[bits & 0xF]);
    bits >>= 4;
  }
  return out;
}

Text intToText(std::int32_t value) { return std::to_string(value); }

std::int32_t textToInt(const Text& text) {
  const Text s = narrowFullWidth(text);
  std::size_t i = 0;
  while (i < s.size() && isWhiteSpace(static_cast<unsigned char>(s[i]))) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';

  // Accumulate in 64 bits and stop growing once past the 32-bit range, so
  // any number of digits saturates instead of wrapping.
  constexpr std::int64_t LIMIT = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  std::int64_t magnitude = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    magnitude = magnitude * 10 + (s[i] - '0');
    if (magnitude > LIMIT) magnitude = LIMIT;
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(value);  // -LIMIT is exactly the 32-bit minimum
}

Bytes hexToBytes(const Text& hexText) {
  Bytes out;
  out.reserve(hexText.size() / 2 + 1);
  for (std::size_t i = 0; i < hexText.size(); i += 2) {
    out.push_back(static_cast<std::uint8_t>(radixTextToInt(hexText.substr(i, 2)) & 0xFF));
  }
  return out;
}

std::int32_t radixTextToInt(const Text& digits) {
  std::uint32_t value = 0;
  for (unsigned char c : digits) {
    const int d = hexDigitValue(c);
    value = value * 16 + static_cast<std::uint32_t>(d < 0 ? 0 : d);
  }
  return static_cast<std::int32_t>(value);
}
