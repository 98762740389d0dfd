#include "text/utf8_scrub.h"

namespace {

constexpr char REPLACEMENT[] = "\xEF\xBF\xBD";

// How many bytes the character starting with `lead` takes, and the range
// its second byte must lie in (Unicode's table of well-formed sequences:
// no overlong forms, no surrogates, nothing past U+10FFFF). 0: no lead byte.
struct Lead {
  int length;
  std::uint8_t low, high;
};

Lead leadOf(std::uint8_t b) {
  if (b < 0x80) return {1, 0, 0};
  if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
  if (b == 0xE0) return {3, 0xA0, 0xBF};
  if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) return {3, 0x80, 0xBF};
  if (b == 0xED) return {3, 0x80, 0x9F};
  if (b == 0xF0) return {4, 0x90, 0xBF};
  if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
  if (b == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

}  // namespace

std::string scrubUtf8(ByteSpan bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const Lead lead = leadOf(bytes[i]);
    if (lead.length == 1) {
      out += static_cast<char>(bytes[i++]);
      continue;
    }
    // The bytes that fit, up to the first that does not: one replacement
    // for all of them when the character is not finished.
    std::size_t n = 1;
    if (lead.length > 0) {
      while (n < static_cast<std::size_t>(lead.length) && i + n < bytes.size()) {
        const std::uint8_t b = bytes[i + n];
        const bool fits = n == 1 ? b >= lead.low && b <= lead.high : b >= 0x80 && b <= 0xBF;
        if (!fits) break;
        ++n;
      }
    }
    if (lead.length > 0 && n == static_cast<std::size_t>(lead.length)) {
      out.append(reinterpret_cast<const char*>(bytes.data() + i), n);
    } else {
      out += REPLACEMENT;
    }
    i += n;
  }
  return out;
}
