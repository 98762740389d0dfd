#pragma once
// The one reading of a number that people type or scripts pass: the whole
// text, or nothing.
#include <cstdint>
#include <optional>

#include "text/text.h"

struct NumberForms {
  bool sign = false;       // a leading minus
  bool fullWidth = false;  // full-width digits and minus (GBK A3 B0..B9, A3 AD), as a window's box takes them
};

// Decimal digits, at most 12 of them after any leading zeros, with a minus
// before them where `forms` allow one. None for anything else: an empty
// text, a sign alone, a plus, spaces, any other character.
std::optional<std::int64_t> parseWholeNumber(const Text& text, NumberForms forms);
