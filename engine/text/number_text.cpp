/*
 * Reads a whole text as a signed decimal. nextCharacter turns each ASCII byte, or each full-width
 * pair where allowed, into one character. parseWholeNumber accepts only digits after an optional
 * minus at the first position and gives none for anything else.
 */
#include "text/number_text.h"

namespace {

// Twelve significant digits keep the value below 10^12, far inside int64, so value * 10 cannot
// overflow.
constexpr int MAX_DIGITS = 12;
constexpr unsigned char FULL_WIDTH_LEAD = 0xA3;

// The ASCII character at `i` (moved past it), reading a full-width digit or
// minus as one where allowed; 0 for anything else.
char nextCharacter(const Text& text, std::size_t& i, bool fullWidth) {
  const auto b = static_cast<unsigned char>(text[i]);
  if (b < 0x80) {
    ++i;
    return static_cast<char>(b);
  }
  if (!fullWidth || b != FULL_WIDTH_LEAD || i + 1 >= text.size()) return 0;
  const auto trail = static_cast<unsigned char>(text[i + 1]);
  i += 2;
  if (trail >= 0xB0 && trail <= 0xB9) return static_cast<char>('0' + (trail - 0xB0));
  return trail == 0xAD ? '-' : 0;
}

}  // namespace

std::optional<std::int64_t> parseWholeNumber(const Text& text, NumberForms forms) {
  std::size_t i = 0;
  bool negative = false;
  bool anyDigit = false;
  int significant = 0;
  std::int64_t value = 0;
  while (i < text.size()) {
    const bool first = i == 0;
    const char c = nextCharacter(text, i, forms.fullWidth);
    if (c == '-' && first && forms.sign) {
      negative = true;
      continue;
    }
    if (c < '0' || c > '9') return std::nullopt;
    anyDigit = true;
    // Zeros before the first nonzero digit set anyDigit but add nothing to the count, so "0007"
    // reads 7 and "000" reads 0.
    if (value == 0 && c == '0') continue;  // leading zeros
    if (++significant > MAX_DIGITS) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (!anyDigit) return std::nullopt;
  return negative ? -value : value;
}
