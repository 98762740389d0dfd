#pragma once
// Conversions between 32-bit integers, decimal texts, hex texts and bytes.
// None of them fails: unusable text gives 0 or the empty result.
#include <cstdint>

#include "base/bytes.h"
#include "text/text.h"

// Upper-case hex of the 32-bit pattern, no prefix, no leading zeros ("0" for
// 0); negative values give their two's-complement pattern.
Text toHexText(std::int32_t value);

// Decimal, with a minus sign for negative values.
Text intToText(std::int32_t value);

// The decimal number at the start of the text: full-width forms read as
// ASCII, leading white space skipped, one sign, digits up to the first
// non-digit; 0 without digits; saturates at the ends of the 32-bit range.
std::int32_t textToInt(const Text& text);

// Two digits per byte, either case; the empty text gives no bytes.
Bytes hexToBytes(const Text& hexText);

// A text of hex digits as a number, either case.
std::int32_t radixTextToInt(const Text& digits);
