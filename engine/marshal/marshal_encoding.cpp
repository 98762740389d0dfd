// Encoding names and the byte checks Ruby makes of a symbol (marshal_encoding.h).
#include "marshal/marshal_encoding.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

bool sameIgnoringCase(ByteSpan text, std::string_view name) {
  if (text.size() != name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    std::uint8_t c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<std::uint8_t>(c - 'a' + 'A');
    if (c != static_cast<std::uint8_t>(name[i])) return false;
  }
  return true;
}

struct KnownName {
  std::string_view name;  // in capitals
  EncodingName encoding;
};

// Ruby's names for the three (Encoding::UTF_8.names and the others, less
// "locale", "external" and "filesystem", which follow the system).
constexpr KnownName KNOWN[] = {
    {"UTF-8", EncodingName::Utf8},       {"CP65001", EncodingName::Utf8},
    {"US-ASCII", EncodingName::UsAscii}, {"ASCII", EncodingName::UsAscii},
    {"ANSI_X3.4-1968", EncodingName::UsAscii}, {"646", EncodingName::UsAscii},
    {"ASCII-8BIT", EncodingName::Binary}, {"BINARY", EncodingName::Binary},
};

// The longest name above: a longer text names none of them.
constexpr std::size_t LONGEST_NAME = [] {
  std::size_t longest = 0;
  for (const KnownName& known : KNOWN) longest = std::max(longest, known.name.size());
  return longest;
}();

}  // namespace

EncodingName encodingNamed(ByteSpan text) {
  if (!text.empty() && std::memchr(text.data(), 0, text.size()) != nullptr) return EncodingName::WithNul;
  if (text.size() > LONGEST_NAME) return EncodingName::Other;
  for (const KnownName& known : KNOWN) {
    if (sameIgnoringCase(text, known.name)) return known.encoding;
  }
  return EncodingName::Other;
}

bool asciiOnly(ByteSpan bytes) {
  for (const std::uint8_t b : bytes) {
    if (b >= 0x80) return false;
  }
  return true;
}

bool validUtf8(ByteSpan bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::uint8_t b = bytes[i];
    if (b < 0x80) {
      ++i;
      continue;
    }
    int more = 0;
    std::uint8_t low = 0x80;  // the second byte's range, narrowed against
    std::uint8_t high = 0xBF; // overlong forms, surrogates and > U+10FFFF
    if (b >= 0xC2 && b <= 0xDF) {
      more = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      more = 2;
      if (b == 0xE0) low = 0xA0;
      if (b == 0xED) high = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      more = 3;
      if (b == 0xF0) low = 0x90;
      if (b == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (bytes.size() - i <= static_cast<std::size_t>(more)) return false;
    if (bytes[i + 1] < low || bytes[i + 1] > high) return false;
    for (int k = 2; k <= more; ++k) {
      if (bytes[i + k] < 0x80 || bytes[i + k] > 0xBF) return false;
    }
    i += static_cast<std::size_t>(more) + 1;
  }
  return true;
}
