#pragma once
// Texts are GBK bytes (code page 936): a byte of 0x80 or more starts a
// two-byte character. Paths may also hold GB18030's four-byte forms (two
// such pairs) for characters that GBK lacks. Lengths and positions count
// bytes; positions from 1.
#include <cstdint>
#include <string>

using Text = std::string;

// The bytes from 1-based `position` on, at most `count`; empty when the
// position lies outside the text or the count is below 1. May split a
// double-byte character, as the callers expect.
Text textPart(const Text& text, std::int32_t position, std::int32_t count);

// Removes ASCII spaces and ideographic spaces (A1 A1); keeps every other
// byte, and double-byte characters whole.
Text removeSpaces(const Text& text);

// Changes ASCII letters only; the trail byte of a double-byte character is
// never touched even when it looks like a letter.
Text toUpperText(const Text& text);
Text toLowerText(const Text& text);

// Every occurrence of `what` removed, scanning left to right.
Text removeAll(const Text& text, const Text& what);
